"""SPICE reader and element mapping: decks whose functions are derived by
hand, compared with the front end's JSON form at several points. Symbolic
cases give every symbol left a value drawn per point; `expected` is a
Python expression in s and S[name] (names as the deck writes them)."""

import cmath
import random
import sys

import felib


def deck(*lines):
    return "title line\n" + "\n".join(lines) + "\n.end\n"


def rc(r, c):
    return deck("V1 in 0 AC 1", "R1 in out %s" % r, "C1 out 0 %s" % c)


# name, arguments, deck, function, expected, typical |s| (numeric cases)
CASES = [
    # Scale suffixes and trailing units, as SPICE reads them.
    ("kOhm nF", ["--numeric"], rc("4.7kOhm", "22nF"), "g21", "1/(1 + s*4.7e3*22e-9)", 1e4),
    ("MEG p", ["--numeric"], rc("1MEG", "1p"), "g21", "1/(1 + s*1e6*1e-12)", 1e6),
    ("Meg ohm", ["--numeric"], rc("2.2megohm", "3.3u"), "g21", "1/(1 + s*2.2e6*3.3e-6)", 0.1),
    ("mil", ["--numeric"], rc("10mil", "1F"), "g21", "1/(1 + s*10*25.4e-6*1e-15)", 1e18),
    ("f t g", ["--numeric"], rc("2t", "5f"), "g21", "1/(1 + s*2e12*5e-15)", 100),
    ("m is milli", ["--numeric"], rc("1M", "1u"), "g21", "1/(1 + s*1e-3*1e-6)", 1e9),
    ("g and exponent", ["--numeric"], rc("1.5g", "2e-12"), "g21", "1/(1 + s*1.5e9*2e-12)", 1),
    ("plain", ["--numeric"], rc("330", "0.5e-6"), "g21", "1/(1 + s*330*0.5e-6)", 1e4),
    # Parameters and expressions.
    ("params", ["--numeric"],
     deck(".param r0=1k rr={2*r0}", ".param cc = sqrt(4)*0.5u", "V1 in 0 AC 1", "R1 in out {rr+500}",
          "C1 out 0 {cc}"), "g21", "1/(1 + s*2500*1e-6)", 400),
    ("param used before it is set", ["--numeric"],
     deck("V1 in 0 AC 1", "R1 in out {ra}", "R2 out 0 rb", ".param ra=3k rb=1k"), "g21", "1/4", 1),
    ("expression operators", ["--numeric"],
     deck(".param a=2", "V1 in 0 AC 1", "R1 in out {a^3 - 10/5 + (1+1)**2 - -1}", "R2 out 0 {abs(-3)}"),
     "g21", "3/(11+3)", 1),
    # Lines: continuation, comments, case, ground names, no .end.
    ("continuation and comments",
     ["--out", "OUT,GND"],
     "title\n* comment\nV1 in 0\n+ AC 1 ; the input\nR1 IN\n* between\n+ out $ ngspice comment\n+ 1k\nc2 Out gnd 1u\n",
     "g21", "1/(1 + s*S['R1']*S['c2'])", None),
    # Controlled sources.
    ("Sallen-Key, E inf", [],
     deck("Vin in 0 AC 1", "R1 in a 10k", "R2 a b 10k", "C1 a out 1n", "C2 b 0 1n", "E1 out 0 b out inf"),
     "g21", "1/(1 + s*S['C2']*(S['R1']+S['R2']) + s**2*S['R1']*S['R2']*S['C1']*S['C2'])", None),
    ("inverting amplifier", [],
     deck("Vin in 0 AC 1", "R1 in n 1k", "R2 n out 10k", "E1 out 0 0 n inf"), "g21", "-S['R2']/S['R1']", None),
    ("--nullor, three pins", ["--nullor", "OPAMP"],
     deck("Vin in 0 AC 1", "R1 n 0 1k", "R2 n out 10k", "X1 in n out opamp"), "g21", "1 + S['R2']/S['R1']", None),
    ("--nullor, five pins", ["--nullor", "opa"],
     deck(".subckt opa p m vp vm o", "Q1 o p vp npn", ".ends", "Vin in 0 AC 1", "VCC vcc 0 15", "R1 n 0 1k",
          "R2 n out 10k", "XU1 in n vcc 0 out opa"), "g21", "1 + S['R2']/S['R1']", None),
    ("E gain", [], deck("Vin in 0 AC 1", "R1 in a 1k", "R2 a 0 1k", "E1 out 0 a 0 5", "R3 out 0 1k"),
     "g21", "S['E1']*S['R2']/(S['R1']+S['R2'])", None),
    ("G direction", [], deck("Vin in 0 AC 1", "G1 out 0 in 0 1m", "R1 out 0 1k"), "g21", "-S['G1']*S['R1']", None),
    ("F and H through a V source", [],
     deck("V1 in 0 ac 1", "R1 in x 1k", "Vs x 0 0", "F1 out 0 Vs 10", "H1 o2 0 Vs 50", "R2 out 0 2k",
          "R3 o2 out 1k"), "g21", "(S['H1']*S['R2'] - S['F1']*S['R2']*S['R3'])/(S['R1']*(S['R2']+S['R3']))", None),
    ("F senses the input source", [],
     deck("Vin in 0 AC 1", "R1 in 0 1k", "F1 out 0 Vin 2", "R2 out 0 1k"), "g21", "S['F1']*S['R2']/S['R1']", None),
    ("V source sensed twice", [],
     deck("V1 in 0 ac 1", "R1 in x 1k", "Vs x 0 0", "F1 out 0 Vs 1", "F2 0 out Vs 1", "F3 out 0 Vs 1",
          "R2 out 0 1k"), "g21", "-(S['F1'] - S['F2'] + S['F3'])*S['R2']/S['R1']", None),
    ("sense source inside a subcircuit", [],
     deck(".subckt mirror a b", "Vs a x 0", "Rs x 0 1", "F1 b 0 Vs 1", ".ends", "V1 in 0 AC 1", "R1 in a 1k",
          "X1 a out mirror", "R2 out 0 1k"),
     "g21", "-S['X1.F1']*S['R2']/(S['R1'] + S['X1.Rs'])", None),
    # Sources set to zero.
    ("V source is a short", ["--out", "b,0"], deck("V1 in 0 AC 1", "R1 in a 1k", "V2 a b DC 5 SIN(0 1 1k)", "R2 b 0 1k"),
     "g21", "S['R2']/(S['R1']+S['R2'])", None),
    ("I source is open", ["--out", "b,0"],
     deck("V1 in 0 AC 1", "R1 in b 1k", "I1 b 0 AC 1", "R2 b 0 1k"), "g21", "S['R2']/(S['R1']+S['R2'])", None),
    # The port's orientation is that of --in, whatever the source's.
    ("--in across the V source", ["--in", "0,in"],
     deck("V1 in 0 AC 1", "R1 in out 1k", "R2 out 0 1k"), "g21", "-S['R2']/(S['R1']+S['R2'])", None),
    # Coupled inductors: v1 = s L1 i1 + s M i2, dots at the first nodes.
    ("K transformer", [], deck("V1 in 0 AC 1", "L1 in 0 1m", "L2 out 0 4m", "K1 L1 L2 0.5", "R1 out 0 50"),
     "g21", "S['M_K1']*S['R1']/(S['L1']*S['R1'] + s*(S['L1']*S['L2'] - S['M_K1']**2))", None),
    ("K reversed dot", [], deck("V1 in 0 AC 1", "L1 in 0 1m", "L2 0 out 4m", "K1 L1 L2 0.5", "R1 out 0 50"),
     "g21", "-S['M_K1']*S['R1']/(S['L1']*S['R1'] + s*(S['L1']*S['L2'] - S['M_K1']**2))", None),
    ("K numeric", ["--numeric"],
     deck("V1 in 0 AC 1", "L1 in 0 1m", "L2 out 0 4m", "K1 L1 L2 0.5", "R1 out 0 50"),
     "g21", "(0.5*2e-3*50)/(1e-3*50 + s*(4e-6 - (0.5*2e-3)**2))", 1e4),
    ("z11 of coupled coils", ["-f", "z11", "--in", "in,0", "--out", "out,0"],
     deck("L1 in 0 1m", "L2 out 0 4m", "L3 out 0 2m", "K1 L1 L2 0.5", "K2 L1 L3 0.1"),
     # port 2 open, but L2 and L3 form a loop whose current both couplings drive
     "z11", "s*S['L1'] - s*(S['M_K1'] - S['M_K2'])**2/(S['L2'] + S['L3'])", None),
    ("two couplings on one inductor", ["-f", "z11", "--in", "in,0", "--out", "a,0"],
     deck("L1 in 0 1m", "L2 a 0 4m", "L3 b 0 2m", "R3 b 0 1", "K1 L1 L2 0.5", "K2 L1 L3 0.1"),
     "z11", "s*S['L1'] - s**2*S['M_K2']**2/(s*S['L3'] + S['R3'])", None),
    # Subcircuits, parameters of calls, nesting.
    ("subcircuit with parameters", ["--numeric"],
     deck(".subckt div a b params: r=1k", "R1 a b {r}", "R2 b 0 {2*r}", ".ends", "V1 in 0 AC 1",
          "X1 in mid div r=2k", "X2 mid out div"),
     "g21", "(4e3*(2e3+1e3)/(4e3+3e3))/(2e3 + 4e3*3e3/(4e3+3e3)) * (2e3/3e3)", 1),
    ("nested subcircuits", [],
     deck(".subckt inner a b", "R1 a b 1", ".ends", ".subckt outer a b", "X1 a m inner", "X2 m b inner", ".ends",
          "V1 in 0 AC 1", "XA in out outer", "R2 out 0 1"),
     "g21", "S['R2']/(S['XA.X1.R1'] + S['XA.X2.R1'] + S['R2'])", None),
    ("--symbolic keeps one", ["--symbolic", "c1"],
     deck("V1 in 0 AC 1", "R1 in out 2k", "C1 out 0 1u"), "g21", "1/(1 + s*2e3*S['C1'])", None),
    # Other functions and ports.
    ("y21 of a pi", ["-f", "y21", "--in", "a,0", "--out", "b,0"],
     deck("R1 a 0 1", "R2 a b 1", "R3 b 0 1"), "y21", "-1/S['R2']", None),
    ("A of an L section", ["-f", "A"], deck("V1 in 0 AC 1", "R1 in out 1", "R2 out 0 1"),
     "A", "(S['R1'] + S['R2'])/S['R2']", None),
]


