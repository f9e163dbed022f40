#!/usr/bin/env python3
"""Writes the seeds of the front end's fuzz target into a folder (default
tests/fuzz/frontend_seeds): the example decks, the textbook decks of the
front end's verification, the small decks of the approximation bench and
the decks of the front end's error tables, each behind a few options lines
(the fuzz target's input is an options line, then the deck), and a few
native netlists behind --native.

    python3 tests/fuzz/make_frontend_seeds.py [FOLDER]
"""

import glob
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
MAX_BYTES = 4000  # the fuzzer's inputs are at most 4096 bytes
LARGE_DECK_LINES = 25  # decks longer than this get two functions where the others get all

# What each deck is run with, after its --in and --out.
VARIANTS = [
    ("listing", []),
    ("all_json", ["-f", "all", "--format", "json"]),
    ("numeric_latex", ["--numeric", "-f", "z21", "--format", "latex"]),
    ("ac_roots", ["--ac", "dec 5 1 1meg", "--poles", "--zeros"]),
    ("approx_maxima", ["--approx", "0.05", "-f", "g21", "-f", "y11", "--format", "maxima"]),
    ("symbolic_sympy", ["--symbolic", "R1,C1", "--format", "sympy"]),
    ("emit_native", ["--emit-native"]),
]


def options_line(args):
    words = []
    for a in args:
        if '"' in a or "\n" in a:
            return None
        words.append('"%s"' % a if a == "" or re.search(r"[ \t\r]", a) else a)
    return " ".join(words)


def ports_of(text):
    """--in and --out of a deck's "* verify:" line, else the usual names."""
    m = re.search(r"^\* verify:.*?in=(\S+).*?out=(\S+)", text, re.M)
    if m:
        return ["--in", m.group(1), "--out", m.group(2)]
    return ["--out", "out,0"]


def pending_inputs():
    """The inputs of frontend_pending/: they fail until their fault is fixed,
    and are kept there, not among the seeds that every build replays."""
    if not hasattr(pending_inputs, "found"):
        pending_inputs.found = set()
        for path in glob.glob(os.path.join(ROOT, "tests", "fuzz", "frontend_pending", "*")):
            with open(path, "rb") as fh:
                pending_inputs.found.add(fh.read())
    return pending_inputs.found


def write(folder, name, args, deck):
    line = options_line(args + ["-"])
    if line is None:
        return 0
    data = (line + "\n" + deck).encode("utf-8", "surrogateescape")
    if len(data) > MAX_BYTES or data in pending_inputs():
        return 0
    path, k = os.path.join(folder, name), 1
    while os.path.exists(path):
        k += 1
        path = os.path.join(folder, "%s_%d" % (name, k))
    with open(path, "wb") as fh:
        fh.write(data)
    return 1


def deck_files():
    files = sorted(glob.glob(os.path.join(ROOT, "examples", "spice", "*.cir")))
    files += sorted(glob.glob(os.path.join(ROOT, "tests", "frontend_verify", "textbook", "*.cir")))
    files += sorted(glob.glob(os.path.join(ROOT, "bench", "approx", "*.cir")))
    return files


def table_cases():
    """(name, args, deck) of the front end's error tables, with a deck."""
    sys.path.insert(0, os.path.join(ROOT, "tests", "frontend"))
    try:
        import errors  # noqa: E402
    except Exception as e:  # the tables need only the standard library; say why they are left out
        print("error tables left out: %s" % e, file=sys.stderr)
        return []
    cases = list(errors.CASES) + list(errors.WARNINGS)
    if hasattr(errors, "themed_tables"):
        more_cases, more_warnings = errors.themed_tables()
        cases += list(more_cases) + list(more_warnings)
    out = []
    for name, args, text in (case[:3] for case in cases):
        if text is None or any("DECK" in a for a in args):
            continue
        if "--out" not in args and not any(a.startswith("--native") for a in args):
            args = list(args) + ["--out", "out,0"]
        out.append((name, list(args), text))
    return out


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "tests", "fuzz", "frontend_seeds")
    os.makedirs(folder, exist_ok=True)
    for old in glob.glob(os.path.join(folder, "*")):
        os.remove(old)
    count = 0
    for path in deck_files():
        with open(path) as fh:
            text = fh.read()
        stem = os.path.splitext(os.path.basename(path))[0]
        for variant, extra in VARIANTS:
            if "all" in extra and text.count("\n") > LARGE_DECK_LINES:
                extra = ["-f", "s21", "-f", "z11", "--format", "json"]  # every function of it takes seconds
            count += write(folder, "%s_%s" % (stem, variant), ports_of(text) + extra, text)
    for path in sorted(glob.glob(os.path.join(ROOT, "examples", "*.net"))):
        with open(path) as fh:
            text = fh.read()
        count += write(folder, "native_" + os.path.splitext(os.path.basename(path))[0], ["--native"], text)
    for name, args, text in table_cases():
        count += write(folder, "table_" + re.sub(r"[^a-z0-9]+", "_", name.lower()).strip("_"), args, text)
    print("%d seeds in %s" % (count, folder))


if __name__ == "__main__":
    main()
