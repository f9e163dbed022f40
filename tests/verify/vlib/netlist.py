"""The verifier's own reading of the netlist language.

The judges never look at the program's tables: they read the netlist text
here, with the lexical rules and statement rules of the language, and build
a plain model of the network (elements with their terminal labels, the port
statement, selections, normalization, values). Everything a judge computes
starts from this model, so a misreading here would show as a disagreement
with the program rather than hide one.
"""

SEPARATORS = " \t\n\r,;"

# Parameter rows in catalogue order. Per row: primary name, alternate name,
# family, the four subscript terminals, the defining quotient as
# (quantity, terminal pair) for response, excitation and the zero condition,
# the sign and the numerator/denominator topological functions.
# Terminal indices: 0 = +port1, 1 = -port1, 2 = +port2, 3 = -port2.
V, WIJKL, WIJIJ, WKLKL, WKLIJ, UIJKL, UUIJKL, UWIJKL = range(8)
TOPOFUN_NAMES = ["V", "Wijkl", "Wijij", "Wklkl", "Wklij", "Uijkl",
                 "unconjugated Uijkl", "unconjugated Wijkl"]

_P1, _P2 = (0, 1), (2, 3)


def _row(name, alt, family, sub, num, den, zero, sign, nt, dt):
    return {"name": name, "alt": alt, "family": family, "sub": sub,
            "num": num, "den": den, "zero": zero, "sign": sign,
            "num_topofun": nt, "den_topofun": dt}


ROWS = [
    _row("g11", "G11", "g", _P1 + _P1, ("i", _P1), ("v", _P1), ("i", _P2), 1, V, WIJIJ),
    _row("g12", "G12", "g", _P1 + _P2, ("i", _P1), ("i", _P2), ("v", _P1), -1, WKLIJ, WIJIJ),
    _row("g21", "G21", "g", _P2 + _P1, ("v", _P2), ("v", _P1), ("i", _P2), 1, WIJKL, WIJIJ),
    _row("g22", "G22", "g", _P2 + _P2, ("v", _P2), ("i", _P2), ("v", _P1), 1, UIJKL, WIJIJ),
    _row("h11", "H11", "h", _P1 + _P1, ("v", _P1), ("i", _P1), ("v", _P2), 1, UIJKL, WKLKL),
    _row("h12", "H12", "h", _P1 + _P2, ("v", _P1), ("v", _P2), ("i", _P1), 1, WKLIJ, WKLKL),
    _row("h21", "H21", "h", _P2 + _P1, ("i", _P2), ("i", _P1), ("v", _P2), -1, WIJKL, WKLKL),
    _row("h22", "H22", "h", _P2 + _P2, ("i", _P2), ("v", _P2), ("i", _P1), 1, V, WKLKL),
    _row("y11", "Y11", "y", _P1 + _P1, ("i", _P1), ("v", _P1), ("v", _P2), 1, WKLKL, UIJKL),
    _row("y12", "Y12", "y", _P1 + _P2, ("i", _P1), ("v", _P2), ("v", _P1), -1, WKLIJ, UIJKL),
    _row("y21", "Y21", "y", _P2 + _P1, ("i", _P2), ("v", _P1), ("v", _P2), -1, WIJKL, UIJKL),
    _row("y22", "Y22", "y", _P2 + _P2, ("i", _P2), ("v", _P2), ("v", _P1), 1, WIJIJ, UIJKL),
    _row("z11", "Z11", "z", _P1 + _P1, ("v", _P1), ("i", _P1), ("i", _P2), 1, WIJIJ, V),
    _row("z12", "Z12", "z", _P1 + _P2, ("v", _P1), ("i", _P2), ("i", _P1), 1, WKLIJ, V),
    _row("z21", "Z21", "z", _P2 + _P1, ("v", _P2), ("i", _P1), ("i", _P2), 1, WIJKL, V),
    _row("z22", "Z22", "z", _P2 + _P2, ("v", _P2), ("i", _P2), ("i", _P1), 1, WKLKL, V),
    _row("A", "A21", "A", _P2 + _P1, ("v", _P1), ("v", _P2), ("i", _P2), 1, WIJIJ, WIJKL),
    _row("B", "B21", "B", _P2 + _P1, ("v", _P1), ("-i", _P2), ("v", _P2), 1, UIJKL, WIJKL),
    _row("C", "C21", "C", _P2 + _P1, ("i", _P1), ("v", _P2), ("i", _P2), 1, V, WIJKL),
    _row("D", "D21", "D", _P2 + _P1, ("i", _P1), ("-i", _P2), ("v", _P2), 1, WKLKL, WIJKL),
    _row("a", "a12", "a", _P1 + _P2, ("v", _P2), ("v", _P1), ("i", _P1), 1, WKLKL, WKLIJ),
    _row("b", "b12", "b", _P1 + _P2, ("v", _P2), ("-i", _P1), ("v", _P1), 1, UIJKL, WKLIJ),
    _row("c", "c12", "c", _P1 + _P2, ("i", _P2), ("v", _P1), ("i", _P1), 1, V, WKLIJ),
    _row("d", "d12", "d", _P1 + _P2, ("i", _P2), ("-i", _P1), ("v", _P1), 1, WIJIJ, WKLIJ),
    # Scattering rows: the waves a' = v + Z i and b' = v - Z i of each port
    # (Z the port's reference impedance), as worked out in README.md.
    _row("s11", "S11", "s", _P1 + _P1, ("b", 1), ("a", 1), ("a", 2), -1, WKLKL, UUIJKL),
    _row("s12", "S12", "s", _P1 + _P2, ("b", 1), ("a", 2), ("a", 1), 1, WKLIJ, UUIJKL),
    _row("s21", "S21", "s", _P2 + _P1, ("b", 2), ("a", 1), ("a", 2), 1, WIJKL, UUIJKL),
    _row("s22", "S22", "s", _P2 + _P2, ("b", 2), ("a", 2), ("a", 1), -1, WIJIJ, UUIJKL),
    _row("f11", "F11", "F", _P1 + _P1, ("b", 1), ("a", 2), ("b", 2), -1, V, UWIJKL),
    _row("f12", "F12", "F", _P1 + _P2, ("b", 1), ("b", 2), ("a", 2), -1, WKLKL, UWIJKL),
    _row("f21", "F21", "F", _P2 + _P1, ("a", 1), ("a", 2), ("b", 2), 1, WIJIJ, UWIJKL),
    _row("f22", "F22", "F", _P2 + _P2, ("a", 1), ("b", 2), ("a", 2), 1, UIJKL, UWIJKL),
]
assert len(ROWS) == 32


