#!/usr/bin/env python3
"""Checks of the verification suite itself, without the program: the
netlist reader, the output reader, the element models of the ngspice
decks against hand-derived formulas, the determinant judge, the wave
definitions of the scattering functions, and the sensitivity of the
numeric comparison. Prints "N passed, N failed"."""

import cmath
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vlib import expr as X  # noqa: E402
from vlib import generator, maxima, mna, netlist, outparse, spice, topodet  # noqa: E402
from vlib.judge import NetlistJudge  # noqa: E402
from vlib.netlist import ROWS  # noqa: E402

RESULTS = []


def check(name, ok, detail=""):
    RESULTS.append((name, bool(ok)))
    if not ok:
        print("FAIL %s %s" % (name, detail))


def row(name):
    return netlist.lookup_parameter(name)


def close(a, b, tol=1e-9):
    return a is not None and b is not None and abs(a - b) <= tol * max(1.0, abs(b))


# ---------------------------------------------------------------- reader
def test_reader():
    nl = netlist.parse("r5 1 2\nr5 2 3 v 100\nc1 1 0 v 2 c1 0 3 v 7\nf 1 0 3 0\ne\n")[0]
    check("reader: value of a repeated symbol from its first valued element",
          nl.values == {"r5": 100.0, "c1": 2.0}, nl.values)
    nl = netlist.parse("f 1 0 2 0 v 5 r1 1 2 e")[0]
    check("reader: value after a non-element statement goes to the next element",
          nl.values == {"r1": 5.0}, nl.values)
    nl = netlist.parse("v 3 r1 1 2 f 1 0 2 0 e")[0]
    check("reader: a value opening the netlist goes to no element", nl.values == {}, nl.values)
    nl = netlist.parse("x t 1 p g21 gm1 1 2 3 4 x r2 1 0 f 1 0 2 0 e")[0]
    check("reader: x survives t and p and swaps the output terminals",
          nl.elements[0].labels == [2, 1, 3, 4] and nl.elements[1].negated, nl.elements)
    nl = netlist.parse("gx 1 2 ro 2 3 Gy1 1 0 2 0 RM2 1 0 2 0 opamp 1 0 2 0 U 1 0 2 0 "
                       "rmx 1 0 2 0 f 1 0 2 0 e")[0]
    check("reader: kinds by first letters", [e.kind for e in nl.elements] ==
          ["g", "r", "gy", "rm", "o", "u", "rm"], [e.kind for e in nl.elements])
    nl = netlist.parse("c1 1 0 v 4.7e-12 c2 1 0 v 2-3 c3 0012 0 v .5 r{note}1 1 2 v 1e2e3 "
                       "f 1 0 2 0 e")[0]
    v = nl.values
    check("reader: numbers and labels as the lexer reads them",
          abs(v["c1"] - 4.7e-12) < 1e-24 and v["c2"] == 23 and nl.elements[2].labels == [12, 0]
          and "r1" in v and abs(v["r1"] - 1e23) < 1e10 and abs(v["c3"] - 0.5) < 1e-15, v)
    nl = netlist.parse("r1 1 0 f 1 0 1 0 p Y12 p a p A21 p yy12 p S11 e")[0]
    check("reader: parameter names of both tables, case-sensitive chain names",
          nl.rows == [row("y12"), row("A"), row("a"), row("s11")] and nl.bad_params == ["yy12"],
          nl.rows)
    nls = netlist.parse("r1 1 0 f 1 0 1 0 e\nr2 1 0 f 1 0 1 0 e\nr3 1 0 f 1 0 1 0")
    check("reader: a netlist without end is dropped", len(nls) == 2)
    nl = netlist.parse("r1 1 0 f 1 0 1 0 n1 7 8 N2 9 10 n 3 end")[0]
    check("reader: normalization statements", nl.n1 == (7, 8) and nl.n2 == (9, 10)
          and nl.normalization == 3)


# ---------------------------------------------------------------- output reader
RC_OUT = """
 Function:
 g( 2, 0; 1, 0) = v( 2, 0)/v( 1, 0) for i( 2, 0)=0

 Numerator:

 + s^0  (
         1
        )

 Denominator:

 + s^0  (
         1
        )
 + s^1  (
         2 r1    c1^2 
         -0.5 r1   
        )

 End:

"""


