#!/usr/bin/env python3
"""Benchmark of the approximate analysis on the decks beside this script:
for each deck and each bound (10, 5 and 1 per cent) the terms kept against
the exact count (or the matrix-tree estimate where the terms are not
expanded), the time and peak memory of the run, the band error the driver
measured against the exact response, and the largest deviation of the
printed approximate function from ngspice's .ac over the same band.

usage: run_approx.py [--tool build/tests/approx/approx_tool] [--decks NAME...]
                     [--max-states N] [--method auto|after|during]
Not part of the tests: the figures depend on the machine.
"""

import argparse
import glob
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "approx"))
import approx_decks as D  # noqa: E402

# Bands for the decks whose default (a decade past every natural frequency)
# reaches far beyond where the circuit is used.
BANDS = {"opamp741.cir": (1.0, 1e5)}


def run(tool, deck, eps, max_states, method):
    elements, meta = D.read_deck(deck)
    native, _ = D.to_native(elements, meta)
    name = os.path.basename(deck)
    band = BANDS.get(name)
    net = os.path.join("/tmp", "approx_bench_%d.net" % os.getpid())
    with open(net, "w") as f:
        f.write(native)
    args = ["/usr/bin/time", "-f", "maxrss %M", tool, net, "g21", repr(eps), method,
            "--max-states", str(max_states)]
    if band:
        args += ["--band", "%g:%g" % band]
    start = time.monotonic()
    done = subprocess.run(args, capture_output=True, text=True)
    seconds = time.monotonic() - start
    rss = 0.0
    for line in done.stderr.splitlines():
        if line.startswith("maxrss"):
            rss = float(line.split()[1]) / 1024
    if done.returncode != 0:
        return {"name": name, "eps": eps, "failed": done.stderr.strip().splitlines()[0], "seconds": seconds}
    report = D.parse_report(done.stdout)
    low, high = report["band"]
    spice = D.ngspice_response(deck, meta["out"], low, high, 20)
    largest = max(abs(v) for _, v in spice)
    worst = 0.0
    for hz, ref in spice:
        if abs(ref) >= 1e-10 * largest:
            worst = max(worst, abs(D.printed_value(report, hz) - ref) / abs(ref))
    report.update({"name": name, "eps": eps, "seconds": seconds, "rss": rss, "ngspice": worst})
    return report


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", default=os.path.join(HERE, "..", "..", "build", "tests", "approx", "approx_tool"))
    ap.add_argument("--decks", nargs="*")
    ap.add_argument("--max-states", type=int, default=200000000)
    ap.add_argument("--method", choices=("auto", "after", "during"), default="auto",
                    help="how the terms are found (auto: enumerated where they fit)")
    a = ap.parse_args()
    decks = sorted(glob.glob(os.path.join(HERE, "*.cir")))
    if a.decks:
        decks = [d for d in decks if os.path.basename(d) in a.decks or os.path.basename(d)[:-4] in a.decks]
    print("%-26s %5s %7s %-9s %14s %14s %9s %8s %8s %8s %9s" % (
        "deck", "eps", "method", "counted", "num kept/all", "den kept/all", "eps used", "band", "dB", "deg",
        "ngspice"))
    for deck in decks:
        for eps in (0.1, 0.05, 0.01):
            r = run(a.tool, deck, eps, a.max_states, a.method)
            if "failed" in r:
                print("%-26s %5g  failed after %.1f s: %s" % (r["name"], eps, r["seconds"], r["failed"]))
                continue
            counted = "exact" if r["den_counted"] else "estimate"
            print("%-26s %5g %7s %-9s %6d/%-7.3g %6d/%-7.3g %9.3g %8.4f %8.3f %8.2f %9.4f   %.2f s %.0f MB" % (
                r["name"], eps, r["method"], counted, r["num_kept"], r["num_exact"], r["den_kept"], r["den_exact"],
                r["eps_used"], r["error"], r["error_db"], r["error_deg"], r["ngspice"], r["seconds"], r["rss"]))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
