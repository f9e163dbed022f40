#!/usr/bin/env python3
"""What the progress line costs: wall times of a program with standard error
on a pseudo-terminal (the line is drawn) and on /dev/null (it is off), and,
given a second program built without the line, of that one too. Prints the
median of a few runs per case and the ratios; judges nothing.

Usage: bench/progress_cost.py PROGRAM [PROGRAM_WITHOUT_THE_LINE] [--runs N]

Networks: the benchmark's RC ladder of 14 sections (distinct names: large term
store, most of the time outside the search) and ladders of 16 and 17 equal
sections (the trees merge into a few terms: nearly all the time is the tree
loop, about 2.5 million trees a second, the hottest the update call gets).
"""
import os
import pty
import select
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import network_families as networks  # noqa: E402


def equal_ladder(n):
    return networks.rc_ladder(n, shared_names=True).netlist()


def timed(program, netlist, on_terminal):
    start = time.perf_counter()
    if on_terminal:
        master, slave = pty.openpty()
        child = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=slave)
        os.close(slave)
        child.stdin.write(netlist.encode())
        child.stdin.close()
        while True:
            ready, _, _ = select.select([master], [], [], 0.5)
            if ready:
                try:
                    if not os.read(master, 4096):
                        break
                except OSError:
                    break
            elif child.poll() is not None:
                break
        os.close(master)
        child.wait()
    else:
        subprocess.run([program], input=netlist.encode(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    args = sys.argv[1:]
    runs = 5
    if "--runs" in args:
        i = args.index("--runs")
        runs = int(args[i + 1])
        del args[i:i + 2]
    program = args[0]
    baseline = args[1] if len(args) > 1 else None
    cases = [("rc_ladder_14", networks.rc_ladder(14).netlist()),
             ("equal_ladder_16", equal_ladder(16)),
             ("equal_ladder_17", equal_ladder(17))]
    print(f"{'network':16} {'terminal_s':>10} {'devnull_s':>10} {'without_s':>10} {'term/null':>9} {'null/without':>12}")
    for name, netlist in cases:
        # Interleaved, so that a change in the machine's load spreads over all three.
        on_tty, off, without = [], [], []
        for _ in range(runs):
            on_tty.append(timed(program, netlist, True))
            off.append(timed(program, netlist, False))
            if baseline:
                without.append(timed(baseline, netlist, False))
        t, n = statistics.median(on_tty), statistics.median(off)
        w = statistics.median(without) if without else None
        print(f"{name:16} {t:10.3f} {n:10.3f} " + (f"{w:10.3f}" if w else f"{'-':>10}") +
              f" {t / n:9.3f} " + (f"{n / w:12.3f}" if w else f"{'-':>12}"))


if __name__ == "__main__":
    main()
