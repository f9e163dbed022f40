"""A coefficient past the range of a double: --format json stays JSON (a
strict reader, which refuses Infinity and NaN, reads it) with null in its
place, every finite coefficient as it is, and the overflow said on
standard error once per function."""

import json
import re
import sys

import felib

# R1 = C1 = R2 = 1e300. g21 = R2 / (R1 + R2 + s R1 R2 C1) and
# z11 = (R1 + R2 + s R1 R2 C1) / (1 + s R2 C1): the s^1 terms are 1e600 or
# 1e900, past a double; the s^0 terms are 1e300, 2e300 and 1.
DECK = "overflow\nV1 in 0 AC 1\nR1 in out 1e300\nC1 out 0 1e300\nR2 out 0 1e300\n.end\n"
EXPECTED = {
    "g21": ([[1e300]], [[2e300], [None]]),
    "z11": ([[2e300], [None]], [[1], [None]]),
}
WARNING = ("d.cir: warning: in the analysis: function %s: a printed coefficient is inf or nan (numeric overflow: "
           "the values are too large or too small to multiply in double precision)")


def strict(constant):
    raise ValueError("not JSON: %s" % constant)


def close(got, want):
    if want is None or got is None:
        return got is want
    return abs(got - want) <= 1e-12 * abs(want)


def main():
    programs = felib.Programs(sys.argv)
    checks = felib.Checks()
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--numeric", "--format", "json",
                                                  "-f", "g21", "-f", "z11", "d.cir"], files={"d.cir": DECK})
    checks.check(code == 0, "exit %d (%s)" % (code, err))
    try:
        functions = json.loads(out, parse_constant=strict)["functions"]
    except ValueError as e:
        checks.check(False, "the output is not JSON (%s): %r" % (e, out))
        checks.finish()
    for f in functions:
        want = EXPECTED[f["name"]]
        for side, expected in zip(("numerator", "denominator"), want):
            got = [[t["coefficient"] for t in group] for group in f[side]]
            ok = len(got) == len(expected) and all(len(g) == len(e) == 1 and close(g[0], e[0])
                                                   for g, e in zip(got, expected))
            checks.check(ok and all(not t["symbols"] for g in f[side] for t in g),
                         "%s %s: %r, by hand %r" % (f["name"], side, got, expected))
    checks.check(sorted(f["name"] for f in functions) == ["g21", "z11"], "functions: %r" % functions)
    checks.check(err.splitlines() == [WARNING % "g21", WARNING % "z11"], "stderr %r" % err)
    # Without --numeric the same deck has no number to overflow: no null, no warning.
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--format", "json", "d.cir"], files={"d.cir": DECK})
    checks.check(code == 0 and err == "" and "null" not in out and re.search(r'"R1": 1', out),
                 "symbolic: exit %d, stderr %r, %r" % (code, err, out))
    checks.finish()


if __name__ == "__main__":
    main()