def is_scattering(row):
    return row >= 24


def lookup_parameter(word):
    """Row selected by a "p" word, or None when neither table holds it."""
    for i, r in enumerate(ROWS):
        if r["name"] == word:
            return i
    for i, r in enumerate(ROWS):
        if r["alt"] == word:
            return i
    return None


class Lexer:
    """Character-level reader with the lexical rules of the language."""

    def __init__(self, text):
        self.text = text
        self.pos = 0

    def _next(self):
        if self.pos >= len(self.text):
            return None
        c = self.text[self.pos]
        self.pos += 1
        return c

    def _scan(self, handle):
        """Common frame: skips comments, stops at a separator once begun."""
        depth = 0
        begun = False
        start = None
        while True:
            c = self._next()
            if c is None:
                return begun, start
            if c == "{" or depth > 0:
                if c == "{":
                    depth += 1
                elif c == "}":
                    depth -= 1
                continue
            if c in SEPARATORS:
                if begun:
                    self.pos -= 1  # the separator stays for the next read
                    return True, start
                continue
            if handle(c):
                if not begun:
                    start = self.pos - 1
                begun = True

    def read_token(self, capacity=128):
        buf = []

        def handle(c):
            if len(buf) >= capacity - 1:
                # Word complete: this character belongs to no word.
                raise _WordFull()
            buf.append(c)
            return True

        try:
            begun, start = self._scan(handle)
        except _WordFull:
            return "".join(buf), None
        if not begun:
            return None, None
        return "".join(buf), start

    def read_unsigned(self):
        digits = []

        def handle(c):
            if c.isdigit() and c.isascii():
                digits.append(c)
                return True
            return False

        begun, _ = self._scan(handle)
        if not begun:
            return None
        value = 0
        for d in digits:
            value = (value * 10 + int(d)) % (1 << 32)
        return value

    def read_number(self):
        st = {"value": 0.0, "dec": -1, "mode": 0, "exp": 0, "sign": 1.0}
        begun_flag = [False]

        def handle(c):
            if c.isdigit() and c.isascii():
                begun_flag[0] = True
                d = int(c)
                if st["mode"] != 0:
                    st["exp"] = st["exp"] * 10 + d
                else:
                    st["value"] = st["value"] * 10.0 + d
                    if st["dec"] >= 0:
                        st["dec"] += 1
                return True
            if c == ".":
                if st["dec"] == -1 and st["mode"] == 0:
                    st["dec"] = 0
                return False
            if c in "eE":
                st["mode"] = 1
                return False
            if c == "-":
                if st["mode"] == 1:
                    st["mode"] = -1
                if not begun_flag[0]:
                    begun_flag[0] = True
                    st["sign"] = -1.0
                    return True
                return False
            return False

        begun, _ = self._scan(handle)
        if not begun:
            return None
        dec = 0 if st["dec"] == -1 else st["dec"]
        scale = st["mode"] * st["exp"] - dec
        value = st["value"]
        if scale < 0:
            for _ in range(-scale):
                value *= 0.1
        else:
            for _ in range(scale):
                value *= 10.0
        return value * st["sign"]


