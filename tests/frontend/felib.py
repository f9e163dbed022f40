"""Shared helpers of the front end's tests: running brantel and the filter,
reading the native netlist's comments, evaluating the JSON form."""

import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "verify"))

from vlib import outparse  # noqa: E402  (the verifier's reader of printed functions)


class Programs:
    def __init__(self, argv):
        if len(argv) < 3:
            sys.exit("usage: %s BRANTEL BRANTEL47B" % argv[0])
        self.brantel = os.path.abspath(argv[1])
        self.filter = os.path.abspath(argv[2])


def run(program, args, deck=None, stdin=None, files=None):
    """(exit status, stdout, stderr) of a run on a deck written to a file;
    files: further files beside it, by name."""
    with tempfile.TemporaryDirectory() as tmp:
        for name, text in (files or {}).items():
            os.makedirs(os.path.dirname(os.path.join(tmp, name)), exist_ok=True)
            with open(os.path.join(tmp, name), "w") as fh:
                fh.write(text)
        argv = [program] + list(args)
        if deck is not None:
            path = os.path.join(tmp, "deck.cir")
            with open(path, "w") as fh:
                fh.write(deck)
            argv = [a.replace("DECK", path) for a in argv]
            if "DECK" not in " ".join(args):
                argv.append(path)
        proc = subprocess.run(argv, input=stdin, capture_output=True, text=True, cwd=tmp, timeout=120)
        return proc.returncode, proc.stdout, proc.stderr


def element_names(native):
    """The native name -> deck name table of the {elements: ...} comment."""
    m = re.search(r"\{elements:([^}]*)\}", native)
    table = {}
    if m:
        for item in m.group(1).split(";"):
            item = item.strip()
            if item:
                n, d = item.split(" = ")
                table[n.strip()] = d.strip()
    return table


def filter_text(programs, native, extra=""):
    text = native.rstrip()
    assert text.endswith("\ne"), text
    text = text[:-1] + extra + "\ne\n"
    return subprocess.run([programs.filter], input=text, capture_output=True, text=True, timeout=300).stdout


def filter_functions(programs, native, extra=""):
    """The functions the filter prints for a native netlist (extra statements
    go in before its end)."""
    text = native.rstrip()
    assert text.endswith("\ne"), text
    text = text[:-1] + extra + "\ne\n"
    proc = subprocess.run([programs.filter], input=text, capture_output=True, text=True, timeout=300)
    # The filter reads on after the netlist and finds the end of the input.
    parts = outparse.split_netlists(proc.stdout)
    assert len(parts) >= 1 and all(" Function:" not in p for p in parts[1:]), proc.stdout
    return outparse.parse_functions(parts[0])


def json_functions(text):
    return json.loads(text)["functions"]


def evaluate_json(poly, s, values):
    total = 0j
    for p, terms in enumerate(poly):
        for t in terms:
            v = t["coefficient"]
            for name, e in t["symbols"].items():
                v *= values[name] ** e
            total += v * s ** p
    return total


class Checks:
    """Counts failures and prints one line per failed check."""

    def __init__(self):
        self.failed = 0
        self.passed = 0

    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print("FAIL:", what)

    def finish(self):
        print("passed %d failed %d" % (self.passed, self.failed))
        sys.exit(1 if self.failed else 0)
