#!/usr/bin/env python3
"""Runs the program with standard error on a pseudo-terminal and standard
output to a file, on networks that grow until one evaluation lasts long enough
for the progress line, and checks that standard error got that line and its
erase, and that standard output is the same as with standard error on a plain
file, which in turn gets nothing.

The networks are RC ladders whose resistors all share one name and whose
capacitors share another: the trees merge into a handful of terms, so the
run's time is nearly all tree search and its memory small. Each section
multiplies the trees by about 2.6; the first ladder that takes a second
decides, however fast or loaded the machine.

Usage: pty_progress.py PROGRAM
"""
import os
import pty
import re
import select
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import network_families  # noqa: E402

SIZES = range(10, 18)
LINE = re.compile(rb"brantel: (Wijkl|Wijij)  [0-9]+ trees  [0-9]+ trees/s *")
ELAPSED = re.compile(rb"\{elapsed time: -?[0-9]+/1000 sec\.\}")


def ladder(n):
    return network_families.rc_ladder(n, shared_names=True).netlist().encode()


def run(program, netlist, stderr):
    """Stdout and stderr bytes; stderr on a pseudo-terminal or a plain file."""
    with tempfile.TemporaryFile() as stdin, tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err_file:
        stdin.write(netlist)
        stdin.seek(0)
        if stderr == "pty":
            master, slave = pty.openpty()
            child = subprocess.Popen([program], stdin=stdin, stdout=out, stderr=slave)
            os.close(slave)
            err = b""
            while True:
                ready, _, _ = select.select([master], [], [], 1.0)
                if not ready:
                    if child.poll() is not None:
                        break
                    continue
                try:
                    chunk = os.read(master, 4096)
                except OSError:  # every slave end closed: the program is gone
                    break
                if not chunk:
                    break
                err += chunk
            os.close(master)
            child.wait()
        else:
            child = subprocess.run([program], stdin=stdin, stdout=out, stderr=err_file)
            err_file.seek(0)
            err = err_file.read()
        out.seek(0)
        return child.returncode, out.read(), err


def check_progress(err):
    """Problems with the pseudo-terminal's bytes: pieces between carriage
    returns are lines or blanks, and the last piece blanks the widest line."""
    problems = []
    if not err.startswith(b"\r") or not err.endswith(b"\r"):
        problems.append("does not start and end with a carriage return")
    pieces = err.strip(b"\r").split(b"\r")
    widest = max(len(p) for p in pieces)
    for p in pieces:
        if not (LINE.fullmatch(p) or p == b" " * len(p)):
            problems.append(f"unexpected piece {p!r}")
    if pieces[-1] != b" " * widest:
        problems.append(f"the last piece {pieces[-1]!r} does not blank {widest} columns")
    return problems


def main():
    program = sys.argv[1]
    for n in SIZES:
        netlist = ladder(n)
        status, out, err = run(program, netlist, "pty")
        if status != 0:
            sys.exit(f"ladder {n}: exit status {status}")
        if not LINE.search(err):
            if err:
                sys.exit(f"ladder {n}: no progress line, but {err!r}")
            continue
        problems = check_progress(err)
        ref_status, ref_out, ref_err = run(program, netlist, "file")
        if ref_status != 0:
            problems.append(f"exit status {ref_status} with standard error on a file")
        if ref_err:
            problems.append(f"standard error on a file got {ref_err[:200]!r}")
        if ELAPSED.sub(b"#", out) != ELAPSED.sub(b"#", ref_out):
            problems.append("standard output differs from the run with standard error on a file")
        if problems:
            sys.exit(f"ladder {n}:\n  " + "\n  ".join(problems))
        print(f"ladder {n}: {len(LINE.findall(err))} progress lines, erased; standard output unchanged")
        return
    sys.exit(f"no progress line up to ladder {SIZES[-1]}")


if __name__ == "__main__":
    main()
