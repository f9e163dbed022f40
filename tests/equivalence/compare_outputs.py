#!/usr/bin/env python3
"""Runs the three programs of two builds on one set of inputs and compares
what they print; compare_with_revision.sh builds the two and calls this.

The inputs, all taken from the current tree:
  golden   every tests/golden/**/*.in
  example  every examples/*.net
  random   the netlists of the verification suite's generator, one a seed
  bench    every network of the bench family (tests/support/network_families.py),
           for g21 as the bench evaluates it and once more with "t 64", the
           run the bench takes its tree counts from

Standard output must be the same byte for byte, and so must the exit
status; standard error is not compared. The elapsed-time figure is masked, and so are the "=0x..." pointer
values of the term-store growth messages, which differ from run to run of
one and the same program. The last line printed is "same N differ N";
before it, every case that differs, with its first differing line.

Usage: compare_outputs.py --old BUILD --new BUILD [--seeds 1:300] [--jobs 4]
                          [--only REGEX] [--keep DIR]
"""
import argparse
import concurrent.futures
import glob
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
sys.path.insert(0, os.path.join(ROOT, "tests", "verify"))
import network_families  # noqa: E402
from vlib import generator  # noqa: E402

VERSIONS = ("47b", "47a", "46a")
ELAPSED = re.compile(rb"\{elapsed time: -?[0-9]+/1000 sec\.\}")
POINTER = re.compile(rb"=0x[0-9a-f]{8,16}")


def cases(seeds):
    """(label, netlist bytes, large) for every input."""
    out = []
    for path in sorted(glob.glob(os.path.join(ROOT, "tests", "golden", "**", "*.in"), recursive=True)):
        with open(path, "rb") as f:
            out.append(("golden " + os.path.relpath(path, ROOT), f.read(), False))
    for path in sorted(glob.glob(os.path.join(ROOT, "examples", "*.net"))):
        with open(path, "rb") as f:
            out.append(("example " + os.path.relpath(path, ROOT), f.read(), False))
    for seed in seeds:
        out.append((f"random seed {seed}", generator.generate(seed)[0].encode(), False))
    for net in network_families.family():
        out.append((f"bench {net.name} g21", net.netlist().encode(), True))
        out.append((f"bench {net.name} g21 t 64", net.netlist("p g21\nt 64").encode(), True))
    return out


def run_masked(program, netlist, into):
    """Runs program on netlist, writes its masked standard output to the file
    `into`; returns (exit status, sha256 of the masked output)."""
    digest = hashlib.sha256()
    with tempfile.TemporaryFile() as stdin, open(into, "wb") as sink:
        stdin.write(netlist)
        stdin.seek(0)
        # Standard error (warnings, the progress line on a terminal) is not
        # what is compared.
        proc = subprocess.Popen([program], stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        for line in proc.stdout:
            if b"{elapsed time:" in line:
                line = ELAPSED.sub(b"{elapsed time: #/1000 sec.}", line)
            if b"=0x" in line:
                line = POINTER.sub(b"=0x########", line)
            digest.update(line)
            sink.write(line)
        status = proc.wait()
    return status, digest.hexdigest()


def first_difference(a_path, b_path):
    with open(a_path, "rb") as a, open(b_path, "rb") as b:
        number = 0
        while True:
            number += 1
            la, lb = a.readline(), b.readline()
            if la != lb:
                return number, la, lb
            if not la:
                return None


def compare(builds, version, case, scratch, keep):
    label, netlist, _ = case
    paths = []
    results = []
    for side, build in zip(("old", "new"), builds):
        fd, path = tempfile.mkstemp(prefix=side + ".", dir=scratch)
        os.close(fd)
        paths.append(path)
        results.append(run_masked(os.path.join(build, "brantel" + version), netlist, path))
    same = results[0] == results[1]
    report = ""
    if not same:
        report = f"differ: brantel{version} {label}"
        if results[0][0] != results[1][0]:
            report += f": exit status {results[0][0]} against {results[1][0]}"
        where = first_difference(*paths)
        if where:
            number, la, lb = where
            report += f"\n  line {number}\n  old: {la[:200]!r}\n  new: {lb[:200]!r}"
        if keep:
            stem = os.path.join(keep, f"{version}.{re.sub(r'[^A-Za-z0-9_.-]+', '_', label)}")
            shutil.copyfile(paths[0], stem + ".old")
            shutil.copyfile(paths[1], stem + ".new")
            with open(stem + ".in", "wb") as f:
                f.write(netlist)
    for path in paths:
        os.remove(path)
    return same, report


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--old", required=True, help="build directory holding the three programs of one build")
    ap.add_argument("--new", required=True, help="build directory holding those of the other")
    ap.add_argument("--seeds", default="1:300", help="first:last seed of the random netlists")
    ap.add_argument("--jobs", type=int, default=4, help="programs run side by side on the small inputs")
    ap.add_argument("--only", help="regular expression: compare only the cases whose label it matches")
    ap.add_argument("--keep", help="directory to keep the input and both outputs of every differing case in")
    args = ap.parse_args()
    first, last = (int(x) for x in args.seeds.split(":"))
    builds = (args.old, args.new)
    for build in builds:
        for version in VERSIONS:
            if not os.access(os.path.join(build, "brantel" + version), os.X_OK):
                sys.exit(f"no program brantel{version} in {build}")
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)

    all_cases = cases(range(first, last + 1))
    if args.only:
        all_cases = [c for c in all_cases if re.search(args.only, c[0])]
    small = [(v, c) for v in VERSIONS for c in all_cases if not c[2]]
    # The large networks use every hardware thread and up to a gigabyte or
    # so each: one at a time.
    large = [(v, c) for v in VERSIONS for c in all_cases if c[2]]
    same = differ = 0
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="brantel-compare.") as scratch:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            futures = [pool.submit(compare, builds, v, c, scratch, args.keep) for v, c in small]
            outcomes = [f.result() for f in futures]
        print(f"small inputs compared in {time.monotonic() - started:.0f} s; the bench networks follow",
              file=sys.stderr, flush=True)
        for v, c in large:
            print(f"  brantel{v} {c[0]}", file=sys.stderr, flush=True)
            outcomes.append(compare(builds, v, c, scratch, args.keep))
    for ok, report in outcomes:
        if ok:
            same += 1
        else:
            differ += 1
            print(report)
    counts = {}
    for _, c in small + large:
        kind = c[0].split()[0]
        counts[kind] = counts.get(kind, 0) + 1
    print("cases: " + ", ".join(f"{kind} {n}" for kind, n in counts.items())
          + f" (each of {len(VERSIONS)} programs counted apart); {time.monotonic() - started:.0f} s")
    print(f"same {same} differ {differ}")
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
