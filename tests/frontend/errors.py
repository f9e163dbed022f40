"""Bad decks and options: exit status, the message on standard error (a
regular expression) and nothing on standard output. DECK in the arguments is
the deck's path; without it the deck's path is the last argument. A case
with deck None runs without one."""

import glob
import importlib
import os
import re
import sys
import tempfile

import felib

RC = "rc\nV1 in 0 AC 1\nR1 in out 1k\nC1 out 0 1u\n.end\n"


def deck(*lines):
    return "title line\n" + "\n".join(lines) + "\n.end\n"


# name, arguments, deck, exit status, stderr pattern
CASES = [
    # usage errors: 2
    ("no file", ["--out", "out,0"], None, 2, r"no FILE given"),
    ("two files", ["--out", "out,0", "a.cir", "b.cir"], None, 2, r"one FILE only"),
    ("unknown option", ["--bogus", "--out", "out,0"], RC, 2, r"unknown option '--bogus'"),
    ("option without value", ["--out"], None, 2, r"'--out' needs a value"),
    ("no --out", [], RC, 2, r"give --out N\+,N-"),
    ("numeric and symbolic", ["--out", "out,0", "--numeric", "--symbolic", "R1"], RC, 2, r"exclude each other"),
    ("symbolic with --poles", ["--out", "out,0", "--poles", "--symbolic", "R1"], RC, 2, r"--symbolic cannot"),
    ("plot without ac", ["--out", "out,0", "--plot", "x.svg"], RC, 2, r"--plot needs"),
    ("band without approx", ["--out", "out,0", "--band", "1:10"], RC, 2, r"--band is the band of --approx"),
    ("native with --out", ["--native", "--out", "2,0"], "r1 1 2 f 1 0 2 0 e", 2, r"own port statement"),
    ("native with --numeric", ["--native", "--numeric"], "r1 1 2 f 1 0 2 0 e", 2, r"v statements"),
    # bad option values: 1
    ("unknown function", ["--out", "out,0", "-f", "g31"], RC, 1, r"^brantel: error: -f: unknown function 'g31'"),
    ("approx 0", ["--out", "out,0", "--approx", "0"], RC, 1, r"^brantel: error: --approx: expected a number between 0 and 1, got '0'"),
    ("approx 1", ["--out", "out,0", "--approx", "1"], RC, 1, r"^brantel: error: --approx: .* got '1'"),
    ("approx word", ["--out", "out,0", "--approx", "0.1x"], RC, 1, r"^brantel: error: --approx: .* got '0.1x'"),
    ("band reversed", ["--out", "out,0", "--approx", "0.1", "--band", "1e6:10"], RC, 1,
     r"^brantel: error: --band: expected F1:F2 in Hz with 0 < F1 < F2, got '1e6:10'"),
    ("band one number", ["--out", "out,0", "--approx", "0.1", "--band", "100"], RC, 1, r"^brantel: error: --band: .* got '100'"),
    ("band from 0", ["--out", "out,0", "--approx", "0.1", "--band", "0:100"], RC, 1, r"^brantel: error: --band: .* got '0:100'"),
    ("approx scattering", ["--out", "out,0", "--approx", "0.1", "-f", "s21"], RC, 1,
     r"deck.cir: error: --approx: s21: scattering functions are not approximated"),
    ("unknown format", ["--out", "out,0", "--format", "word"], RC, 1, r"--format: unknown form 'word'"),
    ("one node", ["--out", "out"], RC, 1, r"--out: expected two node names"),
    ("equal nodes", ["--out", "out,out"], RC, 1, r"must differ"),
    ("unknown node", ["--out", "nowhere,0"], RC, 1, r"--out: the deck has no node named nowhere"),
    ("unknown in node", ["--in", "x,0", "--out", "out,0"], RC, 1, r"--in: the deck has no node named x"),
    ("unknown symbolic", ["--out", "out,0", "--symbolic", "R9"], RC, 1, r"no element named r9"),
    ("symbolic source", ["--out", "out,0", "--symbolic", "V1"], RC, 1, r"v1 has no value"),
    ("missing file", ["--out", "out,0", "/nonexistent/deck.cir"], None, 1, r"cannot read /nonexistent/deck.cir"),
    # bad decks: 1, with the line
    ("diode", [], deck("V1 in 0 AC 1", "D1 in out dmod", "R1 out 0 1k"), 1,
     r"deck.cir:3: error: D1 cannot be mapped: a diode"),
    ("bipolar", [], deck("V1 in 0 AC 1", "R1 in out 1k", "Q1 out in 0 npn"), 1,
     r"deck.cir:4: error: Q1 cannot be mapped: a bipolar transistor"),
    ("mos", [], deck("V1 in 0 AC 1", "M1 out in 0 0 nmos"), 1, r"deck.cir:3: error: M1 cannot be mapped"),
    ("model", [], deck("V1 in 0 AC 1", "R1 in out 1k", ".model dmod D(is=1e-14)"), 1,
     r"deck.cir:4: error: \.model cannot be read"),
    ("missing include", [], deck(".include opamps.lib", "V1 in 0 AC 1", "R1 in out 1k"), 1,
     r"deck.cir:2: error: \.include: cannot read .*opamps.lib: No such file"),
    ("include of itself", [], deck(".include 'deck.cir'", "V1 in 0 AC 1", "R1 in out 1k"), 1,
     r"deck.cir:2: error: \.include files nest deeper than 8"),
    ("lib", [], deck(".lib models.lib tt", "V1 in 0 AC 1", "R1 in out 1k"), 1, r"deck.cir:2: error: \.lib"),
    ("model in a called subcircuit", [], deck(".subckt amp a b", "Q1 a b 0 qn", ".model qn NPN", ".ends",
                                              "V1 in 0 AC 1", "X1 in out amp"), 1,
     r"deck.cir:3: error: Q1 cannot be mapped"),
    ("control in a called subcircuit", [], deck(".subckt amp a b", ".model qn NPN", "R1 a b 1", ".ends",
                                                "V1 in 0 AC 1", "X1 in out amp"), 1,
     r"deck.cir:3: error: \.model inside a called subcircuit cannot be read"),
    ("unknown control", [], deck("V1 in 0 AC 1", ".frobnicate", "R1 in out 1k"), 1,
     r"deck.cir:3: error: unknown control line \.frobnicate"),
    ("no value", [], deck("V1 in 0 AC 1", "R1 in out"), 1, r"deck.cir:3: error: R1: expected NAME NODE NODE VALUE"),
    ("not a number", [], deck("V1 in 0 AC 1", "R1 in out 1k5"), 1, r"deck.cir:3: error: R1: '1k5' is not a number"),
    ("multiplier", [], deck("V1 in 0 AC 1", "R1 in out 1k m=2"), 1, r"deck.cir:3: error: R1: the parameter m="),
    ("unknown parameter", [], deck("V1 in 0 AC 1", "R1 in out {rx*2}"), 1,
     r"deck.cir:3: error: R1: unknown parameter 'rx'"),
    ("bad expression", [], deck("V1 in 0 AC 1", "R1 in out {2*(3+}"), 1, r"deck.cir:3: error: R1: "),
    ("bad param", [], deck(".param a", "V1 in 0 AC 1", "R1 in out 1k"), 1, r"deck.cir:2: error: .*name=value"),
    ("continued line", [], deck("V1 in 0 AC 1", "R1 in", "+ out", "* a comment", "+ 1q5"), 1,
     r"deck.cir:3: error: R1: '1q5' is not a number"),
    ("F senses a resistor", [], deck("V1 in 0 AC 1", "R1 in out 1k", "F1 out 0 R1 2"), 1,
     r"deck.cir:4: error: F1: r1 is not a voltage source"),
    ("H senses nothing", [], deck("V1 in 0 AC 1", "R1 in out 1k", "H1 out 0 Vx 2"), 1,
     r"deck.cir:4: error: H1: vx is not a voltage source"),
    ("K of a capacitor", [], deck("V1 in 0 AC 1", "L1 in 0 1m", "C1 in out 1n", "K1 L1 C1 0.5"), 1,
     r"deck.cir:5: error: K1: c1 is not an inductor"),
    ("K of one inductor", [], deck("V1 in 0 AC 1", "L1 in out 1m", "K1 L1 l1 0.5"), 1, r"couples l1 with itself"),
    ("duplicate name", [], deck("V1 in 0 AC 1", "R1 in out 1k", "r1 out 0 1k"), 1,
     r"deck.cir:4: error: the element name r1 is used twice"),
    ("unknown subcircuit", [], deck("V1 in 0 AC 1", "X1 in out amp"), 1,
     r"deck.cir:3: error: X1: no subcircuit named amp"),
    ("opamp hint", [], deck("V1 in 0 AC 1", "X1 in 0 out opa"), 1, r"--nullor opa"),
    ("pin count", [], deck(".subckt two a b", "R1 a b 1k", ".ends", "V1 in 0 AC 1", "X1 in out 0 two"), 1,
     r"deck.cir:6: error: X1: two has 2 pins, the call gives 3"),
    ("no ends", [], "title\nV1 in 0 AC 1\n.subckt two a b\nR1 a b 1k\n", 1,
     r"deck.cir:3: error: \.subckt two has no \.ends"),
    ("recursion", [], deck(".subckt loop a b", "X1 a b loop", ".ends", "V1 in 0 AC 1", "X1 in out loop"), 1,
     r"nest deeper than 20"),
    ("poly source", [], deck("V1 in 0 AC 1", "E1 out 0 poly(1) in 0 0 1"), 1,
     r"deck.cir:3: error: E1 cannot be mapped: a poly source"),
    ("nullor pins", ["--nullor", "opa"], deck("V1 in 0 AC 1", "X1 in 0 out 5 opa"), 1,
     r"deck.cir:3: error: X1: an ideal op-amp"),
    ("no ac source", [], deck("V1 in 0 DC 1", "R1 in out 1k"), 1,
     r"deck.cir: error: no --in given .*give --in N\+,N-"),
    ("port shorted", ["--in", "in,0"], deck("V1 in a 0", "V2 a 0 0", "R1 in out 1k", "R2 out 0 1k"), 1,
     r"port 1 .* is shorted"),
    ("zero value", ["--numeric"], deck("V1 in 0 AC 1", "R1 in out 0", "R2 out 0 1k"), 1,
     r"deck.cir:3: error: R1 has the value 0"),
    ("empty deck", [], "title only\n.end\n", 1, r"deck.cir: error: the deck holds no elements"),
    ("end inside subckt", [], deck(".subckt a x y", "R1 x y 1"), 1, r"\.end inside the definition of a"),
]

