"""The benchmark family: netlists of growing size, each with one element list
that both the netlist writer and the nodal-analysis script writer read.

An element is a tuple (kind, name, nodes...):
  ('r'|'c'|'l', name, a, b)          one-port
  ('gm', name, o+, o-, i+, i-)       current o+ -> o- through the element = gm*v(i+,i-)
  ('u', name, o+, o-, i+, i-)        v(o+,o-) = u*v(i+,i-)
  ('o', name, o+, o-, i+, i-)        ideal op-amp: v(i+,i-) = 0, output current free
Every network is analysed for g21 = v(p2)/v(p1) with i2 = 0.
"""


class Network:
    def __init__(self, family, size, elements, ports, note="", fast_only=False):
        self.family = family
        self.size = size
        self.name = f"{family}_{size}"
        self.elements = elements
        self.ports = ports  # (p1+, p1-, p2+, p2-)
        self.note = note
        # measured with the program alone (its fast and one-thread builds),
        # under the bench's address-space guard, once the machine has the
        # memory free
        self.fast_only = fast_only

    def netlist(self):
        lines = [f"{{{self.note or self.name}}}"]
        for kind, name, *nodes in self.elements:
            lines.append(f"{name} " + " ".join(str(n) for n in nodes))
        lines.append("f " + " ".join(str(n) for n in self.ports))
        lines.append("p g21")
        lines.append("end")
        return "\n".join(lines) + "\n"


def rc_ladder(n):
    """n sections of series r and shunt c: node k-1 -r- node k, c from k to 0."""
    el = []
    for k in range(1, n + 1):
        el.append(("r", f"r{k}", k - 1 if k > 1 else 100, k))
        el.append(("c", f"c{k}", k, 0))
    # the input node is 100 so that node 0 is the common ground of both ports
    return Network("rc_ladder", n, el, (100, 0, n, 0), f"RC ladder, {n} sections", fast_only=n >= 15)


def sallen_key(n, opamp):
    """n unity-gain Sallen-Key low-pass sections in cascade; the follower is a
    VCVS of gain u_k or an ideal op-amp."""
    el = []
    inp = 100
    node = 1
    for k in range(1, n + 1):
        a, b, out = node, node + 1, node + 2
        node += 3
        el.append(("r", f"ra{k}", inp, a))
        el.append(("r", f"rb{k}", a, b))
        el.append(("c", f"ca{k}", a, out))
        el.append(("c", f"cb{k}", b, 0))
        if opamp:
            el.append(("o", f"o{k}", out, 0, b, out))
        else:
            el.append(("u", f"u{k}", out, 0, b, 0))
        inp = out
    family = "sallen_key_opamp" if opamp else "sallen_key_vcvs"
    return Network(family, n, el, (100, 0, inp, 0), f"Sallen-Key cascade, {n} sections")


def gmc_ladder(n):
    """Leapfrog gm-C ladder of order n: integrator nodes 1..n with c_k to
    ground, forward gm from node k-1, backward gm from node k+1, resistive
    terminations at both ends; the input is a gm cell driven by port node 100."""
    el = [("gm", "gmi", 0, 1, 100, 0), ("r", "rs", 1, 0)]
    for k in range(1, n + 1):
        el.append(("c", f"c{k}", k, 0))
        if k > 1:
            el.append(("gm", f"gmf{k}", 0, k, k - 1, 0))
        if k < n:
            el.append(("gm", f"gmb{k}", k, 0, k + 1, 0))
    el.append(("r", "rl", n, 0))
    return Network("gmc_ladder", n, el, (100, 0, n, 0), f"gm-C leapfrog ladder, order {n}")


def hybrid_pi(n):
    """n common-emitter stages, direct coupled, each with gm, r_pi, c_pi, c_mu
    and r_o; a source resistance at the input."""
    el = [("r", "rs", 100, 1)]
    for k in range(1, n + 1):
        b, c = k, k + 1
        el.append(("r", f"rp{k}", b, 0))
        el.append(("c", f"cp{k}", b, 0))
        el.append(("c", f"cu{k}", b, c))
        el.append(("r", f"ro{k}", c, 0))
        el.append(("gm", f"gm{k}", c, 0, b, 0))
    return Network("hybrid_pi", n, el, (100, 0, n + 1, 0), f"hybrid-pi amplifier, {n} stages")


def lattice(n):
    """Symmetric lattice whose four arms are RC ladders of n sections; both
    series arms carry the same names, both cross arms the same names, and the
    cross arms differ from the series arms only in their first resistor, so
    most terms of the numerator cancel."""
    el = []
    next_node = [10]

    def arm(a, b, prefix, first):
        prev = a
        for k in range(1, n + 1):
            m = next_node[0]
            next_node[0] += 1
            el.append(("r", first if k == 1 else f"r{k}", prev, m))
            el.append(("c", f"c{k}", m, b))
            prev = m
        el.append(("r", f"rz", prev, b))

    arm(1, 3, "a", "ra")
    arm(2, 4, "a", "ra")
    arm(1, 4, "b", "rb")
    arm(2, 3, "b", "rb")
    return Network("lattice", n, el, (1, 2, 3, 4), f"lattice of RC ladders, {n} sections per arm")


def family():
    nets = []
    nets += [rc_ladder(n) for n in range(4, 17)]
    nets += [sallen_key(n, False) for n in range(1, 5)]
    nets += [sallen_key(n, True) for n in range(1, 5)]
    nets += [gmc_ladder(n) for n in (3, 5, 7, 9, 11, 13, 15)]
    nets += [hybrid_pi(n) for n in range(1, 10)]
    nets += [lattice(n) for n in range(1, 5)]
    return nets
