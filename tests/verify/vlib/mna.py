"""Modified nodal analysis of the physical network, written from the
element definitions (not from the program's expansion patterns).

Element conventions (see README.md, "Element conventions of the verifier"):
one-ports are admittances (r: 1/r, g: g, y: y, z: 1/z, c: s c, l: 1/(s l)),
negated one-ports the negative admittance; gm a b c d draws gm v(c,d) into
the source at a and returns it at b; u sets v(a,b) = u v(c,d); b draws
b i(c->d) at a, the controlling branch c->d being a short; rm sets
v(a,b) = rm i(c->d); o is a nullor (nullator c,d, norator a,b); gy is
gm a b c d plus gm d c a b; m couples the pairs by v(a,b) = s m i(c->d)
and v(c,d) = s m i(a->b). "x" before a four-terminal element exchanges a
and b (the reader has done that already).

The same equations serve three judges: evaluated here numerically (for
checking that a skipped function is genuinely undefined), printed as
Maxima text (symbolic judge) and, for the reference networks, turned into
reference impedances.
"""

from . import expr as X
from .linalg import lu_solve, rank_deficient


def admittance(e):
    v = X.sym(e.name)
    y = {"r": X.inv(v), "g": v, "y": v, "z": X.inv(v),
         "c": X.mul(X.S, v), "l": X.inv(X.mul(X.S, v))}[e.kind]
    return X.neg(y) if e.negated else y


class Unsupported(Exception):
    pass


def reference_networks(nl):
    """Element indices of the normalizing networks of port 1 and port 2:
    every element reachable from the nodes of an "n1"/"n2" statement
    through the terminal pairs of elements."""
    out = {}
    for k, pair in ((1, nl.n1), (2, nl.n2)):
        if not pair:
            continue
        reached = set(pair)
        members = set()
        changed = True
        while changed:
            changed = False
            for idx, e in enumerate(nl.elements):
                if idx in members:
                    continue
                pairs = [e.labels[:2]] + ([e.labels[2:]] if len(e.labels) == 4 else [])
                hit = [p for p in pairs if p[0] in reached or p[1] in reached]
                if hit:
                    members.add(idx)
                    for p in pairs:
                        reached.update(p)
                    changed = True
        if set(nl.port) & reached:
            raise Unsupported("normalizing network of port %d touches a port node" % k)
        out[k] = (members, pair)
    if 1 in out and 2 in out and out[1][0] & out[2][0]:
        # A shared network is walked once per port; both ports then use
        # the same elements, which the wave definitions cannot describe.
        raise Unsupported("the two normalizing networks share elements")
    return out


def main_elements(nl):
    refs = reference_networks(nl)
    skip = set()
    for members, _ in refs.values():
        skip |= members
    return [e for i, e in enumerate(nl.elements) if i not in skip], refs


class System:
    """Linear equations: rows of {unknown: coefficient expression} = rhs."""

    def __init__(self):
        self.unknowns = []
        self.index = {}
        self.rows = []

    def var(self, key):
        if key not in self.index:
            self.index[key] = len(self.unknowns)
            self.unknowns.append(key)
        return key

    def row(self, coeffs, rhs=X.ZERO):
        self.rows.append((coeffs, rhs))


def _acc(d, key, coef):
    if key is None:
        return
    d.setdefault(key, []).append(coef)