class _WordFull(Exception):
    pass


ONE_PORT_KINDS = ("r", "l", "c", "g", "y", "z")
FOUR_TERMINAL_KINDS = ("gm", "u", "b", "rm", "o", "gy", "m")
ALL_KINDS = ONE_PORT_KINDS + FOUR_TERMINAL_KINDS


class Element:
    """One element statement. For a four-terminal element written after
    "x" the labels are already exchanged (+out and -out change places), as
    the statement reader stores them; a one-port keeps `negated`."""

    def __init__(self, kind, name, labels, negated):
        self.kind = kind
        self.name = name
        self.labels = list(labels)
        self.negated = negated
        self.slot_value = 0.0

    def __repr__(self):
        neg = "x " if self.negated else ""
        return "%s%s(%s) %s" % (neg, self.name, self.kind, self.labels)


class Netlist:
    def __init__(self):
        self.elements = []
        self.port = None           # four labels
        self.selected = None       # None: all 32 rows; else a set of rows
        self.bad_params = []
        self.normalization = 0
        self.n1 = None             # (a, b) labels
        self.n2 = None
        self.trace = 0
        self.values = {}           # symbol -> value (first nonzero wins)
        self.text = ""             # the netlist's own text, end keyword included
        self.end_offset = 0        # offset of the end keyword within text
        self.meta = {}             # verifier annotations from {verify ...} comments

    @property
    def rows(self):
        if self.selected is None:
            return list(range(32))
        return sorted(self.selected)

    def symbols(self):
        """Symbols in order of first appearance (op-amps carry none)."""
        seen = []
        for e in self.elements:
            if e.kind == "o":
                continue
            if e.name not in seen:
                seen.append(e.name)
        return seen

    def labels(self):
        seen = []
        for e in self.elements:
            for lab in e.labels:
                if lab not in seen:
                    seen.append(lab)
        for lab in (self.port or []):
            if lab not in seen:
                seen.append(lab)
        return seen

    def with_trace(self, bits):
        """The netlist text with a trace statement just before its end."""
        return (self.text[:self.end_offset] + "t %d\n" % bits +
                self.text[self.end_offset:])


class NetlistError(Exception):
    pass


def _element_kind(kw):
    c0 = kw[0].lower()
    c1 = kw[1].lower() if len(kw) > 1 else ""
    if (c0 in "gr" and c1 == "m") or c0 in "oub":
        return {"g": "gm", "r": "rm", "o": "o", "u": "u", "b": "b"}[c0]
    if c0 == "m":
        return "m"
    if c0 == "g" and c1 == "y":
        return "gy"
    return None


