"""Names and titles from a deck cannot act in any form: LaTeX holds no TeX
command from the deck (and, where pdflatex is installed, reads no file
outside the document), JSON is valid UTF-8 with its control characters
escaped, and the Maxima and SymPy forms read back as the function, with
nothing run. The functions are judged by values derived by hand: a
divider of one series resistor and N equal shunt resistors has
g21 = 1/(N + 1) when every resistor is 1k.

usage: escaping.py BRANTEL BRANTEL47B"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

import felib


def run_bytes(program, args, deck, cwd=None):
    """(exit status, stdout, stderr) as bytes, the deck written as bytes."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "deck.cir")
        with open(path, "wb") as fh:
            fh.write(deck)
        proc = subprocess.run([program] + list(args) + [path], capture_output=True, cwd=cwd or tmp, timeout=120)
        return proc.returncode, proc.stdout, proc.stderr


def divider(series, shunts, title=b"hostile names"):
    lines = [title, b"V1 in 0 AC 1", series + b" in out 1k"] + [n + b" out 0 1k" for n in shunts]
    return b"\n".join(lines + [b".end", b""])


# Names the SPICE reader takes that TeX would read as commands or specials.
LATEX_NAMES = [
    b"R\\input/etc/hostname\\relax",
    b"R}$\\end{align}\\input",
    b"R^^5cinput",        # ^^5c is TeX's own way of writing a backslash
    b"C_~^{}$&#%",
    b"R\\csname",
    b"R<>|`x",
    b"R\x01\xc3\xa9\xff",  # a control character, UTF-8 and a stray byte
    b"R.",                 # a name whose own part ends in a dot
]

# The escapes the LaTeX form is made of: anything else after a backslash
# came from the deck.
OUR_COMMANDS = {"begin", "end", "frac", "left", "right", "cdot", "text", "textbackslash", "textasciitilde",
                "textasciicircum", "\\", "_", "#", "%", "&", "$", "{", "}"}


def latex_faults(text):
    """What in a LaTeX form could be TeX from the deck, as a list of texts."""
    faults = []
    if any(not (32 <= b < 127 or b == 10) for b in text):
        faults.append("a byte outside printable ASCII")
    text = text.decode("ascii", "replace")
    for name in re.findall(r"\\([A-Za-z]+|.)", text):
        if name not in OUR_COMMANDS:
            faults.append("the command \\" + name)
    plain = re.sub(r"\\[A-Za-z]+|\\.", "", text)
    for c in "#%$~":
        if c in plain:
            faults.append("an unescaped " + c)
    if plain.count("&") != plain.count("&="):
        faults.append("an & that is not the alignment's")
    if re.search(r"\^(?!\{)", plain):
        faults.append("a ^ not opening an exponent")
    depth = 0
    for c in plain:
        depth += {"{": 1, "}": -1}.get(c, 0)
        if depth < 0:
            faults.append("a } closing a group the form did not open")
            break
    if depth > 0:
        faults.append("an unclosed {")
    return faults


def check_latex(programs, checks):
    deck = divider(LATEX_NAMES[0], LATEX_NAMES[1:])
    code, out, err = run_bytes(programs.brantel, ["--out", "out,0", "--format", "latex"], deck)
    checks.check(code == 0 and out.startswith(b"\\begin{align}\n"), "latex: exit %d %r" % (code, err))
    faults = latex_faults(out)
    checks.check(not faults, "latex: %s in %r" % (faults, out))
    # The subscripts by hand: R_{own name after its letter, call path}.
    for expected in [br"R_{\text{\textbackslash}input/etc/hostname\text{\textbackslash}relax}",
                     br"R_{\}\$\text{\textbackslash}end\{align\}\text{\textbackslash}input}",
                     br"R_{\text{\textasciicircum}\text{\textasciicircum}5cinput}",
                     br"C_{\_\text{\textasciitilde}\text{\textasciicircum}\{\}\$\&\#\%}",
                     br"R_{\text{[x01]}\text{[xC3]}\text{[xA9]}\text{[xFF]}}",
                     br"R_{.}"]:
        checks.check(expected in out, "latex: %r not in %r" % (expected, out))
    # A call path is escaped like the name; a native netlist's names too.
    deck = (b"t\n.subckt s a b\nR\\relax a b 1k\n.ends\nV1 in 0 AC 1\nX\\input in out s\nR2 out 0 1k\n.end\n")
    code, out, err = run_bytes(programs.brantel, ["--out", "out,0", "--format", "latex"], deck)
    checks.check(code == 0 and br"R_{\text{\textbackslash}relax,X\text{\textbackslash}input}" in out
                 and not latex_faults(out), "latex path: exit %d %r %r" % (code, out, err))
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "n.net")
        with open(path, "wb") as fh:
            fh.write(b"r\\input 1 2 c$}^^5c 2 0 f 1 0 2 0 e\n")
        proc = subprocess.run([programs.brantel, "--native", "--format", "latex", path], capture_output=True)
        checks.check(proc.returncode == 0 and not latex_faults(proc.stdout), "latex native: %r %r" %
                     (proc.stdout, proc.stderr))
    compile_latex(programs, checks)


