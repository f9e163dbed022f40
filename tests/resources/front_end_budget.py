"""The memory budget of BRANTEL_MEMORY_LIMIT in the front end: a deck whose
analysis needs more than the budget ends in the program's own message
(exit status 1, nothing on standard output), whether the engine's stores,
the front end's copies of the results or its heap meet the budget first; the
same budget lets a small deck through with its answer. The peak resident set
of the children, read from getrusage, is checked against the budget with a wide
margin (the program's own tables and the machine's noise stay far below it).

    front_end_budget.py BRANTEL [--sanitized]

With --sanitized (a build with AddressSanitizer, whose shadow and
quarantine are resident but not weighed) the resident set is not checked."""

import json
import os
import re
import resource
import subprocess
import sys
import tempfile

BUDGET_MB = 64
# Wide: the budget covers the resident set as the program measures it; a
# fault this test is meant to catch goes past it by hundreds of MB.
RSS_CEILING_KB = 2 * BUDGET_MB * 1024


def ladder(n):
    """An RC ladder of n sections, V1 at n0, output at n<n>."""
    lines = [f"rc ladder {n}", "V1 n0 0 AC 1"]
    for k in range(1, n + 1):
        lines.append(f"R{k} n{k - 1} n{k} 1k")
        lines.append(f"C{k} n{k} 0 1n")
    return "\n".join(lines) + "\n.end\n"


def run(program, args, deck, limit):
    """(status, stdout, stderr) of a run with the deck in a file; deck is
    its text, or a function that writes it to an open file."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "deck.cir")
        with open(path, "w") as fh:
            if callable(deck):
                deck(fh)
            else:
                fh.write(deck)
        env = dict(os.environ, BRANTEL_MEMORY_LIMIT=limit)
        proc = subprocess.run([program] + args + [path], capture_output=True, cwd=tmp, env=env, text=True,
                              timeout=300)
        return proc.returncode, proc.stdout, proc.stderr


def commented_deck(megabytes):
    """A writer of a deck of one RC section after `megabytes` MB of comment
    lines, written piece by piece (a child forked from a large interpreter
    would count its pages as its own)."""
    def write(fh):
        fh.write("big\n")
        block = ("* " + "x" * 77 + "\n") * 13107  # 1 MiB less a little
        for _ in range(megabytes):
            fh.write(block)
        fh.write(ladder(1).split("\n", 1)[1])
    return write


FAILURES = []


def check(name, condition, detail=""):
    if not condition:
        FAILURES.append(f"{name}: {detail}")


def main():
    program = os.path.abspath(sys.argv[1])
    budget = f"{BUDGET_MB}M"
    words = rf"memory budget of {BUDGET_MB} MB"

    # A network whose analysis needs several hundred MB (every function of
    # a 10-section ladder, in each form that keeps the terms or the text).
    for args in (["-f", "all", "--format", "json"], ["-f", "all"], ["-f", "all", "--format", "maxima"],
                 ["-f", "all", "--ac", "dec 2 1 1e3"]):
        name = "ladder 10 " + " ".join(args)
        status, out, err = run(program, args + ["--out", "n10,0"], ladder(10), budget)
        check(name, status == 1, f"exit status {status}, stderr {err!r}")
        check(name, out == "", f"standard output {out[:200]!r}")
        last = err.rstrip("\n").split("\n")[-1]
        check(name, re.match(r"^\S*deck\.cir: error: .*" + words + r".*BRANTEL_MEMORY_LIMIT", last) is not None,
              f"last line {last!r}")

    # The deck itself past a budget (and within the reader's own bound of
    # 64 MiB): the front end's heap meets it before the engine is reached.
    status, out, err = run(program, ["--out", "n1,0"], commented_deck(48), "32M")
    check("deck past the budget", status == 1 and out == "", f"exit status {status}, stdout {out[:200]!r}")
    check("deck past the budget",
          err == "brantel: error: the memory budget of 32 MB is exhausted (set BRANTEL_MEMORY_LIMIT to raise it)\n",
          repr(err))

    # Under the same budget a small deck is analysed: g21 of one RC section
    # is 1 / (1 + s R1 C1), the terms worked out by hand.
    status, out, err = run(program, ["--out", "n1,0", "--format", "json"], ladder(1), budget)
    check("one section", status == 0 and err == "", f"exit status {status}, stderr {err!r}")
    if status == 0:
        function = json.loads(out)["functions"][0]
        one = {"coefficient": 1, "symbols": {}}
        check("one section", function == {"name": "g21", "numerator": [[one]],
                                           "denominator": [[one], [{"coefficient": 1, "symbols": {"R1": 1, "C1": 1}}]]},
              repr(function))

    # Every child above stayed within the budget, with the margin.
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    if "--sanitized" not in sys.argv[2:]:
        check("peak resident set", peak < RSS_CEILING_KB, f"{peak} kB, budget {BUDGET_MB} MB")

    for failure in FAILURES:
        print("FAIL", failure)
    print(f"{'FAILED' if FAILURES else 'passed'}: front end under a memory budget of {BUDGET_MB} MB, "
          f"largest child resident set {peak} kB")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
