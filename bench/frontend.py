"""The front end's cost over the filter on the same network: wall time and
peak memory (GNU time) of brantel in two forms against the emitted native
netlist run through brantel47b, all 32 functions, with the ratios. Not a
test: it prints figures and judges nothing.

    python3 bench/frontend.py [BUILD_DIR]      # default build/
"""

import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def ladder(n):
    lines = ["RC ladder of %d sections" % n, "V1 n0 0 AC 1"]
    for k in range(1, n + 1):
        lines += ["R%d n%d n%d 1k" % (k, k - 1, k), "C%d n%d 0 1n" % (k, k)]
    return "\n".join(lines) + "\n", "n%d,0" % n


def hybrid_pi(stages):
    lines = ["hybrid-pi amplifier of %d stages" % stages, "V1 b0 0 AC 1", "Rs b0 n0 50"]
    for k in range(stages):
        a, b = "n%d" % k, "n%d" % (k + 1)
        lines += ["Rpi%d %s 0 2.5k" % (k, a), "Cpi%d %s 0 10p" % (k, a), "Cmu%d %s %s 1p" % (k, a, b),
                  "G%d %s 0 %s 0 40m" % (k, b, a), "Ro%d %s 0 50k" % (k, b)]
    return "\n".join(lines) + "\n", "n%d,0" % stages


NETWORKS = [("rc_ladder_8", ladder(8)), ("rc_ladder_10", ladder(10)), ("rc_ladder_11", ladder(11)),
            ("hybrid_pi_4", hybrid_pi(4)), ("hybrid_pi_5", hybrid_pi(5))]


def measured(argv, stdin=None):
    proc = subprocess.run(["/usr/bin/time", "-f", "TIME %e %M"] + argv, input=stdin, capture_output=True, text=True)
    m = re.search(r"TIME (\S+) (\d+)", proc.stderr)
    return float(m.group(1)), int(m.group(2)) / 1024.0, len(proc.stdout)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    front = os.path.join(build, "frontend", "brantel")
    filt = os.path.join(build, "brantel47b")
    print("%-14s %22s %22s %22s %13s" % ("network", "filter s / MB", "front listing s / MB", "front maxima s / MB",
                                         "ratio t / mem"))
    with tempfile.TemporaryDirectory() as tmp:
        for name, (deck, out) in NETWORKS:
            path = os.path.join(tmp, name + ".cir")
            with open(path, "w") as fh:
                fh.write(deck)
            base = [front, "--out", out, "-f", "all", path]
            native = subprocess.run(base + ["--emit-native"], capture_output=True, text=True).stdout
            native = "\n".join(l for l in native.splitlines() if not l.startswith("p ")) + "\n"
            ft, fm, _ = measured([filt], native)
            lt, lm, _ = measured(base)
            mt, mm, _ = measured(base + ["--format", "maxima"])
            print("%-14s %10.2f / %8.1f %10.2f / %8.1f %10.2f / %8.1f %6.2f / %5.2f" %
                  (name, ft, fm, lt, lm, mt, mm, lt / max(ft, 0.01), lm / fm))


if __name__ == "__main__":
    main()
