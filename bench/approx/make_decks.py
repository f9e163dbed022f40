"""Writes the transistor-level small-signal decks of the benchmark from
their bias points: each MOSFET becomes gm (drain to source, controlled by
gate to source), gds, Cgs and Cgd; each bipolar transistor the hybrid-pi
model gm, r_pi, r_o, C_pi and C_mu with gm = IC/VT, r_pi = beta/gm and
r_o = VA/IC. The values are representative of the textbook designs of
these circuits (741-type: its usual bias currents, beta 200 / VA 125 V for
npn and beta 50 / VA 50 V for the lateral pnp devices). Run it to rewrite
the .cir files beside it (miller_ota.cir and the ladders are written by
hand).
"""

VT = 0.0259


def mos(name, d, g, s, gm, gds, cgs=None, cgd=None):
    out = ["G%s %s %s %s %s %.6g" % (name, d, s, g, s, gm), "Rds%s %s %s %.6g" % (name, d, s, 1 / gds)]
    if cgs:
        out.append("Cgs%s %s %s %.6g" % (name, g, s, cgs))
    if cgd:
        out.append("Cgd%s %s %s %.6g" % (name, g, d, cgd))
    return out


def bjt(name, c, b, e, ic, kind="npn", cmu=None, ft=None):
    beta, va = (200, 125.0) if kind == "npn" else (50, 50.0)
    gm = ic / VT
    out = ["Gm%s %s %s %s %s %.6g" % (name, c, e, b, e, gm),
           "Rpi%s %s %s %.6g" % (name, b, e, beta / gm),
           "Ro%s %s %s %.6g" % (name, c, e, va / ic)]
    if cmu is None:
        cmu = 0.3e-12 if kind == "npn" else 0.5e-12
    if ft is None:
        ft = 400e6 if kind == "npn" else 5e6
    import math
    cpi = max(gm / (2 * math.pi * ft) - cmu, 0.2e-12)
    out.append("Cpi%s %s %s %.6g" % (name, b, e, cpi))
    out.append("Cmu%s %s %s %.6g" % (name, b, c, cmu))
    return out


def write(path, title, meta, lines):
    with open(path, "w") as f:
        f.write(title + "\n")
        f.write("* approx: " + meta + "\n")
        f.write("* Written by make_decks.py from the bias points given there.\n")
        f.write("Vin in 0 AC 1\n")
        for line in lines:
            f.write(line + "\n")
        f.write(".end\n")


def folded_cascode():
    L = []
    L += mos("m1", "a", "in", "s", 200e-6, 2e-6, 100e-15, 10e-15)   # input pair
    L += mos("m2", "b", "0", "s", 200e-6, 2e-6, 100e-15, 10e-15)
    L += ["Rtail s 0 250k"]
    L += ["Rds4 a 0 250k", "Rds5 b 0 250k", "Ca a 0 100f", "Cb b 0 100f"]  # PMOS current sources
    L += mos("m6", "c", "0", "a", 200e-6, 2e-6, 100e-15)             # PMOS cascodes
    L += mos("m7", "out", "0", "b", 200e-6, 2e-6, 100e-15)
    L += mos("m8", "c", "0", "d", 200e-6, 1e-6, 100e-15)             # NMOS cascode mirror
    L += mos("m9", "out", "0", "e", 200e-6, 1e-6, 100e-15)
    L += mos("m10", "d", "c", "0", 150e-6, 1e-6, 100e-15)
    L += mos("m11", "e", "c", "0", 150e-6, 1e-6, 100e-15, 5e-15)
    L += ["CL out 0 5p"]
    write("folded_cascode_ota.cir", "Folded-cascode CMOS OTA, small-signal model", "out=out", L)