# 158 resistors in a chain: 159 nodes and the engine's own, one past the
# front end's tables (the engine would refuse it among the echo of the netlist).
CASES.append(("too large", ["--out", "n157,0"],
              "chain\nV1 n0 0 AC 1\n" + "".join("R%d n%d n%d 1\n" % (k, k - 1, k) for k in range(1, 158)) +
              "R158 n157 0 1\n", 1, r"deck.cir: error: the network is too large for the front end's tables: 160 nodes"))

# Runs that succeed but warn.
WARNINGS = [
    ("AC source set to zero", ["--in", "a,0"], deck("V1 in 0 AC 1", "R1 in a 1k", "R2 a out 1k", "C1 out 0 1n"),
     r"deck.cir:2: warning: V1 has an AC value but is set to zero \(a short\)"),
    ("element as title", [], "R0 x in 1k\nV1 in 0 AC 1\nR1 in out 1k\nC1 out 0 1n\n",
     r"deck.cir:1: warning: the first line is the title and is not read as an element: \"R0 x in 1k\""),
    ("analysis line", [], deck("V1 in 0 AC 1", "R1 in out 1k", "C1 out 0 1n", ".tran 1u 1m", ".ac dec 10 1 1k"),
     r"deck.cir:5: warning: \.tran ignored"),
]


