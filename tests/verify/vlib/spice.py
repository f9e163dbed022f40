"""ngspice as the numeric judge.

For every function to be judged the deck holds one copy of the network
with the function's defining condition imposed at its ports, all copies
side by side in one deck, solved by AC analyses at a few frequencies in
one batch run of ngspice.

The defining condition is imposed literally: each port gets a free
current injection (a norator) and the two conditions of the function
(excitation quantity = 1, the zero quantity = 0) are imposed by exact
nullors on quantity nodes. A quantity node carries one port quantity as
a voltage: v_k through a VCVS from the port terminals, i_k through a CCVS
from a 0 V sense source in series with the + terminal (i_k enters the
network there), and for the scattering rows the waves a'_k = v_k + Z_k i_k
and b'_k = v_k - Z_k i_k, Z_k i_k being the voltage of an isolated copy of
the port's reference network fed with i_k by a CCCS. The response is read
from its quantity node.

An exact nullor is a 0 V source (the nullator: it fixes the voltage and
carries a current j) plus a CCCS that takes j back out of the same two
nodes (so the nullator carries no current after all) and a CCCS that puts
j into the norator's nodes. Its equations are those of the ideal element,
with no large gain to approximate it. The op-amps of the netlist are
modelled the same way.

Element models (README.md, "Element conventions of the verifier"):
r/z resistor, g/y resistor 1/value, c, l as themselves, negated one-port
as the element between a and an inner node, a 0 V sense source to b, and
a CCCS of gain 2 that returns twice its current from b into a; gm: G a b
c d; u: E a b c d; b: 0 V source c->d and F a b of it; rm: the same with
H a b; gy: G a b c d and G d c a b; m: sense sources in series with a and
c, and the two port voltages made by VCVSs from isolated inductors of
value m fed with the other port's current.
"""

import math
import os
import subprocess
import tempfile

from . import mna
from .nodesets import NodeSets


class SpiceError(Exception):
    pass


def _num(x):
    return repr(float(x))


class Deck:
    def __init__(self):
        self.lines = []
        self.branches = []     # (node, node) of current-carrying elements
        self.nodes = set()
        self.count = 0

    def uid(self):
        self.count += 1
        return self.count

    def add(self, line, carries=None):
        self.lines.append(line)
        if carries:
            self.branches.append(carries)
            self.nodes.update(carries)

    def ground_islands(self):
        """A resistor to ground from every island without ground. An island
        is joined to the rest by no current-carrying element, so no current
        flows in the resistor and nothing in the solution changes but the
        undetermined potential of the island."""
        sets = NodeSets()
        for a, b in self.branches:
            sets.join(a, b)
        roots = {}
        for n in sorted(self.nodes):
            roots.setdefault(sets.find(n), n)
        g = sets.find("0")
        for root, n in sorted(roots.items()):
            if root != g:
                self.add("Rgnd%d %s 0 1" % (self.uid(), n), (n, "0"))


def element_lines(deck, e, node, value, tag):
    """Appends the SPICE model of one element; node maps a label to a name."""
    k = e.kind
    L = [node(x) for x in e.labels]
    n = "%s_%d" % (tag, deck.uid())
    if k in ("r", "l", "c", "g", "y", "z"):
        a, b = L
        neg = e.negated
        v = value
        if k in ("c", "l") and v < 0:
            neg, v = not neg, -v
        if neg:
            inner = "%s_in" % n
            deck.add("V%ss %s %s dc 0" % (n, inner, b), (inner, b))
            b_el = inner
        else:
            b_el = b
        if k in ("r", "z"):
            g = 1.0 / v
        elif k in ("g", "y"):
            g = v
        if k in ("r", "z", "g", "y"):
            if g > 0:
                deck.add("R%s %s %s %s" % (n, a, b_el, _num(1.0 / g)), (a, b_el))
            else:
                deck.add("G%s %s %s %s %s %s" % (n, a, b_el, a, b_el, _num(g)), (a, b_el))
        elif k == "c":
            deck.add("C%s %s %s %s" % (n, a, b_el, _num(v)), (a, b_el))
        elif k == "l":
            deck.add("L%s %s %s %s" % (n, a, b_el, _num(v)), (a, b_el))
        if neg:
            deck.add("F%sn %s %s V%ss 2" % (n, b, a, n), (b, a))
        return
    a, b, c, d = L
    if k == "gm":
        deck.add("G%s %s %s %s %s %s" % (n, a, b, c, d, _num(value)), (a, b))
    elif k == "gy":
        deck.add("G%sa %s %s %s %s %s" % (n, a, b, c, d, _num(value)), (a, b))
        deck.add("G%sb %s %s %s %s %s" % (n, d, c, a, b, _num(value)), (d, c))
    elif k == "u":
        deck.add("E%s %s %s %s %s %s" % (n, a, b, c, d, _num(value)), (a, b))
    elif k in ("b", "rm"):
        deck.add("V%ss %s %s dc 0" % (n, c, d), (c, d))
        letter = "F" if k == "b" else "H"
        deck.add("%s%s %s %s V%ss %s" % (letter, n, a, b, n, _num(value)), (a, b))
    elif k == "o":
        nullor(deck, n, c, d, a, b)
    elif k == "m":
        a2, c2, x, y = n + "_a", n + "_c", n + "_x", n + "_y"
        deck.add("V%s1 %s %s dc 0" % (n, a, a2), (a, a2))
        deck.add("E%s1 %s %s %s 0 1" % (n, a2, b, y), (a2, b))
        deck.add("V%s2 %s %s dc 0" % (n, c, c2), (c, c2))
        deck.add("E%s2 %s %s %s 0 1" % (n, c2, d, x), (c2, d))
        deck.add("F%s1 0 %s V%s1 1" % (n, x, n), ("0", x))
        deck.add("L%sx %s 0 %s" % (n, x, _num(value)), (x, "0"))
        deck.add("F%s2 0 %s V%s2 1" % (n, y, n), ("0", y))
        deck.add("L%sy %s 0 %s" % (n, y, _num(value)), (y, "0"))
    else:
        raise ValueError(k)


