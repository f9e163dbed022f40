"""The sign rule of every form, on networks whose denominator's first term is
negative: the listing, Maxima, SymPy, LaTeX and JSON forms must all denote
the function worked by hand. Each form is evaluated at a few points: the
listing and LaTeX read here, Maxima and SymPy by the CAS itself (where it
is installed), JSON numerically. LaTeX negates numerator and denominator
when the denominator's first term is negative; the other forms print the
engine's signs as they are.

Run with Debian's python3 for SymPy; Maxima is run as a program."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

import felib
from vlib import outparse

FORMS = ("listing", "maxima", "sympy", "latex", "json")

# name, deck, extra arguments, the function by hand (S: the values of the
# symbols, s), the values of the symbols, points s, tolerance of the forms
# that print 6 digits, whether the denominator's first term is negative.
CASES = [
    # A negative resistor, values substituted: node out gives
    # g21 = G1 / (G1 + G2 + s C1) = R2 / (R1 + R2 + s R1 R2 C1), and with
    # R1 = 1k, R2 = -2k, C1 = 1u every denominator term is negative:
    # -2000 / (-1000 - 2 s).
    ("negative resistor", "neg\nV1 in 0 AC 1\nR1 in out 1k\nR2 out 0 -2k\nC1 out 0 1u\n.end\n", ["--numeric"],
     lambda S, s: -2000 / (-1000 - 2 * s), {}, [100, 300j, -200 + 700j], 1e-5, True),
    # An inverting amplifier of gain E1, R2 || C1 in its feedback:
    # v(out) = -E1 v(a), and the current law at a gives
    # g21 = -E1 R2 / (R1 (1 + E1) + R2 + s R1 R2 C1 (1 + E1)); the engine
    # writes it with every denominator term negative.
    ("inverting amplifier", "inv\nV1 in 0 AC 1\nR1 in a 1k\nR2 a out 2k\nC1 a out 1n\nE1 out 0 0 a 3\n.end\n", [],
     lambda S, s: -S["E1"] * S["R2"] / (S["R1"] * (1 + S["E1"]) + S["R2"] + s * S["R1"] * S["R2"] * S["C1"] * (1 + S["E1"])),
     {"R1": 1.3, "R2": 0.7, "C1": 0.45, "E1": 2.2}, [0.5, -0.2 + 1.1j, 3j], 1e-12, True),
    # Positive feedback, E1 v(a) at out, C1 at a: g21 = E1 R2 / (R1 + R2 -
    # E1 R1 + s R1 R2 C1), whose terms are of both signs; the engine's first
    # is positive, and LaTeX keeps the signs.
    ("positive feedback", "pf\nV1 in 0 AC 1\nR1 in a 1k\nR2 a out 2k\nC1 a 0 1n\nE1 out 0 a 0 3\n.end\n", [],
     lambda S, s: S["E1"] * S["R2"] / (S["R1"] + S["R2"] - S["E1"] * S["R1"] + s * S["R1"] * S["R2"] * S["C1"]),
     {"R1": 1.3, "R2": 0.7, "C1": 0.45, "E1": 2.2}, [0.5, -0.2 + 1.1j, 3j], 1e-12, False),
]

LATEX_TOKEN = re.compile(r"\s*(\\cdot|\\left\(|\\right\)|[A-Za-z]_\{[^}]*\}|[A-Za-z]|\d+(?:\.\d*)?(?:e[+-]?\d+)?"
                         r"|\^\{-?\d+\}|[-+()])")


def latex_python(text):
    """A LaTeX polynomial of the form as a Python expression: products by
    juxtaposition, X_{1} as X1, ^{n} as **n."""
    out, operand_before, pos = [], False, 0
    text = text.strip()
    while pos < len(text):
        m = LATEX_TOKEN.match(text, pos)
        if not m:
            raise ValueError("LaTeX not read at %r" % text[pos:])
        pos = m.end()
        t = m.group(1)
        if t == "\\cdot":
            out.append("*")
            operand_before = False
            continue
        if t.startswith("^{"):
            out.append("**(" + t[2:-1] + ")")
            continue
        opens = t == "\\left(" or t == "(" or t[0].isalnum()
        if opens and operand_before:
            out.append("*")
        if t in ("\\left(", "("):
            out.append("(")
            operand_before = False
        elif t in ("\\right)", ")"):
            out.append(")")
            operand_before = True
        elif t in "+-":
            out.append(t)
            operand_before = False
        else:
            out.append(t.replace("_{", "").replace("}", ""))
            operand_before = True
    return "".join(out)


def latex_fraction(text):
    """(numerator, denominator) of the one \\frac{..}{..} of the form."""
    start = text.index("\\frac{") + len("\\frac")
    parts = []
    for _ in range(2):
        assert text[start] == "{", text
        depth, k = 0, start
        while True:
            depth += {"{": 1, "}": -1}.get(text[k], 0)
            if depth == 0:
                break
            k += 1
        parts.append(text[start + 1:k])
        start = k + 1
    return parts


def listing_value(out, native_names, S, s):
    f = outparse.parse_functions(out)[0]
    values = {native: S.get(deck, 0) for native, deck in native_names.items()}
    return outparse.evaluate(f.num, s, values)[0] / outparse.evaluate(f.den, s, values)[0]


def maxima_values(text, S, points):
    """Maxima's own values of H_g21 at the points, read back."""
    script = "display2d:false$\n" + text
    for s in points:
        subst = ", ".join(["s = %r + %r*%%i" % (s.real, s.imag)] + ["%s = %r" % kv for kv in S.items()])
        script += 'print("VALUE", float(realpart(rectform(subst([%s], H_g21)))), ' \
                  'float(imagpart(rectform(subst([%s], H_g21)))))$\n' % (subst, subst)
    with tempfile.NamedTemporaryFile("w", suffix=".mac", delete=False) as fh:
        fh.write(script)
        path = fh.name
    try:
        proc = subprocess.run(["maxima", "--very-quiet", "-b", path], capture_output=True, text=True, timeout=120)
    finally:
        os.remove(path)
    return [complex(float(a), float(b)) for a, b in re.findall(r"^VALUE (\S+) (\S+)\s*$", proc.stdout, re.M)]


