"""The ngspice side: a deck as ngspice reads it, and batch runs.

The decks are the front end's decks as they stand, but for the ideal
op-amp: ngspice has no gain "inf", so each E source of gain inf becomes an
exact nullor (README.md, "Verification against independent programs"): a
0 V source across the controlling pair (the nullator; its current is j), a
CCCS that takes j back out of the same two nodes, so that the pair carries
no current, and a CCCS that drives j through the output pair (the norator).
These are the ideal element's equations; no large gain approximates them.

Many decks run in one ngspice process: a control script sources each deck,
runs its analyses, writes every vector and removes the circuit and its
vectors before the next one, so that a deck that fails cannot leave the
previous deck's vectors to be written in its place.
"""

import os
import re
import subprocess


def logical_lines(text):
    """The deck's lines with '+' continuations joined, the title first."""
    out = []
    for raw in text.split("\n"):
        line = raw.rstrip("\r")
        if line.startswith("+") and out:
            out[-1] += " " + line[1:]
        else:
            out.append(line)
    return out


def _strip_comment(line):
    cut = line.find(";")
    return line if cut < 0 else line[:cut]


def ngspice_deck(text):
    """The deck for ngspice: ideal op-amps as nullors, no operating point
    (the decks are linear, and a node joined to the rest by capacitors alone
    has no operating point), and no .end, since the batch script goes on."""
    lines = logical_lines(text)
    out = [lines[0], ".options noopac"]
    for line in lines[1:]:
        words = _strip_comment(line).split()
        if not words:
            out.append(line)
            continue
        if words[0].lower() == ".end":
            continue
        if words[0][0] in "eE" and len(words) == 6 and words[5].lower() == "inf":
            name, a, b, c, d = words[:5]
            out.append("V%s_nul %s %s dc 0" % (name, c, d))
            out.append("F%s_nul %s %s V%s_nul 1" % (name, d, c, name))
            out.append("F%s_nor %s %s V%s_nul 1" % (name, a, b, name))
            continue
        out.append(line)
    out.append(".end")
    return "\n".join(out) + "\n"


def _is_ground(node):
    return node.lower() in ("0", "gnd")


def run_batch(jobs, workdir, ngspice="ngspice", timeout=300):
    """jobs: list of (key, deck text for ngspice, sweep text, (out+, out-)).
    Returns {key: ([(freq, v(out+) - v(out-), largest node voltage)], None)
    or (None, reason)}.

    Two ngspice runs: the sweeps, for the frequencies ngspice takes, and
    then every one of those frequencies as an analysis of its own. Within
    one sweep ngspice keeps the pivot order it chose at the first
    frequency, and decades above it the solution can lose every digit (a
    response of -262 dB came out as -172 dB); a fresh analysis per point
    chooses its pivots for that point."""
    sweeps = _run(jobs, workdir, "sweep", ngspice, timeout,
                  lambda sweep: ["ac %s" % sweep])
    points = []
    for key, deck, sweep, out in jobs:
        data, error = sweeps[key]
        if error is None:
            points.append((key, deck, [f for f, _, _ in data], out))
    singles = _run(points, workdir, "point", ngspice, timeout,
                   lambda freqs: [c for f in freqs
                                  for c in ("ac lin 1 %r %r" % (f, f), "wrdata {data} all",
                                            "destroy all")])
    results = {}
    for key, deck, sweep, out in jobs:
        data, error = sweeps[key]
        if error is None:
            data, error = singles[key]
            swept = [f for f, _, _ in sweeps[key][0]]
            if error is None and (len(data) != len(swept) or
                                  any(abs(p[0] - f) > 1e-12 * f for p, f in zip(data, swept))):
                data, error = None, "the single points are not the sweep's frequencies"
        results[key] = (data, error)
    return results


def _run(jobs, workdir, tag, ngspice, timeout, analyses):
    """One ngspice process for all jobs; analyses(arg) gives the control
    lines of a job ("{data}" stands for its data file; without it, one
    wrdata follows them)."""
    script = ["* batch", ".control", "set wr_singlescale", "set wr_vecnames",
              "set appendwrite", "option numdgt=15"]
    files = {}
    for i, (key, deck, arg, out) in enumerate(jobs):
        path = os.path.join(workdir, "%s%d.cir" % (tag, i))
        with open(path, "w") as fh:
            fh.write(deck)
        data = os.path.join(workdir, "%s%d.txt" % (tag, i))
        files[key] = data
        lines = analyses(arg)
        if not any("{data}" in l for l in lines):
            lines = lines + ["wrdata {data} all", "destroy all"]
        script += ["echo @@deck %d" % i, "source %s" % path]
        script += [l.replace("{data}", data) for l in lines]
        script += ["remcirc"]
    script += ["echo @@end", ".endc", ".end"]
    batch = os.path.join(workdir, "%s.cir" % tag)
    with open(batch, "w") as fh:
        fh.write("\n".join(script) + "\n")
    try:
        proc = subprocess.run([ngspice, "-b", batch], capture_output=True, text=True,
                              timeout=timeout)
        log = proc.stdout + proc.stderr
    except subprocess.TimeoutExpired:
        log = ""
    # The messages of each deck stand between its marker and the next.
    sections = {}
    current = None
    for line in log.split("\n"):
        m = re.match(r"@@deck (\d+)", line.strip())
        if m:
            current = int(m.group(1))
            sections[current] = []
        elif current is not None:
            sections[current].append(line)
    results = {}
    for i, (key, deck, arg, out) in enumerate(jobs):
        data = files[key]
        trouble = [l.strip() for l in sections.get(i, [])
                   if re.search(r"singular|error|fatal|unknown|not found|cannot", l, re.I)]
        if trouble or not os.path.exists(data):
            results[key] = (None, trouble[0] if trouble else "ngspice wrote no data")
            continue
        try:
            results[key] = (_read_wrdata(data, out), None)
        except (KeyError, ValueError, IndexError) as exc:
            results[key] = (None, "unreadable ngspice data: %r" % exc)
    return results


def _read_wrdata(path, out):
    """[(freq, v(out+) - v(out-), largest node voltage)] from a wrdata of
    every vector (the scale first, then the real and imaginary part of
    each vector; branch currents have '#' in their names)."""
    with open(path) as fh:
        lines = [l for l in fh.read().split("\n") if l.strip()]
    # Appended writes repeat the header line before their rows.
    names = lines[0].split()[1::2]
    lines = [lines[0]] + [l for l in lines[1:] if l.split()[0] != "frequency"]
    nodes = {}
    for k, name in enumerate(names):
        if name != "frequency" and "#" not in name:
            nodes[name.lower()] = k
    points = []
    for line in lines[1:]:
        row = [float(x) for x in line.split()]
        volts = {n: complex(row[1 + 2 * k], row[2 + 2 * k]) for n, k in nodes.items()}
        v = [0j if _is_ground(n) else volts[n.lower()] for n in out]
        scale = max([abs(x) for x in volts.values()] + [1.0])
        points.append((row[0], v[0] - v[1], scale))
    return points
