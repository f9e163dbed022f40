"""Option values on the accepting side: what the refusals in
errors_options.py leave through is read as written.

usage: option_values.py BRANTEL BRANTEL47B"""

import re
import sys

import felib

RC = "rc\nV1 in 0 AC 1\nR1 in out 1k\nC1 out 0 1u\n.end\n"
OUT = ["--out", "out,0"]


def summary_band(err_or_out):
    """(EPS, F1, F2) of the first --approx summary line."""
    m = re.search(r"approximate to EPS (\S+) over (\S+) Hz to (\S+) Hz", err_or_out)
    return tuple(float(x) for x in m.groups()) if m else None


def main():
    programs = felib.Programs(sys.argv)
    checks = felib.Checks()

    # --band reads SPICE numbers as --ac does; --approx a plain decimal in
    # any of its spellings. The summary repeats the EPS and band it used.
    for args, expected in [
        (["--approx", "0.1", "--band", "1:100meg"], (0.1, 1.0, 1e8)),
        (["--approx", "5e-2", "--band", "10:1k"], (0.05, 10.0, 1e3)),
        (["--approx", ".5", "--band", "1kHz:1MEGHz"], (0.5, 1e3, 1e6)),
        (["--approx", "0.25", "--band", "1e-18:1e18"], (0.25, 1e-18, 1e18)),
        (["--approx", "2.5E-1", "--band", "0.5:2"], (0.25, 0.5, 2.0)),
    ]:
        code, out, err = felib.run(programs.brantel, OUT + args, RC)
        got = summary_band(out)
        checks.check(code == 0 and got is not None and all(abs(g - e) <= 1e-3 * e for g, e in zip(got, expected)),
                     "%s: exit %d, summary %r, expected %r (%s)" % (args, code, got, expected, err.strip()))

    # The widest band admitted is still measured: the RC low pass
    # 1/(1 + s R1 C1) needs both of its denominator terms over 1e-18..1e18 Hz,
    # and the error checked over it is within EPS.
    code, out, err = felib.run(programs.brantel, OUT + ["--approx", "0.1", "--band", "1e-18:1e18"], RC)
    checks.check(code == 0 and "within EPS" in out and "NOT within" not in out and "s^1: 1 R1 C1" in out,
                 "widest band: exit %d\n%s%s" % (code, out, err))

    # -f is a list and repeats are printed once; a flag given twice is the
    # flag given once.
    code, out, err = felib.run(programs.brantel, OUT + ["-f", "g21", "-f", "z11", "-f", "g21"], RC)
    names = re.findall(r"^ Function:.*$\n^ (\w)\(", out, re.M)
    checks.check(code == 0 and names == ["g", "z"], "-f g21 -f z11 -f g21: exit %d, functions %r" % (code, names))
    code, once, _ = felib.run(programs.brantel, OUT + ["--poles"], RC)
    code2, twice, err = felib.run(programs.brantel, OUT + ["--poles", "--poles", "--numeric", "--numeric"], RC)
    # One pole at s = -1/(R1 C1) = -1000 rad/s.
    checks.check(code == 0 and code2 == 0 and once == twice and "-1000" in once,
                 "--poles twice: %r vs %r (%s)" % (once, twice, err))

    # An unambiguous abbreviation still works, with its value after "=".
    code, out, err = felib.run(programs.brantel, ["--ou=out,0", "--form=json"], RC)
    checks.check(code == 0 and out.startswith('{"title": "rc"'), "--ou= --form=: exit %d (%s)" % (code, err))
    checks.finish()


if __name__ == "__main__":
    main()