def network_equations(elements, labels, ref, port=None):
    """KCL rows (one per non-reference node) and element rows. Returns
    (system, kcl) where kcl maps label -> {unknown: [terms]} so that port
    injections can be added before the rows are closed."""
    sysm = System()

    def V(lab):
        return None if lab == ref else sysm.var(("V", lab))

    for lab in labels:
        V(lab)
    kcl = {lab: {} for lab in labels if lab != ref}

    def leave(node, key, coef):
        # Adds coef * unknown to the current leaving `node`.
        if node != ref and key is not None:
            kcl[node].setdefault(key, []).append(coef)

    def vdiff(p, q, coef):
        # coef * (V(p) - V(q)) as a list of (key, coef).
        out = []
        if V(p) is not None:
            out.append((V(p), coef))
        if V(q) is not None:
            out.append((V(q), X.neg(coef)))
        return out

    def kcl_vccs(out_p, out_q, in_p, in_q, g):
        for key, c in vdiff(in_p, in_q, g):
            leave(out_p, key, c)
            leave(out_q, key, X.neg(c))

    extra_rows = []
    for n, e in enumerate(elements):
        L = e.labels
        if e.kind in ("r", "g", "y", "z", "c", "l"):
            kcl_vccs(L[0], L[1], L[0], L[1], admittance(e))
            continue
        a, b, c, d = L
        val = X.sym(e.name)
        if e.kind == "gm":
            kcl_vccs(a, b, c, d, val)
        elif e.kind == "gy":
            kcl_vccs(a, b, c, d, val)
            kcl_vccs(d, c, a, b, val)
        elif e.kind == "u":
            j = sysm.var(("I", n, "out"))
            leave(a, j, X.ONE)
            leave(b, j, X.neg(X.ONE))
            extra_rows.append(vdiff(a, b, X.ONE) + vdiff(c, d, X.neg(val)))
        elif e.kind in ("b", "rm"):
            jc = sysm.var(("I", n, "ctl"))
            leave(c, jc, X.ONE)
            leave(d, jc, X.neg(X.ONE))
            extra_rows.append(vdiff(c, d, X.ONE))
            if e.kind == "b":
                leave(a, jc, val)
                leave(b, jc, X.neg(val))
            else:
                jo = sysm.var(("I", n, "out"))
                leave(a, jo, X.ONE)
                leave(b, jo, X.neg(X.ONE))
                extra_rows.append(vdiff(a, b, X.ONE) + [(jc, X.neg(val))])
        elif e.kind == "o":
            jo = sysm.var(("I", n, "out"))
            leave(a, jo, X.ONE)
            leave(b, jo, X.neg(X.ONE))
            extra_rows.append(vdiff(c, d, X.ONE))
        elif e.kind == "m":
            j1 = sysm.var(("I", n, "ab"))
            j2 = sysm.var(("I", n, "cd"))
            leave(a, j1, X.ONE)
            leave(b, j1, X.neg(X.ONE))
            leave(c, j2, X.ONE)
            leave(d, j2, X.neg(X.ONE))
            sm = X.mul(X.S, val)
            extra_rows.append(vdiff(a, b, X.ONE) + [(j2, X.neg(sm))])
            extra_rows.append(vdiff(c, d, X.ONE) + [(j1, X.neg(sm))])
        else:
            raise ValueError(e.kind)
    return sysm, kcl, extra_rows, V, leave


def _merge(pairs):
    d = {}
    for key, c in pairs:
        d.setdefault(key, []).append(c)
    return {k: X.add(*v) for k, v in d.items()}


