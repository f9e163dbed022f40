"""The native netlist of odd decks: names that end in dots, values near the
range of a double, and the scattering functions with every value
substituted (unity normalization). Expected values derived by hand.

usage: native_values.py BRANTEL BRANTEL47B"""

import cmath
import math
import re
import sys

import felib


def fraction_at(function, s, values=None):
    """The function's value at s, None where a symbol is left without value."""
    try:
        return (felib.evaluate_json(function["numerator"], s, values or {}) /
                felib.evaluate_json(function["denominator"], s, values or {}))
    except KeyError:
        return None


def check_dot_names(programs, checks):
    # R. in series, and two calls of a subcircuit holding R. (one call named
    # X1.) in parallel from out to ground, every R 1k: g21 = 500/(1k + 500).
    deck = ("dots\n.subckt s a b\nR. a b 1k\n.ends\nV1 in 0 AC 1\nR. in out 1k\n"
            "X1. out 0 s\nX2 out 0 s\n.end\n")
    code, native, err = felib.run(programs.brantel, ["--out", "out,0", "--emit-native"], deck)
    table = felib.element_names(native)
    checks.check(code == 0 and sorted(table.values()) == ["R.", "X1..R.", "X2.R."],
                 "dot names: exit %d, elements %r (%s)" % (code, table, err))
    # Each a word of the native language, none the same.
    checks.check(len(set(table)) == 3 and all(re.fullmatch(r"r\w{0,11}", n) for n in table), "native names %r" % table)
    functions = felib.filter_functions(programs, native) if code == 0 else []
    checks.check(len(functions) == 1, "the filter read the netlist: %r" % native)
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--format", "json"], deck)
    f = felib.json_functions(out)[0] if code == 0 else None
    values = {"R.": 1e3, "X1..R.": 1e3, "X2.R.": 1e3}
    checks.check(f is not None and fraction_at(f, 0, values) is not None and abs(fraction_at(f, 0, values) - 1 / 3) < 1e-12,
                 "dot names g21: exit %d %r %s" % (code, out, err))
    # Every form writes such a name.
    for form in ("listing", "latex", "maxima", "sympy"):
        code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--format", form], deck)
        checks.check(code == 0 and out, "dot names, %s: exit %d %s" % (form, code, err))


def check_mutual_range(programs, checks):
    # M = k sqrt(L1 L2) = 0.5 sqrt(1e200 1e200) = 5e199, though L1 L2 is
    # past a double.
    deck = "k\nV1 in 0 AC 1\nL1 in 0 1e200\nL2 out 0 1e200\nK1 L1 L2 0.5\nR1 out 0 1k\n.end\n"
    code, native, err = felib.run(programs.brantel, ["--out", "out,0", "--numeric", "--emit-native"], deck)
    m = re.search(r"^m1 .* v (\S+)$", native, re.M)
    checks.check(code == 0 and m and float(m.group(1)) == 5e199, "mutual of large inductors: %r %s" % (native, err))


def csv_blocks(text):
    """{function: [(f, mag_db, phase_deg), ...]} of the --ac output."""
    blocks = {}
    for block in text.strip().split("\n\n"):
        lines = block.strip().splitlines()
        name = lines[0].lstrip("# ").strip()
        blocks[name] = [tuple(float(x) for x in line.split(",")) for line in lines[2:]]
    return blocks


def check_scattering_numbers(programs, checks):
    # An RC low pass (R1 = 1k in series, C1 = 1u shunt at port 2) between
    # 1-ohm references: with source emf E, V2/E = 1/((1 + sC)(1 + R) + 1), so
    # s21 = 2 V2/E, at DC 2/(R + 2), its one pole at -(R + 2)/(C (R + 1)).
    R, C = 1e3, 1e-6
    deck = "rc\nV1 in 0 AC 1\nR1 in out 1k\nC1 out 0 1u\n.end\n"
    s21 = lambda s: 2 / ((1 + s * C) * (1 + R) + 1)  # noqa: E731
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "-f", "all", "--ac", "lin 3 10 1meg"], deck)
    blocks = csv_blocks(out) if code == 0 else {}
    checks.check(code == 0 and len(blocks) == 32, "-f all --ac: exit %d, %d blocks (%s)" % (code, len(blocks), err))
    for f, db, degrees in blocks.get("s21", []):
        h = s21(2j * math.pi * f)
        checks.check(abs(db - 20 * math.log10(abs(h))) < 1e-9 and abs(degrees - math.degrees(cmath.phase(h))) < 1e-7,
                     "s21 at %g Hz: %g dB %g deg, expected %g dB %g deg" %
                     (f, db, degrees, 20 * math.log10(abs(h)), math.degrees(cmath.phase(h))))
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "-f", "all", "--poles", "--zeros"], deck)
    m = re.search(r"^s21 poles: 1\n\s+(\S+) ", out, re.M)
    pole = -(R + 2) / (C * (R + 1))
    checks.check(code == 0 and m and abs(float(m.group(1)) / pole - 1) < 1e-9,
                 "-f all --poles: s21 pole %s, expected %g (exit %d %s)" % (m and m.group(1), pole, code, err[-300:]))
    # A series resistor alone: s11 = R/(R + 2), s21 = 2/(R + 2) exactly, and
    # F11 = -det S / s21 = -(R - 2)/2.
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--numeric", "--format", "json", "-f", "s11",
                                                  "-f", "s21", "-f", "F11"], "r\nV1 in 0 AC 1\nR1 in out 1k\n.end\n")
    got = [fraction_at(f, 0) for f in felib.json_functions(out)] if code == 0 else []
    checks.check(got == [1000 / 1002, 2 / 1002, -998 / 2], "series R scattering: %r (%s)" % (got, err))
    # Symbolic runs keep the reference symbolic.
    code, out, err = felib.run(programs.brantel, ["--out", "out,0", "-f", "s21"], deck)
    checks.check(code == 0 and "Y0" in out, "symbolic s21 keeps Y0: %r" % out)


def main():
    programs = felib.Programs(sys.argv)
    checks = felib.Checks()
    check_dot_names(programs, checks)
    check_mutual_range(programs, checks)
    check_scattering_numbers(programs, checks)
    checks.finish()


if __name__ == "__main__":
    main()
