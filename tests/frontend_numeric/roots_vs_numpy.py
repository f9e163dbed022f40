"""Poles from the front end's root finder against numpy.roots.

Runs the probe on polynomials built from known roots (seeded, random
magnitudes over six decades, real roots and complex pairs of any Q) and on
filter denominators whose coefficients spread over many decades (Butterworth
and Bessel of order 8 scaled to 1 MHz, a Chebyshev of order 7 scaled to 10
GHz); every root must agree with numpy's to 1e-9 relative, and the printed
Hz, natural frequency and Q must belong to it. Needs Debian's python3 with
python3-numpy.
"""

import math
import random
import re
import subprocess
import sys

import numpy as np

TOLERANCE = 1e-9
LINE = re.compile(r"^  (\S+) ([+-])(\S+)j rad/s  (\S+) Hz(?:  w0 (\S+) rad/s  Q (\S+))?$")


def random_roots(rng):
    roots = []
    for _ in range(rng.randint(1, 6)):
        w = 10 ** rng.uniform(0, 6)
        if rng.random() < 0.4:
            roots.append(-w)
        else:
            q = 10 ** rng.uniform(-0.25, 2)
            re_part = -w / (2 * q)
            im = math.sqrt(w * w - re_part * re_part)
            roots += [complex(re_part, im), complex(re_part, -im)]
    return roots


def butterworth(n, wc):
    return [wc * np.exp(1j * math.pi * (2 * k + n + 1) / (2 * n)) for k in range(n)]


def bessel8(wc):
    # Reverse Bessel polynomial of order 8, coefficients from its closed form.
    n = 8
    a = [math.factorial(2 * n - k) / (2 ** (n - k) * math.factorial(k) * math.factorial(n - k))
         for k in range(n + 1)]  # a[k] multiplies s^k
    return [a[k] / wc ** k for k in range(n + 1)]


def chebyshev(n, ripple_db, wc):
    eps = math.sqrt(10 ** (ripple_db / 10) - 1)
    mu = math.asinh(1 / eps) / n
    return [wc * complex(-math.sinh(mu) * math.sin(math.pi * (2 * k - 1) / (2 * n)),
                         math.cosh(mu) * math.cos(math.pi * (2 * k - 1) / (2 * n)))
            for k in range(1, n + 1)]


def coefficients_from_roots(roots):
    high_first = np.real(np.poly(roots))
    return list(high_first[::-1])


def main():
    probe = sys.argv[1]
    rng = random.Random(20261220)
    cases = []
    for i in range(60):
        cases.append(("random%d" % i, coefficients_from_roots(random_roots(rng))))
    cases.append(("butterworth8_1MHz", coefficients_from_roots(butterworth(8, 2 * math.pi * 1e6))))
    cases.append(("bessel8_1MHz", bessel8(2 * math.pi * 1e6)))
    cases.append(("chebyshev7_10GHz", coefficients_from_roots(chebyshev(7, 0.5, 2 * math.pi * 1e10))))
    text = "".join(" ".join(repr(c) for c in coeffs) + "\n" for _, coeffs in cases)
    out = subprocess.run([probe], input=text, capture_output=True, text=True, check=True).stdout
    blocks = re.split(r"^p\d+ poles: ", out, flags=re.M)[1:]
    if len(blocks) != len(cases):
        print("probe printed %d reports for %d polynomials" % (len(blocks), len(cases)))
        return 1
    failures = 0
    worst = 0.0
    for (name, coeffs), block in zip(cases, blocks):
        lines = block.rstrip("\n").split("\n")
        count = int(lines[0])
        expected = list(np.roots(coeffs[::-1]))
        got = []
        for line in lines[1:]:
            m = LINE.match(line)
            if not m:
                print("%s: unreadable line %r" % (name, line))
                failures += 1
                continue
            z = complex(float(m.group(1)), float(m.group(3)) * (1 if m.group(2) == "+" else -1))
            got.append(z)
            hz = float(m.group(4))
            if abs(hz - abs(z) / (2 * math.pi)) > 1e-11 * abs(z):
                print("%s: %r Hz does not belong to %r" % (name, hz, z))
                failures += 1
            if z.imag != 0:
                w0, q = abs(z), -abs(z) / (2 * z.real)
                if m.group(5) is None or abs(float(m.group(5)) - w0) > 1e-11 * w0 or \
                        abs(float(m.group(6)) - q) > 1e-11 * abs(q):
                    print("%s: w0/Q missing or wrong in %r" % (name, line))
                    failures += 1
            elif m.group(5) is not None:
                print("%s: w0/Q printed for a real root: %r" % (name, line))
                failures += 1
        if count != len(expected) or len(got) != len(expected):
            print("%s: %d roots reported, %d printed, numpy finds %d"
                  % (name, count, len(got), len(expected)))
            failures += 1
            continue
        for z in got:
            k = min(range(len(expected)), key=lambda i: abs(expected[i] - z))
            ref = expected.pop(k)
            rel = abs(ref - z) / abs(ref)
            worst = max(worst, rel)
            if rel > TOLERANCE:
                print("%s: root %r, numpy %r, relative difference %.3g" % (name, z, ref, rel))
                failures += 1
    print("%d polynomials, worst relative difference %.3g, %d failures"
          % (len(cases), worst, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
