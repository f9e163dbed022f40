#!/usr/bin/env python3
"""Well-formed input gets no warning: runs the program on the examples, the
golden-case inputs, the verification corpus and a few hundred netlists of
the verification generator, and fails if any of them writes to standard
error. The golden inputs that exercise misread input on purpose are listed
below; each of them must warn, and every line it writes must be a
well-formed warning line. The generator, on purpose too, now and then
writes a value before its element after a statement that is no element
(the value then goes to that element); the warning that says so is the
only one a generated netlist may have.

    quiet_check.py PROGRAM [--seeds FIRST:LAST]
"""
import argparse
import glob
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "verify"))

from vlib import generator  # noqa: E402

# Golden inputs written to show what the reader does with input that is
# probably not what was meant, with the reason they warn.
WARNS_ON_PURPOSE = {
    "netlist/echo_separators.in": "the labels 1a2 and the value -4.7e-3x",
    "netlist/end_inside_statement.in": "input ends inside a statement",
    "netlist/last_without_e.in": "the last netlist has no end statement",
    "netlist/long_words.in": "a label made of a long word without digits",
    "netlist/node_mapping.in": "labels above 999 and one that wraps around",
    "netlist/unterminated_comment.in": "input ends inside a comment",
    "netlist/value_propagation.in": "v statements given to slot 1, twice, and to the next element",
    "results/numeric_values.in": "a value of 0",
}


def next_element_warning(name):
    return re.compile(r"^%s: line [1-9][0-9]*: warning: value \S+ goes to \S+, the element after it "
                      r"\(a v statement gives its value to the element just before it, and '[^']*' stands between\)$"
                      % re.escape(name))


def run(program, text):
    proc = subprocess.run([program], input=text.encode("latin-1"), capture_output=True, timeout=300)
    return proc.returncode, proc.stderr.decode("latin-1")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--seeds", default="1:300")
    opts = ap.parse_args()
    name = os.path.basename(opts.program)
    line_form = re.compile(r"^%s: (line [1-9][0-9]*: )?warning: .*$" % re.escape(name))
    value_before_element = next_element_warning(name)

    cases = []
    for path in sorted(glob.glob(os.path.join(REPO, "examples", "*.net"))):
        cases.append((os.path.relpath(path, REPO), open(path, encoding="latin-1").read()))
    for path in sorted(glob.glob(os.path.join(REPO, "tests", "verify", "corpus", "*.net"))):
        cases.append((os.path.relpath(path, REPO), open(path, encoding="latin-1").read()))
    golden = os.path.join(REPO, "tests", "golden")
    golden_inputs = sorted(glob.glob(os.path.join(golden, "**", "*.in"), recursive=True))
    for path in golden_inputs:
        cases.append((os.path.relpath(path, REPO), open(path, encoding="latin-1").read()))
    first, last = (int(x) for x in opts.seeds.split(":"))
    for seed in range(first, last + 1):
        cases.append(("generated seed %d" % seed, generator.generate(seed)[0]))

    with ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(lambda case: run(opts.program, case[1]), cases))

    failures = 0
    quiet = 0
    values_before = 0
    purposeful = {os.path.join("tests", "golden", k) for k in WARNS_ON_PURPOSE}
    for (label, _), (status, err) in zip(cases, results):
        if status != 0:
            print("%s: exit status %d" % (label, status))
            failures += 1
        elif label in purposeful:
            bad = [line for line in err.splitlines() if not line_form.match(line)]
            if not err:
                print("%s: warns on purpose, but printed no warning" % label)
                failures += 1
            elif bad:
                print("%s: not a warning line: %r" % (label, bad[0]))
                failures += 1
        elif err and label.startswith("generated") and all(value_before_element.match(line)
                                                           for line in err.splitlines()):
            values_before += 1
        elif err:
            print("%s: warnings for well-formed input:\n%s" % (label, err), end="")
            failures += 1
        else:
            quiet += 1
    missing = purposeful - {label for label, _ in cases}
    for label in sorted(missing):
        print("%s: listed as warning on purpose, but not found" % label)
        failures += 1
    print("%d inputs without a warning, %d that warn on purpose, %d generated with a value before its element"
          % (quiet, len(purposeful) - len(missing), values_before))
    print("%d passed, %d failed" % (len(cases) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
