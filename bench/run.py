"""Benchmark of the tree search against its peers; run through bench/run.sh.

For every network of network_families.family() it measures, in one run, side by side:
  fast      the program as built (pruned search), its output written to a
            file: the wall time, the peak resident set, printed terms per
            second and bytes of peak memory per printed term
  1thread   the same sources built with BRANTEL_WORKER_LIMIT=1, and the
            speed-up 1thread/fast
  nodes     the search states the pruned search decided an edge in (the
            bench helper brantel_search_nodes), per qualified common tree
  faithful  the program built with the full search only (brantel47b_faithful)
  maxima    Maxima computing the same g21 by nodal analysis (determinants
            with ratmx:true, then ratsimp), expanded
  boost     Boost.Graph's two_graphs_common_spanning_trees counting the
            common spanning trees of the same graphs, building no terms
and prints the raw i-trees and qualified common trees (from a run with trace
bit 64), the printed terms, the times and the ratios peer/fast. A peer that
takes longer than the bound on one network is skipped for the larger networks
of the same family; Maxima is run on the networks named by --maxima-at
whatever happened before, with a bound of its own. Networks marked fast_only
are run with the program alone, under an address-space guard, and only when
the machine has the guard's worth of memory available. Writes
bench/RESULTS.md and the plots bench/time_vs_terms.png, bench/time_vs_trees.png
and bench/memory_vs_terms.png.
"""
import argparse
import os
import platform
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import maxima_script

HERE = os.path.dirname(os.path.abspath(__file__))
# The network families are the tests' too; one script builds them.
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
import network_families as networks  # noqa: E402

GIB = 1024 ** 3

TERM_LINE = re.compile(r"^         [-+]?[0-9]")
OUT_OF_MEMORY = ("insufficient memory", "can't allocate space")


def timed(cmd, stdin_text, bound, repeat):
    """Runs cmd on stdin_text; returns (seconds or None when over the bound, output)."""
    times = []
    out = ""
    for _ in range(repeat):
        start = time.perf_counter()
        try:
            proc = subprocess.run(cmd, input=stdin_text, capture_output=True, text=True, timeout=bound)
        except subprocess.TimeoutExpired:
            return None, ""
        times.append(time.perf_counter() - start)
        out = proc.stdout
        if times[-1] > 1.0:
            break
    return statistics.median(times), out


class FileRun:
    """One run of a program with its input from a file and its output to a file."""
    def __init__(self, seconds, peak_kib, status, killed):
        self.seconds = seconds    # wall time, None when over the bound
        self.peak_kib = peak_kib  # peak resident set of that child alone (ru_maxrss)
        self.status = status      # exit status, negative for a signal
        self.killed = killed      # stopped at the bound


GNU_TIME = "/usr/bin/time"


def run_to_file(cmd, in_path, out_path, bound, guard_bytes=0):
    """Runs cmd once. The peak comes from GNU time's %M: the rusage of a child
    of this script would also count the script's own pages, which the child
    holds between the fork and the exec (a fork of a python that has read a
    large listing starts at hundreds of MB); time is small when it forks.
    guard_bytes > 0 limits the address space (ulimit -v) so that a runaway
    cannot take the machine."""
    def limit():
        if guard_bytes:
            resource.setrlimit(resource.RLIMIT_AS, (guard_bytes, guard_bytes))
    peak_path = out_path + ".peak"
    measured = os.path.exists(GNU_TIME)
    full = [GNU_TIME, "-f", "%M", "-o", peak_path] + cmd if measured else cmd
    with open(in_path, "rb") as fin, open(out_path, "wb") as fout:
        start = time.perf_counter()
        proc = subprocess.Popen(full, stdin=fin, stdout=fout, stderr=subprocess.DEVNULL, preexec_fn=limit,
                                start_new_session=True)
        stopped = []

        def stop():
            stopped.append(True)
            os.killpg(proc.pid, 9)  # time and the program under it
        timer = threading.Timer(bound, stop)
        timer.start()
        _, status, usage = os.wait4(proc.pid, 0)
        seconds = time.perf_counter() - start
        timer.cancel()
    proc.returncode = os.waitstatus_to_exitcode(status)
    peak_kib = usage.ru_maxrss
    if measured:
        peak_kib = 0
        try:
            with open(peak_path) as f:
                # "Command exited with non-zero status" or "terminated by signal" come first
                lines = [line for line in f.read().split() if line.isdigit()]
            peak_kib = int(lines[-1]) if lines else 0
            os.remove(peak_path)
        except OSError:
            pass
    if stopped:
        return FileRun(None, peak_kib, proc.returncode, True)
    return FileRun(seconds, peak_kib, proc.returncode, False)


