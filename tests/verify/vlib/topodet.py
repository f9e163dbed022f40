"""Topological functions of the program's own graph, evaluated as
determinants: the judge of the scattering functions whose normalizing
networks hold reactive elements.

Those functions are not the value of any one network: their numerators
are topological functions of the embedded network with the reactive
normalizing elements negated (conjugated), their denominators those of the
embedded network as it is. So this judge rebuilds both graphs from the
netlist model as the element patterns, the embedding and the conjugation
describe them, and evaluates each topological function in closed form.

A topological function is the sum, over the trees common to the current
graph and the voltage graph that hold every forced edge (op-amps and port
edges), of the sign det(A_i[T]) det(A_v[T]) times the product of the edge
admittances (A_i, A_v the reduced incidence matrices). By the Binet-Cauchy
formula that sum is the coefficient of t^k in det(A_i diag(y) A_v^T) when
the k forced edges get the admittance t, which equals
(-1)^k det [[B, U], [V^T, 0]] with B = A_i' diag(y') A_v'^T over the other
edges and U, V the current-graph and voltage-graph incidence columns of the
forced edges. The value does not depend on the reference node or on the
order of edges and nodes.
"""

from . import expr as X
from .linalg import det
from .nodesets import NodeSets


def edge_admittance(name, value_expr_of):
    """Admittance an edge stands for, by the first letter of its name."""
    c = name[0]
    v = value_expr_of(name)
    if c in "rRzZ":
        return X.inv(v)
    if c in "lLmM":
        return X.inv(X.mul(X.S, v))
    if c in "cC":
        return X.mul(X.S, v)
    return v


class Graph:
    def __init__(self):
        self.edges = []   # dict(name, v=(n1, n2), i=(n1, n2), forced, unit, mutual, passive)
        self.count = 0

    def node(self):
        self.count += 1
        return ("gen", self.count)

    def passive(self, name, a, b):
        e = {"name": name, "v": (a, b), "i": (a, b), "passive": True, "mutual": False}
        self.edges.append(e)
        return e

    def active(self, name, po, mo, pi, mi, mutual=False):
        e = {"name": name, "v": (po, mo), "i": (pi, mi), "passive": False, "mutual": mutual}
        self.edges.append(e)
        return e


def expand(graph, e, node):
    """Appends the edge pattern of one netlist element."""
    L = [node(x) for x in e.labels]
    n = e.name
    if e.kind in ("r", "l", "c", "g", "y", "z"):
        a, b = L
        if not e.negated:
            return [graph.passive(n, a, b)]
        n1, n2 = graph.node(), graph.node()
        return [graph.passive(n, a, n1), graph.active("o", a, n2, n1, b),
                graph.passive("a", b, n2), graph.passive("a", n1, n2)]
    a, b, c, d = L
    if e.kind == "gm":
        return [graph.active(n, a, b, c, d)]
    if e.kind == "o":
        return [graph.active(n, a, b, c, d)]
    if e.kind == "gy":
        return [graph.active(n, a, b, c, d), graph.active(n, d, c, a, b)]
    if e.kind == "u":
        n1 = graph.node()
        return [graph.active(n, n1, b, c, d), graph.active("o", a, b, b, n1),
                graph.passive("a", n1, a)]
    if e.kind == "b":
        n1 = graph.node()
        return [graph.active(n, b, a, n1, d), graph.active("o", n1, d, d, c),
                graph.passive("a", c, n1)]
    if e.kind == "rm":
        n1, n2 = graph.node(), graph.node()
        return [graph.passive(n, c, n1), graph.active("a", n2, b, d, n1),
                graph.active("o", a, b, b, n2), graph.active("o", n1, d, d, c),
                graph.passive("a", a, n2)]
    if e.kind == "m":
        N = [None] + [graph.node() for _ in range(6)]
        return [graph.passive(n, c, N[3]),
                graph.active("a", N[4], N[2], N[1], N[3], mutual=True),
                graph.active("o", a, N[2], N[2], N[4]),
                graph.active("o", N[3], N[1], N[1], c),
                graph.passive("a", a, N[4]),
                graph.passive(n, N[2], N[5]),
                graph.active("a", N[6], d, b, N[5], mutual=True),
                graph.active("o", N[1], d, d, N[6]),
                graph.active("o", N[5], b, b, N[2]),
                graph.passive("a", N[1], N[6])]
    raise ValueError(e.kind)