def test_parser():
    f = outparse.parse_functions(RC_OUT)[0]
    check("parser: header and bodies",
          f.quantities == (("v", 2, 0), ("v", 1, 0), ("i", 2, 0)) and f.num == [(0, [(1.0, {})])]
          and f.den == [(0, [(1.0, {})]), (1, [(2.0, {"r1": 1, "c1": 2}), (-0.5, {"r1": 1})])]
          and not f.format_errors, (f.num, f.den, f.format_errors))
    val, mag = outparse.evaluate(f.den, 2j, {"r1": 3.0, "c1": 0.5})
    check("parser: evaluation", close(val, 1 + 2j * (2 * 3 * 0.25 - 1.5)) and close(mag, 1 + 2 * (1.5 + 1.5)))
    bad = RC_OUT.replace(" + s^1  (", " + s^1 (")
    check("parser: a group header off the format is reported",
          outparse.parse_functions(bad)[0].format_errors)
    bad = RC_OUT.replace("         -0.5 r1   \n", "         -0.5 r1\n")
    check("parser: a symbol without its three blanks is reported",
          outparse.parse_functions(bad)[0].format_errors)
    rat = ("\n Function:\n s( 1, 0; 1, 0) for Z0 normalization\n\n Function =\n  ((\n\n"
           " + s^0  * (\n         +25 *  Z0   \n         -1 *  r1^2 \n        )\n\n )/(\n\n"
           "        0\n\n ))\n\n\n End:\n\n")
    f = outparse.parse_functions(rat)[0]
    check("parser: rational form, zero body",
          f.normalization == "Z0" and f.num == [(0, [(25.0, {"Z0": 1}), (-1.0, {"r1": 2})])]
          and f.den == [] and not f.format_errors, (f.num, f.den, f.format_errors))


# ---------------------------------------------------------------- element models
# (netlist, function, hand-derived value as a function of the values and s)
ELEMENT_CASES = [
    ("gm1 2 0 1 0 v 0.7 r2 2 0 v 3 r1 1 0 v 1", "g21", lambda s: -0.7 * 3),
    ("x gm1 2 0 1 0 v 0.7 r2 2 0 v 3 r1 1 0 v 1", "g21", lambda s: 0.7 * 3),
    ("u1 2 0 1 0 v 2.5 r2 2 0 v 3 r1 1 0 v 1", "g21", lambda s: 2.5),
    ("b1 2 0 1 0 v 1.5 r2 2 0 v 3", "h21", lambda s: 1.5),
    ("rm1 2 0 1 0 v 4 r2 2 0 v 3", "z21", lambda s: 4.0),
    ("x rm1 2 0 1 0 v 4 r2 2 0 v 3", "z21", lambda s: -4.0),
    ("rin 1 3 v 2 rf 3 2 v 5 o1 2 0 0 3", "g21", lambda s: -5 / 2),
    ("gy1 1 0 2 0 v 0.5", "z21", lambda s: 1 / 0.5),
    ("gy1 1 0 2 0 v 0.5", "z12", lambda s: -1 / 0.5),
    # m is the coupling alone: self inductances go in series with its pairs.
    ("l1 1 3 v 2 l2 2 4 v 3 m1 3 0 4 0 v 0.4", "z12", lambda s: s * 0.4),
    ("l1 1 3 v 2 l2 2 4 v 3 m1 3 0 4 0 v 0.4", "z11", lambda s: s * 2),
    ("l1 1 3 v 2 l2 2 4 v 3 x m1 3 0 4 0 v 0.4", "z21", lambda s: -s * 0.4),
    # In parallel with the pairs the admittances add: y12 = 1/(s m).
    ("l1 1 0 v 2 l2 2 0 v 3 m1 1 0 2 0 v 0.4", "y12", lambda s: 1 / (s * 0.4)),
    ("r1 1 2 v 2 c1 2 0 v 0.5", "g21", lambda s: 1 / (1 + s * 2 * 0.5)),
    ("x r1 1 0 v 2 r2 1 0 v 1 r3 2 0 v 1", "g11", lambda s: -1 / 2 + 1),
    ("x c1 1 0 v 2 r2 1 0 v 1 r3 2 0 v 1", "g11", lambda s: 1 - 2 * s),
    ("x l1 1 0 v 2 r2 1 0 v 1 r3 2 0 v 1", "g11", lambda s: 1 - 1 / (2 * s)),
    ("g1 1 0 v 2 y2 1 2 v 3 z3 2 0 v 5", "z11", lambda s: 1 / (2 + 1 / (1 / 3 + 5))),
    ("r1 1 2 v 4 l1 2 0 v 0.5", "y21", lambda s: -1 / 4),
]