def repeated_to_file(cmd, in_path, out_path, bound, guard_bytes, repeat=3):
    """Median wall time of up to `repeat` runs (one when a run takes over a
    second), the largest peak of them; (None, peak, why) when a run failed."""
    times, peak = [], 0
    for _ in range(repeat):
        r = run_to_file(cmd, in_path, out_path, bound, guard_bytes)
        peak = max(peak, r.peak_kib)
        if r.killed:
            return None, peak, "over the bound"
        if r.status != 0:
            return None, peak, f"exit status {r.status}"
        times.append(r.seconds)
        if r.seconds > 1.0:
            break
    return statistics.median(times), peak, ""


def scan_output(path):
    """Printed term lines, the tree counts of a t 64 run, and whether a term
    store ran out of memory, read line by line (listings reach gigabytes)."""
    terms = raw = common = 0
    oom = False
    with open(path, errors="replace") as f:
        for line in f:
            if TERM_LINE.match(line):
                terms += 1
            elif line.startswith("raw i-trees  evaluated:"):
                raw += int(line.split(":")[1])
            elif line.startswith("qualified common trees:"):
                common += int(line.split(":")[1])
            elif any(m in line for m in OUT_OF_MEMORY):
                oom = True
    return terms, raw, common, oom


def normalized(output):
    out = re.sub(r"\{elapsed time: \d+/1000 sec\.\}", "{elapsed}", output)
    return re.sub(r"0x[0-9a-f]{8}", "0x########", out)


def available_bytes():
    try:
        with open("/proc/meminfo") as f:
            m = re.search(r"MemAvailable:\s*(\d+)", f.read())
            return int(m.group(1)) * 1024 if m else 0
    except OSError:
        return 0


def load_average():
    try:
        return "{:.1f} {:.1f} {:.1f}".format(*os.getloadavg())
    except OSError:
        return "?"


def fmt_time(t):
    if t is None:
        return "skipped"
    return f"{t:.3f}"


def fmt_ratio(a, b):
    if a is None or b is None or b <= 0:
        return "-"
    return f"{a / b:.2f}"


