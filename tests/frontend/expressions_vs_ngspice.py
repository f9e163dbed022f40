"""The expression functions against ngspice's own reading of them: a deck
whose resistor values are {expressions} is read by ngspice (batch mode, the
values printed from .op to 17 digits) and by the front end (--numeric
--format json, each resistor the lower leg of a divider whose upper leg is
1 ohm, so that the numerator of g21 is the value itself); they must agree
to 1e-12 relative.

Where ngspice's reading of an expression differs from the usual meaning of
its operators (the table DIFFERENCES), the front end's value is checked
against the usual meaning worked by hand, and ngspice's is printed beside
it as a note: the front end reads them as ordinary mathematics.

Arguments: BRANTEL BRANTEL47B NGSPICE."""

import math
import re
import subprocess
import sys
import tempfile

import felib

TOLERANCE = 1e-12
PARAMS = [".param a=1.5", ".param b={sqrt(a)*2}"]

# Expressions both must read alike.
AGREED = [
    "sin(0.5)*1k", "cos(0.7)*1k", "tan(1.2)*100", "atan(3)*1k",
    "log(10)*100",  # natural in both
    "ln(7)*100", "log10(3)*1k", "exp(2.5)", "exp(-1)*1k", "sqrt(2)*1k", "abs(-3.5)*1k",
    "pow(2,0.5)*1k", "pwr(2,0.5)*1k", "pow(-2,3)+20", "pwr(-2,2)+10", "min(3,4.5)*1k", "max(3,4.5)*1k",
    "max(min(1,2),0.5)+1", "2**10", "2^10", "2^-1*1k", "10**-3*1e6", "(2^3)^2",
    "-2^2+10", "-a^2+10", "(-2)^2+10", "10-2**2", "-(2**3)+10", "a**-1*1k", "b*1k", "cos(3.14159/3)*1k",
    "sqrt(abs(-9))*atan(1)", "log10(exp(2))*1k", "2*-3+10",
]

# expression, the usual meaning (Python), ngspice 39's reading (Python), what differs.
DIFFERENCES = [
    ("2^3^2", 2 ** 9, (2 ** 3) ** 2, "ngspice groups ^ from the left"),
    ("2**3**2", 2 ** 9, (2 ** 3) ** 2, "ngspice groups ** from the left"),
    ("(-3)^3+100", -27 + 100, 27 + 100, "ngspice's ^ of a negative base is |x|^y"),
    ("(-2)**3+20", -8 + 20, 8 + 20, "ngspice's ** of a negative base is |x|^y"),
    ("pwr(-2,3)+20", -8 + 20, 8 + 20, "ngspice's pwr(x,y) is |x|^y"),
    ("2*-3^2+30", 2 * -(3 ** 2) + 30, 2 * (-3) ** 2 + 30,
     "after an operator ngspice's unary minus binds before ^ (at the start it does not)"),
]


def ngspice_values(ngspice, expressions):
    lines = ["expressions"] + PARAMS + ["V1 1 0 1"]
    lines += ["R%d 1 0 {%s}" % (k + 1, e) for k, e in enumerate(expressions)]
    lines += [".control", "set numdgt=17", "op",
              "print " + " ".join("@r%d[resistance]" % (k + 1) for k in range(len(expressions))), ".endc", ".end"]
    with tempfile.TemporaryDirectory() as tmp:
        path = tmp + "/values.cir"
        with open(path, "w") as fh:
            fh.write("\n".join(lines) + "\n")
        proc = subprocess.run([ngspice, "-b", "-n", path], capture_output=True, text=True, timeout=120, cwd=tmp)
    found = {int(k): float(v) for k, v in re.findall(r"^@r(\d+)\[resistance\] = (\S+)$", proc.stdout, re.M)}
    if len(found) != len(expressions):
        print("ngspice read %d of %d values:\n%s\n%s" % (len(found), len(expressions), proc.stdout, proc.stderr))
    return [found.get(k + 1) for k in range(len(expressions))]


def our_value(programs, expression):
    deck = "\n".join(["expression"] + PARAMS + ["V1 in 0 AC 1", "R0 in out 1", "R1 out 0 {%s}" % expression, ".end"])
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--numeric", "--format", "json"], deck + "\n")
    if code != 0 or err:
        return "exit %d: %s" % (code, err.strip())
    numerator = felib.json_functions(out)[0]["numerator"]
    return numerator[0][0]["coefficient"] if len(numerator) == 1 and len(numerator[0]) == 1 else numerator


def agree(got, want):
    return isinstance(got, (int, float)) and want is not None and abs(got - want) <= TOLERANCE * abs(want)


def main():
    programs = felib.Programs(sys.argv)
    if len(sys.argv) < 4:
        sys.exit("usage: %s BRANTEL BRANTEL47B NGSPICE" % sys.argv[0])
    checks = felib.Checks()
    theirs = ngspice_values(sys.argv[3], AGREED + [e for e, _, _, _ in DIFFERENCES])
    for expression, want in zip(AGREED, theirs):
        got = our_value(programs, expression)
        checks.check(agree(got, want), "{%s}: ngspice %r, brantel %r" % (expression, want, got))
    for (expression, usual, ngspice_reading, what), seen in zip(DIFFERENCES, theirs[len(AGREED):]):
        got = our_value(programs, expression)
        checks.check(agree(got, usual), "{%s}: brantel %r, the usual meaning %r" % (expression, got, usual))
        if agree(seen, usual):
            print("note: {%s}: ngspice now reads it as we do (%r)" % (expression, seen))
        else:
            print("note: {%s}: ngspice %r, brantel %r: %s (by hand ngspice 39 gives %r)"
                  % (expression, seen, got, what, ngspice_reading))
    checks.check(not math.isnan(sum(v for v in theirs if v is not None)), "ngspice printed nan")
    checks.finish()


if __name__ == "__main__":
    main()
