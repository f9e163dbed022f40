#!/usr/bin/env python3
"""Writes the expected outputs of the result cases.

Every number, symbol and count below was worked out by hand from the rules
of the program: the trees of each topological formula in enumeration order
with their signs, the merged store contents, the unit-correction factors,
the corrected terms, the common factors and the printed order. The working
for each case is in <case>.md beside it. This script only lays the results
out (layout.py) and writes the .in and .out files; it does not run or read
the program.

Run from anywhere: python3 tests/golden/results/make_expected.py
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from expected_files import write_outputs  # noqa: E402

from layout import (ENTRY_LINES, ROW_ORDER, cancel_listing, counts, edge_listing, function, formula_line,
                    header, ohm_listing, product_line, resource_report, run, setup_line)

HERE = os.path.dirname(os.path.abspath(__file__))

ONE = [(0, [(1, "")])]  # the body "1" at s^0
ZERO = []               # the body "0"


def g0(*terms):
    """One group at s^0."""
    return [(0, list(terms))]


def evaluate(labels, functions, rational, between=lambda row: ""):
    """functions: {row: (numerator, denominator)}, printed in row order."""
    text = ""
    for row in ROW_ORDER:
        if row in functions:
            num, den = functions[row]
            text += function(row, labels, num, den, rational, between(row))
    return text


CASES = {}


def case(name, versions=("47b", "47a", "46a")):
    def register(builder):
        CASES[name] = (builder, versions)
        return builder
    return register


F1020 = (1, 0, 2, 0)


# ------------------------------------------------------------- divider, four labels
@case("divider_four_labels")
def divider_four_labels(version):
    text = ("{three resistors in series; port 2 across the middle one, four distinct port labels}\n"
            "r1 1 2\nr3 2 4\nr2 4 3\nf 1 3 2 4\n"
            "p g11 p g12 p g21 p g22\np h11 p h12 p h21 p h22\n"
            "p y11 p y12 p y21 p y22\np z11 p z12 p z21 p z22\n"
            "p A p B p C p D\np a p b p c p d\nend\n")
    all3 = g0((1, "r1"), (1, "r3"), (1, "r2"))
    r1r2 = g0((1, "r1"), (1, "r2"))
    r3 = g0((1, "r3"))
    functions = {
        "g11": (ONE, all3),
        "g12": (g0((-1, "r3")), all3),
        "g21": (r3, all3),
        "g22": (g0((1, "r1 r3"), (1, "r3 r2")), all3),
        "h11": (r1r2, ONE),
        "h12": (ONE, ONE),
        "h21": (g0((-1, "")), ONE),
        "h22": (ONE, r3),
        "y11": (ONE, r1r2),
        "y12": (g0((-1, "")), r1r2),
        "y21": (g0((-1, "")), r1r2),
        "y22": (all3, g0((1, "r1 r3"), (1, "r3 r2"))),
        "z11": (all3, ONE),
        "z12": (r3, ONE),
        "z21": (r3, ONE),
        "z22": (r3, ONE),
        "A": (all3, r3),
        "B": (r1r2, ONE),
        "C": (ONE, r3),
        "D": (ONE, ONE),
        "a": (ONE, ONE),
        "b": (r1r2, ONE),
        "c": (ONE, r3),
        "d": (all3, r3),
    }
    return text, [evaluate((1, 3, 2, 4), functions, False)]


# ------------------------------------------------------------- plain divider
DIVIDER = "r1 1 2\nr2 2 0\nf 1 0 2 0\n"
DIV_DEN = g0((1, "r1"), (1, "r2"))


@case("divider")
def divider(version):
    select = "p g11 p g12 p g21 p y12 p z11 p B\n"
    text = ("{resistive divider, default form}\n" + DIVIDER + select + "end\n"
            "{the same in the rational-function form}\n" + DIVIDER + select + "t 4096\nend\n")
    functions = {
        "g11": (ONE, DIV_DEN),
        "g12": (g0((-1, "r2")), DIV_DEN),
        "g21": (g0((1, "r2")), DIV_DEN),
        "y12": (g0((-1, "")), g0((1, "r1"))),
        "z11": (DIV_DEN, ONE),
        "B": (g0((1, "r1")), ONE),
    }
    return text, [evaluate(F1020, functions, False), evaluate(F1020, functions, version != "46a")]


@case("divider_traces")
def divider_traces(version):
    text = ("{entry messages}\n" + DIVIDER + "p g21\nt 4\nend\n"
            "{one line per term offered, nothing stored}\n" + DIVIDER + "p g21 p z11\nt 768\nend\n"
            "{raw trees with their verdicts, permutations and signs}\n" + DIVIDER + "p h12\nt 10\nend\n"
            "{bit 128 alone: formula lines and tables, no counts; a function named twice is printed once}\n"
            + DIVIDER + "p g21\np G21\np g21\nt 128\nend\n"
            "{bits 512 and 64: the trees are still counted, nothing is stored}\n" + DIVIDER + "p g21\nt 576\nend\n")
    g21 = (g0((1, "r2")), DIV_DEN)
    first = evaluate(F1020, {"g21": g21}, False, lambda row: ENTRY_LINES)
    second = (" 2, 1, 0, 0, 0, 1:,  3\n"
              " 2, 2, 0, 0, 0, 1:,  3\n"
              " 2, 2, 0, 0, 0, 1:,  4\n"
              " 2, 9, 0, 0, 0, 1:,  2,  3\n"
              + header("g21", F1020) + "\n End:\n\n"
              + header("z11", F1020) + "\n End:\n\n")
    names = {1: ("x", 0, 0, 1), 2: ("r1", 0, 0, 2), 3: ("r2", 0, 0, 3), 4: ("f", 2, 0, 4)}
    x, r1, r2 = (1, (4, 1), (4, 1)), (2, (1, 2), (1, 2)), (3, (2, 3), (2, 3))
    tree_f_r1 = (" common tree edges:  2(f)   3(r1) \n"
                 "v-tree permutation:   3(r1)   2(f) \n"
                 "i-tree permutation:   3(r1)   2(f) \n"
                 "resulting sign=  1\n"
                 " accepted tree edges:  3,  2(r1) \n")
    third = (setup_line("Wklij") + product_line(4, 4, "Wklij")
             + edge_listing("Wklij", [x, (4, (2, 3), (1, 3)), r1, r2], names)
             + " raw i-tree no.     1 edges:  2(f)   3(r1)  accepted\n" + tree_f_r1
             + " raw i-tree no.     2 edges:  2(f)   4(r2)  rejected: no corresponding v-tree\n"
             + setup_line("Wklkl") + product_line(4, 4, "Wklkl")
             + edge_listing("Wklkl", [x, (4, (2, 3), (2, 3)), r1, r2], names)
             + " raw i-tree no.     1 edges:  2(f)   3(r1)  accepted\n" + tree_f_r1
             + function("h12", F1020, ONE, ONE, False, formula_line("h12")))
    fourth = (setup_line("Wijkl") + product_line(4, 4, "Wijkl")
              + edge_listing("Wijkl", [x, (4, (1, 3), (2, 3)), r1, r2], names)
              + setup_line("Wijij") + product_line(4, 4, "Wijij")
              + edge_listing("Wijij", [x, (4, (1, 3), (1, 3)), r1, r2], names)
              + function("g21", F1020, g21[0], g21[1], False, formula_line("g21")))
    fifth = (resource_report(3, 4, 3, 0)
             + setup_line("Wijkl") + product_line(4, 4, "Wijkl") + counts(1, 1) + "opampcnt= 0\n"
             + setup_line("Wijij") + product_line(4, 4, "Wijij") + counts(2, 2) + "opampcnt= 0\n"
             + header("g21", F1020) + formula_line("g21") + "\n End:\n\n")
    return text, [first, second, third, fourth, fifth]


# ------------------------------------------------------------- RC low-pass, more families
RC = "r1 1 2\nc1 2 0\nf 1 0 2 0\n"


@case("rc_lowpass_families")
def rc_lowpass_families(version):
    select = "p z11 p z21 p y21 p y22 p h22 p A p B p C p D\n"
    text = ("{RC low-pass: powers of s}\n" + RC + select + "end\n"
            "{rational-function form}\n" + RC + select + "t 4096\nend\n")
    one_src = [(0, [(1, "")]), (1, [(1, "r1 c1")])]
    s_c1 = [(1, [(1, "c1")])]
    functions = {
        "h22": (s_c1, ONE),
        "y21": (g0((-1, "")), g0((1, "r1"))),
        "y22": (one_src, g0((1, "r1"))),
        "z11": (one_src, s_c1),
        "z21": (ONE, s_c1),
        "A": (one_src, ONE),
        "B": (g0((1, "r1")), ONE),
        "C": (s_c1, ONE),
        "D": (ONE, ONE),
    }
    return text, [evaluate(F1020, functions, False), evaluate(F1020, functions, version != "46a")]


# ------------------------------------------------------------- series RLC
RLC = "r1 1 2\nl1 2 3\nc1 3 0\nf 1 0 3 0\n"


@case("series_rlc")
def series_rlc(version):
    select = "p g21 p y11 p y21 p z11 p z21 p h11 p A p C\n"
    text = ("{series RLC, output across the capacitor}\n" + RLC + select + "end\n"
            "{rational-function form}\n" + RLC + select + "t 4096\nend\n")
    quadratic = [(0, [(1, "")]), (1, [(1, "r1 c1")]), (2, [(1, "l1 c1")])]
    r_sl = [(0, [(1, "r1")]), (1, [(1, "l1")])]
    s_c1 = [(1, [(1, "c1")])]
    functions = {
        "g21": (ONE, quadratic),
        "h11": (r_sl, ONE),
        "y11": (ONE, r_sl),
        "y21": (g0((-1, "")), r_sl),
        "z11": (quadratic, s_c1),
        "z21": (ONE, s_c1),
        "A": (quadratic, ONE),
        "C": (s_c1, ONE),
    }
    labels = (1, 0, 3, 0)
    return text, [evaluate(labels, functions, False), evaluate(labels, functions, version != "46a")]


# ------------------------------------------------------------- gm amplifier
GM = "r1 1 0\ngm1 2 0 1 0\nr2 2 0\nf 1 0 2 0\n"


@case("gm_amplifier")
def gm_amplifier(version):
    select = "p g21 p h21 p y12 p y21 p z21 p A p B p a\n"
    text = ("{transconductance amplifier with input and load resistors}\n" + GM + select + "end\n"
            "{rational-function form}\n" + GM + select + "t 4096\nend\n")
    functions = {
        "g21": (g0((-1, "gm1 r2")), ONE),
        "h21": (g0((1, "r1 gm1")), ONE),
        "y12": (ZERO, ONE),
        "y21": (g0((1, "gm1")), ONE),
        "z21": (g0((-1, "r1 gm1 r2")), ONE),
        "A": (ONE, g0((-1, "gm1 r2"))),
        "B": (ONE, g0((-1, "gm1"))),
        "a": (ONE, ZERO),
    }
    return text, [evaluate(F1020, functions, False), evaluate(F1020, functions, version != "46a")]


# ------------------------------------------------------------- inverting op-amp
INV = "r1 1 3\nr2 3 2\no1 2 0 0 3\nf 1 0 2 0\n"


@case("inverting_opamp")
def inverting_opamp(version):
    select = "p g11 p g12 p g21 p h21 p y11 p z11 p z21 p A p C\n"
    text = ("{inverting amplifier with an ideal op-amp}\n" + INV + select + "end\n"
            "{rational-function form}\n" + INV + select + "t 4096\nend\n"
            "{output terminals of the op-amp exchanged: every formula changes sign}\n"
            "r1 1 3\nr2 3 2\nx o1 2 0 0 3\nf 1 0 2 0\n" + select + "end\n")
    functions = {
        "g11": (ONE, g0((1, "r1"))),
        "g12": (ZERO, ONE),
        "g21": (g0((1, "r2")), g0((-1, "r1"))),
        "h21": (ONE, ZERO),
        "y11": (ZERO, ZERO),
        "z11": (g0((1, "r1")), ONE),
        "z21": (g0((1, "r2")), g0((-1, ""))),
        "A": (g0((-1, "r1")), g0((1, "r2"))),
        "C": (g0((-1, "")), g0((1, "r2"))),
    }
    exchanged = {
        "g11": (ONE, g0((1, "r1"))),
        "g12": (ZERO, ONE),
        "g21": (g0((-1, "r2")), g0((1, "r1"))),
        "h21": (ONE, ZERO),
        "y11": (ZERO, ZERO),
        "z11": (g0((1, "r1")), ONE),
        "z21": (g0((-1, "r2")), ONE),
        "A": (g0((1, "r1")), g0((-1, "r2"))),
        "C": (ONE, g0((-1, "r2"))),
    }
    return text, [evaluate(F1020, functions, False), evaluate(F1020, functions, version != "46a"),
                  evaluate(F1020, exchanged, False)]


@case("inverting_opamp_resources")
def inverting_opamp_resources(version):
    text = "{resource report, tree counts and op-amp count}\n" + INV + "p g11 p y11\nt 64\nend\n"
    evaluation = resource_report(4, 5, 3, 1)
    for topofun, edges, raw, common in (("V", 4, 1, 1), ("Wijij", 5, 1, 1), ("Wklkl", 5, 1, 0), ("Uijkl", 6, 1, 0)):
        evaluation += setup_line(topofun) + product_line(5, edges, topofun) + counts(raw, common) + "opampcnt= 1\n"
    evaluation += evaluate(F1020, {"g11": (ONE, g0((1, "r1"))), "y11": (ZERO, ZERO)}, False, formula_line)
    return text, [evaluation]


# ------------------------------------------------------------- gyrator
GY = "gy1 1 0 2 0\nr1 2 0\nf 1 0 2 0\n"


@case("gyrator")
def gyrator(version):
    select = "p g11 p g21 p y12 p y21 p z11 p z12 p z21 p z22 p C p c\n"
    text = ("{gyrator loaded at port 2}\n" + GY + select + "end\n"
            "{rational-function form}\n" + GY + select + "t 4096\nend\n")
    gy1 = g0((1, "gy1"))
    functions = {
        "g11": (g0((1, "gy1^2 r1")), ONE),
        "g21": (g0((1, "gy1 r1")), ONE),
        "y12": (gy1, ONE),
        "y21": (g0((-1, "gy1")), ONE),
        "z11": (ONE, g0((1, "gy1^2 r1"))),
        "z12": (g0((-1, "")), gy1),
        "z21": (ONE, gy1),
        "z22": (ZERO, ONE),
        "C": (gy1, ONE),
        "c": (gy1, g0((-1, ""))),
    }
    return text, [evaluate(F1020, functions, False), evaluate(F1020, functions, version != "46a")]


# ------------------------------------------------------------- mutual inductance
MUTUAL = "l1 1 0\nl2 2 0\nm1 1 0 2 0\nf 1 0 2 0\n"
MUTUAL_DEN = g0((1, "l1 l2"), (-1, "m1^2"))


@case("mutual")
def mutual(version):
    select = "p h11 p y11 p y12 p y21 p y22 p z11 p z21\n"
    text = ("{two inductors coupled by a mutual inductance}\n" + MUTUAL + select + "end\n"
            "{rational-function form}\n" + MUTUAL + select + "t 4096\nend\n")
    functions = {
        "h11": ([(1, [(1, "l1")])], ONE),
        "y11": (ONE, [(1, [(1, "l1")])]),
        "y12": (ONE, [(1, [(1, "m1")])]),
        "y21": (ONE, [(1, [(1, "m1")])]),
        "y22": (ONE, [(1, [(1, "l2")])]),
        "z11": ([(1, [(-1, "l1 m1^2")])], MUTUAL_DEN),
        "z21": ([(1, [(1, "l1 l2 m1")])], MUTUAL_DEN),
    }
    return text, [evaluate(F1020, functions, False), evaluate(F1020, functions, version != "46a")]


@case("mutual_resources")
def mutual_resources(version):
    text = "{tree counts of the mutual-inductance model}\n" + MUTUAL + "p y21 p z21\nt 64\nend\n"
    evaluation = resource_report(13, 10, 7, 6)
    for topofun, edges, raw, common in (("Wijkl", 14, 8, 1), ("Uijkl", 15, 4, 1), ("V", 13, 16, 2)):
        evaluation += setup_line(topofun) + product_line(10, edges, topofun) + counts(raw, common) + "opampcnt= 4\n"
    functions = {
        "y21": (ONE, [(1, [(1, "m1")])]),
        "z21": ([(1, [(1, "l1 l2 m1")])], MUTUAL_DEN),
    }
    evaluation += evaluate(F1020, functions, False, formula_line)
    return text, [evaluation]


# ------------------------------------------------------------- negated elements
NEG1 = "x r1 1 2\nr2 2 0\nf 1 0 2 0\n"


@case("negated_one_port")
def negated_one_port(version):
    select = "p g21 p h11 p y11 p y22 p z11 p z21\n"
    text = ("{divider whose series resistor is negated}\n" + NEG1 + select + "end\n"
            "{rational-function form}\n" + NEG1 + select + "t 4096\nend\n")
    difference = g0((-1, "r1"), (1, "r2"))
    functions = {
        "g21": (g0((1, "r2")), difference),
        "h11": (g0((-1, "r1")), ONE),
        "y11": (ONE, g0((-1, "r1"))),
        "y22": (difference, g0((-1, "r1 r2"))),
        "z11": (difference, ONE),
        "z21": (g0((1, "r2")), ONE),
    }
    return text, [evaluate(F1020, functions, False), evaluate(F1020, functions, version != "46a")]


NEGGM = "r1 1 0\nx\ngm1 2 0 1 0\nr2 2 0\nf 1 0 2 0\n"


@case("negated_gm")
def negated_gm(version):
    select = "p g21 p h21 p y21 p z21\n"
    text = ("{transconductance amplifier with the output terminals of gm1 exchanged}\n" + NEGGM + select + "end\n"
            "{rational-function form}\n" + NEGGM + select + "t 4096\nend\n")
    functions = {
        "g21": (g0((1, "gm1 r2")), ONE),
        "h21": (g0((-1, "r1 gm1")), ONE),
        "y21": (g0((-1, "gm1")), ONE),
        "z21": (g0((1, "r1 gm1 r2")), ONE),
    }
    return text, [evaluate(F1020, functions, False), evaluate(F1020, functions, version != "46a")]


# ------------------------------------------------------------- numeric values
@case("numeric_values")
def numeric_values(version):
    text = ("{fully valued divider: numbers only}\n"
            "r1 1 2 v 1000\nr2 2 0 v 3000\nf 1 0 2 0\np g21 p z11 p C\nend\n"
            "{valued resistors, symbolic capacitor: terms merge}\n"
            "r1 1 2 v 2\nr2 2 0 v 3\nc1 2 0\nf 1 0 2 0\np g21 p z11\nend\n"
            "{a value of 0 is no value: r1 stays a symbol}\n"
            "r1 1 2 v 0\nr2 2 0 v 3\nc1 2 0\nf 1 0 2 0\np g21\nend\n"
            "{one symbol for two elements: the value of the second reaches both}\n"
            "r1 1 2\nr1 2 0 v 5\nf 1 0 2 0\np g21 p z11\nend\n"
            "{two values for one symbol: the first one counts}\n"
            "r1 1 2 v 2\nr1 2 0 v 5\nf 1 0 2 0\np z11\nend\n"
            "{valued transconductance amplifier}\n"
            "r1 1 0 v 2\ngm1 2 0 1 0 v 0.5\nr2 2 0 v 4\nf 1 0 2 0\np g21 p y21 p z21\nend\n"
            "{a valued symbol squared}\n"
            "l1 1 0\nl2 2 0\nm1 1 0 2 0 v 0.5\nf 1 0 2 0\np z11\nend\n"
            "{values that sum to zero: the s^0 terms vanish}\n"
            "x r1 1 2 v 2\nr2 2 0 v 2\nc1 2 0\nf 1 0 2 0\np g21 p z11\nend\n"
            "{a valued symbol leaves its term last in the column}\n"
            "r1 1 2\nr3 2 4 v 2\nr2 4 3\nf 1 3 2 4\np g22 p y22\nend\n"
            "{large products in exponent notation}\n"
            "r1 1 2 v 1234.5\nr2 2 0 v 1000\nf 1 0 2 0\np g22 p h11\nend\n"
            "{small values in exponent notation}\n"
            "r1 1 2 v 1000\nc1 2 0 v 1e-06\nf 1 0 2 0\np g21 p z11\nend\n"
            "{merged values in the rational-function form}\n"
            "r1 1 2 v 2\nr2 2 0 v 3\nc1 2 0\nf 1 0 2 0\np g21\nt 4096\nend\n")
    merged_den = [(0, [(5, "")]), (1, [(6, "c1")])]
    evaluations = [
        evaluate(F1020, {"g21": (g0((3000, "")), g0((4000, ""))),
                         "z11": (g0((4000, "")), ONE),
                         "C": (ONE, g0((3000, "")))}, False),
        evaluate(F1020, {"g21": (g0((3, "")), merged_den),
                         "z11": (merged_den, [(0, [(1, "")]), (1, [(3, "c1")])])}, False),
        evaluate(F1020, {"g21": (g0((3, "")), [(0, [(1, "r1"), (3, "")]), (1, [(3, "r1 c1")])])}, False),
        evaluate(F1020, {"g21": (ONE, g0((2, ""))), "z11": (g0((10, "")), ONE)}, False),
        evaluate(F1020, {"z11": (g0((4, "")), ONE)}, False),
        evaluate(F1020, {"g21": (g0((-2, "")), ONE), "y21": (g0((0.5, "")), ONE),
                         "z21": (g0((-4, "")), ONE)}, False),
        evaluate(F1020, {"z11": ([(1, [(-0.25, "l1")])], g0((1, "l1 l2"), (-0.25, "")))}, False),
        evaluate(F1020, {"g21": (g0((2, "")), [(1, [(-4, "c1")])]),
                         "z11": ([(1, [(-4, "c1")])], [(0, [(1, "")]), (1, [(2, "c1")])])}, False),
        evaluate((1, 3, 2, 4), {"g22": (g0((2, "r1"), (2, "r2")), g0((1, "r1"), (1, "r2"), (2, ""))),
                                "y22": (g0((1, "r1"), (1, "r2"), (2, "")), g0((2, "r1"), (2, "r2")))}, False),
        evaluate(F1020, {"g22": (g0((1234500, "")), g0((2234.5, ""))), "h11": (g0((1234.5, "")), ONE)}, False),
        evaluate(F1020, {"g21": (ONE, [(0, [(1, "")]), (1, [(0.001, "")])]),
                         "z11": ([(0, [(1, "")]), (1, [(0.001, "")])], [(1, [(1e-06, "")])])}, False),
        evaluate(F1020, {"g21": (g0((3, "")), merged_den)}, version != "46a"),
    ]
    return text, evaluations


# ------------------------------------------------------------- trees that cancel
CANCEL_GM = "r1 1 0\ngm1 2 0 1 0\ngm1 0 2 1 0\n"


@case("cancelled_trees")
def cancelled_trees(version):
    text = ("{two equal transconductances of opposite sense cancel; gm2 remains}\n"
            + CANCEL_GM + "gm2 2 0 1 0\nr2 2 0\nf 1 0 2 0\np g21 p y21 p z21\nend\n"
            "{without gm2 the transfer terms cancel completely}\n"
            + CANCEL_GM + "r2 2 0\nf 1 0 2 0\np z21\nt 256\nend\n")
    partial = evaluate(F1020, {"g21": (g0((-1, "gm2 r2")), ONE),
                               "y21": (g0((1, "gm2")), ONE),
                               "z21": (g0((-1, "r1 gm2 r2")), ONE)}, False)
    complete = (" 2,10, 0, 0, 0,-1:,  5\n"
                " 2,10, 0, 0, 0, 1:,  6\n"
                " 2,11, 0, 0, 0, 1:,  2,  3\n"
                + evaluate(F1020, {"z21": (ZERO, ONE)}, False))
    return text, [partial, complete]


# ------------------------------------------------------------- port-edge slots of an earlier netlist
@case("reused_slots")
def reused_slots(version):
    text = ("{three capacitors: name slot 4 holds a capacitor here}\n"
            "c1 1 2\nc2 2 0\nc3 2 0\nf 1 0 2 0\np g21\nend\n"
            "{next netlist: slots 4 and 5 carry the port edges}\n"
            + DIVIDER + "p y22 p z11\nend\n")
    first = evaluate(F1020, {"g21": (g0((1, "c1")), g0((1, "c1"), (1, "c2"), (1, "c3")))}, False)
    second = evaluate(F1020, {"y22": (DIV_DEN, g0((1, "r1 r2"))), "z11": (DIV_DEN, ONE)}, False)
    return text, [first, second]


# ------------------------------------------------------------- cancellation listings
@case("cancellation")
def cancellation(version):
    text = ("{every coefficient negative: the common sign is -1}\n" + INV + "p g11\nt 32\nend\n"
            "{two elements of one name in parallel: the coefficients share the divisor 2}\n"
            "r1 1 2\nr1 1 2\nr2 2 0\nf 1 0 2 0\np h12 p z22\nt 32\nend\n"
            "{capacitive divider: s in every term, c1 common to C}\n"
            "c1 1 2\nc2 2 0\nf 1 0 2 0\np g21 p C\nt 32\nend\n"
            "{the unit factor taken for z11 stays for z22 and cancels there}\n"
            + GY + "p z11 p z22\nt 32\nend\n"
            "{ohm-unit listing: the function is printed uncorrected}\n" + RC + "p g21\nt 48\nend\n"
            "{ohm-unit factor with an exponent above 1}\n" + MUTUAL + "p z11\nt 16\nend\n")
    evaluations = []

    def block(topofun, minty_nodes, edges, names):
        return setup_line(topofun) + product_line(minty_nodes, len(edges), topofun) + edge_listing(topofun, edges, names)

    # inverting amplifier
    names = {1: ("x", 0, 0, 1), 2: ("r1", 0, 0, 2), 3: ("r2", 0, 0, 3), 4: ("o1", 1, 0, 4), 5: ("f", 2, 0, 5)}
    x, o1, r1, r2 = (1, (5, 1), (5, 1)), (4, (3, 4), (4, 2)), (2, (1, 2), (1, 2)), (3, (2, 3), (2, 3))
    evaluations.append(block("V", 5, [x, o1, r1, r2], names)
                       + block("Wijij", 5, [x, (5, (1, 4), (1, 4)), o1, r1, r2], names)
                       + function("g11", F1020, ONE, g0((1, "r1")), False,
                                  formula_line("g11") + cancel_listing(-1, 1)))

    # parallel elements of one name
    names = {1: ("x", 0, 0, 1), 2: ("r1", 0, 0, 2), 3: ("r1", 0, 0, 2), 4: ("r2", 0, 0, 4), 5: ("f", 2, 0, 5)}
    x, ra, rb, r2 = (1, (4, 1), (4, 1)), (2, (1, 2), (1, 2)), (3, (1, 2), (1, 2)), (4, (2, 3), (2, 3))
    evaluations.append(block("Wklij", 4, [x, (5, (2, 3), (1, 3)), ra, rb, r2], names)
                       + block("Wklkl", 4, [x, (5, (2, 3), (2, 3)), ra, rb, r2], names)
                       + block("V", 4, [x, ra, rb, r2], names)
                       + function("h12", F1020, ONE, ONE, False, formula_line("h12") + cancel_listing(+1, 2))
                       + function("z22", F1020, g0((1, "r2")), ONE, False, formula_line("z22") + cancel_listing(+1, 2)))

    # capacitive divider
    names = {1: ("x", 0, 0, 1), 2: ("c1", 0, 1, 2), 3: ("c2", 0, 1, 3), 4: ("f", 2, 0, 4)}
    x, c1, c2 = (1, (4, 1), (4, 1)), (2, (1, 2), (1, 2)), (3, (2, 3), (2, 3))
    evaluations.append(block("Wijkl", 4, [x, (4, (1, 3), (2, 3)), c1, c2], names)
                       + block("Wijij", 4, [x, (4, (1, 3), (1, 3)), c1, c2], names)
                       + block("V", 4, [x, c1, c2], names)
                       + function("g21", F1020, g0((1, "c1")), g0((1, "c1"), (1, "c2")), False,
                                  formula_line("g21") + cancel_listing(+1, 1))
                       + function("C", F1020, [(1, [(1, "c2")])], ONE, False,
                                  formula_line("C") + cancel_listing(+1, 1, "c1")))

    # gyrator
    names = {1: ("x", 0, 0, 1), 2: ("gy1", 0, 0, 2), 3: ("gy1", 0, 0, 2), 4: ("r1", 0, 0, 4), 5: ("f", 2, 0, 5)}
    x, r1, ga, gb = (1, (4, 1), (4, 1)), (4, (3, 2), (3, 2)), (2, (1, 2), (3, 2)), (3, (2, 3), (1, 2))
    evaluations.append(block("Wijij", 4, [x, (5, (1, 2), (1, 2)), r1, ga, gb], names)
                       + block("V", 4, [x, r1, ga, gb], names)
                       + block("Wklkl", 4, [x, (5, (3, 2), (3, 2)), r1, ga, gb], names)
                       + function("z11", F1020, ONE, g0((1, "gy1^2 r1")), False,
                                  formula_line("z11") + cancel_listing(+1, 1))
                       + function("z22", F1020, ZERO, ONE, False,
                                  formula_line("z22") + cancel_listing(+1, 1, "gy1^2 r1")))

    # RC low-pass with bits 16 and 32
    names = {1: ("x", 0, 0, 1), 2: ("r1", 0, 0, 2), 3: ("c1", 0, 1, 3), 4: ("f", 2, 0, 4)}
    x, r1, c1 = (1, (4, 1), (4, 1)), (2, (1, 2), (1, 2)), (3, (2, 3), (2, 3))
    evaluations.append(block("Wijkl", 4, [x, (4, (1, 3), (2, 3)), r1, c1], names)
                       + block("Wijij", 4, [x, (4, (1, 3), (1, 3)), r1, c1], names)
                       + function("g21", F1020, g0((1, "r1")), [(0, [(1, "r1")]), (1, [(1, "c1")])], False,
                                  formula_line("g21") + ohm_listing("r1") + cancel_listing(+1, 1)))

    # mutual inductance with bit 16
    names = {1: ("x", 0, 0, 1), 2: ("l1", 0, 1, 2), 3: ("l2", 0, 1, 3), 4: ("m1", 0, 1, 4),
             5: ("a", 16, 0, 5), 6: ("o", 1, 0, 6), 7: ("o", 1, 0, 6), 8: ("a", 16, 0, 5),
             9: ("m1", 0, 1, 4), 10: ("a", 16, 0, 5), 11: ("o", 1, 0, 6), 12: ("o", 1, 0, 6),
             13: ("a", 16, 0, 5), 14: ("f", 2, 0, 14)}
    opamps = [(6, (1, 5), (5, 7)), (7, (6, 4), (4, 3)), (11, (4, 2), (2, 9)), (12, (8, 2), (2, 5))]
    passive = [(2, (1, 2), (1, 2)), (3, (3, 2), (3, 2)), (4, (3, 6), (3, 6)), (8, (1, 7), (1, 7)),
               (9, (5, 8), (5, 8)), (13, (4, 9), (4, 9))]
    active = [(5, (7, 5), (4, 6)), (10, (9, 2), (2, 8))]
    x = (1, (10, 1), (10, 1))
    evaluations.append(block("Wijij", 10, [x, (14, (1, 2), (1, 2))] + opamps + passive + active, names)
                       + block("V", 10, [x] + opamps + passive + active, names)
                       + function("z11", F1020, g0((-1, "l2")), [(1, [(-1, "l1 l2"), (1, "m1^2")])], False,
                                  formula_line("z11") + ohm_listing("l1 l2 m1^2")))
    return text, evaluations


def main():
    for name, (builder, versions) in CASES.items():
        text, _ = builder("47b")
        with open(os.path.join(HERE, name + ".in"), "w") as f:
            f.write(text)
        outputs = {}
        for version in versions:
            text, evaluations = builder(version)
            outputs[version] = run(version, text, evaluations)
        write_outputs(os.path.join(HERE, name), outputs)


if __name__ == "__main__":
    main()