def fmt_count(x, digits=0):
    if x is None:
        return "-"
    if digits == 0:
        return f"{x:.0f}"
    return f"{x:.{digits}f}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True, help="bench build of the program as it stands")
    ap.add_argument("--single", default="", help="bench build with BRANTEL_WORKER_LIMIT=1")
    ap.add_argument("--boost", default="")
    ap.add_argument("--bound", type=float, default=60.0, help="seconds before a peer is skipped")
    ap.add_argument("--fast-bound", type=float, default=600.0, help="seconds allowed to one run of our program")
    ap.add_argument("--maxima-at", default=r"^rc_ladder_12$",
                    help="regular expression: networks Maxima always runs on, with --maxima-bound")
    ap.add_argument("--maxima-bound", type=float, default=300.0)
    ap.add_argument("--guard-gib", type=float, default=6.0,
                    help="address-space limit of the fast_only networks' runs, and the memory they need free")
    ap.add_argument("--only", default="", help="regular expression on network names")
    args = ap.parse_args()

    fast = os.path.join(args.build, "brantel", "brantel47b")
    faithful = os.path.join(args.build, "brantel", "brantel47b_faithful")
    node_counter = os.path.join(args.build, "brantel_search_nodes")
    single = os.path.join(args.single, "brantel", "brantel47b") if args.single else ""
    have_maxima = subprocess.run(["sh", "-c", "command -v maxima"], capture_output=True).returncode == 0
    skipped = {}  # (family, peer) -> True once a peer ran over the bound
    rows = []
    notes = []
    work = tempfile.mkdtemp(prefix="brantel-bench-")
    started = time.strftime('%Y-%m-%d %H:%M')
    load_before = load_average()
    header = ("network", "raw_trees", "common_trees", "terms", "nodes/tree", "checks/tree", "fast_s", "1thread_s", "speedup",
              "terms/s", "peak_MB", "bytes/term", "faithful_s", "maxima_s", "boost_s",
              "faithful/fast", "maxima/fast", "boost/fast", "same")

    def note(text):
        notes.append(text)
        print(f"# {text}", flush=True)

    print("\t".join(header), flush=True)
    for net in networks.family():
        if args.only and not re.search(args.only, net.name):
            continue
        text = net.netlist()
        guard = int(args.guard_gib * GIB) if net.fast_only else 0
        if net.fast_only and available_bytes() < guard:
            note(f"{net.name} not run: {available_bytes() / GIB:.1f} GiB available, "
                 f"{args.guard_gib:.0f} GiB wanted")
            continue
        net_in = os.path.join(work, net.name + ".net")
        with open(net_in, "w") as f:
            f.write(text)
        fast_out = os.path.join(work, net.name + ".fast.out")
        t_fast, peak_kib, why = repeated_to_file([fast], net_in, fast_out, args.fast_bound, guard)
        terms, _, _, oom = scan_output(fast_out)
        if t_fast is None or oom:
            note(f"{net.name}: fast run failed ({why or 'a term store ran out of memory'})"
                 + (f", peak {peak_kib * 1024 / 1e6:.0f} MB" if peak_kib else ""))
            continue

        count_in = os.path.join(work, net.name + ".t64.net")
        count_out = os.path.join(work, net.name + ".t64.out")
        with open(count_in, "w") as f:
            f.write(text.replace("p g21", "p g21 t 64"))
        run_to_file([fast], count_in, count_out, args.fast_bound, guard)
        _, raw, common, _ = scan_output(count_out)
        os.remove(count_out)

        nodes_per_tree = None
        decisions_per_tree = None
        nodes_out = os.path.join(work, net.name + ".nodes.out")
        r = run_to_file([node_counter], net_in, nodes_out, args.fast_bound, guard)
        with open(nodes_out) as f:
            counts = f.read()
        m = re.search(r"search nodes: (\d+)", counts)
        d = re.search(r"search decisions: (\d+)", counts)
        if m and common > 0:
            nodes_per_tree = int(m.group(1)) / common
        if d and common > 0:
            decisions_per_tree = int(d.group(1)) / common

        t_single = None
        if single:
            single_out = os.path.join(work, net.name + ".1thread.out")
            t_single, _, why = repeated_to_file([single], net_in, single_out, args.fast_bound, guard)
            if t_single is None:
                note(f"{net.name}: one-thread run failed ({why})")
            os.remove(single_out)

        def peer(name, run):
            if net.fast_only or skipped.get((net.family, name)):
                return None
            t = run()
            if t is None:
                skipped[(net.family, name)] = True
            return t

        same = "-"
        out_fast = None

        def run_faithful():
            nonlocal same, out_fast
            t, out = timed([faithful], text, args.bound, 3)
            if t is not None:
                if out_fast is None:
                    with open(fast_out) as f:
                        out_fast = f.read()
                same = "yes" if normalized(out) == normalized(out_fast) else "NO"
            return t

        t_faithful = peer("faithful", run_faithful)

        def run_maxima(bound, own_bound=False):
            path = os.path.join(work, net.name + ".mac")
            with open(path, "w") as f:
                f.write(maxima_script.script(net, "det"))
            t, out = timed(["maxima", "-q", f"--batch-string=batchload(\"{path}\");"], "", bound, 1)
            if t is None:
                if own_bound:
                    note(f"{net.name}: Maxima over its own bound of {bound:.0f} s")
                return None
            m = re.search(r"terms (\d+) (\d+)", out)
            if not m:
                # a Lisp error (the larger ladders stop in one) ends the batch without a result
                why = [line.strip() for line in out.splitlines() if re.search(r"error|condition", line, re.I)]
                note(f"{net.name}: Maxima stopped after {t:.1f} s without a result"
                     + (f" ({why[-1][:120]})" if why else ""))
                return None
            if int(m.group(1)) + int(m.group(2)) != terms:
                note(f"{net.name}: Maxima printed {m.group(1)} + {m.group(2)} terms")
            return t

        t_maxima = None
        if have_maxima:
            if args.maxima_at and re.search(args.maxima_at, net.name):
                t_maxima = run_maxima(args.maxima_bound, own_bound=True)
                if t_maxima is None or t_maxima > args.bound:
                    skipped[(net.family, "maxima")] = True  # the larger networks as under the common bound
            else:
                t_maxima = peer("maxima", lambda: run_maxima(args.bound))

        t_boost = None
        if args.boost:
            def run_boost():
                _, listing = timed([fast], text.replace("p g21", "p g21 t 128"), args.bound * 4, 1)
                graph = os.path.join(work, net.name + ".graph")
                conv = subprocess.run([sys.executable, os.path.join(HERE, "graphs_from_listing.py")],
                                      input=listing, capture_output=True, text=True)
                with open(graph, "w") as f:
                    f.write(conv.stdout)
                t, out = timed([args.boost, graph], "", args.bound, 3)
                if t is not None:
                    m = re.search(r"total (\d+)", out)
                    if not m or int(m.group(1)) != common:
                        note(f"{net.name}: boost counted {m.group(1) if m else '?'} common trees")
                return t

            t_boost = peer("boost", run_boost)
        os.remove(fast_out)

        peak_bytes = peak_kib * 1024
        row = (net.name, raw, common, terms, fmt_count(nodes_per_tree, 2), fmt_count(decisions_per_tree, 2), fmt_time(t_fast),
               fmt_time(t_single) if single else "-", fmt_ratio(t_single, t_fast),
               fmt_count(terms / t_fast if t_fast > 0 else None), f"{peak_bytes / 1e6:.1f}",
               fmt_count(peak_bytes / terms if terms else None),
               fmt_time(t_faithful), fmt_time(t_maxima), fmt_time(t_boost), fmt_ratio(t_faithful, t_fast),
               fmt_ratio(t_maxima, t_fast), fmt_ratio(t_boost, t_fast), same)
        rows.append((net, row, t_fast, t_faithful, t_maxima, t_boost, terms, t_single, peak_bytes))
        print("\t".join(str(x) for x in row), flush=True)

    write_results(rows, header, notes, args, started, load_before)


