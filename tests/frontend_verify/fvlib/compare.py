"""The front end's CSV against ngspice's complex response, point by point.

Tolerances: relative magnitude error below 1e-6 and phase within 1e-4
degrees (compared modulo 360: both sides print the principal value), at
every point that is not near a zero of the response. A point is near a
zero when ngspice's |H| there is
  - below 1e-5 of the largest |H| among the sweep points within an octave
    of it (and its two neighbours): a notch, where the response's relative
    value hangs on the last digits of the element values and of the
    arithmetic on either side; or
  - below 1e-8 of the largest node voltage of the deck at that frequency
    (the source is 1 V): ngspice's solution carries an absolute error of
    some 1e-15 of its largest voltages (the same deck with its element
    lines in another order, and so other pivots, differs by that much), so
    a response far down a slope is known to it only to 1e-15 / |H|
    relative; from 1e-8 on that is 1e-7 at worst.
Such points are counted as skipped, as is the phase of any point whose
magnitude is skipped.
"""

import math

MAG_TOLERANCE = 1e-6
PHASE_TOLERANCE = 1e-4
NOTCH_DEPTH = 1e-5
SOLUTION_FLOOR = 1e-8
FREQ_TOLERANCE = 1e-9


def parse_csv(text):
    """{name: [(freq, db, deg)]} from the front end's --ac output."""
    blocks = {}
    current = None
    for line in text.split("\n"):
        line = line.strip()
        if not line:
            continue
        if line.startswith("# "):
            current = blocks.setdefault(line[2:].strip(), [])
            continue
        if line == "freq_hz,mag_db,phase_deg" or current is None:
            continue
        f, db, deg = (float(x) for x in line.split(","))
        current.append((f, db, deg))
    return blocks


def near_zero(points, i):
    f, h, scale = points[i]
    mag = abs(h)
    if mag < SOLUTION_FLOOR * scale:
        return True
    around = [abs(points[j][1]) for j in range(len(points))
              if abs(j - i) == 1 or (j != i and 0.5 * f <= points[j][0] <= 2 * f)]
    return bool(around) and mag < NOTCH_DEPTH * max(around)


def compare(spice_points, rows):
    """Returns (agree, disagree, skipped, notes): counts of points and a
    description of each disagreement."""
    notes = []
    if len(rows) != len(spice_points):
        return 0, 1, 0, ["%d sweep points, ngspice took %d" % (len(rows), len(spice_points))]
    agree = disagree = skipped = 0
    for i, ((f, h, _), (fb, db, deg)) in enumerate(zip(spice_points, rows)):
        if abs(fb - f) > FREQ_TOLERANCE * f:
            disagree += 1
            notes.append("point %d at %.9g Hz, ngspice at %.9g Hz" % (i, fb, f))
            continue
        if near_zero(spice_points, i):
            skipped += 1
            continue
        want_db = 20 * math.log10(abs(h))
        want_deg = math.degrees(math.atan2(h.imag, h.real))
        if not (math.isfinite(db) and math.isfinite(deg)):
            disagree += 1
            notes.append("%.9g Hz: got %s dB %s deg, ngspice %.12g dB %.12g deg"
                         % (f, db, deg, want_db, want_deg))
            continue
        mag_error = abs(10 ** ((db - want_db) / 20) - 1)
        phase_error = abs((deg - want_deg + 180) % 360 - 180)
        if mag_error < MAG_TOLERANCE and phase_error < PHASE_TOLERANCE:
            agree += 1
        else:
            disagree += 1
            notes.append("%.9g Hz: got %.12g dB %.9g deg, ngspice %.12g dB %.9g deg "
                         "(magnitude %.2g relative, phase %.2g deg)"
                         % (f, db, deg, want_db, want_deg, mag_error, phase_error))
    return agree, disagree, skipped, notes
