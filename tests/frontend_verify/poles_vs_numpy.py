"""The front end's --poles and --zeros against numpy.

For the textbook decks and generated decks, numpy.roots of the numeric
numerator and denominator that the front end prints with --numeric
--format json must match the roots that --poles --zeros report, each to
1e-9 relative, as must their Hz, natural frequency and Q. Roots that numpy
finds within 1e-6 of another (multiple roots, whose position no solver
knows to 1e-9) are counted as skipped. Two decks are checked against
hand-derived poles as well: the RC low-pass (-1/RC) and the Sallen-Key
low-pass (w0 = 2 pi 1 kHz, Q = 1/sqrt(2), to the 10 digits of its values).
Needs Debian's python3 with python3-numpy.

    /usr/bin/python3 tests/frontend_verify/poles_vs_numpy.py build/frontend/brantel 1:60
"""

import concurrent.futures
import json
import math
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from fvlib import decks  # noqa: E402
import run_frontend_verify  # noqa: E402

TOLERANCE = 1e-9
CLUSTER = 1e-6
HEAD = re.compile(r"^(\S+) (poles|zeros): (.*)$")
LINE = re.compile(r"^  (\S+) ([+-])(\S+)j rad/s  (\S+) Hz(?:  w0 (\S+) rad/s  Q (\S+))?$")


def report(text):
    """{(function, 'poles'|'zeros'): [(root, hz, w0, q)] or None (no roots to give)}."""
    out, key = {}, None
    for line in text.split("\n"):
        m = HEAD.match(line)
        if m:
            key = (m.group(1), m.group(2))
            out[key] = [] if m.group(3).isdigit() else None
            continue
        m = LINE.match(line)
        if m and key and out[key] is not None:
            z = complex(float(m.group(1)), float(m.group(3)) * (1 if m.group(2) == "+" else -1))
            w0 = float(m.group(5)) if m.group(5) else None
            q = float(m.group(6)) if m.group(6) else None
            out[key].append((z, float(m.group(4)), w0, q))
    return out


def coefficients(poly):
    return [sum(t["coefficient"] for t in column) for column in poly]


def run(args):
    proc = subprocess.run(args, capture_output=True, text=True, timeout=120)
    if proc.returncode != 0:
        raise RuntimeError("%s: status %d: %s" % (" ".join(args), proc.returncode, proc.stderr))
    return proc.stdout


def check_roots(name, got, coeffs, problems):
    """Returns (agree, skipped)."""
    while coeffs and coeffs[-1] == 0:
        coeffs = coeffs[:-1]
    expected = list(np.roots(coeffs[::-1])) if len(coeffs) > 1 else []
    if len(got) != len(expected):
        problems.append("%s: %d roots reported, numpy finds %d" % (name, len(got), len(expected)))
        return 0, 0
    everything = list(expected)
    agree = skipped = 0
    for z, hz, w0, q in got:
        k = min(range(len(expected)), key=lambda i: abs(expected[i] - z))
        ref = expected.pop(k)
        scale = abs(ref) if ref != 0 else 1.0
        if sum(1 for r in everything if abs(r - ref) <= CLUSTER * scale) > 1:
            skipped += 1
            continue
        rel = abs(ref - z) / scale
        ok = rel <= TOLERANCE and abs(hz - abs(z) / (2 * math.pi)) <= 1e-11 * scale
        if z.imag != 0:
            ok = ok and w0 is not None and abs(w0 - abs(z)) <= 1e-11 * abs(z)
            if z.real != 0:
                ok = ok and abs(q + abs(z) / (2 * z.real)) <= 1e-11 * abs(q)
        elif w0 is not None:
            ok = False
        if ok:
            agree += 1
        else:
            problems.append("%s: root %r, numpy %r (relative %.2g); line Hz %r w0 %r Q %r"
                            % (name, z, ref, rel, hz, w0, q))
    return agree, skipped


def main():
    program = sys.argv[1]
    first, last = (int(x) for x in sys.argv[2].split(":"))
    items = run_frontend_verify.textbook_items()
    for seed in range(first, last + 1):
        g = decks.generate(seed)
        g["id"] = "seed%d" % seed
        items.append(g)
    problems = []
    agree = skipped = 0
    hand = {"textbook/rc_lowpass.cir": [complex(-1 / (1e3 * 159.1549431e-9), 0)],
            "textbook/sallen_key_lowpass.cir":
                [2 * math.pi * 1000 * complex(-1 / math.sqrt(2), s / math.sqrt(2))
                 for s in (1, -1)]}
    def outputs(k, item, work):
        path = os.path.join(work, "deck%d.cir" % k)
        with open(path, "w") as fh:
            fh.write(item["text"])
        ports = ["--in", ",".join(item["inp"]), "--out", ",".join(item["out"])]
        ports += item.get("args", [])
        try:
            return (report(run([program, "--poles", "--zeros"] + ports + [path])),
                    json.loads(run([program, "--numeric", "--format", "json"] + ports + [path])))
        except (RuntimeError, ValueError) as exc:
            return exc

    with tempfile.TemporaryDirectory() as work:
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            results = list(pool.map(lambda ki: outputs(ki[0], ki[1], work), enumerate(items)))
    for item, result in zip(items, results):
        if isinstance(result, Exception):
            problems.append("%s: %s" % (item["id"], result))
            continue
        roots, data = result
        for f in data["functions"]:
            for kind, poly in (("poles", f["denominator"]), ("zeros", f["numerator"])):
                got = roots.get((f["name"], kind), "missing")
                if got == "missing":
                    problems.append("%s: no %s of %s reported" % (item["id"], kind, f["name"]))
                    continue
                coeffs = coefficients(poly)
                if got is None:
                    if any(coeffs):
                        problems.append("%s: %s of %s not given" % (item["id"], kind, f["name"]))
                    continue
                a, s = check_roots("%s %s %s" % (item["id"], f["name"], kind), got, coeffs,
                                   problems)
                agree += a
                skipped += s
        if item["id"] in hand:
            got = sorted((r[0] for r in roots[("g21", "poles")]), key=lambda z: z.imag)
            want = sorted(hand[item["id"]], key=lambda z: z.imag)
            if len(got) != len(want) or any(abs(g - w) > 1e-8 * abs(w) for g, w in zip(got, want)):
                problems.append("%s: poles %r, by hand %r" % (item["id"], got, want))
    for p in problems:
        print(p)
    print("roots: agree %d disagree %d skipped %d (multiple roots)" % (agree, len(problems), skipped))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
