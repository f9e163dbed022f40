"""The front end's table limits from the accepting side: for each limit the
largest deck it admits is analysed and its answer checked against the
network worked by hand, and the deck one element larger is refused in the
front end's own message (not the engine's).

The limits (ground/limits.h, front end build): fewer than 160 nodes counting
ground and the engine's anchor node, fewer than 400 one-port edges counting
the anchor's, fewer than 200 two-port edges. The name slots (640) cannot be
reached before these: every element kind takes as many names as one-port
and two-port edges together (an H source 5 for 2 and 3), so the names stay
under 398 + 199 = 597."""

import re
import sys

import felib


def chain(n_resistors):
    """V1 drives n0; R1..R(n-1) join n0..n(n-1) in a row, the last R goes
    to ground: n nodes besides ground, all resistors 1 ohm."""
    last = n_resistors - 1
    lines = ["chain", "V1 n0 0 AC 1"]
    lines += ["R%d n%d n%d 1" % (k, k - 1, k) for k in range(1, n_resistors)]
    lines += ["R%d n%d 0 1" % (n_resistors, last), ".end"]
    return "\n".join(lines) + "\n"


def bank(n_resistors):
    """Rs from in to out, then R1..Rn from out to ground, 1 and 2 ohms in
    turn: one-port edges galore on three nodes."""
    lines = ["bank", "V1 in 0 AC 1", "Rs in out 1"]
    lines += ["R%d out 0 %d" % (k, 1 if k % 2 else 2) for k in range(1, n_resistors + 1)]
    return "\n".join(lines + [".end"]) + "\n"


def transconductors(n_sources):
    """G1..Gn from out to ground, each driven by v(in) with k mS; Rl 2 ohms."""
    lines = ["transconductors", "V1 in 0 AC 1", "Ri in 0 1", "Rl out 0 2"]
    lines += ["G%d out 0 in 0 %gm" % (k, k) for k in range(1, n_sources + 1)]
    return "\n".join(lines + [".end"]) + "\n"


def amplifiers(extra_node):
    """E1..E78, each v(ok) = k v(in): the outputs o1..o78 are nodes of the
    deck and every E one more of its own; a resistor to x adds one node."""
    lines = ["amplifiers", "V1 in 0 AC 1"] + ["E%d o%d 0 in 0 %d" % (k, k, k) for k in range(1, 79)]
    return "\n".join(lines + (["Rx in x 1"] if extra_node else []) + [".end"]) + "\n"


def ratio(function):
    """numerator / denominator of a function without s or symbols."""
    def value(poly):
        assert len(poly) == 1 and all(not t["symbols"] for t in poly[0]), poly
        return sum(t["coefficient"] for t in poly[0])
    return value(function["numerator"]) / value(function["denominator"])


def check_pair(programs, checks, name, args, admitted, refused, expected, refusal):
    code, out, err = felib.run(programs.brantel, args + ["--numeric", "--format", "json"], admitted)
    checks.check(code == 0 and err == "", "%s: the largest deck admitted: exit %d (%s)" % (name, code, err[:300]))
    if code == 0:
        got = ratio(felib.json_functions(out)[0])
        checks.check(abs(got - expected) <= 1e-12 * abs(expected), "%s: g21 %r, by hand %r" % (name, got, expected))
    code, out, err = felib.run(programs.brantel, args + ["--numeric"], refused)
    checks.check(code == 1 and out == "" and re.search(refusal, err) is not None,
                 "%s: one more is not refused in the front end's message: exit %d %r" % (name, code, err[:300]))


def main():
    programs = felib.Programs(sys.argv)
    checks = felib.Checks()

    # Nodes: 157 resistors make n0..n156 (157 nodes), ground and the anchor:
    # 159. Port 2 at n100 leaves 57 of the 157 equal resistors below it.
    check_pair(programs, checks, "nodes", ["--out", "n100,0"], chain(157), chain(158), 57 / 157,
               r"^\S*deck.cir: error: the network is too large for the front end's tables: 160 nodes .*limit is 159$")

    # Nodes the elements bring: ground, in and o1..o78 are 80, the E sources
    # 78 more, the anchor 1: 159. g21 at o77 is 77.
    check_pair(programs, checks, "nodes with those of E sources", ["--out", "o77,0"], amplifiers(False),
               amplifiers(True), 77.0,
               r"^\S*deck.cir: error: the network is too large for the front end's tables: 160 nodes .*limit is 159$")

    # The same chain kept symbolic: a divider, R101 + ... + R157 over the sum of all.
    code, out, err = felib.run(programs.brantel, ["--out", "n100,0", "--format", "json"], chain(157))
    f = felib.json_functions(out)[0] if code == 0 else {"numerator": [], "denominator": []}

    def single_symbols(poly):
        return sorted(int(next(iter(t["symbols"]))[1:]) for t in poly[0]
                      if t["coefficient"] == 1 and list(t["symbols"].values()) == [1]) if len(poly) == 1 else []
    checks.check(single_symbols(f["numerator"]) == list(range(101, 158)) and len(f["numerator"][0]) == 57,
                 "nodes, symbolic: numerator is not R101 + ... + R157: %r" % f["numerator"][:1])
    checks.check(single_symbols(f["denominator"]) == list(range(1, 158)) and len(f["denominator"][0]) == 157,
                 "nodes, symbolic: denominator is not R1 + ... + R157")

    # One-port edges: Rs and 397 in the bank are 398, the anchor's 399.
    # 199 of 1 ohm and 198 of 2 ohms in parallel: 1/(199 + 99) = 1/298 ohm,
    # so g21 = (1/298) / (1 + 1/298) = 1/299.
    check_pair(programs, checks, "one-port edges", ["--out", "out,0"], bank(397), bank(398), 1 / 299,
               r"^\S*deck.cir: error: .*too large for the front end's tables: 400 one-port edges .*limit is 399$")

    # Two-port edges: one per G, 199 of them. v(out) = -Rl * sum(gm) v(in),
    # sum(gm) = (1 + ... + 199) mS = 19.9 S, so g21 = -39.8.
    check_pair(programs, checks, "two-port edges", ["--out", "out,0"], transconductors(199), transconductors(200),
               -2 * 19900 * 1e-3,
               r"^\S*deck.cir: error: .*too large for the front end's tables: 200 two-port edges .*limit is 199$")
    checks.finish()


if __name__ == "__main__":
    main()
