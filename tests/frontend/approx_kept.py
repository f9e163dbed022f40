"""--approx: the function it keeps, judged from outside.

A coefficient of s that lies wholly within its bound goes, and the kept
function's degree and terms are the ones worked by hand. With --poles,
--zeros, --ac and --plot the roots printed are numpy's roots of the kept
coefficients (those --numeric --format json prints for the same run), the
sweep is numpy's evaluation of the kept function, and the plot is made.
Needs Debian's python3 with python3-numpy."""

import cmath
import os
import re
import shutil
import sys
import tempfile

import numpy as np

import felib

TOLERANCE = 1e-9
BAND = ["--approx", "0.01", "--band", "1e3:1e7"]

# Three RC sections, the first capacitor a parasitic of 1 aF:
#   D(s) = 1 + s (RaCa + RaCb + RaCc + RbCb + RbCc + RcCc)
#            + s^2 (RaCa RbCb + RaCa RbCc + RaCa RcCc + RaCb RcCc + RbCb RcCc)
#            + s^3 RaCa RbCb RcCc,
# g21 = 1 / D. Every term with Ca is 1e-9 of its coefficient or less, the
# whole s^3 coefficient among them (at 10 MHz its term is 3e-8 of the s^2
# term); of the rest the least, RaCb, is 1/17 of its coefficient, too much
# to drop at EPS 0.01. Kept: 1 + s (RaCb + RaCc + RbCb + RbCc + RcCc)
# + s^2 (RaCb RcCc + RbCb RcCc), degree 2: with Ra = 1k, Rb = 2k, Rc = 4k,
# Cb = 1n, Cc = 2n the coefficients are 1, 17e-6 and 24e-12.
PARASITIC = ("ladder with a parasitic\nV1 in 0 AC 1\nRa in p 1k\nCa p 0 1e-18\nRb p q 2k\nCb q 0 1n\n"
             "Rc q out 4k\nCc out 0 2n\n.end\n")
KEPT_DENOMINATOR = [
    [()],
    [("Ra", "Cb"), ("Ra", "Cc"), ("Rb", "Cb"), ("Rb", "Cc"), ("Rc", "Cc")],
    [("Ra", "Cb", "Rc", "Cc"), ("Rb", "Cb", "Rc", "Cc")],
]
KEPT_VALUES = [1.0, 17e-6, 24e-12]

# The same with a feed-forward capacitor, which gives the kept function
# zeros as well (a complex pair) and whose own small terms go as well.
FEED_FORWARD = PARASITIC.replace(".end", "Cf in out 10p\n.end")

ROOT = re.compile(r"^  (\S+) ([+-])(\S+)j rad/s  (\S+) Hz(?:  w0 (\S+) rad/s  Q (\S+))?$")


def term_sets(poly):
    """Per power, the sorted list of (symbol set, coefficient)."""
    return [sorted((tuple(sorted(t["symbols"])), t["coefficient"]) for t in group) for group in poly]


def coefficients(poly):
    """Per power, the sum of the terms of a function without symbols."""
    assert all(not t["symbols"] for group in poly for t in group), poly
    return [sum(t["coefficient"] for t in group) for group in poly]


def printed_roots(text, which):
    """The roots under "g21 poles: N" or "g21 zeros: N"."""
    lines = text.splitlines()
    for k, line in enumerate(lines):
        m = re.match(r"^g21 %s: (\d+)$" % which, line)
        if m:
            roots = []
            for row in lines[k + 1:k + 1 + int(m.group(1))]:
                r = ROOT.match(row)
                if not r:
                    return None
                roots.append(complex(float(r.group(1)), float(r.group(2) + r.group(3))))
            return roots
    return None


def same_roots(got, want):
    if got is None or len(got) != len(want):
        return False
    left = list(want)
    for z in got:
        best = min(left, key=lambda w: abs(w - z))
        if abs(best - z) > TOLERANCE * abs(best):
            return False
        left.remove(best)
    return True


def numpy_roots(low_first):
    return list(np.roots(low_first[::-1])) if len(low_first) > 1 else []


def csv_rows(text):
    rows = []
    for line in text.splitlines():
        if line and line[0].isdigit():
            f, db, deg = (float(x) for x in line.split(","))
            rows.append((f, 10 ** (db / 20) * cmath.exp(1j * cmath.pi * deg / 180)))
    return rows


