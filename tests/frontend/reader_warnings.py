"""Warnings asserted whole: standard error must be exactly the lines
expected (file, line, message), the run must succeed and print its
function, and the lines the warning says were passed over must not have
changed the network (its g21, worked by hand, is checked)."""

import json
import re
import sys

import felib

LIBRARY = "* vendor models\n.model qn NPN(bf=100)\n.subckt amp a b\nR1 a b 1\n.model qx NPN\n.ends\n"


def g21(out, values):
    f = felib.json_functions(out)[0]
    return felib.evaluate_json(f["numerator"], 0, values) / felib.evaluate_json(f["denominator"], 0, values)


# name, deck, files beside it, the whole of standard error (a regular
# expression: the deck is d.cir in the current folder), g21 with the values
# substituted.
CASES = [
    # A library's .model at its own line; the one inside the uncalled
    # subcircuit is never judged. A divider: R2 / (R1 + R2) = 3/4.
    (".model in an included library",
     "lib\n.include models/m.lib\nV1 in 0 AC 1\nR1 in out 1\nR2 out 0 3\n.end\n", {"models/m.lib": LIBRARY},
     r"(\./)?models/m\.lib:2: " + re.escape("warning: .model ignored (no element the front end reads uses a device "
                                             "model)\n"), 0.75),
    # The block is dropped whole, R9 and the .model inside it too (were R9
    # read, g21 would be 9/13; a .model in the deck itself is an error).
    (".control block",
     "ctl\nV1 in 0 AC 1\n.control\nR9 out 0 9\n.model qn NPN\nrun\n.endc\nR1 in out 1\nR2 out 0 3\n.end\n", {},
     re.escape("d.cir:3: warning: .control block ignored (commands of a simulator's shell, not a part of the "
               "network)\n"), 0.75),
    # Without .endc the block runs to the end of the deck: R9 after it is
    # not read (with it, g21 would be 9/13), and a second line says why.
    (".control block without .endc",
     "ctl\nV1 in 0 AC 1\nR1 in out 1\nR2 out 0 3\n.control\nrun\nR9 out 0 9\n.end\n", {},
     re.escape("d.cir:5: warning: .control block ignored (commands of a simulator's shell, not a part of the "
               "network)\nd.cir:5: warning: .control block has no .endc: every line after it is ignored\n"), 0.75),
]


def main():
    programs = felib.Programs(sys.argv)
    checks = felib.Checks()
    for name, deck, files, expected, want in CASES:
        files = dict(files, **{"d.cir": deck})
        code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--numeric", "--format", "json", "d.cir"],
                                   files=files)
        checks.check(code == 0 and re.fullmatch(expected, err) is not None,
                     "%s: exit %d, stderr %r, expected /%s/" % (name, code, err, expected))
        if code == 0:
            got = g21(out, {})
            checks.check(abs(got - want) < 1e-12, "%s: g21 %r, by hand %r" % (name, got, want))

    # A floating island (x, y joined by R3 alone) makes every cofactor of the
    # nodal matrix 0: g21 is 0/0, said once, with the deck and no line.
    deck = "island\nV1 in 0 AC 1\nR1 in out 1\nR2 out 0 1\nR3 x y 1\n.end\n"
    for form in ("listing", "json"):
        code, out, err = felib.run(programs.brantel, ["--out", "out,0", "--format", form, "d.cir"], files={"d.cir": deck})
        checks.check(code == 0 and err == "d.cir: warning: g21 is not defined for this network: its denominator is 0\n",
                     "0/0, %s: exit %d, stderr %r" % (form, code, err))
        if form == "json" and code == 0:
            f = json.loads(out)["functions"][0]
            checks.check(f["numerator"] == [] and f["denominator"] == [], "0/0: json %r" % f)
        if form == "listing":
            checks.check("Numerator:\n\n        0\n" in out and "Denominator:\n\n        0\n" in out,
                         "0/0: listing %r" % out)
    checks.finish()


if __name__ == "__main__":
    main()