def positive_feedback():
    L = []
    L += mos("m1", "a", "in", "s", 150e-6, 2e-6, 80e-15, 8e-15)
    L += mos("m2", "b", "0", "s", 150e-6, 2e-6, 80e-15, 8e-15)
    L += ["Rtail s 0 200k"]
    L += mos("m3", "a", "a", "0", 100e-6, 2e-6, 50e-15)   # diode loads
    L += mos("m4", "b", "b", "0", 100e-6, 2e-6, 50e-15)
    L += mos("m5", "a", "b", "0", 80e-6, 2e-6, 40e-15)    # cross-coupled pair: positive feedback
    L += mos("m6", "b", "a", "0", 80e-6, 2e-6, 40e-15)
    L += mos("m7", "c", "a", "0", 100e-6, 2e-6, 50e-15)   # mirror of a, folded to the output
    L += mos("m9", "c", "c", "0", 100e-6, 2e-6, 50e-15)
    L += mos("m10", "out", "c", "0", 100e-6, 2e-6, 50e-15, 5e-15)
    L += mos("m8", "out", "b", "0", 100e-6, 2e-6, 50e-15, 5e-15)  # mirror of b
    L += ["CL out 0 2p"]
    write("positive_feedback_ota.cir", "Positive-feedback CMOS OTA, small-signal model", "out=out check", L)


def opamp741():
    L = []
    # Input stage: npn followers Q1, Q2 into the lateral pnp common-base pair Q3, Q4.
    L += bjt("1", "n8", "in", "e1", 9.5e-6)
    L += bjt("2", "n8", "0", "e2", 9.5e-6)
    L += bjt("3", "c3", "nb", "e1", 9.5e-6, "pnp")
    L += bjt("4", "c4", "nb", "e2", 9.5e-6, "pnp")
    # Q8 (diode) and Q9 mirror the collectors' current to the bias node nb; Q10 (Widlar) sinks it.
    L += bjt("8", "n8", "n8", "0", 19e-6, "pnp")
    L += bjt("9", "nb", "n8", "0", 19e-6, "pnp")
    L += bjt("10", "nb", "n11", "e10", 19e-6)
    L += ["R4 e10 0 5k"]
    L += bjt("11", "n11", "n11", "0", 730e-6)
    L += ["R5 n11 n12 39k"]
    L += bjt("12", "n12", "n12", "0", 730e-6, "pnp")
    # Active load Q5, Q6 with R1, R2 and the buffer Q7 with R3.
    L += bjt("5", "c3", "n5", "e5", 9.5e-6)
    L += bjt("6", "c4", "n5", "e6", 9.5e-6)
    L += ["R1 e5 0 1k", "R2 e6 0 1k"]
    L += bjt("7", "0", "c3", "n5", 10.5e-6)
    L += ["R3 n5 0 50k"]
    # Second stage: follower Q16, common emitter Q17 with R8, load Q13B, Miller capacitor.
    L += bjt("16", "0", "c4", "e16", 16.2e-6)
    L += ["R9 e16 0 50k"]
    L += bjt("17", "c17", "e16", "e17", 550e-6)
    L += ["R8 e17 0 100", "Ro13b c17 0 90.9k", "Cc c4 c17 30p"]
    # Output: pnp follower Q23 with load Q13A, VBE multiplier Q18/Q19 with R10, followers Q14 and Q20.
    L += bjt("23", "0", "c17", "e23", 180e-6, "pnp")
    L += ["Ro13a e23 0 278k"]
    L += bjt("18", "b14", "n18", "e23", 165e-6)
    L += ["R10 n18 e23 40k"]
    L += bjt("19", "b14", "b14", "n18", 15e-6)
    L += bjt("14", "0", "b14", "e14", 154e-6)
    L += bjt("20", "0", "e23", "e20", 154e-6, "pnp")
    L += ["R6 e14 out 27", "R7 e20 out 22", "RL out 0 2k"]
    write("opamp741.cir", "741-type bipolar operational amplifier, small-signal model", "out=out", L)


if __name__ == "__main__":
    folded_cascode()
    positive_feedback()
    opamp741()