def test_element_models():
    for text, fname, formula in ELEMENT_CASES:
        nl = netlist.parse(text + " f 1 0 2 0 e")[0]
        r = row(fname)
        cons, resp = mna.row_conditions(ROWS[r])
        c = spice.Copy(r, resp, cons)
        w = 1.3
        res, fail = spice.solve_copies([(c, nl.elements, nl.port, nl.values, None)], [w])
        want = formula(1j * w)
        got = res[r][0]["v(%s)" % c.q[resp]] if r in res else None
        check("ngspice model: %s, %s" % (text, fname), close(got, want, 1e-9), (got, want, fail))
        env = dict(nl.values, s=1j * w)
        own = mna.solve_row(mna.PortNetwork(nl.elements, nl.port), r, ROWS, env)
        check("nodal model: %s, %s" % (text, fname), close(own, want, 1e-9), (own, want))
        n, d = topodet.function_value(nl, r, env, nl.values)
        check("program's graph: %s, %s" % (text, fname), close(n / d, want, 1e-9), (n / d, want))


def test_maxima():
    nl = netlist.parse("r1 1 2 c1 2 0 l1 2 3 r2 3 0 f 1 0 3 0 e")[0]
    text = ("\n  ((\n\n + s^0  * (\n         +1 *  r2   \n        )\n\n )/(\n\n + s^0  * (\n"
            "         +1 *  r1   \n         +1 *  r2   \n        )\n + s^1  * (\n"
            "         +1 *  l1   \n         +1 *  r1    *  r2    *  c1   \n        )\n"
            " + s^2  * (\n         +1 *  r1    *  l1    *  c1   \n        )\n\n ))\n\n")
    wrong = text.replace("+1 *  l1   ", "+2 *  l1   ")
    sc = maxima.script(nl, [(row("g21"), text), (row("z21"), wrong), (row("y12"), "")], "t")
    verdicts, out = maxima.run([sc])
    check("maxima: hand-derived g21 of an RLC ladder", verdicts.get("t/2", ("",))[0] == "ok", verdicts)
    check("maxima: a wrong function is caught", verdicts.get("t/14", ("",))[0] == "diff", verdicts)
    check("maxima: a defined function is reported as defined",
          verdicts.get("t/9", ("",))[0] == "defined", verdicts)


# ---------------------------------------------------------------- determinant judge
BASE = ("r1 1 2 v 2 c1 2 0 v 0.5 r2 3 4 v 1.1 l1 4 5 v 0.8 g6 6 0 v 0.7 l7 1 0 v 1.2 "
        "r7 7 0 v 3 r8 7 5 v 2 r9 3 0 v 1.3 c9 6 7 v 0.4 r10 4 0 v 0.9 gm1 3 0 2 0 v 1.7 "
        "u1 4 0 3 1 v 2.5 b1 5 0 4 2 v 0.6 rm1 5 6 2 0 v 1.9 gy1 6 0 1 0 v 0.9 "
        "m1 1 0 6 5 v 0.35 o1 5 0 4 6 r11 5 6 v 0.77 x c12 2 3 v 0.3 x gm2 6 2 4 0 v 0.45 ")


def test_determinants():
    nl = netlist.parse("g1 1 0 v 2 g2 1 0 v 3 f 1 0 1 0 e")[0]
    g, p = topodet.plain_graph(nl)
    check("determinant: V of two parallel conductances",
          close(topodet.topofun(g, p, 0, {"s": 1j}, nl.values), 5.0))
    nl = netlist.parse(BASE + "f 1 0 7 0 e")[0]
    pn = mna.PortNetwork(nl.elements, nl.port)
    ok = True
    for w in (0.7, 1.9):
        env = dict(nl.values, s=1j * w)
        for r in range(24):
            own = mna.solve_row(pn, r, ROWS, env)
            n, d = topodet.function_value(nl, r, env, nl.values)
            if own is None:
                ok = ok and abs(d) < 1e-9 * max(1, abs(n))
            else:
                ok = ok and close(n / d, own, 1e-8)
    check("determinant: the program's graph of every element kind gives the nodal values", ok)