def tex_roots():
    roots = ["/usr/share/texmf", "/usr/share/texlive"]
    for var in ("TEXMFROOT", "TEXMFDIST", "TEXMFMAIN", "TEXMFSYSVAR", "TEXMFSYSCONFIG", "TEXMFLOCAL", "TEXMFVAR",
                "TEXMFCONFIG"):
        proc = subprocess.run(["kpsewhich", "-var-value=" + var], capture_output=True, text=True)
        if proc.returncode == 0 and proc.stdout.strip().startswith("/"):
            roots.append(proc.stdout.strip())
    return roots


def compile_latex(programs, checks):
    """pdflatex, shell escape off, on the hostile form in a document: no
    error, and the log names no file but the document's and TeX's own."""
    if not shutil.which("pdflatex") or not shutil.which("kpsewhich"):
        print("pdflatex not installed: the LaTeX form is judged by its text alone")
        return
    deck = divider(LATEX_NAMES[0], LATEX_NAMES[1:])
    code, out, err = run_bytes(programs.brantel, ["--out", "out,0", "--format", "latex"], deck)
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "doc.tex"), "wb") as fh:
            fh.write(b"\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n" + out +
                     b"\\end{document}\n")
        env = dict(os.environ, max_print_line="100000")  # file names unbroken in the log
        subprocess.run(["pdflatex", "-no-shell-escape", "-interaction=nonstopmode", "-halt-on-error", "doc.tex"],
                       cwd=tmp, capture_output=True, env=env, timeout=300)
        with open(os.path.join(tmp, "doc.log"), encoding="latin-1") as fh:
            log = fh.read()
    errors = re.findall(r"^!.*$", log, re.M)
    checks.check(not errors and "Output written on doc.pdf" in log, "pdflatex: %s" % errors)
    roots = tex_roots()
    opened = re.findall(r"\((\.?/[^\s()]*)", log)
    outside = [p for p in opened if not p.startswith("./doc.") and not any(p.startswith(r + "/") for r in roots)]
    checks.check(opened and not outside, "pdflatex read files outside the document: %s" % outside)


def check_json(programs, checks):
    # Two stray bytes become one string, U+FFFD; the second is numbered.
    shunts = [b"R\xff", b"R\xfe", b"R\xc0\xaf", b"R\xed\xa0\x80", b"R\x7f", b"R\xe2\x80\xa8", b"R\xc3\xa9",
              b'R"q', b"R\\x", b"R\x01"]
    expected_keys = {"R1", "R\ufffd", "R\ufffd#2", "R\ufffd\ufffd", "R\ufffd\ufffd\ufffd", "R\x7f", "R\u2028",
                     "R\u00e9", 'R"q', "R\\x", "R\x01"}
    title = b"t\xff\x01\"\\ \xe2\x80\xa9 \xf4\x90\x80\x80 end"
    deck = divider(b"R1", shunts, title)
    code, out, err = run_bytes(programs.brantel, ["--out", "out,0", "--format", "json"], deck)
    checks.check(code == 0, "json: exit %d %r" % (code, err))
    try:
        text = out.decode("utf-8")
    except UnicodeDecodeError as e:
        checks.check(False, "json: not UTF-8: %s" % e)
        return
    checks.check(not re.search("[\x00-\x09\x0b-\x1f\x7f\u2028\u2029]", text),
                 "json: a raw control character or line separator in %r" % text)
    data = json.loads(text)
    # The title by hand: U+FFFD for \xff and for the sequence past U+10FFFF.
    checks.check(data["title"] == "t\ufffd\x01\"\\ \u2029 \ufffd\ufffd\ufffd\ufffd end",
                 "json title: %r" % data["title"])
    f = data["functions"][0]
    keys = {k for poly in (f["numerator"], f["denominator"]) for terms in poly for t in terms for k in t["symbols"]}
    checks.check(keys == expected_keys, "json keys: %r, expected %r" % (sorted(keys), sorted(expected_keys)))
    values = {k: 1000.0 for k in keys}
    g21 = felib.evaluate_json(f["numerator"], 0, values) / felib.evaluate_json(f["denominator"], 0, values)
    checks.check(abs(g21 - 1 / (len(shunts) + 1)) < 1e-12, "json g21 = %r, expected 1/%d" % (g21, len(shunts) + 1))
    # Node names are keys too.
    deck = b"t\nV1 a\xff 0 AC 1\nR1 a\xff a\xfe 1k\nR2 a\xfe 0 1k\n.end\n"
    code, out, err = run_bytes(programs.brantel, ["--out", "a\xfe,0".encode("latin-1").decode("utf-8", "surrogateescape"),
                                                  "--format", "json"], deck)
    data = json.loads(out.decode("utf-8")) if code == 0 else {}
    checks.check(code == 0 and sorted(data["nodes"]) == sorted(["0", "a\ufffd", "a\ufffd#2"]),
                 "json nodes: exit %d %r %r" % (code, out, err))


