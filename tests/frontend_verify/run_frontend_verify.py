"""Runs SPICE decks through ngspice and through the front end's --ac and
judges that the two responses agree (README.md, "Verification of the front
end against ngspice").

    python3 tests/frontend_verify/run_frontend_verify.py --program build/frontend/brantel \
        --seeds 1:200 --textbook --require-coverage

The run ends with "agree N disagree N skipped N", counted in decks: a deck
agrees when every judged point agrees, disagrees when one does not (or a
program fails), and is skipped when ngspice cannot solve it or every point
is near a zero. It fails on any disagreement and, with --require-coverage,
when an element kind of the generator was never in a deck that agreed.
"""

import argparse
import concurrent.futures
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from fvlib import compare, decks, spice  # noqa: E402

HEADER = re.compile(r"^\*\s*verify:\s*(.*)$", re.M)


def textbook_items():
    """The textbook decks, each with a line
    "* verify: in=A,B out=C,D sweep=dec N F1 F2 kinds=K1,K2"."""
    items = []
    for path in sorted(glob.glob(os.path.join(HERE, "textbook", "*.cir"))):
        with open(path) as fh:
            text = fh.read()
        m = HEADER.search(text)
        if not m:
            raise SystemExit("%s: no '* verify:' line" % path)
        fields = dict(re.findall(r"(\w+)=((?:(?!\s\w+=).)+)", m.group(1)))
        items.append({"id": os.path.relpath(path, HERE), "text": text,
                      "inp": tuple(fields["in"].split(",")),
                      "out": tuple(fields["out"].split(",")),
                      "sweep": fields["sweep"].strip(),
                      "kinds": fields.get("kinds", "").split(",") if fields.get("kinds") else []})
    return items


def generated_items(first, last):
    items = []
    for seed in range(first, last + 1):
        g = decks.generate(seed)
        g["id"] = "seed%d" % seed
        items.append(g)
    return items


def run_front_end(program, item, path):
    args = [program, "--ac", item["sweep"], "--in", ",".join(item["inp"]),
            "--out", ",".join(item["out"]), "-f", "g21"] + item.get("args", []) + [path]
    try:
        proc = subprocess.run(args, capture_output=True, text=True, timeout=120)
    except subprocess.TimeoutExpired:
        return None, "front end did not finish within 120 s"
    if proc.returncode != 0:
        return None, "front end ended with status %d: %s" % (proc.returncode,
                                                              proc.stderr.strip()[:400])
    blocks = compare.parse_csv(proc.stdout)
    if "g21" not in blocks:
        return None, "front end printed no g21 block"
    return blocks["g21"], None


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--program", required=True, help="the front end, brantel")
    ap.add_argument("--seeds", help="generator seeds FIRST:LAST")
    ap.add_argument("--textbook", action="store_true", help="the decks in textbook/")
    ap.add_argument("--files", nargs="*", default=[],
                    help="further decks, each with a '* verify:' line")
    ap.add_argument("--ngspice", default="ngspice")
    ap.add_argument("--jobs", type=int, default=4, help="front-end runs side by side")
    ap.add_argument("--keep", help="directory for the decks that disagree")
    ap.add_argument("--require-coverage", action="store_true")
    ap.add_argument("--spice-only", action="store_true",
                    help="check only that ngspice solves every deck")
    ap.add_argument("--verbose", action="store_true")
    opts = ap.parse_args(argv)

    items = []
    if opts.textbook:
        items += textbook_items()
    for path in opts.files:
        with open(path) as fh:
            text = fh.read()
        m = HEADER.search(text)
        fields = dict(re.findall(r"(\w+)=((?:(?!\s\w+=).)+)", m.group(1))) if m else {}
        items.append({"id": path, "text": text, "inp": tuple(fields["in"].split(",")),
                      "out": tuple(fields["out"].split(",")), "sweep": fields["sweep"].strip(),
                      "kinds": []})
    if opts.seeds:
        a, b = (int(x) for x in opts.seeds.split(":"))
        items += generated_items(a, b)

    start = time.time()
    work = tempfile.mkdtemp(prefix="fverify")
    try:
        for k, item in enumerate(items):
            item["path"] = os.path.join(work, "deck%d.cir" % k)
            with open(item["path"], "w") as fh:
                fh.write(item["text"])
        jobs = [(k, spice.ngspice_deck(item["text"]), item["sweep"], item["out"])
                for k, item in enumerate(items)]
        spice_dir = os.path.join(work, "spice")
        os.mkdir(spice_dir)
        spice_results = spice.run_batch(jobs, spice_dir, opts.ngspice)
        if opts.spice_only:
            front = {k: (None, None) for k in range(len(items))}
        else:
            with concurrent.futures.ThreadPoolExecutor(max(1, opts.jobs)) as pool:
                futures = {k: pool.submit(run_front_end, opts.program, item, item["path"])
                           for k, item in enumerate(items)}
                front = {k: f.result() for k, f in futures.items()}

        counts = {"agree": 0, "disagree": 0, "skip": 0}
        points = {"agree": 0, "disagree": 0, "skip": 0}
        kinds_agreed = set()
        for k, item in enumerate(items):
            spice_points, spice_error = spice_results[k]
            rows, front_error = front[k]
            notes = []
            if spice_error:
                verdict, notes = "skip", ["ngspice: " + spice_error]
            elif opts.spice_only:
                verdict = "agree"
            elif front_error:
                verdict, notes = "disagree", [front_error]
            else:
                a, d, s, notes = compare.compare(spice_points, rows)
                points["agree"] += a
                points["disagree"] += d
                points["skip"] += s
                verdict = "disagree" if d else ("agree" if a else "skip")
                if verdict == "skip":
                    notes = ["every point near a zero of the response"]
            counts[verdict] += 1
            if verdict == "agree":
                kinds_agreed.update(item["kinds"])
            if verdict != "agree" or opts.verbose:
                print("%s: %s%s" % (item["id"], verdict, "".join("\n    " + n for n in notes[:6])),
                      flush=True)
            if verdict == "disagree" and opts.keep:
                os.makedirs(opts.keep, exist_ok=True)
                shutil.copy(item["path"], os.path.join(opts.keep, re.sub(r"\W", "_", item["id"])
                                                       + ".cir"))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("points: agree %d disagree %d skipped %d (near a zero)"
          % (points["agree"], points["disagree"], points["skip"]))
    print("decks %d, kinds judged in agreement: %s, %.1f s"
          % (len(items), " ".join(sorted(kinds_agreed)) or "-", time.time() - start))
    print("agree %d disagree %d skipped %d" % (counts["agree"], counts["disagree"], counts["skip"]))
    failed = counts["disagree"] > 0
    if opts.require_coverage:
        missing = set(decks.KINDS) - kinds_agreed
        if missing:
            print("coverage incomplete: never judged in agreement: %s" % " ".join(sorted(missing)))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