def _walk_marks(graph, start_nodes):
    """Edges reached from the start nodes: a passive edge joins its nodes,
    an active edge joins the two nodes of its output pair and, separately,
    the two nodes of its input pair."""
    marked = set()
    reached = set(start_nodes)
    changed = True
    while changed:
        changed = False
        for idx, e in enumerate(graph.edges):
            pairs = [e["v"]] if e["passive"] else [e["v"], e["i"]]
            for p in pairs:
                if p[0] in reached or p[1] in reached:
                    if (idx, p) not in marked:
                        marked.add((idx, p))
                        reached.update(p)
                        changed = True
    return {idx for idx, _ in marked}


def embedded_graph(nl, conjugate, norm_value_names=("Y0", "Z0")):
    """The network with the scattering embedding (and, when `conjugate`,
    with the reactive elements of the normalizing networks negated).
    Returns (graph, outer port nodes (e1, M1, e5, M2))."""
    g = Graph()

    def node(lab):
        return ("lab", lab)

    for e in nl.elements:
        expand(g, e, node)
    marks = set()
    for pair in (nl.n1, nl.n2):
        if pair:
            marks |= _walk_marks(g, [node(pair[0]), node(pair[1])])
    p1, m1, p2, m2 = (node(x) for x in nl.port)
    e_ = [None] + [None] * 8
    for k in range(1, 9):
        if k == 2 and nl.n1:
            e_[k] = node(nl.n1[0])
        elif k == 6 and nl.n2:
            e_[k] = node(nl.n2[0])
        else:
            e_[k] = g.node()
    g.active("o", e_[2], m1, e_[1], e_[2])
    g.active("o", e_[3], m1, p1, e_[4])
    g.active("o", e_[6], m2, e_[5], e_[6])
    g.active("o", e_[7], m2, p2, e_[8])
    for a, b in ((1, 3), (4, 3), (5, 7), (7, 8)):
        g.passive("a", e_[a], e_[b])
    g.passive("a", e_[4], m1)
    g.passive("a", e_[8], m2)
    word = {0: "Y0", 1: "Z0"}.get(nl.normalization, "a")
    for k, (net, en, pk) in enumerate(((nl.n1, e_[2], p1), (nl.n2, e_[6], p2)), start=1):
        if net:
            b = node(net[1])
            g.active("o", b, pk, b, pk)
        else:
            g.passive(word, en, pk)
    if conjugate:
        for idx in sorted(marks):
            e = g.edges[idx]
            if e["passive"] and e["name"][0] in "cClL":
                a, b = e["v"]
                m1n, m2n = g.node(), g.node()
                e["v"] = e["i"] = (a, m1n)
                g.active("o", a, m2n, m1n, b)
                g.passive("a", b, m2n)
                g.passive("a", m1n, m2n)
            elif not e["passive"] and e["mutual"]:
                po, mo = e["v"]
                e["v"] = (mo, po)
    return g, (e_[1], m1, e_[5], m2)


PORT_EDGES = {
    0: [],
    1: [("p1", "p2")], 7: [("p1", "p2")],
    2: [("p1", "p1")], 3: [("p2", "p2")], 4: [("p2", "p1")],
    5: [("p1", "p1"), ("p2", "p2")], 6: [("p1", "p1"), ("p2", "p2")],
}


