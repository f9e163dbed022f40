"""Reader of the program's function blocks.

A block is the header " Function:\\n" plus one header line, then (after
any diagnostic lines) either the listing frame "\\n Numerator:\\n" body
"\\n Denominator:\\n" body "\\n End:\\n\\n" or the rational-function frame
"\\n Function =\\n  ((\\n" body "\\n )/(\\n" body "\\n ))\\n\\n" "\\n End:\\n\\n".
A body is "\\n        0\\n" or groups "\\n + s^%-2d (\\n" (with " * " before
"(" in the rational form) of term lines and a closing "        )", ended by
"\\n". A term line is nine blanks, the value in "%g" (with "+" before a
positive value in the rational form), then per symbol " %s   " or
" %s^%-2d" (each after " * " in the rational form).

Every body is parsed and then printed again from the parsed terms with
these formats; any difference is reported as a format fault.
"""

import re

HEADER_PLAIN = re.compile(
    r"^ (\w)\( (-?\d+), (-?\d+); (-?\d+), (-?\d+)\) = (-?i|v)\( (-?\d+), (-?\d+)\)/"
    r"(-?i|v)\( (-?\d+), (-?\d+)\) for (i|v)\( (-?\d+), (-?\d+)\)=0$")
HEADER_SCAT = re.compile(
    r"^ (\w)\( (-?\d+), (-?\d+); (-?\d+), (-?\d+)\) for (Y0|Z0|unity) normalization$")


class FormatError(Exception):
    pass


class Function:
    def __init__(self):
        self.header = ""
        self.family = ""
        self.labels = ()
        self.quantities = None   # ((q, a, b), (q, a, b), (q, a, b)) for non-scattering
        self.normalization = None
        self.form = None         # "plain" or "rational"
        self.num = None          # list of (power, [(value, {symbol: exponent})])
        self.den = None
        self.maxima_text = None  # text between "Function =" and the end of the block
        self.failure = None      # memory failure message, if any
        self.format_errors = []

    def is_zero(self, which):
        poly = self.num if which == "num" else self.den
        return not poly

    def symbols(self):
        out = set()
        for poly in (self.num or [], self.den or []):
            for _, terms in poly:
                for _, syms in terms:
                    out.update(syms)
        return out


def _fmt_value(v, rational):
    text = "%g" % v
    if rational and v > 0:
        text = "+" + text
    return text


def render_body(poly, rational):
    out = []
    if not poly:
        out.append("\n        0")
    for p, terms in poly:
        out.append("\n + s^%-2d * (\n" % p if rational else "\n + s^%-2d (\n" % p)
        for value, syms in terms:
            line = "         " + _fmt_value(value, rational)
            for name, e in syms:
                if rational:
                    line += " * "
                line += (" %s   " % name) if e == 1 else (" %s^%-2d" % (name, e))
            out.append(line + "\n")
        out.append("        )")
    out.append("\n")
    return "".join(out)


_GROUP = re.compile(r"^ \+ s\^(\d+) *(\* )?\($")


def parse_body(text, rational):
    """Parses one body; returns a list of (power, [(value, [(sym, exp)])])."""
    lines = text.split("\n")
    if lines and lines[0] == "":
        lines = lines[1:]
    if lines and lines[-1] == "":
        lines = lines[:-1]
    poly = []
    if lines == ["        0"]:
        return poly
    i = 0
    while i < len(lines):
        m = _GROUP.match(lines[i])
        if not m:
            raise FormatError("expected a group header, got %r" % lines[i])
        p = int(m.group(1))
        terms = []
        i += 1
        while i < len(lines) and lines[i] != "        )":
            toks = [t for t in lines[i].split() if t != "*"]
            if not toks:
                raise FormatError("empty term line")
            try:
                value = float(toks[0])
            except ValueError:
                raise FormatError("bad value %r" % toks[0])
            syms = []
            for t in toks[1:]:
                if "^" in t:
                    name, e = t.rsplit("^", 1)
                    syms.append((name, int(e)))
                else:
                    syms.append((t, 1))
            terms.append((value, syms))
            i += 1
        if i >= len(lines):
            raise FormatError("group not closed")
        i += 1
        poly.append((p, terms))
    return poly


def _as_dict_poly(poly):
    return [(p, [(v, dict(s)) for v, s in terms]) for p, terms in poly]


def split_netlists(output):
    """The output text of each netlist (the part after its "input data:")."""
    parts = output.split("\ninput data:\n")
    return parts[1:]


def parse_functions(text):
    """All function blocks of one netlist's output, in order."""
    funcs = []
    pos = 0
    while True:
        i = text.find(" Function:\n", pos)
        if i < 0:
            return funcs
        f = Function()
        j = text.index("\n", i + len(" Function:\n"))
        f.header = text[i + len(" Function:\n"):j]
        m = HEADER_PLAIN.match(f.header)
        ms = HEADER_SCAT.match(f.header)
        if m:
            g = m.groups()
            f.family = g[0]
            f.labels = tuple(int(x) for x in g[1:5])
            f.quantities = ((g[5], int(g[6]), int(g[7])), (g[8], int(g[9]), int(g[10])),
                            (g[11], int(g[12]), int(g[13])))
        elif ms:
            g = ms.groups()
            f.family = g[0]
            f.labels = tuple(int(x) for x in g[1:5])
            f.normalization = g[5]
        else:
            f.format_errors.append("unreadable header %r" % f.header)
        end = text.find("\n End:\n\n", j)
        if end < 0:
            f.format_errors.append("block without End")
            funcs.append(f)
            return funcs
        block = text[j + 1:end]
        pos = end + len("\n End:\n\n")
        if "insufficient memory to complete processing" in block:
            f.failure = "insufficient memory to complete processing"
            funcs.append(f)
            continue
        rat = block.find("\n Function =\n  ((\n")
        pla = block.find("\n Numerator:\n")
        try:
            if rat >= 0 and (pla < 0 or rat < pla):
                f.form = "rational"
                body = block[rat + len("\n Function =\n  ((\n"):]
                k = body.index("\n )/(\n")
                nt = body[:k]
                rest = body[k + len("\n )/(\n"):]
                if not rest.endswith("\n ))\n\n"):
                    raise FormatError("rational frame not closed")
                dt = rest[:-len("\n ))\n\n")]
                f.maxima_text = block[rat + len("\n Function ="):]
                rational = True
            elif pla >= 0:
                f.form = "plain"
                body = block[pla + len("\n Numerator:\n"):]
                k = body.index("\n Denominator:\n")
                nt = body[:k]
                dt = body[k + len("\n Denominator:\n"):]
                rational = False
            else:
                raise FormatError("no function frame")
            num = parse_body(nt, rational)
            den = parse_body(dt, rational)
            for name, t, p in (("numerator", nt, num), ("denominator", dt, den)):
                if render_body(p, rational) != t:
                    f.format_errors.append("%s body does not follow the printing formats" % name)
            f.num = _as_dict_poly(num)
            f.den = _as_dict_poly(den)
        except (FormatError, ValueError) as exc:
            f.format_errors.append(str(exc))
        funcs.append(f)


def evaluate(poly, s, values):
    """(value, magnitude sum) of a parsed body at s with symbol values.
    The magnitude sum is sum |term| |s|^power, used for the tolerance."""
    total = 0j
    mag = 0.0
    for p, terms in poly:
        sp = s ** p
        for value, syms in terms:
            t = value
            for name, e in syms.items():
                t = t * values[name] ** e
            total += t * sp
            mag += abs(t) * abs(sp)
    return total, mag
