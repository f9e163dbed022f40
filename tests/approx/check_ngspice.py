"""The approximate functions of the small benchmark decks against ngspice:
over the band, the printed approximate function stays within EPS of
ngspice's .ac response, and the exact numeric response agrees with it to
1e-6; both ways of finding the terms, at two bounds. Where the response
is more than 200 dB below its largest value over the band, ngspice's own
rounding shows (a ladder's response of 1e-13 comes out some 1e-6 off), so
those frequencies are left out.

usage: check_ngspice.py APPROX_TOOL DECK_DIR
"""

import glob
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import approx_decks as D  # noqa: E402


def check(tool, path):
    failures = []
    elements, meta = D.read_deck(path)
    if "check" not in meta:
        return None
    native, _ = D.to_native(elements, meta)
    name = os.path.basename(path)
    first = D.run_tool(tool, native, "g21", 0.1)
    low, high = first["band"]
    spice = D.ngspice_response(path, meta["out"], low, high, 20)
    largest = max(abs(v) for _, v in spice)
    spice = [(hz, v) for hz, v in spice if abs(v) >= 1e-10 * largest]
    freqs = [hz for hz, _ in spice]
    for method in ("after", "during"):
        for eps in (0.1, 0.01):
            r = D.run_tool(tool, native, "g21", eps, method, freqs=freqs)
            worst_exact = worst_approx = 0.0
            for (hz, ref), (hz2, approx_value, exact_value) in zip(spice, r["response"]):
                printed = D.printed_value(r, hz)
                worst_exact = max(worst_exact, abs(exact_value - ref) / abs(ref))
                worst_approx = max(worst_approx, abs(printed - ref) / abs(ref))
            print("%s %s eps=%g: kept %d+%d of %g+%g, vs ngspice: exact %.2e, approx %.4f"
                  % (name, method, eps, r["num_kept"], r["den_kept"], r["num_exact"], r["den_exact"],
                     worst_exact, worst_approx))
            if len(r["response"]) != len(spice):
                failures.append("%s: %d responses for %d frequencies" % (name, len(r["response"]), len(spice)))
            if worst_exact > 1e-6:
                failures.append("%s %s: exact response off ngspice by %.3g" % (name, method, worst_exact))
            if worst_approx > eps * (1 + 1e-6):
                failures.append("%s %s eps=%g: approximate function off ngspice by %.3g"
                                % (name, method, eps, worst_approx))
            if not r["within"]:
                failures.append("%s %s eps=%g: band error not within the bound" % (name, method, eps))
            if eps == 0.1 and r["den_kept"] >= r["den_exact"]:
                failures.append("%s %s: kept every denominator term at 10 per cent" % (name, method))
    return failures


def main():
    tool, deck_dir = sys.argv[1], sys.argv[2]
    failures = []
    checked = 0
    for path in sorted(glob.glob(os.path.join(deck_dir, "*.cir"))):
        result = check(tool, path)
        if result is None:
            continue
        checked += 1
        failures += result
    if checked == 0:
        failures.append("no deck marked for checking in " + deck_dir)
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
