"""Checks of the verification suite itself, with ngspice but without the
front end: the ngspice form of a deck solves textbook circuits to their
hand-derived responses, and the comparison tells agreement from the
smallest disagreement it must catch."""

import cmath
import math
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from fvlib import compare, decks, spice  # noqa: E402

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what)


def textbook(name):
    with open(os.path.join(HERE, "textbook", name)) as fh:
        return fh.read()


def solve(texts_sweeps_outs):
    work = tempfile.mkdtemp(prefix="fvself")
    try:
        jobs = [(k, spice.ngspice_deck(t), s, o) for k, (t, s, o) in enumerate(texts_sweeps_outs)]
        return spice.run_batch(jobs, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    # Continuation lines, comments and the op-amp's nullor lines.
    deck = spice.ngspice_deck("title\nE1 out 0\n+ 0 m INF ; the op-amp\nR1 m out 1k\n.END\n")
    lines = deck.split("\n")
    check(lines[1] == ".options noopac", "ngspice deck: no operating point")
    check("VE1_nul 0 m dc 0" in lines and "FE1_nul m 0 VE1_nul 1" in lines and
          "FE1_nor out 0 VE1_nul 1" in lines, "ngspice deck: E inf across a continuation "
          "becomes a nullor: %r" % lines)
    check(sum(1 for l in lines if l.lower() == ".end") == 1, "ngspice deck: one .end")

    # Hand-derived responses, through ngspice alone.
    w = 2 * math.pi * 1000.0
    cases = [
        # Sallen-Key, unity gain, f0 = 1 kHz, Q = 1/sqrt(2): |H| = Q, -90 degrees at f0.
        ("sallen_key_lowpass.cir", "lin 1 1k 1k", ("out", "0"), complex(0, -1 / math.sqrt(2))),
        # Inverting amplifier: -R2/R1 / (1 + s R2 C1) at 1 kHz.
        ("inverting_amp.cir", "lin 1 1k 1k", ("out", "0"), -10 / (1 + 1j * w * 10e3 * 10e-9)),
        # Wien network at 1/(2 pi R C): 1/3.
        ("wien_bandpass.cir", "lin 1 1k 1k", ("out", "0"), 1 / 3),
        # GIC: L = 10 mH from n1 to ground, in parallel with Cp, fed through Rs.
        ("gic_inductor.cir", "lin 1 1k 1k", ("n1", "0"),
         (1 / (1 / (1j * w * 10e-3) + 1j * w * 100e-9)) /
         (1e3 + 1 / (1 / (1j * w * 10e-3) + 1j * w * 100e-9))),
        # Gyrator: the same tank with L = Cg/g^2 = 10 mH and R1 = 10k.
        ("gyrator_inductor.cir", "lin 1 1k 1k", ("out", "0"),
         (1 / (1 / (1j * w * 10e-3) + 1j * w * 100e-9)) /
         (10e3 + 1 / (1 / (1j * w * 10e-3) + 1j * w * 100e-9))),
    ]
    results = solve([(textbook(n), s, o) for n, s, o, _ in cases])
    for k, (name, _, _, want) in enumerate(cases):
        points, error = results[k]
        check(error is None, "%s: ngspice failed: %s" % (name, error))
        if error is None:
            got = points[0][1]
            check(abs(got - want) <= 1e-7 * abs(want),
                  "%s: ngspice %r, by hand %r" % (name, got, want))

    # The comparison: exact values agree; 2e-6 in magnitude or 2e-4 degrees
    # do not; 1e-7 and 1e-5 degrees do; phases a turn apart agree.
    h = cmath.rect(0.5, math.radians(179.99999))
    spice_points = [(100.0, h, 1.0), (200.0, h, 1.0), (400.0, h, 1.0)]
    db, deg = 20 * math.log10(abs(h)), math.degrees(cmath.phase(h))

    def rows(ddb=0.0, ddeg=0.0):
        return [(f, db + ddb, deg + ddeg) for f, _, _ in spice_points]

    db_per = 20 * math.log10(1 + 2e-6)
    check(compare.compare(spice_points, rows())[:3] == (3, 0, 0), "exact values agree")
    check(compare.compare(spice_points, rows(db_per))[1] == 3, "2e-6 in magnitude disagrees")
    check(compare.compare(spice_points, rows(db_per / 20))[0] == 3, "1e-7 in magnitude agrees")
    check(compare.compare(spice_points, rows(0, 2e-4))[1] == 3, "2e-4 degrees disagrees")
    check(compare.compare(spice_points, rows(0, 1e-5 - 360))[0] == 3, "a turn apart agrees")
    check(compare.compare(spice_points, rows()[:2])[1] == 1, "a missing point disagrees")
    check(compare.compare(spice_points, [(101.0, db, deg)] + rows()[1:])[1] == 1,
          "another frequency disagrees")
    check(compare.compare(spice_points, [(100.0, float("nan"), deg)] + rows()[1:])[1] == 1,
          "nan disagrees")

    # Near a zero: a notch 1e-6 deep is skipped, its neighbours judged; a
    # response under the nodal solution's rounding is skipped.
    notch = [(100.0, 1.0, 1.0), (141.0, 1e-6, 1.0), (200.0, 1.0, 1.0), (400.0, 0.5, 1.0)]
    check([compare.near_zero(notch, i) for i in range(4)] == [False, True, False, False],
          "notch detection")
    floor = [(100.0, 1e-8, 1.0), (200.0, 1e-8, 1.0), (300.0, 1e-8, 100.0)]
    check([compare.near_zero(floor, i) for i in range(3)] == [False, False, True],
          "floor of the nodal solution")
    # A steep slope is no zero: 40 dB a decade over an octave.
    slope = [(f, (f / 1e4) ** 2, 1.0) for f in (100.0, 200.0, 400.0)]
    check(not any(compare.near_zero(slope, i) for i in range(3)), "slopes are judged")

    # The generator: deterministic, and every kind in the first decks.
    check(decks.generate(7) == decks.generate(7), "generator is deterministic")
    kinds = set()
    for seed in range(1, 41):
        kinds.update(decks.generate(seed)["kinds"])
    check(kinds >= set(decks.KINDS), "40 decks use every kind: missing %s"
          % sorted(set(decks.KINDS) - kinds))

    print("selftest: %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