def wave_network(extra):
    return netlist.parse(BASE + extra + " f 1 0 7 0 e")[0]


def test_waves():
    vals = {"Y0": 0.37, "Z0": 2.3}
    for extra in ["", "n 1", "n 2", "n1 20 21 r20 20 22 v 1.5 g21 22 21 v 0.9 r22 21 20 v 2.2 n 1",
                  "n1 20 21 r20 20 21 v 1.5 n2 30 31 r30 30 32 v 0.5 z31 32 31 v 2"]:
        nl = wave_network(extra)
        main, refs = mna.main_elements(nl)
        ok = True
        for w in (0.7, 1.9):
            env = dict(nl.values, s=1j * w, **vals)
            z = {}
            for k in (1, 2):
                if k in refs:
                    members, (a, b) = refs[k]
                    z[k] = X.num(mna.impedance([nl.elements[i] for i in members], a, b, env))
                else:
                    z[k] = X.num({0: 1 / vals["Y0"], 1: vals["Z0"]}.get(nl.normalization, 1.0))
            pn = mna.PortNetwork(main, nl.port, z)
            for r in range(24, 32):
                own = mna.solve_row(pn, r, ROWS, env)
                n, d = topodet.scattering_value(nl, r, env, env)
                ok = ok and close(n / d, own, 1e-8)
        check("waves: embedding formulas are b'/a' with a' = v + Z i (%s)" % (extra or "Y0"), ok)


REACTIVE = ("r1 1 2 v 1 c1 2 0 v 0.5 l1 2 3 v 0.8 r2 3 0 v 2 r5 1 3 v 3 "
            "n1 20 21 r20 20 22 v 1.5 c21 22 21 v 0.9 n2 30 31 l30 30 31 v 0.6 r31 30 31 v 1.2 "
            "f 1 0 3 0 e")


def test_conjugated_meaning():
    """README's reading of s with reactive references:
    s = (-1)^n N1* N2* / (N1 N2) (Z - R*) adj(Z + R*) / det(Z + R)."""
    nl = netlist.parse(REACTIVE)[0]
    w = 1.3
    env = dict(nl.values, s=1j * w)
    main, refs = mna.main_elements(nl)
    pn = mna.PortNetwork(main, nl.port)
    z = [[mna.solve_row(pn, row(n), ROWS, env) for n in ("z11", "z12")],
         [mna.solve_row(pn, row(n), ROWS, env) for n in ("z21", "z22")]]
    zeta, N, n_react = {}, {}, 0
    for k in (1, 2):
        members, (a, b) = refs[k]
        els = [nl.elements[i] for i in members]
        n_react += sum(1 for e in els if e.kind in "cl")
        zeta[k] = mna.impedance(els, a, b, env)
        g = topodet.Graph()
        for e in els:
            topodet.expand(g, e, lambda lab: ("lab", lab))
        N[k] = topodet.topofun(g, (("lab", a), ("lab", b)) * 2, 0, env, env)
    zc = {k: zeta[k].conjugate() for k in zeta}
    A = [[z[0][0] - zc[1], z[0][1]], [z[1][0], z[1][1] - zc[2]]]
    B = [[z[0][0] + zc[1], z[0][1]], [z[1][0], z[1][1] + zc[2]]]
    adj = [[B[1][1], -B[0][1]], [-B[1][0], B[0][0]]]
    den = (z[0][0] + zeta[1]) * (z[1][1] + zeta[2]) - z[0][1] * z[1][0]
    phase = (-1) ** n_react * (N[1] * N[2]).conjugate() / (N[1] * N[2])
    ok = True
    for r, (i, j) in zip(range(24, 28), ((0, 0), (0, 1), (1, 0), (1, 1))):
        want = phase * sum(A[i][m] * adj[m][j] for m in range(2)) / den
        n, d = topodet.scattering_value(nl, r, env, env)
        ok = ok and close(n / d, want, 1e-9)
    check("conjugation: s with reactive references follows the formula of README.md", ok)
    # Each converter flips the sign of the numerator determinant.
    g_lit, p_lit = topodet.embedded_graph(nl, conjugate=True)
    g_val, p_val = topodet.embedded_graph(nl, conjugate=False)
    vals = dict(env)
    for e in g_val.edges:
        if e["name"] in ("c21", "l30"):
            e["name"] = e["name"] + "neg"
            vals[e["name"]] = -env[e["name"][:-3]]
    lit = topodet.topofun(g_lit, p_lit, 3, env, env)
    val = topodet.topofun(g_val, p_val, 3, env, vals)
    check("conjugation: two converters leave the numerator's sign", close(lit, val, 1e-9), (lit, val))