def topofun(graph, ports, tf, env, values):
    """Numeric value of topological function tf of the graph at env["s"].
    `values` maps a symbol name to its expression value (number)."""
    p = {"p1": (ports[0], ports[1]), "p2": (ports[2], ports[3])}
    nodes = []
    seen = set()
    for e in graph.edges:
        for n in e["v"] + e["i"]:
            if n not in seen:
                seen.add(n)
                nodes.append(n)
    for pr in p.values():
        for n in pr:
            if n not in seen:
                seen.add(n)
                nodes.append(n)
    ref = nodes[0]
    rows = {n: i for i, n in enumerate(x for x in nodes if x != ref)}
    nr = len(rows)
    forced = []
    B = [[0j] * nr for _ in range(nr)]

    def inc(pair):
        vec = {}
        a, b = pair
        if a in rows:
            vec[rows[a]] = vec.get(rows[a], 0) + 1
        if b in rows:
            vec[rows[b]] = vec.get(rows[b], 0) - 1
        return vec

    for vpair_key, ipair_key in PORT_EDGES[tf]:
        forced.append((inc(p[ipair_key]), inc(p[vpair_key])))
    for e in graph.edges:
        name = e["name"]
        if name[0] in "oO":
            forced.append((inc(e["i"]), inc(e["v"])))
            continue
        if name == "a":
            y = 1.0
        else:
            y = X.evaluate(edge_admittance(name, X.sym), dict(values, s=env["s"]))
        ai, av = inc(e["i"]), inc(e["v"])
        for r, x in ai.items():
            for c, w in av.items():
                B[r][c] += y * x * w
    k = len(forced)
    n = nr + k
    M = [[0j] * n for _ in range(n)]
    for r in range(nr):
        M[r][:nr] = B[r]
    for j, (ai, av) in enumerate(forced):
        for r, x in ai.items():
            M[r][nr + j] = x
        for c, w in av.items():
            M[nr + j][c] = w
    return (-1) ** k * det(M)


def scattering_value(nl, row, env, values):
    """sign * numerator (conjugated graph) / denominator (graph as embedded)."""
    from .netlist import ROWS
    r = ROWS[row]
    gd, pd = embedded_graph(nl, conjugate=False)
    gn, pn = embedded_graph(nl, conjugate=True)
    den = topofun(gd, pd, r["den_topofun"], env, values)
    num = topofun(gn, pn, r["num_topofun"], env, values)
    return r["sign"] * num, den


def plain_graph(nl):
    """The network as read (phase 1 of the evaluation)."""
    g = Graph()

    def node(lab):
        return ("lab", lab)

    for e in nl.elements:
        expand(g, e, node)
    return g, tuple(node(x) for x in nl.port)


def function_value(nl, row, env, values, graph=None):
    """sign * numerator / denominator of a non-scattering row, as a pair."""
    from .netlist import ROWS
    r = ROWS[row]
    g, p = graph or plain_graph(nl)
    return (r["sign"] * topofun(g, p, r["num_topofun"], env, values),
            topofun(g, p, r["den_topofun"], env, values))


def tree_count(graph):
    """Spanning trees of the current graph that hold every forced edge (the
    raw trees the enumeration walks through), by the matrix-tree theorem on
    the graph with the forced edges contracted."""
    sets = NodeSets()
    find = sets.find
    for e in graph.edges:
        for n in e["i"] + e["v"]:
            find(n)
        if e["name"][0] in "oO":
            sets.join(*e["i"])
    nodes = sorted({find(n) for n in sets.labels()}, key=str)
    if len(nodes) <= 1:
        return 1.0
    idx = {n: i for i, n in enumerate(nodes[1:])}
    m = len(idx)
    lap = [[0.0] * m for _ in range(m)]
    for e in graph.edges:
        if e["name"][0] in "oO":
            continue
        a, b = find(e["i"][0]), find(e["i"][1])
        if a == b:
            continue
        for x, y in ((a, b), (b, a)):
            if x in idx:
                lap[idx[x]][idx[x]] += 1
                if y in idx:
                    lap[idx[x]][idx[y]] -= 1
    return abs(det(lap).real)
