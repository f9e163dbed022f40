"""--emit-native piped into the filter prints the same functions as the
front end: the listing blocks byte for byte, and the JSON terms (read from
the term stores) term for term against the filter's printed terms. All 32
functions, symbolic and with values substituted.

The filter and the front end run the same engine on the same netlist, so
agreement here judges the front end's formatting and its reading of the
engine's stores, not the functions themselves: a fault in the analysis
would be printed alike by both. The results are judged elsewhere, by
judges independent of the engine: ngspice (expressions_vs_ngspice.py,
tests/frontend_verify on its decks), numpy (approx_kept.py,
poles_vs_numpy.py) and functions worked by hand (reader.py, limits.py,
signs.py)."""

import sys

import decks
import felib


def json_terms(poly, native_of):
    """{(power, frozenset of (native symbol, exponent)): coefficient}."""
    out = {}
    for p, terms in enumerate(poly):
        for t in terms:
            key = (p, frozenset((native_of[n], e) for n, e in t["symbols"].items()))
            out[key] = t["coefficient"]
    return out


def printed_terms(poly):
    out = {}
    for p, terms in poly:
        for value, symbols in terms:
            out[(p, frozenset(symbols.items()))] = value
    return out


def same_terms(ours, theirs, exact):
    if set(ours) != set(theirs):
        return False
    for key, value in ours.items():
        other = theirs[key]
        # %g prints six significant digits.
        if exact and value != other or not exact and abs(value - other) > 5e-6 * abs(value):
            return False
    return True


def main():
    programs = felib.Programs(sys.argv)
    checks = felib.Checks()
    for name, text in decks.DECKS:
        for values in ([], ["--numeric"]):
            what = "%s %s" % (name, " ".join(values) or "symbolic")
            args = decks.ARGS.get(name, []) + ["--out", "out,0", "-f", "all"] + values
            code, native, err = felib.run(programs.brantel, args + ["--emit-native"], text)
            checks.check(code == 0, "%s: --emit-native exit %d: %s" % (what, code, err))
            native_of = {d: n for n, d in felib.element_names(native).items()}
            native_of.update({"Y0": "Y0", "Z0": "Z0"})
            theirs = felib.filter_functions(programs, native)
            code, listing, err = felib.run(programs.brantel, args, text)
            checks.check(code == 0, "%s: listing exit %d: %s" % (what, code, err))
            blocks = [b for b in listing.split(" Function:\n")[1:]]
            checks.check(len(blocks) == 32 and len(theirs) == 32,
                         "%s: %d blocks, the filter %d" % (what, len(blocks), len(theirs)))
            code, js, err = felib.run(programs.brantel, args + ["--format", "json"], text)
            ours = felib.json_functions(js)
            for k, (block, f, g) in enumerate(zip(blocks, theirs, ours)):
                expected_block = f.header + "\n"
                checks.check(block.startswith(expected_block), "%s function %d: header differs" % (what, k))
                num_ok = same_terms(json_terms(g["numerator"], native_of), printed_terms(f.num), not values)
                den_ok = same_terms(json_terms(g["denominator"], native_of), printed_terms(f.den), not values)
                checks.check(num_ok and den_ok, "%s %s: terms differ from the filter's" % (what, g["name"]))
            # The listing is the filter's text itself.
            filter_text = felib.filter_text(programs, native)
            for k, block in enumerate(blocks):
                checks.check(" Function:\n" + block in filter_text, "%s function %d: block not the filter's" % (what, k))
    checks.finish()


if __name__ == "__main__":
    main()