# ---------------------------------------------------------------- comparison
def test_sensitivity():
    """A stand-in program prints a hand-derived g21 of an RC low-pass; the
    judge accepts it, and catches coefficients off by more than the
    printing tolerance."""
    text = "r1 1 2 v 2 c1 2 0 v 0.25 f 1 0 2 0 p g21 e\n"
    nl = netlist.parse(text)[0]
    for den_coef, expect in (("0.5", "agree"), ("0.500001", "agree"), ("0.5001", "disagree")):
        body = ("\n Function:\n g( 2, 0; 1, 0) = v( 2, 0)/v( 1, 0) for i( 2, 0)=0\n\n Numerator:\n\n"
                " + s^0  (\n         1\n        )\n\n Denominator:\n\n + s^0  (\n         1\n"
                "        )\n + s^1  (\n         %s\n        )\n\n End:\n\n" % den_coef)
        j = NetlistJudge("stand-in", nl)
        for r, f in j.match_functions(outparse.parse_functions(body)):
            j.judge_function(r, f)
        j.run_numeric()
        verdicts = [o.verdict for o in j.outcomes]
        check("comparison: denominator coefficient %s is %s" % (den_coef, expect),
              verdicts == [expect], [o.line() for o in j.outcomes])
    body = ("\n Function:\n g( 2, 0; 1, 0) = v( 2, 0)/v( 1, 0) for i( 2, 0)=0\n\n Numerator:\n\n"
            "        0\n\n Denominator:\n\n        0\n\n End:\n\n")
    j = NetlistJudge("stand-in", nl)
    for r, f in j.match_functions(outparse.parse_functions(body)):
        j.judge_function(r, f)
    check("comparison: 0/0 for a defined function is a disagreement",
          [o.verdict for o in j.outcomes] == ["disagree"])
    j = NetlistJudge("stand-in", nl)
    j.match_functions([])
    check("comparison: a missing function is a disagreement",
          [o.verdict for o in j.outcomes] == ["disagree"])


# ---------------------------------------------------------------- generator
def test_generator():
    a = generator.generate(7)[0]
    b = generator.generate(7)[0]
    check("generator: same seed, same netlist", a == b)
    kinds, feats, sizes = set(), set(), set()
    for seed in range(1, 321):
        text, info = generator.generate(seed)
        nl = netlist.parse(text)[0]
        kinds |= {e.kind for e in nl.elements}
        sizes.add(len({x for e in nl.elements for x in e.labels} - {x for p in (nl.n1, nl.n2) if p for x in p}))
        if any(e.negated for e in nl.elements) or "x" in text.split():
            feats.add("x")
        if len(nl.symbols()) < len([e for e in nl.elements if e.kind != "o"]):
            feats.add("repeated")
        if nl.selected is not None:
            feats.add("p")
        if nl.normalization:
            feats.add("n")
        if nl.n1:
            feats.add("n1")
        if nl.n2:
            feats.add("n2")
        feats.add(info["variant"])
    check("generator: every element kind", kinds == set(netlist.ALL_KINDS), kinds)
    want = {"x", "repeated", "p", "n", "n1", "n2", "valued", "symbolic", "partial"}
    check("generator: every feature", want <= feats, feats)
    check("generator: 2 to 10 nodes", min(sizes) <= 2 and max(sizes) >= 10, sizes)


def main():
    for t in (test_reader, test_parser, test_element_models, test_maxima, test_determinants,
              test_waves, test_conjugated_meaning, test_sensitivity, test_generator):
        t()
    passed = sum(1 for _, ok in RESULTS if ok)
    failed = len(RESULTS) - passed
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
