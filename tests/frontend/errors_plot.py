"""The sweep and the plot: rows for errors.py's tables, and, run on its own
(python3 errors_plot.py BRANTEL BRANTEL47B), the checks that need more than
a row: names gnuplot would read as a command, standard output that fails
after the plot is drawn, and a signal while gnuplot hangs. The plots are
judged by an XML parser reading what gnuplot wrote."""

import os
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

import felib

RC = "rc\nV1 in 0 AC 1\nR1 in out 1k\nC1 out 0 1u\n.end\n"
SWEEP = ["--ac", "dec 5 1 1k"]

# name, arguments, deck, exit status, stderr pattern
CASES = [
    ("ac empty", ["--ac", ""], RC, 1, r"^brantel: error: --ac: the sweep is empty; expected \"dec\|oct\|lin N"),
    ("ac blank", ["--ac", " \t "], RC, 1, r"^brantel: error: --ac: the sweep is empty"),
    ("ac empty with plot", ["--ac", "", "--plot", "b.svg"], RC, 1, r"^brantel: error: --ac: the sweep is empty"),
    ("plot empty", SWEEP + ["--plot", ""], RC, 1, r"^brantel: error: --plot: the file name is empty"),
    ("ac lin too many", ["--ac", "lin 1000000000000 1 2"], RC, 1,
     r"^brantel: error: --ac: sweep has more than 100000 points"),
    ("ac dec too many", ["--ac", "dec 100000 1 1e300"], RC, 1, r"^brantel: error: --ac: sweep has more than 100000"),
    ("ac dec past the bound by its span", ["--ac", "dec 1000 1 1e100"], RC, 1,
     r"^brantel: error: --ac: sweep has more than 100000 points \(1000 per decade"),
    ("ac exponent count", ["--ac", "dec 1e9 1 1e300"], RC, 1, r"--ac: sweep needs a whole number of points, 1 or more"),
    ("ac negative count", ["--ac", "dec -5 1 1k"], RC, 1, r"--ac: sweep needs a whole number of points"),
    ("ac hex frequency", ["--ac", "lin 5 0xff 1k"], RC, 1,
     r"^brantel: error: --ac: sweep frequencies must be finite decimal numbers, got \"0xff\""),
    ("ac nan", ["--ac", "dec 5 nan 1k"], RC, 1, r"--ac: sweep frequencies must be finite"),
    ("ac inf", ["--ac", "dec 5 1 inf"], RC, 1, r"--ac: sweep frequencies must be finite"),
    ("ac past a double", ["--ac", "dec 5 1 1e400"], RC, 1, r"--ac: sweep frequencies must be finite"),
    ("ac dec from 0", ["--ac", "dec 5 0 1k"], RC, 1, r"--ac: sweep start frequency must be above 0 for dec"),
    ("ac long word", ["--ac", "dec 5 1 " + "9" * 100000 + "x"], RC, 1, r"got \"9{40}\.\.\.\"$"),
    ("plot pdf", SWEEP + ["--plot", "bode.pdf"], RC, 1, r"^brantel: error: --plot: plot file name must end in \.svg"),
    ("plot folder missing", SWEEP + ["--plot", "/nonexistent/bode.svg"], RC, 1,
     r"^brantel: error: --plot: cannot write /nonexistent/bode\.svg: No such file"),
    ("plot folder missing with approx", SWEEP + ["--approx", "0.1", "--plot", "/nonexistent/bode.svg"], RC, 1,
     r"deck\.cir: error: --plot: cannot write /nonexistent/bode\.svg"),
]


def svg_parses(path):
    try:
        return ElementTree.parse(path).getroot().tag.endswith("svg")
    except (OSError, ElementTree.ParseError):
        return False


def run_in(tmp, argv, env=None, stdout=subprocess.PIPE):
    proc = subprocess.run(argv, cwd=tmp, env=env, stdout=stdout, stderr=subprocess.PIPE, text=True, timeout=120)
    return proc.returncode, proc.stdout or "", proc.stderr