def themed_tables():
    """The further tables beside this file (errors_*.py), each by theme:
    CASES and WARNINGS in the form above, or none."""
    cases, warnings = [], []
    for path in sorted(glob.glob(os.path.join(felib.HERE, "errors_*.py"))):
        module = importlib.import_module(os.path.splitext(os.path.basename(path))[0])
        cases += getattr(module, "CASES", [])
        warnings += getattr(module, "WARNINGS", [])
    return cases, warnings


def main():
    programs = felib.Programs(sys.argv)
    more_cases, more_warnings = themed_tables()
    CASES.extend(more_cases)
    WARNINGS.extend(more_warnings)
    checks = felib.Checks()
    # A row may end in a dict of further arguments of felib.run (files, stdin).
    for name, args, text, status, pattern, *more in CASES:
        if text is not None and "--out" not in args and status == 1 and not any(a.startswith("--native") for a in args):
            args = args + ["--out", "out,0"]
        code, out, err = felib.run(programs.brantel, args, text, **(more[0] if more else {}))
        checks.check(code == status, "%s: exit %d, expected %d (%s)" % (name, code, status, err.strip()))
        checks.check(re.search(pattern, err, re.M) is not None, "%s: stderr %r lacks /%s/" % (name, err, pattern))
        checks.check(out == "", "%s: standard output not empty: %r" % (name, out[:200]))
    for name, args, text, pattern, *more in WARNINGS:
        code, out, err = felib.run(programs.brantel, args + ["--out", "out,0"], text, **(more[0] if more else {}))
        checks.check(code == 0, "%s: exit %d (%s)" % (name, code, err))
        checks.check(re.search(pattern, err, re.M) is not None, "%s: stderr %r lacks /%s/" % (name, err, pattern))
        checks.check("Function:" in out, "%s: no function printed" % name)
    # A failed run leaves no plot file behind.
    with tempfile.TemporaryDirectory() as tmp:
        plot = os.path.join(tmp, "bode.svg")
        code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--ac", "dec 5 1 1k", "--plot", plot],
                                   deck("V1 in 0 AC 1", "D1 in out dmod"))
        checks.check(code == 1 and not os.path.exists(plot), "a failed run left %s behind" % plot)
    checks.finish()


if __name__ == "__main__":
    main()
