"""--approx: the kept terms are among the exact ones, the summary is printed
in every form, and the approximate function's response stays within EPS of
the exact response over the band."""

import cmath
import json
import os
import re
import sys

import felib

# Two RC sections, the second far lighter: in the s^1 coefficient
# R1*C1 + R2*C2 + R1*C2 = 1e-6 + 1e-7 + 1e-9, the last is a thousandth of
# the whole and must go at EPS 0.1; the exact denominator has five terms.
LADDER = "two sections\nV1 in 0 AC 1\nR1 in a 1k\nC1 a 0 1n\nR2 a out 100k\nC2 out 0 1p\n.end\n"
LADDER6 = os.path.join(felib.HERE, "..", "..", "bench", "approx", "rc_ladder6.cir")


def terms(function):
    """(side, power, sorted symbols with exponents) -> coefficient."""
    out = {}
    for side in ("numerator", "denominator"):
        for power, group in enumerate(function[side]):
            for t in group:
                out[(side, power, tuple(sorted(t["symbols"].items())))] = t["coefficient"]
    return out


def csv_rows(text):
    rows = []
    for line in text.splitlines():
        if line and line[0].isdigit():
            f, db, deg = (float(x) for x in line.split(","))
            rows.append((f, 10 ** (db / 20) * cmath.exp(1j * cmath.pi * deg / 180)))
    return rows


def main():
    programs = felib.Programs(sys.argv)
    checks = felib.Checks()

    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--format", "json"], LADDER)
    exact = terms(json.loads(out)["functions"][0])
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--approx", "0.1", "--format", "json"], LADDER)
    checks.check(code == 0, "json: exit %d (%s)" % (code, err))
    kept = terms(json.loads(out)["functions"][0])
    for key, c in kept.items():
        checks.check(key in exact and exact[key] == c, "json: kept term %r (%g) is not an exact term" % (key, c))
    dropped = ("denominator", 1, (("C2", 1), ("R1", 1)))
    checks.check(dropped in exact and dropped not in kept, "json: R1*C2 was kept: %r" % sorted(kept))
    checks.check(re.search(r"^brantel: g21: numerator kept 1 of 1 terms, denominator kept [1-4] of 5 terms$", err, re.M),
                 "json: no count summary on stderr: %r" % err)
    checks.check(re.search(r"^brantel: g21: largest band error \S+ dB and \S+ degrees", err, re.M) and
                 re.search(r"^brantel: g21: the guarantee is measured: .*numerically over the band, within EPS$", err, re.M),
                 "json: no error summary on stderr: %r" % err)

    # The summary as each form writes comments; the form itself unbroken.
    for form, line in (("listing", r"^ g21: numerator kept 1 of 1 terms"), ("maxima", r"^/\* g21: numerator kept .* \*/$"),
                       ("sympy", r"^# g21: numerator kept "), ("latex", r"^% g21: numerator kept ")):
        code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--approx", "0.1", "--format", form], LADDER)
        checks.check(code == 0 and re.search(line, out, re.M) and re.search(r"guarantee is measured", out) and err == "",
                     "%s: summary missing: %r %r" % (form, out, err))
        checks.check("R1*C2" not in out and "R_{1} C_{2}" not in out and "R1 C2" not in out,
                     "%s: the dropped term is printed: %r" % (form, out))

    # The approximate response against the exact one over the band given.
    sweep = ["--ac", "dec 20 1k 10meg"]
    for deck, port, text in ((LADDER, "out,0", LADDER), (LADDER6, "n6,0", None)):
        args = ["--out", port] + sweep + ([] if text else [deck])
        code, out, err = felib.run(programs.brantel, args, text)
        ref = csv_rows(out)
        code, out, err = felib.run(programs.brantel, args[:2] + ["--approx", "0.1", "--band", "1e3:1e7"] + args[2:], text)
        got = csv_rows(out)
        checks.check(code == 0 and len(got) == len(ref) > 50 and "guarantee is measured" in err,
                     "%s --ac: exit %d, %d of %d rows (%s)" % (port, code, len(got), len(ref), err))
        worst = max((abs(a / e - 1) for (f, a), (_, e) in zip(got, ref)), default=1)
        checks.check(worst <= 0.1, "%s --ac: relative error %g over the band" % (port, worst))
        checks.check(worst > 1e-9, "%s --ac: the approximate response is the exact one" % port)
    checks.finish()


if __name__ == "__main__":
    main()