def nullor(deck, n, c, d, a, b):
    """Exact nullor: nullator across (c, d), norator across (a, b)."""
    deck.add("V%sn %s %s dc 0" % (n, c, d), (c, d))
    deck.add("F%sc %s %s V%sn 1" % (n, d, c, n), (d, c))
    deck.add("F%so %s %s V%sn 1" % (n, a, b, n), (a, b))


class Copy:
    """One network copy with one function's defining condition."""

    def __init__(self, key, response, constraints):
        self.key = key
        self.response = response       # (qty, port)
        self.constraints = constraints  # [(qty, port, value)]
        self.prefix = "k%s" % key
        self.network_nodes = []
        self.elements = []


def build_copy(deck, copy, elements, port, values, refs):
    """refs: {port: ("r", impedance) | ("net", elements, (a, b))} for the
    scattering rows, None for the others."""
    P = copy.prefix

    def node(lab):
        return "%sn%d" % (P, lab)

    for e in elements:
        element_lines(deck, e, node, values.get(e.name, 0.0), P)
    copy.network_nodes = sorted({node(x) for e in elements for x in e.labels} |
                                {node(x) for x in port})
    q = {}
    sense = {}
    for k in (1, 2):
        pp, pm = node(port[2 * k - 2]), node(port[2 * k - 1])
        xk = "%sx%d" % (P, k)
        deck.add("V%ss%d %s %s dc 0" % (P, k, xk, pp), (xk, pp))
        sense[k] = (xk, pm, "v%ss%d" % (P, k))
        q[("v", k)] = "%sqv%d" % (P, k)
        deck.add("E%sqv%d %s 0 %s %s 1" % (P, k, q[("v", k)], pp, pm), (q[("v", k)], "0"))
        q[("i", k)] = "%sqi%d" % (P, k)
        deck.add("H%sqi%d %s 0 V%ss%d 1" % (P, k, q[("i", k)], P, k), (q[("i", k)], "0"))
        if refs is None:
            continue
        ra = "%sr%d" % (P, k)
        deck.add("F%sr%d 0 %s V%ss%d 1" % (P, k, ra, P, k), ("0", ra))
        ref = refs[k]
        if ref[0] == "r":
            deck.add("R%sref%d %s 0 %s" % (P, k, ra, _num(ref[1])), (ra, "0"))
        else:
            _, relems, (a, b) = ref

            def rnode(lab, k=k, a=a, b=b):
                if lab == a:
                    return ra
                if lab == b:
                    return "0"
                return "%sr%d_%d" % (P, k, lab)

            for e in relems:
                element_lines(deck, e, rnode, values.get(e.name, 0.0), "%sr%d" % (P, k))
        for w, sign in (("a", 1), ("b", -1)):
            qn = "%sq%s%d" % (P, w, k)
            mid = qn + "m"
            q[(w, k)] = qn
            deck.add("E%sq%s%d1 %s %s %s 0 1" % (P, w, k, qn, mid, q[("v", k)]), (qn, mid))
            if sign > 0:
                deck.add("E%sq%s%d2 %s 0 %s 0 1" % (P, w, k, mid, ra), (mid, "0"))
            else:
                deck.add("E%sq%s%d2 %s 0 0 %s 1" % (P, w, k, mid, ra), (mid, "0"))
    # The two conditions; the norator of condition j sits at port j.
    for j, (qty, k, value) in enumerate(copy.constraints, start=1):
        xk, pm, _ = sense[j]
        _condition(deck, "%sc%d" % (P, j), q[(qty, k)], value, pm, xk)
    copy.q = q
    copy.sense = sense


