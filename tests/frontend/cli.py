"""The command line around the analysis: standard input, native input,
the order of -f, --help and --version, and the exact LaTeX and JSON of
small functions written out by hand from what the formats promise."""

import json
import os
import re
import sys

import felib

RC = "rc\nV1 in 0 AC 1\nR1 in out 1k\nC1 out 0 1u\n.end\n"
SK = "Sallen-Key\nVin in 0 AC 1\nR1 in a 10k\nR2 a b 10k\nC1 a out 1n\nC2 b 0 1n\nX1 b x out opa\nR3 x out 1\nR4 x 0 2\n"


def main():
    programs = felib.Programs(sys.argv)
    checks = felib.Checks()

    code, out, err = felib.run(programs.brantel, ["--help"])
    checks.check(code == 0 and "Usage: brantel [OPTIONS] FILE" in out and err == "", "--help")
    for option in ("--in", "--out", "-f", "--numeric", "--symbolic", "--format", "--ac", "--plot", "--poles",
                   "--zeros", "--approx", "--band", "--emit-native", "--native", "--nullor", "--version"):
        checks.check(option in out, "--help does not mention %s" % option)
    # man brantel describes the same options.
    with open(os.path.join(felib.HERE, "..", "..", "doc", "brantel.1")) as fh:
        manual = fh.read().replace("\\-", "-")
    for option in ("--in", "--out", "-f", "--numeric", "--symbolic", "--format", "--ac", "--plot", "--poles",
                   "--zeros", "--approx", "--band", "--emit-native", "--native", "--nullor", "--help", "--version"):
        checks.check(option in manual, "doc/brantel.1 does not describe %s" % option)
    code, out, err = felib.run(programs.brantel, ["--version"])
    checks.check(code == 0 and out.startswith("brantel "), "--version: %r" % out)

    # A deck on standard input: messages name it <stdin>.
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--format", "maxima", "-"], stdin=RC)
    checks.check(code == 0 and out == "H_g21 : (1)/(1 + (R1*C1)*s);\n", "stdin: %r %r" % (out, err))
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "-"], stdin="t\nV1 in 0 AC 1\nR1 in out 1k5\n")
    checks.check(code == 1 and err.startswith("<stdin>:3: error:"), "stdin error: %r" % err)

    # A native netlist: its own port statement and values; -f chooses.
    code, out, err = felib.run(programs.brantel, ["--native", "-f", "z11", "--format", "maxima", "DECK"],
                               "r1 1 2 v 2 c1 2 0 f 1 0 2 0 p g21 e")
    checks.check(code == 0 and out == "H_z11 : (1 + (2*c1)*s)/((c1)*s);\n" and err == "",
                 "native: %r %r" % (out, err))
    code, out, err = felib.run(programs.brantel, ["--native", "--format", "maxima", "DECK"],
                               "r1 1 2 c1 2 0 f 1 0 2 0 e r2 1 2 c2 2 0 f 1 0 2 0 e")
    checks.check(code == 0 and out == "H_g21 : (1)/(1 + (r1*c1)*s);\n" and "only the first" in err,
                 "native, two netlists: %r %r" % (out, err))
    # The engine's warnings: a native file's with its lines, a deck's without.
    code, out, err = felib.run(programs.brantel, ["--native", "--format", "maxima", "DECK"],
                               "r1 1 2\nv 1.2.3\nf 1 0 2 0 e")
    checks.check(code == 0 and re.search(r"^\S*deck.cir:2: warning: value '1\.2\.3'", err, re.M) and
                 "brantel47b" not in err, "native warning: %r" % err)
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--in", "x,0", "--format", "maxima"],
                               "t\nR1 in out 1k\nI1 x 0 1\n", )
    checks.check(code == 0 and "brantel47b" not in err and
                 re.search(r"deck.cir: warning: in the analysis: .*port 1 .*terminals x and 0", err),
                 "deck warning: %r" % err)
    code, out, err = felib.run(programs.brantel, ["--native", "DECK"], "r1 1 2 c1 2 0 e")
    checks.check(code == 1 and "was not computed" in err and "port node indication" in err,
                 "native without port statement: %r" % err)

    # -f all: 32 functions in catalogue order; repeated names once, in the order given.
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "-f", "all", "--format", "json"], RC)
    names = [f["name"] for f in json.loads(out)["functions"]]
    checks.check(names[:5] == ["g11", "g12", "g21", "g22", "h11"] and len(names) == 32 and names[-1] == "F22",
                 "-f all: %s" % names)
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "-f", "s21", "-f", "A21", "-f", "G21",
                                                  "-f", "A", "--format", "json"], RC)
    names = [f["name"] for f in json.loads(out)["functions"]]
    checks.check(names == ["s21", "A", "g21"], "-f order: %s" % names)

    # LaTeX: a fraction, powers of s grouped with their coefficient, the
    # symbols as R_{1}, signs folded into the sums.
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "-f", "g21", "-f", "z11", "--format", "latex"],
                               RC)
    checks.check(out == "\\begin{align}\n"
                        "g_{21} &= \\frac{1}{1 + R_{1} C_{1} s} \\\\\n"
                        "z_{11} &= \\frac{1 + R_{1} C_{1} s}{C_{1} s}\n"
                        "\\end{align}\n", "latex rc: %r" % out)
    # A Sallen-Key low-pass of gain K = 1 + R3/R4: K / (1 + s((R1 + R2) C2 +
    # (1 - K) R1 C1) + s^2 R1 R2 C1 C2), times R4; the first term of the
    # denominator positive. Within a power, the terms in any order.
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--format", "latex", "--nullor", "opa"], SK)
    m = re.match(r"\\begin\{align\}\ng_\{21\} &= \\frac\{R_\{3\} \+ R_\{4\}\}\{R_\{4\} \+ \\left\((.*)\\right\) s "
                 r"\+ R_\{1\} R_\{2\} C_\{1\} C_\{2\} R_\{4\} s\^\{2\}\}\n\\end\{align\}\n$", out)
    group = set(re.split(r" (?=[+-] )", m.group(1))) if m else None
    if group:
        group = {t.replace("+ ", "").replace("- ", "-") for t in group}
    checks.check(group == {"R_{1} C_{2} R_{4}", "R_{2} C_{2} R_{4}", "-R_{1} C_{1} R_{3}"}, "latex sk: %r" % out)
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--format", "latex", "--numeric"], RC)
    checks.check(out == "\\begin{align}\ng_{21} &= \\frac{1}{1 + 0.001 s}\n\\end{align}\n", "latex numbers: %r" % out)
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--format", "latex", "--numeric"],
                               RC.replace("1u", "22n"))
    checks.check("\\frac{1}{1 + 2.2 \\cdot 10^{-5} s}" in out, "latex powers of ten: %r" % out)

    # JSON: per function, coefficients of s from s^0, each a list of terms.
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--format", "json"], RC)
    doc = json.loads(out)
    checks.check(doc["nodes"] == {"0": 0, "in": 1, "out": 2} and doc["title"] == "rc", "json nodes: %s" % doc)
    checks.check(doc["functions"] == [{"name": "g21", "numerator": [[{"coefficient": 1, "symbols": {}}]],
                                       "denominator": [[{"coefficient": 1, "symbols": {}}],
                                                       [{"coefficient": 1, "symbols": {"R1": 1, "C1": 1}}]]}],
                 "json rc: %s" % doc["functions"])

    # .title names the deck.
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--format", "json"],
                               RC.replace("R1 in out 1k", ".TITLE  An RC section\nR1 in out 1k"))
    checks.check(json.loads(out)["title"] == "An RC section", ".title: %r" % out[:80])

    # The listing: the node labels, then the filter's blocks.
    code, out, err = felib.run(programs.brantel, ["--out", "out,0"], RC)
    checks.check(out.startswith("{node labels: 0 = 0; 1 = in; 2 = out}\n Function:\n g( 2, 0; 1, 0)"),
                 "listing: %r" % out[:120])
    checks.finish()


if __name__ == "__main__":
    main()