class PortNetwork:
    """The network seen at its two ports, with the four port quantities
    v1, i1, v2, i2 (i entering the + terminal) and the waves a', b'."""

    def __init__(self, elements, port, zref=None):
        self.port = list(port)
        labels = []
        for e in elements:
            for lab in e.labels:
                if lab not in labels:
                    labels.append(lab)
        for lab in port:
            if lab not in labels:
                labels.append(lab)
        self.ref = port[1]
        sysm, kcl, extra, V, leave = network_equations(elements, labels, self.ref)
        i1 = sysm.var(("P", 1))
        i2 = sysm.var(("P", 2))
        # The port current enters the network at the + terminal.
        leave(port[0], i1, X.neg(X.ONE))
        leave(port[1], i1, X.ONE)
        leave(port[2], i2, X.neg(X.ONE))
        leave(port[3], i2, X.ONE)
        for lab in labels:
            if lab == self.ref:
                continue
            sysm.row({k: X.add(*v) for k, v in kcl[lab].items()})
        for r in extra:
            sysm.row(_merge(r))
        self.system = sysm
        self.zref = zref or {}

        def vq(p, q):
            out = []
            if V(p) is not None:
                out.append((V(p), X.ONE))
            if V(q) is not None:
                out.append((V(q), X.neg(X.ONE)))
            return out

        self.q = {("v", 1): vq(port[0], port[1]), ("i", 1): [(i1, X.ONE)],
                  ("v", 2): vq(port[2], port[3]), ("i", 2): [(i2, X.ONE)]}
        for k in (1, 2):
            z = self.zref.get(k)
            if z is None:
                continue
            self.q[("a", k)] = self.q[("v", k)] + [(("P", k), z)]
            self.q[("b", k)] = self.q[("v", k)] + [(("P", k), X.neg(z))]

    def quantity(self, qty, k):
        return _merge(self.q[(qty, k)])

    def constrained(self, constraints):
        """Rows of the network plus one row per (qty, port, value)."""
        rows = list(self.system.rows)
        for qty, k, value in constraints:
            rows.append((self.quantity(qty, k), X.num(value)))
        return rows


def port_of(pair):
    return 1 if tuple(pair) == (0, 1) else 2


def row_conditions(row):
    """(constraints, response) of a catalogue row: constraints are
    (quantity, port, value) with the excitation set to 1 (to -1 for a
    "-i" excitation) and the zero condition to 0."""
    num, den, zero = row["num"], row["den"], row["zero"]

    def qp(q):
        qty, where = q
        if qty in ("v", "i", "-i"):
            return qty.lstrip("-"), port_of(where)
        return qty, where

    dq, dk = qp(den)
    zq, zk = qp(zero)
    nq, nk = qp(num)
    value = -1 if den[0] == "-i" else 1
    return [(dq, dk, value), (zq, zk, 0)], (nq, nk)


def numeric_matrix(sysm, rows, env):
    n = len(sysm.unknowns)
    a = [[0j] * n for _ in range(len(rows))]
    b = [0j] * len(rows)
    for r, (coeffs, rhs) in enumerate(rows):
        for key, c in coeffs.items():
            a[r][sysm.index[key]] += X.evaluate(c, env)
        b[r] = complex(X.evaluate(rhs, env))
    return a, b


def solve_row(pn, row_index, rows_table, env):
    """Numeric value of a catalogue function from the verifier's own
    equations, or None when its defining condition is singular."""
    cons, (rq, rk) = row_conditions(rows_table[row_index])
    rows = pn.constrained(cons)
    a, b = numeric_matrix(pn.system, rows, env)
    if not a or len(a) != len(a[0]):
        return None
    if rank_deficient(a):
        return None
    x, _ = lu_solve(a, b)
    if x is None:
        return None
    form = pn.quantity(rq, rk)
    return sum(X.evaluate(c, env) * x[pn.system.index[k]] for k, c in form.items())


def impedance(elements, a, b, env):
    """Impedance between labels a and b (current into a, out of b) of a
    one-port network, numerically."""
    labels = []
    for e in elements:
        for lab in e.labels:
            if lab not in labels:
                labels.append(lab)
    for lab in (a, b):
        if lab not in labels:
            labels.append(lab)
    sysm, kcl, extra, V, leave = network_equations(elements, labels, b)
    rows = []
    rhs_node = a
    for lab in labels:
        if lab == b:
            continue
        rows.append(({k: X.add(*v) for k, v in kcl[lab].items()},
                     X.ONE if lab == rhs_node else X.ZERO))
    for r in extra:
        rows.append((_merge(r), X.ZERO))
    m, rhs = numeric_matrix(sysm, rows, env)
    if not m or rank_deficient(m):
        return None
    x, _ = lu_solve(m, rhs)
    return x[sysm.index[("V", a)]]