def sympy_values(text, S, points):
    import sympy
    space = {}
    try:
        exec(text, space)  # the form as it stands
    except Exception as e:
        print("SymPy cannot run the form: %s: %s" % (type(e).__name__, e))
        return []
    h = space["H_g21"]
    symbols = {v: S[k] for k, v in space.items() if isinstance(v, sympy.Symbol) and k != "s"}
    return [complex(sympy.N(h.subs({**symbols, space["s"]: s}))) for s in points]


def main():
    programs = felib.Programs(sys.argv)
    checks = felib.Checks()
    try:
        import sympy  # noqa: F401
        have_sympy = True
    except ImportError:
        have_sympy = False
        print("note: sympy not found, the SymPy form not judged")
    have_maxima = shutil.which("maxima") is not None
    if not have_maxima:
        print("note: maxima not found, the Maxima form not judged")
    for name, deck, args, function, S, points, printed, leads_negative in CASES:
        args = ["--out", "out,0"] + args
        forms = {}
        for form in FORMS:
            code, out, err = felib.run(programs.brantel, args + ["--format", form], deck)
            checks.check(code == 0 and err == "", "%s %s: exit %d (%s)" % (name, form, code, err))
            forms[form] = out
        code, native, err = felib.run(programs.brantel, args + ["--emit-native"], deck)
        native_names = felib.element_names(native)
        want = [function(S, s) for s in points]

        f = felib.json_functions(forms["json"])[0]
        first = f["denominator"][0][0]["coefficient"] if f["denominator"] and f["denominator"][0] else 0
        checks.check((first < 0) == leads_negative, "%s: the deck's denominator does not lead as meant" % name)
        got = {"json": [felib.evaluate_json(f["numerator"], s, S) / felib.evaluate_json(f["denominator"], s, S)
                        for s in points]}
        got["listing"] = [listing_value(forms["listing"], native_names, S, s) for s in points]
        num, den = latex_fraction(forms["latex"])
        checks.check(not den.startswith("-"), "%s: the LaTeX denominator leads negative: %r" % (name, den))
        got["latex"] = [eval("(%s)/(%s)" % (latex_python(num), latex_python(den)), dict(S, s=s)) for s in points]
        if have_maxima:
            got["maxima"] = maxima_values(forms["maxima"], S, points)
        if have_sympy:
            got["sympy"] = sympy_values(forms["sympy"], S, points)
        for form, values in got.items():
            tolerance = printed if form in ("listing", "latex") else 1e-12
            ok = len(values) == len(want) and all(abs(g - w) <= tolerance * abs(w) for g, w in zip(values, want))
            checks.check(ok, "%s %s: %r, by hand %r\n%s" % (name, form, values, want, forms[form]))
    checks.finish()


if __name__ == "__main__":
    main()