def check_no_command_runs(programs, checks):
    """A target in a folder named like a pipe, and TMPDIR named like a
    script read from a command: the plot is made, the command never runs."""
    with tempfile.TemporaryDirectory() as tmp:
        deck = os.path.join(tmp, "deck.cir")
        with open(deck, "w") as fh:
            fh.write(RC)
        injected = os.path.join(tmp, "X")
        env = dict(os.environ, INJECTED=injected)
        pipe_folder = "|touch $INJECTED;d"
        os.mkdir(os.path.join(tmp, pipe_folder))
        absolute_tmp = os.path.join(tmp, "<touch $INJECTED;d")
        os.mkdir(absolute_tmp)
        runs = [
            (pipe_folder + "/plot.svg", None),
            ("it's `touch $INJECTED`.svg", None),
            ("plot.svg", "<touch $INJECTED;d"),
            ("plot2.svg", absolute_tmp),
        ]
        for target, tmpdir in runs:
            run_env = dict(env)
            if tmpdir is not None:
                run_env["TMPDIR"] = tmpdir
            code, out, err = run_in(tmp, [programs.brantel, "--out", "out,0", "--plot", target] + SWEEP + [deck],
                                    run_env)
            checks.check(code == 0, "plot %r (TMPDIR %r): exit %d (%s)" % (target, tmpdir, code, err.strip()))
            checks.check(svg_parses(os.path.join(tmp, target)), "plot %r: no SVG that parses" % target)
            checks.check(not os.path.exists(injected), "plot %r (TMPDIR %r) ran a command" % (target, tmpdir))
        checks.check(os.listdir(absolute_tmp) == [], "temporary files left in %s" % absolute_tmp)


def check_failed_output_leaves_no_plot(programs, checks):
    """Standard output that cannot be written (a full device, a closed
    pipe) after the plot is drawn: no plot, the old one as it was."""
    for extra in ([], ["--approx", "0.1"]):
        with tempfile.TemporaryDirectory() as tmp:
            deck = os.path.join(tmp, "deck.cir")
            with open(deck, "w") as fh:
                fh.write(RC)
            plot = os.path.join(tmp, "bode.svg")
            with open(plot, "w") as fh:
                fh.write("old plot")
            argv = [programs.brantel, "--out", "out,0", "--plot", plot] + SWEEP + extra + [deck]
            with open("/dev/full", "w") as full:
                code, _, err = run_in(tmp, argv, stdout=full)
            checks.check(code == 1 and "cannot write the results to standard output" in err,
                         "%s to /dev/full: exit %d (%s)" % (extra, code, err.strip()))
            # A pipe whose reader is gone: SIGPIPE ends the run, as it would without a plot.
            proc = subprocess.Popen(argv, cwd=tmp, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            proc.stdout.close()
            code = proc.wait(timeout=120)
            checks.check(code in (-signal.SIGPIPE, 1), "%s to a closed pipe: exit %d" % (extra, code))
            with open(plot) as fh:
                checks.check(fh.read() == "old plot", "%s: the old plot was replaced" % extra)
            checks.check(sorted(os.listdir(tmp)) == ["bode.svg", "deck.cir"],
                         "%s: files left: %s" % (extra, sorted(os.listdir(tmp))))


def check_signal_while_gnuplot_hangs(programs, checks):
    """SIGTERM and SIGINT while gnuplot hangs: the run ends by the signal, and
    neither the private folder nor the plot's temporary name stays."""
    for sig in (signal.SIGTERM, signal.SIGINT):
        with tempfile.TemporaryDirectory() as tmp:
            deck = os.path.join(tmp, "deck.cir")
            with open(deck, "w") as fh:
                fh.write(RC)
            for folder in ("bin", "tmp", "out"):
                os.mkdir(os.path.join(tmp, folder))
            ready = os.path.join(tmp, "ready")
            gnuplot = os.path.join(tmp, "bin", "gnuplot")
            with open(gnuplot, "w") as fh:
                fh.write("#!/bin/sh\ntouch \"$PLOT_READY\"\nexec sleep 30\n")
            os.chmod(gnuplot, 0o755)
            env = dict(os.environ, PATH=os.path.join(tmp, "bin") + ":/usr/bin:/bin", TMPDIR=os.path.join(tmp, "tmp"),
                       PLOT_READY=ready)
            argv = [programs.brantel, "--out", "out,0", "--plot", os.path.join(tmp, "out", "bode.svg")] + SWEEP + [deck]
            proc = subprocess.Popen(argv, cwd=tmp, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(1000):
                if os.path.exists(ready) or proc.poll() is not None:
                    break
                time.sleep(0.01)
            checks.check(os.path.exists(ready), "signal %d: gnuplot never started" % sig)
            proc.send_signal(sig)
            code = proc.wait(timeout=60)
            checks.check(code == -sig, "signal %d: exit %d" % (sig, code))
            for folder in ("tmp", "out"):
                left = os.listdir(os.path.join(tmp, folder))
                checks.check(left == [], "signal %d: left in %s: %s" % (sig, folder, left))


def main():
    programs = felib.Programs(sys.argv)
    checks = felib.Checks()
    check_no_command_runs(programs, checks)
    check_failed_output_leaves_no_plot(programs, checks)
    check_signal_while_gnuplot_hangs(programs, checks)
    checks.finish()


if __name__ == "__main__":
    main()