# Beyond the filters' tables (59 one-ports, 34 nodes): 150 resistors in a
# chain of 151 nodes, port 2 across the last one.
CHAIN = 150
CASES.append(("beyond the filters' tables", ["--out", "n%d,0" % (CHAIN - 1)],
              "chain\nV1 n0 0 AC 1\n" + "".join("R%d n%d n%d 1k\n" % (k, k - 1, k) for k in range(1, CHAIN)) +
              "R%d n%d 0 1k\n" % (CHAIN, CHAIN - 1),
              "g21", "S['R%d']/sum(S['R%%d' %% k] for k in range(1, %d))" % (CHAIN, CHAIN + 1), None))


# Included files, as a schematic editor's netlister writes them: a model
# library whose op-amp (transistors, .model inside) --nullor replaces, and a
# file of parameters and a subcircuit, in a folder of its own.
FILES = {
    "models/opamps.lib": "* vendor models\n.model q2n NPN(bf=200)\n.subckt LM358 p n vcc vee out\nQ1 a p e qn\n.model qn NPN(bf=100)\n"
                         ".ends\n.include parts.inc\n",
    "models/parts.inc": ".param rf=10k\n.subckt load a\nRl a 0 {rf}\n.ends\n.end\nthis line is after .end\n",
}
CASES.append(("include", ["--nullor", "lm358"],
              deck('.include "models/opamps.lib"', "Vin in 0 AC 1", "R1 n 0 1k", "R2 n out {rf}",
                   "XU1 in n vcc vee out LM358", "X2 out load"),
              "g21", "1 + S['R2']/S['R1']", None))


