"""Disjoint sets of node labels (union-find with path halving)."""


class NodeSets:
    def __init__(self):
        self.parent = {}

    def find(self, x):
        parent = self.parent
        parent.setdefault(x, x)
        while parent[x] != x:
            parent[x] = parent[parent[x]]
            x = parent[x]
        return x

    def join(self, a, b):
        self.parent[self.find(a)] = self.find(b)

    def labels(self):
        """Every label seen so far."""
        return list(self.parent)
