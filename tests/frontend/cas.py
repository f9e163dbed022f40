"""--format maxima and --format sympy, read by Maxima and by SymPy as they
stand, equal the filter's result for the emitted native netlist (its
rational form, t 4096, with the native symbols renamed to the deck's):
Maxima's ratsimp and SymPy's simplify of the difference are 0.

The reference is the filter, which runs the same engine: this judges how
the front end writes the functions for each CAS (names, signs, powers,
what the CAS reads), not whether they are right. Whether they are is
judged by independent means: functions worked by hand (reader.py,
limits.py, signs.py), ngspice and numpy (expressions_vs_ngspice.py,
approx_kept.py).

Arguments: BRANTEL BRANTEL47B [maxima|sympy]."""

import os
import re
import subprocess
import sys
import tempfile

import decks
import felib

# In catalogue order, the order the filter prints them in.
FUNCTIONS = ["g21", "h21", "y12", "z11", "A", "d", "s21", "F12"]


def safe(name):
    return re.sub(r"[^A-Za-z0-9_]", "_", name)


def renamed(text, table):
    """The filter's text with its native symbols replaced, all at once."""
    pattern = re.compile(r"\b(%s)\b" % "|".join(sorted(map(re.escape, table), key=len, reverse=True)))
    return pattern.sub(lambda m: table[m.group(1)], text) if table else text


def collect(programs, checks):
    """Per deck: the front end's two forms and the filter's expressions."""
    jobs = []
    for name, text in decks.DECKS:
        args = decks.ARGS.get(name, []) + ["--out", "out,0"]
        for f in FUNCTIONS:
            args += ["-f", f]
        code, native, err = felib.run(programs.brantel, args + ["--emit-native"], text)
        checks.check(code == 0, "%s: --emit-native exit %d: %s" % (name, code, err))
        names = felib.element_names(native)
        funcs = felib.filter_functions(programs, native, "\nt 4096")
        checks.check(len(funcs) == len(FUNCTIONS), "%s: the filter printed %d functions" % (name, len(funcs)))
        # None for a function the network leaves undefined (denominator 0).
        forms = {}
        references = {}
        for form in ("maxima", "sympy"):
            code, out, err = felib.run(programs.brantel, args + ["--format", form], text)
            checks.check(code == 0, "%s: --format %s exit %d: %s" % (name, form, code, err))
            forms[form] = out
            # Identifiers are the deck's names with other characters as "_",
            # except those the form says it renamed.
            ids = {d: safe(d) for d in names.values()}
            m = re.search(r"symbols renamed: (.*?)( \*/)?$", out, re.M)
            if m:
                for pair in m.group(1).split(", "):
                    ident, deck_name = pair.split(" = ")
                    ids[deck_name] = ident
            table = {n: ids[d] for n, d in names.items()}
            references[form] = [renamed(f.maxima_text.strip(), table) if f.den else None for f in funcs]
        jobs.append((name, forms, references))
    return jobs


def judge_maxima(jobs, checks):
    script = "display2d:false$ linel:100000$\n"
    for name, forms, references in jobs:
        script += "kill(allbut(s))$\n" + forms["maxima"]
        for f, ref in zip(FUNCTIONS, references["maxima"]):
            label = f if f[0] != "f" else "F" + f[1:]
            if ref is None:
                script += 'print("DIFF %s %s", is(H_%s = und))$\n' % (name, label, label)
            else:
                script += 'print("DIFF %s %s", ratsimp(H_%s - (%s)))$\n' % (name, label, label, ref)
    with tempfile.NamedTemporaryFile("w", suffix=".mac", delete=False) as fh:
        fh.write(script)
        path = fh.name
    try:
        proc = subprocess.run(["maxima", "--very-quiet", "-b", path], capture_output=True, text=True, timeout=600)
    finally:
        os.remove(path)
    verdicts = re.findall(r"^DIFF (\S+) (\S+) (.*)$", proc.stdout, re.M)
    checks.check(len(verdicts) == len(jobs) * len(FUNCTIONS),
                 "Maxima judged %d functions: %s" % (len(verdicts), proc.stdout[-2000:]))
    for deck_name, function, diff in verdicts:
        checks.check(diff.strip() in ("0", "true"), "Maxima: %s %s differs by %s" % (deck_name, function, diff))


def judge_sympy(jobs, checks):
    import sympy
    for name, forms, references in jobs:
        space = {}
        exec(forms["sympy"], space)  # the form as it stands
        symbols = {k: v for k, v in space.items() if isinstance(v, sympy.Symbol)}
        for f, ref in zip(FUNCTIONS, references["sympy"]):
            label = f if f[0] != "f" else "F" + f[1:]
            if ref is None:
                checks.check(space["H_" + label] is sympy.nan, "SymPy: %s %s is not nan" % (name, label))
                continue
            theirs = sympy.sympify(ref, locals=symbols)
            diff = sympy.simplify(space["H_" + label] - theirs)
            checks.check(diff == 0, "SymPy: %s %s differs by %s" % (name, label, diff))


def main():
    programs = felib.Programs(sys.argv)
    which = sys.argv[3] if len(sys.argv) > 3 else "maxima"
    checks = felib.Checks()
    jobs = collect(programs, checks)
    if which == "maxima":
        judge_maxima(jobs, checks)
    else:
        judge_sympy(jobs, checks)
    checks.finish()


if __name__ == "__main__":
    main()