# Names that would end a Maxima comment, nest one, quote, or make a Python
# file invalid UTF-8, were they written as they are.
CAS_NAMES = [b"R*/x", b"R/*x", b'R"q', b"R\\x", b"R\xff", b"R`x", b"R\x01", b"R$x", b"R#x"]


def check_sympy(programs, checks):
    python = "/usr/bin/python3"
    if subprocess.run([python, "-c", "import sympy"], capture_output=True).returncode != 0:
        print("SymPy not installed for %s: the SymPy form is not read back" % python)
        return
    deck = divider(b"R1", CAS_NAMES)
    code, out, err = run_bytes(programs.brantel, ["--out", "out,0", "--format", "sympy"], deck)
    checks.check(code == 0, "sympy: exit %d %r" % (code, err))
    script = out + (b"\nfree = sorted(str(x) for x in H_g21.free_symbols)\n"
                    b"print(len(free), H_g21.subs({x: 1000 for x in H_g21.free_symbols}))\n")
    with tempfile.TemporaryDirectory() as tmp:
        proc = subprocess.run([python, "-"], input=script, capture_output=True, cwd=tmp, timeout=300)
        made = os.listdir(tmp)
    words = proc.stdout.decode("utf-8", "replace").split()
    checks.check(proc.returncode == 0 and words == [str(len(CAS_NAMES) + 1), "1/%d" % (len(CAS_NAMES) + 1)],
                 "sympy read back: %r %r" % (proc.stdout, proc.stderr[-400:]))
    checks.check(not made, "sympy: the form made files %r" % made)


def check_maxima(programs, checks):
    if not shutil.which("maxima"):
        print("Maxima not installed: the Maxima form is not read back")
        return
    deck = divider(b"R1", CAS_NAMES)
    code, out, err = run_bytes(programs.brantel, ["--out", "out,0", "--format", "maxima"], deck)
    checks.check(code == 0 and out.isascii(), "maxima: exit %d %r" % (code, err))
    script = b"display2d: false$\n" + out + (b"\nprint(\"RESULT\", length(listofvars(H_g21)), "
                    b"ratsimp(subst(map(lambda([v], v = 1000), listofvars(H_g21)), H_g21)))$\n")
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "form.mac")
        with open(path, "wb") as fh:
            fh.write(script)
        proc = subprocess.run(["maxima", "--very-quiet", "-b", path], capture_output=True, text=True, timeout=600)
    m = re.search(r"RESULT (\d+) (\S+)", proc.stdout)
    checks.check(m is not None and m.groups() == (str(len(CAS_NAMES) + 1), "1/%d" % (len(CAS_NAMES) + 1)),
                 "maxima read back: %r" % proc.stdout[-600:])


def main():
    programs = felib.Programs(sys.argv)
    checks = felib.Checks()
    check_latex(programs, checks)
    check_json(programs, checks)
    check_sympy(programs, checks)
    check_maxima(programs, checks)
    checks.finish()


if __name__ == "__main__":
    main()