def first_match(path, pattern):
    """The first group of pattern's first match in the file, or None."""
    try:
        with open(path) as f:
            m = re.search(pattern, f.read())
            return m.group(1) if m else None
    except OSError:
        return None


def machine():
    model = first_match("/proc/cpuinfo", r"model name\s*:\s*(.*)") or ""
    kib = first_match("/proc/meminfo", r"MemTotal:\s*(\d+)")
    mem = f"{int(kib) / 1024 / 1024:.0f} GiB" if kib else ""
    def version(cmd):
        try:
            out = subprocess.run(cmd, capture_output=True, text=True, timeout=60).stdout.strip().splitlines()
            return out[0] if out else "?"
        except (OSError, subprocess.TimeoutExpired):
            return "?"

    boost = first_match("/usr/include/boost/version.hpp", r'#define BOOST_LIB_VERSION "([^"]+)"') or "?"
    return (f"{model}, {os.cpu_count()} cores, {mem}, {platform.system()} {platform.release()} "
            f"(machine kind cpp); {version(['g++', '--version'])}; {version(['maxima', '--version'])}; "
            f"Boost {boost}")


def write_results(rows, header, notes, args, started, load_before):
    if args.only:
        return  # a partial run leaves the recorded results alone
    data = os.path.join(tempfile.gettempdir(), "brantel-bench.dat")
    with open(data, "w") as f:
        f.write("# family terms fast faithful maxima boost common_trees 1thread peak_MB\n")
        for net, row, t_fast, t_faith, t_max, t_boost, terms, t_single, peak in rows:
            vals = [t_fast, t_faith, t_max, t_boost]
            f.write(f"{net.family} {max(terms, 1)} " + " ".join("NaN" if v is None else f"{v:.6f}" for v in vals) +
                    f" {max(row[2], 1)} " + ("NaN" if t_single is None else f"{t_single:.6f}") +
                    f" {peak / 1e6:.3f}\n")
    for name, column, label in (("time_vs_terms.png", 2, "printed terms (numerator + denominator of g21)"),
                                ("time_vs_trees.png", 7, "qualified common trees (both enumerations of g21)")):
        png = os.path.join(HERE, name)
        plot = f"""
set terminal pngcairo size 1100,700
set output '{png}'
set logscale xy
set xlabel '{label}'
set ylabel 'wall time per run, s'
set key left top
set grid
set title 'Time against {label.split(" (")[0]}, g21 of the bench networks'
plot '{data}' using {column}:3 title 'brantel47b (pruned search)' with points pt 7, \\
     '{data}' using {column}:8 title 'brantel47b, one worker thread' with points pt 6, \\
     '{data}' using {column}:4 title 'brantel47b full search' with points pt 5, \\
     '{data}' using {column}:5 title 'Maxima nodal determinants' with points pt 9, \\
     '{data}' using {column}:6 title 'Boost.Graph common trees (count only)' with points pt 13
"""
        subprocess.run(["gnuplot"], input=plot, text=True, check=False)
    png = os.path.join(HERE, "memory_vs_terms.png")
    plot = f"""
set terminal pngcairo size 1100,700
set output '{png}'
set logscale xy
set xlabel 'printed terms (numerator + denominator of g21)'
set ylabel 'peak resident set, MB'
set key right bottom
set grid
set title 'Peak memory against printed terms, brantel47b, g21 of the bench networks'
plot '{data}' using 2:9 title 'brantel47b (pruned search)' with points pt 7, \\
     4294.967296 title '4 GiB' with lines dt 2
"""
    subprocess.run(["gnuplot"], input=plot, text=True, check=False)
    lines = ["# Benchmark results", "",
             f"Latest run: {started} to {time.strftime('%H:%M')}, on {machine()}.",
             f"The machine was shared with other developers' builds and tests during the run (load average",
             f"{load_before} at the start, {load_average()} at the end): compare ratios rather than single times.",
             "Produced by `bench/run.sh`; times are the median wall time of up to three runs of the",
             "whole process (one when a run takes over a second), `skipped` when a peer went over",
             f"{args.bound:.0f} s on this network or on a smaller one of the same family, and for the networks",
             "run with the program alone. Maxima runs on the networks matching "
             f"`{args.maxima_at}` whatever happened before, with a bound of {args.maxima_bound:.0f} s.",
             "The columns are described in bench/README.md.", "",
             "| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for net, row, *_ in rows:
        lines.append("| " + " | ".join(str(x) for x in row) + " |")
    if notes:
        lines += [""] + [f"- {n}" for n in notes]
    lines += ["", "![time against terms](time_vs_terms.png)", "", "![time against common trees](time_vs_trees.png)",
              "", "![peak memory against terms](memory_vs_terms.png)", ""]
    with open(os.path.join(HERE, "RESULTS.md"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
