#!/usr/bin/env python3
"""Writes the expected outputs of the scattering golden cases.

Every function below is written down by hand from the derivation note beside
its case (<case>.md): the embedded network, its topological functions, the
sign of the row, the unit correction and the common factors, and the order
of the printed terms (descending exponent vectors, symbols in name order).
This script only lays those results out in the frames the program prints;
nothing is taken from the program's own output.

Run from anywhere: python3 tests/golden/scattering/make_expected.py
It rewrites the .out files of every case it knows, and the .47a.out and
.46a.out files where those programs print more than another program line
(../expected_files.py).
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from expected_files import write_outputs  # noqa: E402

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
    write_outputs(os.path.join(HERE, name),
                  {v: run_output(v, text, evaluation(v) if callable(evaluation) else evaluation) for v in versions})


# ------------------------------------------------------------------ part 2
# Normalizing networks at port 1 ("n1 a b"), traced with "t 1": the input
# dump, the denominator embedding dump, the numerator dump, then s11 and
# s21. The rows below are written out by hand from each case's note.

def dump(kind, passive, active, ports, labels, names):
    """kind: None for the input dump, else 'denominators' or 'numerators'."""
    out = "Internal representation of data including generated elements and reassigned node#s:\n"
    if kind:
        out += "this includes embedding circuitry for evaluating the %s of the scattering parameters.\n" % kind
    out += "edge,name,node#'s...\n"
    k = 0
    for row in passive:
        k += 1
        out += "%3d %s %d %d\n" % ((k,) + tuple(row))
    for row in active:
        k += 1
        out += "%3d %s %d %d %d %d\n" % ((k,) + tuple(row))
    out += "%3d f %d %d %d %d\n" % ((k + 1,) + tuple(ports))
    out += "internal node#  input node#:\n"
    for n, label in enumerate(labels, 1):
        out += "         %5d    %d\n" % (n, label)
    out += "\nedge namelist: index, value, numeric value\n" if kind is None else "\nedge namelist: index, value\n"
    for i, name in enumerate(names, 1):
        out += "%3d, %s\n" % (i, name)
    return out + "\n"


def walk_listing(marks):
    return "".join(" norm_branch_list[i],i: %4d %4d\n" % (m, i) for i, m in enumerate(marks))


def gen(first, count):
    return list(range(first, first + count))


# The embedding template rows for port 1 with a normalizing network and port 2
# with a normalizing element, P1 = 1, M1 = M2 = 3, P2 = 2; e = [e1..e8], b =
# node b of "n1", last = the name of port 2's element.
def embedding_rows(e, b, last):
    e1, e2, e3, e4, e5, e6, e7, e8 = e
    opamps = [("o", e2, 3, e1, e2), ("o", e3, 3, 1, e4), ("o", e6, 3, e5, e6), ("o", e7, 3, 2, e8)]
    units = [("a", e1, e3), ("a", e4, e3), ("a", e4, 3), ("a", e5, e7), ("a", e7, e8), ("a", e8, 3)]
    return units + [(last, e6, 2)], opamps + [("o", b, 1, b, 1)]


EMBED_NAMES = ["o"] * 4 + ["a"] * 6 + ["o"]


def network_case(text, tables, marks, results):
    """tables: (input, denominators, numerators), each (passive, active, ports,
    labels, names); results: (s11 num, s21 num, den) as bodies."""
    dumps = dump(None, *tables[0])
    after_walks = dump("denominators", *tables[1]) + dump("numerators", *tables[2])
    s11, s21, den = results
    functions = (function("s11", (1, 0, 2, 0), NORM_WORD[text], s11, den)
                 + function("s21", (1, 0, 2, 0), NORM_WORD[text], s21, den))

    def evaluation(version):
        walks = "" if version == "47b" else walk_listing(marks) * 2
        return dumps + walks + after_walks + functions
    return text, evaluation


NORM_WORD = {}
NETWORK_CASES = {}

# A: resistive network r01 between the n1 nodes; port 2 keeps Y0.
text = "r1 1 2\nf 1 0 2 0\nn1 3 4\nr01 3 4\nt 1\np s11 p s21\ne\n"
NORM_WORD[text] = "Y0"
p, a = embedding_rows([6, 4, 7, 8, 9, 10, 11, 12], 5, "Y0")
den_tables = ([("x", 13, 1), ("r1", 1, 2), ("r01", 4, 5)] + p, a, (6, 3, 9, 3),
              [1, 2, 0, 3, 4] + gen(1000, 7) + [0], ["x", "r1", "r01"] + EMBED_NAMES + ["Y0"])
NETWORK_CASES["network_resistive"] = network_case(
    text,
    (([("x", 6, 1), ("r1", 1, 2), ("r01", 4, 5)], [], (1, 3, 2, 3), [1, 2, 0, 3, 4, 0], ["x", "r1", "r01"]),
     den_tables, den_tables),
    [0, 0, 0, 1],
    (s0("1 r1 Y0", "-1 r01 Y0", "1"), s0("2"), s0("1 r1 Y0", "1 r01 Y0", "1")))

# B: r03 in series with c3 between the n1 nodes; port 2 unity.
text = "r1 1 2\nf 1 0 2 0\nn 2\nn1 3 4\nr03 3 5\nc3 5 4\nt 1\np s11 p s21\ne\n"
NORM_WORD[text] = "unity"
p, a = embedding_rows([7, 4, 8, 9, 10, 11, 12, 13], 5, "a")
user = [("r1", 1, 2), ("r03", 4, 6)]
names = ["x", "r1", "r03", "c3"]
NETWORK_CASES["network_capacitor"] = network_case(
    text,
    (([("x", 7, 1)] + user + [("c3", 6, 5)], [], (1, 3, 2, 3), [1, 2, 0, 3, 4, 5, 0], names),
     ([("x", 14, 1)] + user + [("c3", 6, 5)] + p, a, (7, 3, 10, 3),
      [1, 2, 0, 3, 4, 5] + gen(1000, 7) + [0], names + EMBED_NAMES + ["a"]),
     ([("x", 16, 1)] + user + [("c3", 6, 14)] + p + [("a", 5, 15), ("a", 14, 15)],
      a + [("o", 6, 15, 14, 5)], (7, 3, 10, 3),
      [1, 2, 0, 3, 4, 5] + gen(1000, 9) + [0], names + EMBED_NAMES + ["a", "o", "a", "a"])),
    [0, 0, 0, 1, 1],
    ([(0, ["1"]), (1, ["1 r1 c3", "-1 r03 c3", "1 c3"])], [(1, ["2 c3"])],
     [(0, ["1"]), (1, ["1 r1 c3", "1 r03 c3", "1 c3"])]))

# C: L2 and l5 in series between the n1 nodes 7 and 18; port 2 unity.
text = "r1 1 2\nf 1 0 2 0\nn 2\nn1 7 18\nL2 7 9\nl5 9 18\nt 1\np s11 p s21\ne\n"
NORM_WORD[text] = "unity"
names = ["x", "r1", "L2", "l5"]
NETWORK_CASES["network_two_inductors"] = network_case(
    text,
    (([("x", 7, 1), ("r1", 1, 2), ("L2", 4, 6), ("l5", 6, 5)], [], (1, 3, 2, 3), [1, 2, 0, 7, 18, 9, 0], names),
     ([("x", 14, 1), ("r1", 1, 2), ("L2", 4, 6), ("l5", 6, 5)] + p, a, (7, 3, 10, 3),
      [1, 2, 0, 7, 18, 9] + gen(1000, 7) + [0], names + EMBED_NAMES + ["a"]),
     ([("x", 18, 1), ("r1", 1, 2), ("L2", 4, 14), ("l5", 6, 16)] + p
      + [("a", 6, 15), ("a", 14, 15), ("a", 5, 17), ("a", 16, 17)],
      a + [("o", 4, 15, 14, 6), ("o", 6, 17, 16, 5)], (7, 3, 10, 3),
      [1, 2, 0, 7, 18, 9] + gen(1000, 11) + [0],
      names + EMBED_NAMES + ["a", "o", "a", "a", "o", "a", "a"])),
    [0, 0, 0, 1, 1],
    ([(0, ["1 r1", "1"]), (1, ["1 L2", "1 l5"])], [(0, ["2"])],
     [(0, ["1 r1", "1"]), (1, ["1 L2", "1 l5"])]))

# D: the network r01 3 4 touches the main network through r02 4 2; the walk
# goes on into r1 and c2 (and the anchor edge), and c2 is negated.
text = "r1 1 2\nc2 2 0\nf 1 0 2 0\nn 2\nn1 3 4\nr01 3 4\nr02 4 2\nt 1\np s11 p s21\ne\n"
NORM_WORD[text] = "unity"
p, a = embedding_rows([6, 4, 7, 8, 9, 10, 11, 12], 5, "a")
names = ["x", "r1", "c2", "r01", "r02"]
rest = [("r01", 4, 5), ("r02", 5, 2)]
den = [(0, ["1 r1 r01", "1 r1 r02", "1 r1", "1 r01 r02", "1 r02"]),
       (1, ["1 r1 c2 r01", "1 r1 c2 r02", "1 c2 r01 r02"])]
NETWORK_CASES["network_touching"] = network_case(
    text,
    (([("x", 6, 1), ("r1", 1, 2), ("c2", 2, 3)] + rest, [], (1, 3, 2, 3), [1, 2, 0, 3, 4, 0], names),
     ([("x", 13, 1), ("r1", 1, 2), ("c2", 2, 3)] + rest + p, a, (6, 3, 9, 3),
      [1, 2, 0, 3, 4] + gen(1000, 7) + [0], names + EMBED_NAMES + ["a"]),
     ([("x", 15, 1), ("r1", 1, 2), ("c2", 2, 13)] + rest + p + [("a", 3, 14), ("a", 13, 14)],
      a + [("o", 2, 14, 13, 3)], (6, 3, 9, 3),
      [1, 2, 0, 3, 4] + gen(1000, 9) + [0], names + EMBED_NAMES + ["a", "o", "a", "a"])),
    [0, 1, 1, 1, 1, 1],
    ([(0, ["1 r1 r01", "-1 r1 r02", "-1 r1", "1 r01 r02", "-1 r02"]),
      (1, ["-1 r1 c2 r01", "1 r1 c2 r02", "-1 c2 r01 r02"])],
     [(0, ["-2 r1", "-2 r02"])], den))

# E: a mutual inductance m1 3 4 5 4 loaded by r05 5 4 between the n1 nodes;
# the walk reaches the whole model, and its two coupling sources (active
# rows 1 and 4) have their outputs exchanged for the numerators.
text = "r1 1 2\nf 1 0 2 0\nn 2\nn1 3 4\nm1 3 4 5 4\nr05 5 4\nt 1\np s11 p s21\ne\n"
NORM_WORD[text] = "unity"
p, a = embedding_rows([13, 4, 14, 15, 16, 17, 18, 19], 5, "a")
names = ["x", "r1", "m1", "a", "o", "o", "a", "m1", "a", "o", "o", "a", "r05"]
model_passive = [("r1", 1, 2), ("m1", 8, 9), ("a", 4, 10), ("m1", 7, 11), ("a", 6, 12), ("r05", 8, 5)]
model_active = [("a", 10, 7, 6, 9), ("o", 4, 7, 7, 10), ("o", 9, 6, 6, 8),
                ("a", 12, 5, 5, 11), ("o", 6, 5, 5, 12), ("o", 11, 5, 5, 7)]
swapped = list(model_active)
swapped[0] = ("a", 7, 10, 6, 9)
swapped[3] = ("a", 5, 12, 5, 11)
labels = [1, 2, 0, 3, 4, 1000, 1001, 5, 1002, 1003, 1004, 1005]
NETWORK_CASES["network_mutual"] = network_case(
    text,
    (([("x", 13, 1)] + model_passive, model_active, (1, 3, 2, 3), labels + [0], names),
     ([("x", 20, 1)] + model_passive + p, model_active + a, (13, 3, 16, 3),
      labels + gen(1006, 7) + [0], names + EMBED_NAMES + ["a"]),
     ([("x", 20, 1)] + model_passive + p, swapped + a, (13, 3, 16, 3),
      labels + gen(1006, 7) + [0], names + EMBED_NAMES + ["a"])),
    [0, 0, 0, 1, -3, -3, -3, 1, 1, -3, -3, -3, 1, 1],
    ([(0, ["1 r1 r05", "1 r05"]), (2, ["1 m1^2"])], [(0, ["2 r05"])],
     [(0, ["1 r1 r05", "1 r05"]), (2, ["-1 m1^2"])]))


if __name__ == "__main__":
    for name, (text, evaluation) in CASES.items():
        write(name, text, evaluation)
    for name, (text, evaluation) in NETWORK_CASES.items():
        write(name, text, evaluation, ("47b", "47a", "46a"))
