"""Benchmark of the tree search against its peers; run through bench/run.sh.

For every network of networks.family() it measures, in one run, side by side:
  fast      the program as built (pruned search)
  faithful  the program built with the full search only (brantel47b_faithful)
  maxima    Maxima computing the same g21 by nodal analysis (determinants
            with ratmx:true, then ratsimp), expanded
  boost     Boost.Graph's two_graphs_common_spanning_trees counting the
            common spanning trees of the same graphs, building no terms
and prints the raw i-trees and qualified common trees (from a run with trace
bit 64), the printed terms, the times and the ratios peer/fast. A peer that
takes longer than the bound on one network is skipped for the larger networks
of the same family. Writes bench/RESULTS.md, bench/time_vs_terms.png and
bench/time_vs_trees.png.
"""
import argparse
import os
import platform
import re
import statistics
import subprocess
import sys
import tempfile
import time

import networks
import maxima_script

HERE = os.path.dirname(os.path.abspath(__file__))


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


def counts(output):
    raw = sum(int(x) for x in re.findall(r"raw i-trees  evaluated:\s*(\d+)", output))
    common = sum(int(x) for x in re.findall(r"qualified common trees:\s*(\d+)", output))
    return raw, common


def printed_terms(output):
    return len(re.findall(r"^         [-+]?[0-9]", output, re.M))


def normalized(output):
    out = re.sub(r"\{elapsed time: \d+/1000 sec\.\}", "{elapsed}", output)
    return re.sub(r"0x[0-9a-f]{8}", "0x########", out)


def fmt_time(t):
    if t is None:
        return "skipped"
    return f"{t:.3f}"


def fmt_ratio(a, b):
    if a is None or b is None or b <= 0:
        return "-"
    return f"{a / b:.2f}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--boost", default="")
    ap.add_argument("--bound", type=float, default=60.0)
    ap.add_argument("--only", default="", help="regular expression on network names")
    args = ap.parse_args()

    fast = os.path.join(args.build, "brantel47b")
    faithful = os.path.join(args.build, "brantel47b_faithful")
    have_maxima = subprocess.run(["sh", "-c", "command -v maxima"], capture_output=True).returncode == 0
    skipped = {}  # (family, peer) -> True once a peer ran over the bound
    rows = []
    work = tempfile.mkdtemp(prefix="brantel-bench-")
    header = ("network", "raw_trees", "common_trees", "terms", "fast_s", "faithful_s", "maxima_s", "boost_s",
              "faithful/fast", "maxima/fast", "boost/fast", "same")
    print("\t".join(header), flush=True)
    for net in networks.family():
        if args.only and not re.search(args.only, net.name):
            continue
        text = net.netlist()
        t_fast, out_fast = timed([fast], text, args.bound, 3)
        if t_fast is None:
            print(f"{net.name}\tfast run over the bound", flush=True)
            continue
        _, out_count = timed([fast], text.replace("p g21", "p g21 t 64"), args.bound * 4, 1)
        raw, common = counts(out_count)
        terms = printed_terms(out_fast)

        def peer(name, run):
            if skipped.get((net.family, name)):
                return None
            t = run()
            if t is None:
                skipped[(net.family, name)] = True
            return t

        same = "-"

        def run_faithful():
            nonlocal same
            t, out = timed([faithful], text, args.bound, 3)
            if t is not None:
                same = "yes" if normalized(out) == normalized(out_fast) else "NO"
            return t

        t_faithful = peer("faithful", run_faithful)

        t_maxima = None
        if have_maxima:
            def run_maxima():
                path = os.path.join(work, net.name + ".mac")
                with open(path, "w") as f:
                    f.write(maxima_script.script(net, "det"))
                t, out = timed(["maxima", "-q", f"--batch-string=batchload(\"{path}\");"], "", args.bound, 1)
                return t

            t_maxima = peer("maxima", run_maxima)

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
                        print(f"# {net.name}: boost counted {m.group(1) if m else '?'} common trees", flush=True)
                return t

            t_boost = peer("boost", run_boost)

        row = (net.name, raw, common, terms, fmt_time(t_fast), fmt_time(t_faithful), fmt_time(t_maxima),
               fmt_time(t_boost), fmt_ratio(t_faithful, t_fast), fmt_ratio(t_maxima, t_fast),
               fmt_ratio(t_boost, t_fast), same)
        rows.append((net, row, t_fast, t_faithful, t_maxima, t_boost, terms))
        print("\t".join(str(x) for x in row), flush=True)

    write_results(rows, header, args)


def machine():
    model = ""
    try:
        with open("/proc/cpuinfo") as f:
            m = re.search(r"model name\s*:\s*(.*)", f.read())
            model = m.group(1) if m else ""
    except OSError:
        pass
    mem = ""
    try:
        with open("/proc/meminfo") as f:
            m = re.search(r"MemTotal:\s*(\d+)", f.read())
            mem = f"{int(m.group(1)) / 1024 / 1024:.0f} GiB" if m else ""
    except OSError:
        pass
    def version(cmd):
        try:
            out = subprocess.run(cmd, capture_output=True, text=True, timeout=60).stdout.strip().splitlines()
            return out[0] if out else "?"
        except (OSError, subprocess.TimeoutExpired):
            return "?"

    boost = "?"
    try:
        with open("/usr/include/boost/version.hpp") as f:
            m = re.search(r'#define BOOST_LIB_VERSION "([^"]+)"', f.read())
            boost = m.group(1) if m else "?"
    except OSError:
        pass
    return (f"{model}, {os.cpu_count()} cores, {mem}, {platform.system()} {platform.release()} "
            f"(machine kind cpp); {version(['g++', '--version'])}; {version(['maxima', '--version'])}; "
            f"Boost {boost}")


def write_results(rows, header, args):
    if args.only:
        return  # a partial run leaves the recorded results alone
    data = os.path.join(tempfile.gettempdir(), "brantel-bench.dat")
    with open(data, "w") as f:
        f.write("# family terms fast faithful maxima boost common_trees\n")
        for net, row, t_fast, t_faith, t_max, t_boost, terms in rows:
            vals = [t_fast, t_faith, t_max, t_boost]
            f.write(f"{net.family} {max(terms, 1)} " + " ".join("NaN" if v is None else f"{v:.6f}" for v in vals) +
                    f" {max(row[2], 1)}\n")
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
     '{data}' using {column}:4 title 'brantel47b full search' with points pt 5, \\
     '{data}' using {column}:5 title 'Maxima nodal determinants' with points pt 9, \\
     '{data}' using {column}:6 title 'Boost.Graph common trees (count only)' with points pt 13
"""
        subprocess.run(["gnuplot"], input=plot, text=True, check=False)
    lines = ["# Benchmark results", "",
             f"Latest run: {time.strftime('%Y-%m-%d %H:%M')}, on {machine()}.",
             "Produced by `bench/run.sh`; times are the median wall time of up to three runs of the",
             "whole process (one when a run takes over a second), `skipped` when a peer went over",
             f"{args.bound:.0f} s on this network or on a smaller one of the same family. See bench/README.md.", "",
             "| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for net, row, *_ in rows:
        lines.append("| " + " | ".join(str(x) for x in row) + " |")
    lines += ["", "![time against terms](time_vs_terms.png)", "", "![time against common trees](time_vs_trees.png)", ""]
    with open(os.path.join(HERE, "RESULTS.md"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
