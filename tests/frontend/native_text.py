"""The native netlist a deck becomes (--emit-native), statement by
statement, written out by hand from the element patterns of the native
language: which native element and sign each SPICE element maps to, the
node labels in order of first use (ground 0), the sense shorts of F and H,
the series pairs of a coupling, and names that keep their kind."""

import sys

import felib

# name, arguments, deck, the expected statements (comment lines left out)
CASES = [
    ("every kind", ["--numeric"],
     """mapping
V1 in 0 AC 1
Rm1 in a 1k
G1 a 0 in 0 2m
E1 b 0 a 0 3
E2 c 0 b 0 inf
Vs c d 0
F1 d 0 Vs 4
H1 e 0 Vs 5
L1 e 0 1u
L2 f 0 4u
K1 L1 L2 0.25
Rverylongname123 f out 1
Rout out 0 1
.end
""",
     # Rm1 keeps its kind as r_m1 (rm would be a CCVS); F1 and H1 sense Vs
     # through two shorts c-(6) and (6)-d; L1 and L2 end at the coupling's
     # pairs (8, 0) and (10, 0); M = 0.25 sqrt(1u 4u); the long name is numbered.
     """r_m1 1 2 v 1000
gm1 2 0 1 0 v 0.002
u1 3 0 2 0 v 3
o2 4 0 3 0
b1 5 0 4 6 v 4
rm1 7 0 6 5 v 5
l1 7 8 v 1e-06
l2 9 10 v 4e-06
m1 8 0 10 0 v 5e-07
r_1 9 11 v 1
rout 11 0 v 1
f 1 0 11 0
p g21
e
"""),
    ("shorts and opens", ["--out", "y,gnd", "-f", "z21", "-f", "g21", "-f", "Z21"],
     "t\nV1 in 0 AC 1\nR1 in x 1\nV2 x y DC 3\nI1 y 0 AC 1\nR2 y 0 1\n",
     # V2 makes x and y one node; I1 is left out; -f keeps the order given, once each.
     """r1 1 2
r2 2 0
f 1 0 2 0
p z21
p g21
e
"""),
    ("port source sensed", ["--in", "0,in", "--symbolic", "R1"],
     "t\nVin in 0 AC 1\nR1 in 0 1k\nF1 out 0 Vin 2\nR2 out 0 3\n",
     # The port takes Vin's place after its sense short in-(3); --in turns it round.
     """r1 1 0
b1 2 0 1 3 v 2
r2 2 0 v 3
f 0 3 2 0
p g21
e
"""),
    ("op-amp subcircuit", ["--nullor", "OPA"],
     "t\n.subckt amp a b\nR1 a b 1\n.ends\nVin in 0 AC 1\nX1 in n vcc vee out opa\nX2 n 0 amp\nR2 n out 1\n",
     # A call of the --nullor subcircuit: norator (out, 0), nullator (in+, in-).
     """o1 1 0 2 3
r1_x2 3 0
r2 3 1
f 2 0 1 0
p g21
e
"""),
]


def statements(native):
    return "".join(line + "\n" for line in native.splitlines() if not line.startswith("{"))


def main():
    programs = felib.Programs(sys.argv)
    checks = felib.Checks()
    for name, args, deck, expected in CASES:
        if "--out" not in args:
            args = args + ["--out", "out,0"]
        code, out, err = felib.run(programs.brantel, args + ["--emit-native"], deck)
        checks.check(code == 0, "%s: exit %d: %s" % (name, code, err))
        got = statements(out)
        checks.check(got == expected, "%s:\n%s\nexpected:\n%s" % (name, got, expected))
    checks.finish()


if __name__ == "__main__":
    main()