def _meta_from_comments(text):
    """Verifier annotations: comments of the form {verify key=value ...}."""
    meta = {}
    i = 0
    while True:
        i = text.find("{verify", i)
        if i < 0:
            return meta
        j = text.find("}", i)
        for item in text[i + 7:j].split():
            if "=" in item:
                k, v = item.split("=", 1)
                meta[k] = v
        i = j


def parse(text):
    """All complete netlists of an input text, in order. A netlist whose
    input ends before its end statement is dropped (as the program drops
    it). Raises NetlistError for what the program would reject."""
    lex = Lexer(text)
    result = []
    while True:
        nl = Netlist()
        start = lex.pos
        got = _parse_one(lex, nl)
        if got is None:
            return result
        nl.text = text[start:lex.pos]
        nl.end_offset = got - start
        nl.meta = _meta_from_comments(nl.text)
        _finish(nl)
        result.append(nl)


def _parse_one(lex, nl):
    negate_next = False
    target = ("anchor",)
    param_seen = False
    port_seen = False
    while True:
        kw, kpos = lex.read_token(128)
        if kw is None:
            return None
        kw = kw[:12]
        c0 = kw[0]
        c1 = kw[1] if len(kw) > 1 else ""
        lc0 = c0.lower()
        if lc0 != "v":
            target = ("next",)
        kind = _element_kind(kw)
        if kind is not None:
            labs = [lex.read_unsigned() for _ in range(4)]
            if None in labs:
                return None
            if negate_next:
                labs[0], labs[1] = labs[1], labs[0]
                negate_next = False
            nl.elements.append(Element(kind, kw, labs, False))
            target = ("elem", len(nl.elements) - 1)
        elif lc0 == "f":
            if port_seen:
                raise NetlistError("more than one port statement")
            port_seen = True
            labs = [lex.read_unsigned() for _ in range(4)]
            if None in labs:
                return None
            nl.port = labs
        elif lc0 == "p":
            if not param_seen:
                param_seen = True
                nl.selected = set()
            word, _ = lex.read_token(128)
            if word is None:
                return None
            row = lookup_parameter(word)
            if row is None:
                nl.bad_params.append(word)
            else:
                nl.selected.add(row)
        elif lc0 in ONE_PORT_KINDS:
            labs = [lex.read_unsigned() for _ in range(2)]
            if None in labs:
                return None
            nl.elements.append(Element(lc0, kw, labs, negate_next))
            negate_next = False
            target = ("elem", len(nl.elements) - 1)
        elif lc0 == "n":
            if c1 == "":
                val = lex.read_unsigned()
                if val is None:
                    return None
                nl.normalization = val
            elif c1 in "12":
                a = lex.read_unsigned()
                b = lex.read_unsigned()
                if a is None or b is None:
                    return None
                if c1 == "1":
                    nl.n1 = (a, b)
                else:
                    nl.n2 = (a, b)
            else:
                raise NetlistError("bad normalization statement " + kw)
        elif lc0 == "e":
            return kpos
        elif lc0 == "h":
            raise NetlistError("help statement")
        elif lc0 == "t":
            val = lex.read_unsigned()
            if val is None:
                return None
            nl.trace = val
        elif lc0 == "v":
            val = lex.read_number()
            if val is None:
                return None
            if target[0] == "elem":
                nl.elements[target[1]].slot_value = val
            elif target[0] == "next":
                nl._pending_value = val
        elif lc0 == "x":
            negate_next = True
        else:
            raise NetlistError("unrecognized element prefix " + kw)
        # A value written after a non-element statement goes to the next
        # element made.
        if kind is not None or lc0 in ONE_PORT_KINDS:
            pending = getattr(nl, "_pending_value", None)
            if pending is not None:
                nl.elements[-1].slot_value = pending
                nl._pending_value = None


def _finish(nl):
    if nl.port is None:
        raise NetlistError("no port statement")
    nl.values = {}
    for e in nl.elements:
        if e.slot_value != 0.0 and e.name not in nl.values:
            nl.values[e.name] = e.slot_value