def _condition(deck, n, qnode, value, a, b):
    """Nullator from the quantity node to a source of the condition's value,
    norator across (a, b)."""
    lo = "%s_lvl" % n
    deck.add("V%sl %s 0 dc 0 ac %s" % (n, lo, _num(value)), (lo, "0"))
    deck.add("V%sn %s %s dc 0" % (n, qnode, lo), (qnode, lo))
    deck.add("F%sc %s %s V%sn 1" % (n, lo, qnode, n), (lo, qnode))
    deck.add("F%so %s %s V%sn 1" % (n, a, b, n), (a, b))


def run(copies, omegas, ngspice="ngspice", workdir=None):
    """copies: list of (Copy, elements, port, values, refs). Returns
    {key: [ {name: complex} per frequency ]} or raises SpiceError."""
    deck = Deck()
    deck.add("* verification deck")
    deck.add(".options noopac")
    for copy, elements, port, values, refs in copies:
        build_copy(deck, copy, elements, port, values, refs)
    deck.ground_islands()
    tmp = tempfile.mkdtemp(prefix="vspice", dir=workdir)
    vecs = []
    for copy, *_ in copies:
        names = ["v(%s)" % n for n in copy.network_nodes]
        names += ["v(%s)" % n for n in sorted(copy.q.values())]
        copy.vectors = names
        vecs += names
    ctl = [".control", "set wr_singlescale", "set wr_vecnames", "option numdgt=15"]
    for fi, w in enumerate(omegas):
        f = w / (2 * math.pi)
        ctl.append("ac lin 1 %s %s" % (_num(f), _num(f)))
        # wrdata lines stay short enough when written in pieces.
        for ci in range(0, len(vecs), 40):
            ctl.append("wrdata %s/o%d_%d.txt %s" % (tmp, fi, ci, " ".join(vecs[ci:ci + 40])))
    ctl += [".endc", ".end"]
    text = "\n".join(deck.lines + ctl) + "\n"
    path = os.path.join(tmp, "deck.cir")
    with open(path, "w") as fh:
        fh.write(text)
    try:
        proc = subprocess.run([ngspice, "-b", path], capture_output=True, text=True, timeout=120)
    except subprocess.TimeoutExpired:
        raise SpiceError("ngspice timed out")
    log = proc.stdout + proc.stderr
    data = []
    try:
        for fi in range(len(omegas)):
            vals = {}
            for ci in range(0, len(vecs), 40):
                fn = "%s/o%d_%d.txt" % (tmp, fi, ci)
                if not os.path.exists(fn):
                    raise SpiceError(_reason(log))
                with open(fn) as fh:
                    lines = fh.read().split("\n")
                head = lines[0].split()
                row = [float(x) for x in lines[1].split()]
                # frequency, then re/im per vector (names appear twice).
                names = head[1::2]
                for i, nm in enumerate(names):
                    vals[nm.lower()] = complex(row[1 + 2 * i], row[2 + 2 * i])
            data.append(vals)
    finally:
        for fn in os.listdir(tmp):
            os.remove(os.path.join(tmp, fn))
        os.rmdir(tmp)
    out = {}
    for copy, *_ in copies:
        out[copy.key] = data
    return out


def _reason(log):
    for line in log.splitlines():
        low = line.lower()
        if "singular" in low or "error" in low:
            return line.strip()
    return "ngspice produced no output"


def solve_copies(copies, omegas, ngspice="ngspice", workdir=None):
    """Runs all copies in one deck; when ngspice fails (a singular copy
    makes the whole deck singular), splits the set in halves until the
    failing copies stand alone. Returns ({key: data}, {key: reason})."""
    results, failures = {}, {}
    pending = [list(copies)]
    while pending:
        group = pending.pop()
        try:
            results.update(run(group, omegas, ngspice, workdir))
        except SpiceError as exc:
            if len(group) == 1:
                failures[group[0][0].key] = str(exc)
            else:
                half = len(group) // 2
                pending.append(group[:half])
                pending.append(group[half:])
    return results, failures
