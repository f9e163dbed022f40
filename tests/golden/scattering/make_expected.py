#!/usr/bin/env python3
"""Writes the expected outputs of the scattering golden cases.

Every function below is written down by hand from the derivation note beside
its case (<case>.md): the embedded network, its topological functions, the
sign of the row, the unit correction and the common factors, and the order
of the printed terms (descending exponent vectors, symbols in name order).
This script only lays those results out in the frames the program prints;
nothing is taken from the program's own output.

Run from anywhere: python3 tests/golden/scattering/make_expected.py
It rewrites the .out (and .47a.out / .46a.out) files of every case it knows.
"""

import os

HERE = os.path.dirname(os.path.abspath(__file__))

# The eight scattering rows: family, subscript terminals (0 i, 1 j, 2 k, 3 l).
ROWS = {
    "s11": ("s", (0, 1, 0, 1)), "s12": ("s", (0, 1, 2, 3)),
    "s21": ("s", (2, 3, 0, 1)), "s22": ("s", (2, 3, 2, 3)),
    "f11": ("F", (0, 1, 0, 1)), "f12": ("F", (0, 1, 2, 3)),
    "f21": ("F", (2, 3, 0, 1)), "f22": ("F", (2, 3, 2, 3)),
}
ORDER = ["s11", "s12", "s21", "s22", "f11", "f12", "f21", "f22"]


def term(text):
    """'2 r1 Y0^2' -> ('2', [('r1', 1), ('Y0', 2)])."""
    words = text.split()
    symbols = []
    for w in words[1:]:
        name, _, exp = w.partition("^")
        symbols.append((name, int(exp) if exp else 1))
    return words[0], symbols


def body(groups):
    """groups: list of (power, [term text, ...]) in ascending power."""
    out = ""
    for power, terms in groups:
        out += "\n + s^%-2d (\n" % power
        for t in terms:
            value, symbols = term(t)
            out += "         " + value
            for name, exp in symbols:
                out += (" %s   " % name) if exp == 1 else (" %s^%-2d" % (name, exp))
            out += "\n"
        out += "        )"
    if not groups:
        out += "\n        0"
    return out + "\n"


def function(row, labels, norm, num, den):
    family, subs = ROWS[row]
    l = [labels[t] for t in subs]
    return (" Function:\n %s( %d, %d; %d, %d) for %s normalization\n" % (family, l[0], l[1], l[2], l[3], norm)
            + "\n Numerator:\n" + body(num) + "\n Denominator:\n" + body(den) + "\n End:\n\n")


def s0(*terms):
    """A body whose terms all stand at s^0."""
    return [(0, list(terms))]


def run_output(version, input_text, evaluation):
    """The whole run: program line, echo, evaluation, the empty second read."""
    echo = input_text[:-1] if input_text.endswith("\n") else input_text
    tail = "\n" if input_text.endswith("\n") else ""
    return ("{program file name brantel%s}\n" % version + "\ninput data:\n" + echo + "\n\n" + evaluation
            + "\ninput data:\n" + tail + "{elapsed time: #/1000 sec.}\n")


SELECT_ALL = "p s11 p s12 p s21 p s22\np f11 p f12 p f21 p f22\ne\n"

# ------------------------------------------------------------------ part 1
# Series resistor r1 1 2 and shunt resistor r1 1 0 (ports f 1 0 2 0 and
# f 1 0 1 0) under the three normalizations. Per case: the printed
# numerator and denominator of s11, s12, s21, s22, F11, F12, F21, F22.

def series(n):
    """n: the normalizing symbol after correction ('Y0', 'Z0' or None)."""
    if n == "Y0":
        a, b = "1 r1 Y0", "2"          # s11 = R Y0 / (R Y0 + 2)
        num = {"s11": [a], "s12": [b], "s21": [b], "s22": [a],
               "f11": ["-1 r1 Y0", "2"], "f12": [a], "f21": ["-1 r1 Y0"], "f22": [a, "2"]}
        sden, fden = [a, "2"], ["2"]
    elif n == "Z0":
        num = {"s11": ["1 r1"], "s12": ["2 Z0"], "s21": ["2 Z0"], "s22": ["1 r1"],
               "f11": ["-1 r1", "2 Z0"], "f12": ["1 r1"], "f21": ["-1 r1"], "f22": ["1 r1", "2 Z0"]}
        sden, fden = ["1 r1", "2 Z0"], ["2 Z0"]
    else:
        num = {"s11": ["1 r1"], "s12": ["2"], "s21": ["2"], "s22": ["1 r1"],
               "f11": ["-1 r1", "2"], "f12": ["1 r1"], "f21": ["-1 r1"], "f22": ["1 r1", "2"]}
        sden, fden = ["1 r1", "2"], ["2"]
    return num, sden, fden


def shunt(n):
    if n == "Y0":
        num = {"s11": ["-1"], "s12": ["2 r1 Y0"], "s21": ["2 r1 Y0"], "s22": ["-1"],
               "f11": ["2 r1 Y0", "-1"], "f12": ["-1"], "f21": ["1"], "f22": ["2 r1 Y0", "1"]}
        sden, fden = ["2 r1 Y0", "1"], ["2 r1 Y0"]
    elif n == "Z0":
        num = {"s11": ["-1 Z0"], "s12": ["2 r1"], "s21": ["2 r1"], "s22": ["-1 Z0"],
               "f11": ["2 r1", "-1 Z0"], "f12": ["-1 Z0"], "f21": ["1 Z0"], "f22": ["2 r1", "1 Z0"]}
        sden, fden = ["2 r1", "1 Z0"], ["2 r1"]
    else:
        num = {"s11": ["-1"], "s12": ["2 r1"], "s21": ["2 r1"], "s22": ["-1"],
               "f11": ["2 r1", "-1"], "f12": ["-1"], "f21": ["1"], "f22": ["2 r1", "1"]}
        sden, fden = ["2 r1", "1"], ["2 r1"]
    return num, sden, fden


def two_port_case(element, ports, labels, n_statement, norm_word, derive):
    text = element + "\n" + ports + "\n" + n_statement + SELECT_ALL
    num, sden, fden = derive({"Y0": "Y0", "Z0": "Z0", "unity": None}[norm_word])
    evaluation = ""
    for row in ORDER:
        den = sden if row.startswith("s") else fden
        evaluation += function(row, labels, norm_word, s0(*num[row]), s0(*den))
    return text, evaluation


CASES = {}
for norm_word, n_statement, suffix in (("Y0", "", "y0"), ("Z0", "n 1\n", "z0"), ("unity", "n 2\n", "unity")):
    CASES["series_r_" + suffix] = two_port_case("r1 1 2", "f 1 0 2 0", (1, 0, 2, 0), n_statement, norm_word,
                                                series)
    CASES["shunt_r_" + suffix] = two_port_case("r1 1 0", "f 1 0 1 0", (1, 0, 1, 0), n_statement, norm_word,
                                               shunt)


def write(name, text, evaluation, versions=("47b",)):
    with open(os.path.join(HERE, name + ".in"), "w") as f:
        f.write(text)
    for v in versions:
        suffix = ".out" if v == "47b" else "." + v + ".out"
        with open(os.path.join(HERE, name + suffix), "w") as f:
            f.write(run_output(v, text, evaluation(v) if callable(evaluation) else evaluation))


if __name__ == "__main__":
    for name, (text, evaluation) in CASES.items():
        write(name, text, evaluation)