def main():
    programs = felib.Programs(sys.argv)
    checks = felib.Checks()
    rng = random.Random(17)
    for name, args, text, function, expected, scale in CASES:
        if "--out" not in args:
            args = args + ["--out", "out,0"]
        if "-f" not in args:
            args = args + ["-f", function]
        code, out, err = felib.run(programs.brantel, args + ["--format", "json"], text, files=FILES)
        checks.check(code == 0, "%s: exit %d: %s" % (name, code, err))
        if code != 0:
            continue
        f = felib.json_functions(out)[0]
        names = set()
        for poly in (f["numerator"], f["denominator"]):
            for terms in poly:
                for t in terms:
                    names.update(t["symbols"])
        if scale is not None:
            checks.check(not names, "%s: symbols left in a numeric case: %s" % (name, names))
        worst = 0.0
        for point in range(4):
            values = {n: rng.uniform(0.5, 2.0) for n in names}
            z = cmath.exp(1j * rng.uniform(0.2, 1.4)) * (scale or 1.0) * rng.uniform(0.5, 2.0)
            got = felib.evaluate_json(f["numerator"], z, values) / felib.evaluate_json(f["denominator"], z, values)
            want = eval(expected, {"s": z, "S": values, "sqrt": cmath.sqrt})
            worst = max(worst, abs(got - want) / max(abs(want), 1e-300))
        checks.check(worst < 1e-9, "%s: relative error %.3g" % (name, worst))
    checks.finish()


if __name__ == "__main__":
    main()
