"""Runs the program on netlists and has every printed function judged."""

import argparse
import glob
import os
import subprocess
import sys
import time

from . import generator, maxima, netlist, outparse
from .judge import NetlistJudge, Outcome
from .netlist import ROWS

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPO = os.path.dirname(os.path.dirname(HERE))


def run_program(program, texts, timeout=300):
    """Output text per netlist. The netlists go through one run of the
    program; if that run fails (crash, timeout, missing output) each
    netlist is run alone, so that the failure is pinned to its netlist."""
    joined = "".join(t if t.endswith("\n") else t + "\n" for t in texts)
    try:
        proc = subprocess.run([program], input=joined.encode(), capture_output=True, timeout=timeout)
        parts = outparse.split_netlists(proc.stdout.decode("latin-1"))
        if proc.returncode == 0 and len(parts) >= len(texts):
            return [(p, None) for p in parts[:len(texts)]]
    except subprocess.TimeoutExpired:
        pass
    if len(texts) == 1:
        return [_run_alone(program, texts[0], timeout)]
    return [_run_alone(program, t, timeout) for t in texts]


def _run_alone(program, text, timeout):
    try:
        proc = subprocess.run([program], input=text.encode(), capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return "", "program did not finish within %d s" % timeout
    parts = outparse.split_netlists(proc.stdout.decode("latin-1"))
    if proc.returncode != 0:
        return (parts[0] if parts else ""), "program ended with status %d" % proc.returncode
    if not parts:
        return "", "program printed no netlist"
    return parts[0], None


class Tally:
    def __init__(self):
        self.outcomes = []
        self.netlists = 0
        self.kinds = set()
        self.rows_agreed = set()
        self.kinds_agreed = set()

    def add(self, outcomes, nl):
        self.outcomes += outcomes
        self.netlists += 1
        kinds = {e.kind for e in nl.elements}
        self.kinds |= kinds
        agreed = {o.row for o in outcomes if o.verdict == "agree"}
        self.rows_agreed |= agreed
        if agreed:
            self.kinds_agreed |= kinds

    def counts(self, judge=None):
        c = {"agree": 0, "disagree": 0, "skip": 0}
        for o in self.outcomes:
            if judge is None or o.judge == judge:
                c[o.verdict] += 1
        return c


def judge_batch(program, items, tally, opts, log):
    """items: list of (id, netlist model). Runs the program once, judges."""
    outputs = run_program(program, [nl.text for _, nl in items])
    judges = []
    for idx, ((nid, nl), (out, err)) in enumerate(zip(items, outputs)):
        j = NetlistJudge(nid, nl, opts.ngspice, tag="n%d" % idx)
        judges.append((j, nl))
        if err:
            j.add("-", "program", "disagree", err)
            continue
        funcs = outparse.parse_functions(out)
        for row, f in j.match_functions(funcs):
            j.judge_function(row, f)
        j.run_numeric()
    if not opts.no_maxima:
        scripts = []
        for j, nl in judges:
            sc = j.maxima_script()
            if sc:
                scripts.append(sc)
        if scripts:
            verdicts, raw = maxima.run(scripts, timeout=opts.maxima_timeout, maxima=opts.maxima)
            for j, nl in judges:
                if j.maxima_jobs:
                    j.take_maxima(verdicts)
    for j, nl in judges:
        tally.add(j.outcomes, nl)
        for o in j.outcomes:
            if o.verdict != "agree" or opts.verbose:
                log(o.line())
            if o.verdict == "disagree" and opts.keep:
                os.makedirs(opts.keep, exist_ok=True)
                name = "".join(ch if ch.isalnum() else "_" for ch in str(o.netlist_id))
                with open(os.path.join(opts.keep, name + ".net"), "w") as fh:
                    fh.write(nl.text if nl.text.endswith("\n") else nl.text + "\n")


def corpus_items(paths):
    items = []
    for path in paths:
        with open(path) as fh:
            text = fh.read()
        for i, nl in enumerate(netlist.parse(text), start=1):
            nid = "%s#%d" % (os.path.relpath(path, REPO), i)
            items.append((nid, nl))
            if not nl.values and not (nl.trace & 4096):
                # The symbolic judge reads the rational-function form.
                again = netlist.parse(nl.with_trace(nl.trace | 4096))[0]
                items.append((nid + "/t4096", again))
    return items


def generated_items(first, last):
    items = []
    for seed in range(first, last + 1):
        text, info = generator.generate(seed)
        nl = netlist.parse(text)[0]
        items.append(("seed%d" % seed, nl))
    return items


def main(argv=None):
    ap = argparse.ArgumentParser(description="Judge the program's functions with ngspice and Maxima.")
    ap.add_argument("--program", required=True, help="path of the brantel47b program")
    ap.add_argument("--seeds", help="range of generator seeds, FIRST:LAST")
    ap.add_argument("--corpus", action="store_true",
                    help="the example netlists, the textbook corpus and the regression cases")
    ap.add_argument("--files", nargs="*", default=[], help="further netlist files")
    ap.add_argument("--batch", type=int, default=12, help="netlists per program run")
    ap.add_argument("--no-maxima", action="store_true")
    ap.add_argument("--maxima", default="maxima")
    ap.add_argument("--ngspice", default="ngspice")
    ap.add_argument("--maxima-timeout", type=int, default=600)
    ap.add_argument("--keep", help="directory for the netlists that disagree")
    ap.add_argument("--require-coverage", action="store_true",
                    help="fail unless every element kind and all 32 functions were judged in agreement")
    ap.add_argument("--verbose", action="store_true")
    opts = ap.parse_args(argv)

    items = []
    if opts.corpus:
        files = sorted(glob.glob(os.path.join(REPO, "examples", "*.net")))
        files += sorted(glob.glob(os.path.join(HERE, "corpus", "*.net")))
        files += sorted(glob.glob(os.path.join(HERE, "regressions", "*.net")))
        items += corpus_items(files)
    if opts.files:
        items += corpus_items(opts.files)
    if opts.seeds:
        a, b = (int(x) for x in opts.seeds.split(":"))
        items += generated_items(a, b)

    tally = Tally()
    start = time.time()

    def log(line):
        print(line, flush=True)

    for i in range(0, len(items), opts.batch):
        judge_batch(opts.program, items[i:i + opts.batch], tally, opts, log)

    for judge in ("output", "mna", "ngspice", "determinant", "maxima", "program"):
        c = tally.counts(judge)
        if sum(c.values()):
            print("  %-12s agree %d disagree %d skipped %d" % (judge, c["agree"], c["disagree"], c["skip"]))
    c = tally.counts()
    print("netlists %d, element kinds %s, functions judged in agreement %d of 32, %.1f s"
          % (tally.netlists, " ".join(sorted(tally.kinds)), len(tally.rows_agreed), time.time() - start))
    print("agree %d disagree %d skipped %d" % (c["agree"], c["disagree"], c["skip"]))
    failed = c["disagree"] > 0
    if opts.require_coverage:
        missing_kinds = set(netlist.ALL_KINDS) - tally.kinds_agreed
        missing_rows = set(range(32)) - tally.rows_agreed
        if missing_kinds or missing_rows:
            print("coverage incomplete: kinds %s, functions %s"
                  % (" ".join(sorted(missing_kinds)) or "-",
                     " ".join(ROWS[r]["name"] for r in sorted(missing_rows)) or "-"))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