def check_dropped_coefficient(programs, checks):
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--format", "json"], PARASITIC)
    exact = felib.json_functions(out)[0]
    checks.check(len(exact["denominator"]) == 4, "the exact denominator is not of degree 3: %r" % exact)

    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--format", "json"] + BAND, PARASITIC)
    checks.check(code == 0, "parasitic: exit %d (%s)" % (code, err))
    kept = felib.json_functions(out)[0]
    want = [sorted((tuple(sorted(names)), 1) for names in group) for group in KEPT_DENOMINATOR]
    checks.check(term_sets(kept["denominator"]) == want,
                 "parasitic: kept denominator %r, by hand %r" % (term_sets(kept["denominator"]), want))
    checks.check(term_sets(kept["numerator"]) == [[((), 1)]], "parasitic: kept numerator %r" % kept["numerator"])
    checks.check(re.search(r"^brantel: g21: numerator kept 1 of 1 terms, denominator kept 8 of 13 terms$", err, re.M),
                 "parasitic: counts (1 of 1, 8 of 13 by hand) not on stderr: %r" % err)

    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--numeric", "--format", "json"] + BAND, PARASITIC)
    got = coefficients(felib.json_functions(out)[0]["denominator"])
    checks.check(len(got) == 3 and all(abs(g - w) <= 1e-12 * w for g, w in zip(got, KEPT_VALUES)),
                 "parasitic: kept coefficients %r, by hand %r" % (got, KEPT_VALUES))

    # Its poles by the quadratic formula: 24e-12 s^2 + 17e-6 s + 1 = 0.
    a, b, c = 24e-12, 17e-6, 1.0
    root = cmath.sqrt(b * b - 4 * a * c)
    poles = [(-b + root) / (2 * a), (-b - root) / (2 * a)]
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--poles"] + BAND, PARASITIC)
    checks.check(code == 0 and same_roots(printed_roots(out, "poles"), poles),
                 "parasitic: poles %r, by hand %r" % (printed_roots(out, "poles"), poles))


def check_numeric_outputs(programs, checks):
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--numeric", "--format", "json"] + BAND,
                               FEED_FORWARD)
    checks.check(code == 0, "feed-forward: exit %d (%s)" % (code, err))
    f = felib.json_functions(out)[0]
    num, den = coefficients(f["numerator"]), coefficients(f["denominator"])
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--numeric", "--format", "json"], FEED_FORWARD)
    exact_den = coefficients(felib.json_functions(out)[0]["denominator"])
    checks.check(len(den) < len(exact_den), "feed-forward: nothing dropped, %r against %r" % (den, exact_den))

    with tempfile.TemporaryDirectory() as tmp:
        plot = os.path.join(tmp, "bode.svg")
        args = ["--out", "out,0", "--poles", "--zeros", "--ac", "dec 10 1k 10meg"] + BAND
        if shutil.which("gnuplot"):
            args += ["--plot", plot]
        code, out, err = felib.run(programs.brantel, args, FEED_FORWARD)
        checks.check(code == 0, "feed-forward: exit %d (%s)" % (code, err))
        if "--plot" in args:
            with open(plot) if os.path.exists(plot) else open(os.devnull) as fh:
                checks.check("<svg" in fh.read(), "feed-forward: no SVG plot at %s" % plot)
        else:
            print("note: gnuplot not found, --plot not tried")
    for which, poly in (("poles", den), ("zeros", num)):
        want = numpy_roots(poly)
        got = printed_roots(out, which)
        checks.check(len(want) == 2 and same_roots(got, want),
                     "feed-forward %s: printed %r, numpy %r" % (which, got, want))
    rows = csv_rows(out)
    checks.check(len(rows) == 41, "feed-forward: %d sweep rows, not 41" % len(rows))
    for hz, h in rows:
        s = 2j * cmath.pi * hz
        want = np.polyval(num[::-1], s) / np.polyval(den[::-1], s)
        # The CSV has 15 significant digits of dB and degrees.
        checks.check(abs(h - want) <= 1e-9 * abs(want), "feed-forward at %g Hz: %r, numpy %r" % (hz, h, want))


def main():
    programs = felib.Programs(sys.argv)
    checks = felib.Checks()
    check_dropped_coefficient(programs, checks)
    check_numeric_outputs(programs, checks)
    checks.finish()


if __name__ == "__main__":
    main()
