#!/usr/bin/env python3
"""The network families of the benchmark and the tests: netlists of growing
size, each with one element list that the netlist writer and the
nodal-analysis script writer of the bench both read.

This module is the one place that builds them. The bench imports it; the
C++ tests read the netlists from a header it writes at build time
("header"); the netlists checked in for the equivalence tests are its
output, which "check" confirms and "write" renews.

    network_families.py print NAME [SELECTION]    e.g. print hybrid_pi_3 "p g21 p y11"
    network_families.py write DIR NAME...          DIR/NAME.net for each name
    network_families.py check DIR...               every DIR/NAME.net as NAME prints
    network_families.py header FILE                the C++ table of every family and size

An element is a tuple (kind, name, nodes...):
  ('r'|'c'|'l', name, a, b)          one-port
  ('gm', name, o+, o-, i+, i-)       current o+ -> o- through the element = gm*v(i+,i-)
  ('u', name, o+, o-, i+, i-)        v(o+,o-) = u*v(i+,i-)
  ('o', name, o+, o-, i+, i-)        ideal op-amp: v(i+,i-) = 0, output current free
The bench analyses every network for g21 = v(p2)/v(p1) with i2 = 0, the
netlist's default selection.
"""

import os
import sys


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

    def body(self):
        """The netlist up to its port statement, every line ended."""
        lines = [f"{{{self.note or self.name}}}"]
        for kind, name, *nodes in self.elements:
            lines.append(f"{name} " + " ".join(str(n) for n in nodes))
        lines.append("f " + " ".join(str(n) for n in self.ports))
        return "\n".join(lines) + "\n"

    def netlist(self, selection="p g21"):
        """The whole netlist; selection: the statements between the port
        statement and the end, on lines of their own ("" for none)."""
        return self.body() + "".join(line + "\n" for line in selection.splitlines()) + "end\n"


def rc_ladder(n, shared_names=False):
    """n sections of series r and shunt c: node k-1 -r- node k, c from k to 0.
    With shared_names every resistor is "r" and every capacitor "c": many
    trees, few terms."""
    el = []
    for k in range(1, n + 1):
        r, c = ("r", "c") if shared_names else (f"r{k}", f"c{k}")
        el.append(("r", r, k - 1 if k > 1 else 100, k))
        el.append(("c", c, k, 0))
    # the input node is 100 so that node 0 is the common ground of both ports
    if shared_names:
        return Network("rc_ladder_shared_names", n, el, (100, 0, n, 0), f"RC ladder of two names, {n} sections")
    return Network("rc_ladder", n, el, (100, 0, n, 0), f"RC ladder, {n} sections", fast_only=n >= 15)


def sallen_key(n, opamp):
    """n unity-gain Sallen-Key low-pass sections in cascade; the follower is a
    VCVS of gain u_k or an ideal op-amp (whose forced edges come ahead of the
    others in every edge list)."""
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

    def arm(a, b, first):
        prev = a
        for k in range(1, n + 1):
            m = next_node[0]
            next_node[0] += 1
            el.append(("r", first if k == 1 else f"r{k}", prev, m))
            el.append(("c", f"c{k}", m, b))
            prev = m
        el.append(("r", "rz", prev, b))

    arm(1, 3, "ra")
    arm(2, 4, "ra")
    arm(1, 4, "rb")
    arm(2, 3, "rb")
    return Network("lattice", n, el, (1, 2, 3, 4), f"lattice of RC ladders, {n} sections per arm")


# Every family by name, with the sizes the C++ header holds.
FAMILIES = {
    "rc_ladder": (rc_ladder, range(1, 17)),
    "rc_ladder_shared_names": (lambda n: rc_ladder(n, shared_names=True), range(1, 18)),
    "sallen_key_vcvs": (lambda n: sallen_key(n, False), range(1, 5)),
    "sallen_key_opamp": (lambda n: sallen_key(n, True), range(1, 5)),
    "gmc_ladder": (gmc_ladder, range(1, 16)),
    "hybrid_pi": (hybrid_pi, range(1, 10)),
    "lattice": (lattice, range(1, 5)),
}


def network(name):
    """The network called family_size, e.g. hybrid_pi_3."""
    family, _, size = name.rpartition("_")
    if family not in FAMILIES or not size.isdigit():
        raise KeyError(f"no network {name!r}; families: {', '.join(FAMILIES)}")
    return FAMILIES[family][0](int(size))


def family():
    """The bench family, in the order the bench measures it."""
    nets = []
    nets += [rc_ladder(n) for n in range(4, 17)]
    nets += [sallen_key(n, False) for n in range(1, 5)]
    nets += [sallen_key(n, True) for n in range(1, 5)]
    nets += [gmc_ladder(n) for n in (3, 5, 7, 9, 11, 13, 15)]
    nets += [hybrid_pi(n) for n in range(1, 10)]
    nets += [lattice(n) for n in range(1, 5)]
    return nets


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def header():
    rows = []
    for name, (build, sizes) in FAMILIES.items():
        for n in sizes:
            rows.append(f"    {{{c_string(name)}, {n}, {c_string(build(n).body())}}},")
    return ("// Written by tests/support/network_families.py at build time; edit that\n"
            "// script, not this file. Every network family at every size it offers:\n"
            "// the netlist up to its port statement.\n"
            "#pragma once\n\n"
            "namespace test_networks {\n\n"
            "struct network_body {\n"
            "  const char* family;\n"
            "  int size;\n"
            "  const char* text;\n"
            "};\n\n"
            "inline constexpr network_body network_bodies[] = {\n" + "\n".join(rows) + "\n};\n\n"
            "}  // namespace test_networks\n")


def write_if_changed(path, text):
    try:
        with open(path, newline="") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", newline="") as f:
        f.write(text)


def main(argv):
    if len(argv) >= 2 and argv[0] == "print":
        sys.stdout.write(network(argv[1]).netlist(*argv[2:3]))
        return 0
    if len(argv) >= 2 and argv[0] == "write":
        for name in argv[2:]:
            write_if_changed(os.path.join(argv[1], name + ".net"), network(name).netlist())
        return 0
    if len(argv) >= 2 and argv[0] == "check":
        wrong = []
        for directory in argv[1:]:
            for entry in sorted(os.listdir(directory)):
                if not entry.endswith(".net"):
                    continue
                path = os.path.join(directory, entry)
                with open(path, newline="") as f:
                    text = f.read()
                try:
                    expected = network(entry[:-4]).netlist()
                except KeyError as e:
                    wrong.append(f"{path}: {e}")
                    continue
                if text != expected:
                    wrong.append(f"{path}: differs from what network_families.py prints for {entry[:-4]}")
        for line in wrong:
            print(line)
        return 1 if wrong else 0
    if len(argv) == 2 and argv[0] == "header":
        write_if_changed(argv[1], header())
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
