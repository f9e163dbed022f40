"""A seeded generator of SPICE decks for the front end.

Every deck is a chain of sections from port 1 (a unit AC source) to port 2,
each section drawn from a menu that together uses every element kind the
front end reads: R, L, C; G (VCCS), E (VCVS), F (CCCS) and H (CCVS) sensed
through 0 V sources; K coupling two inductors (both dot orientations); the
ideal op-amp as an E source of gain inf or as the call of a subcircuit
that --nullor names (inverting and non-inverting stages); subcircuits,
nested ones among them; named nodes (mixed case, and "gnd" for ground); values with scale suffixes and units ("4.7kOhm", "22nF",
"1Meg", "10M" for milli, "mil"), .param and {expressions}; supply sources
that the small-signal view zeroes (a V source a short to ground, an I
source open). Sections only feed forward and every node is tied to the rest
by a resistor or an ideal source, so the nodal equations are regular at
every frequency of the sweep. The same seed gives the same deck.
"""

import random

E12 = [1.0, 1.2, 1.5, 1.8, 2.2, 2.7, 3.3, 3.9, 4.7, 5.6, 6.8, 8.2]
SUFFIXES = [(1e12, "t"), (1e9, "g"), (1e6, "meg"), (1e3, "k"), (1.0, ""), (1e-3, "m"),
            (1e-6, "u"), (1e-9, "n"), (1e-12, "p"), (1e-15, "f")]
UNITS = {"R": ["Ohm", "ohm"], "C": ["F"], "L": ["H"], "G": ["S"]}

KINDS = ["R", "L", "C", "G", "E", "F", "H", "K", "opamp", "nullor_subckt", "subckt",
         "subckt_nested", "param", "suffix", "unit", "named_node", "zeroed_source", "layout"]

COMMENTS = ["* a comment line", "*", "* R1 in out 1k (a commented-out element)",
            "*.param not=1"]


def _mantissa_text(m):
    text = ("%.4g" % m)
    return text


class Deck:
    def __init__(self, rng):
        self.rng = rng
        self.lines = []
        self.subckts = []       # complete .subckt blocks, lines
        self.params = []        # (name, text)
        self.counters = {}
        self.kinds = set()
        self.node_count = 0
        self.defined_subckts = set()
        self.nullor = None      # the op-amp subcircuit's name for --nullor
        self.supplies = None    # its supply nodes, where it has five pins

    def name(self, letter):
        self.counters[letter] = self.counters.get(letter, 0) + 1
        n = self.counters[letter]
        # Element names in either case: the reader is case-insensitive.
        return (letter if self.rng.random() < 0.8 else letter.lower()) + str(n)

    def node(self):
        self.node_count += 1
        n = self.node_count
        self.kinds.add("named_node")
        return self.rng.choice(["n%d" % n, "mid%d" % n, "node_%d" % n, "Net%d" % n, "x%d_a" % n])

    def ground(self):
        return "0" if self.rng.random() < 0.8 else self.rng.choice(["gnd", "GND"])

    def ref(self, node):
        """A reference to a node: mixed case now and then (nodes are read
        case-insensitively)."""
        if node in ("0",) or self.rng.random() < 0.85:
            return node
        return node.upper() if node != node.upper() else node.lower()

    def value(self, kind, v):
        """A value's text: suffix and unit, plain exponent, or a parameter."""
        r = self.rng.random()
        if r < 0.12 and kind in ("R", "C", "L"):
            pname = "p%s%d" % (kind.lower(), len(self.params) + 1)
            earlier = [p for p in self.params if p[0][1] == kind.lower()]
            if earlier and self.rng.random() < 0.4:
                # A parameter defined from another (the value drawn afresh).
                self.params.append((pname, "{%s*%s}" % (self.rng.choice(earlier)[0],
                                                        self.rng.choice(["2", "0.5", "3"]))))
                self.kinds.add("param")
                return "{%s}" % pname
            factor = self.rng.choice([1, 2, 0.5, 10])
            base = v / factor
            self.params.append((pname, self._suffixed(kind, base, units=False)))
            self.kinds.add("param")
            if factor == 1:
                return "{%s}" % pname
            if factor == 0.5:
                return "{%s/2}" % pname
            return "{%s*%g}" % (pname, factor)
        if r < 0.22:
            return "%.6e" % v
        if r < 0.26 and kind == "L" and v > 1e-5:
            mils = max(1, round(v / 25.4e-6))
            self.kinds.add("suffix")
            return "%dmil" % mils
        return self._suffixed(kind, v, units=self.rng.random() < 0.35)

    def _suffixed(self, kind, v, units):
        for scale, suffix in SUFFIXES:
            if v >= scale * 0.9999999:
                m = v / scale
                break
        else:
            scale, suffix = 1e-15, "f"
            m = v / scale
        if suffix:
            self.kinds.add("suffix")
        if suffix == "m" and self.rng.random() < 0.3:
            suffix = "M"            # M is milli, as SPICE reads it
        elif suffix == "meg" and self.rng.random() < 0.5:
            suffix = self.rng.choice(["Meg", "MEG"])
        text = _mantissa_text(m) + suffix
        if units and suffix and kind in UNITS:
            self.kinds.add("unit")
            text += self.rng.choice(UNITS[kind])
        return text

    def e12(self, low_exp, high_exp):
        return self.rng.choice(E12) * 10 ** self.rng.randint(low_exp, high_exp)

    def add(self, line, kinds=()):
        self.lines.append(line)
        self.kinds.update(kinds)

    def resistor(self, a, b, lines=None, low=2, high=4):
        text = "%s %s %s %s" % (self.name("R"), self.ref(a), self.ref(b),
                                self.value("R", self.e12(low, high)))
        (self.lines if lines is None else lines).append(text)
        self.kinds.add("R")

    def capacitor(self, a, b, lines=None):
        text = "%s %s %s %s" % (self.name("C"), self.ref(a), self.ref(b),
                                self.value("C", self.e12(-10, -7)))
        (self.lines if lines is None else lines).append(text)
        self.kinds.add("C")

    def inductor(self, a, b, lines=None):
        name = self.name("L")
        text = "%s %s %s %s" % (name, self.ref(a), self.ref(b), self.value("L", self.e12(-5, -2)))
        (self.lines if lines is None else lines).append(text)
        self.kinds.add("L")
        return name


# ---- Sections: each takes the node it is driven from and returns its output node.

def sec_rc_lowpass(d, a):
    b = d.node()
    d.resistor(a, b)
    d.capacitor(b, d.ground())
    return b


def sec_cr_highpass(d, a):
    b = d.node()
    d.capacitor(a, b)
    d.resistor(b, d.ground())
    return b


def sec_rlc(d, a):
    b, m = d.node(), d.node()
    d.resistor(a, m, low=1, high=3)
    d.inductor(m, b)
    d.capacitor(b, d.ground())
    d.resistor(b, d.ground(), low=2, high=4)
    return b


def sec_tank(d, a):
    b = d.node()
    d.resistor(a, b)
    g = d.ground()
    d.inductor(b, g)
    d.capacitor(b, g)
    return b


def sec_bridged_t(d, a):
    b, m = d.node(), d.node()
    d.resistor(a, b)
    d.capacitor(a, m)
    d.capacitor(m, b)
    d.resistor(m, d.ground())
    d.resistor(b, d.ground(), low=3, high=5)
    return b


def sec_vcvs(d, a):
    b, m = d.node(), d.node()
    gain = d.rng.choice(["2", "-1.5", "0.5", "10", "3.3"])
    if d.rng.random() < 0.5:
        d.add("%s %s 0 %s 0 %s" % (d.name("E"), m, d.ref(a), gain), ["E"])
    else:
        # A differential input across the section's own divider.
        k = d.node()
        d.resistor(a, k)
        d.resistor(k, d.ground())
        d.add("%s %s 0 %s %s %s" % (d.name("E"), m, d.ref(a), d.ref(k), gain), ["E"])
    d.resistor(m, b)
    d.resistor(b, d.ground())
    return b


def sec_vccs(d, a):
    b = d.node()
    gm = d.value("G", d.e12(-5, -3))
    if d.rng.random() < 0.5:
        d.add("%s %s 0 %s 0 %s" % (d.name("G"), b, d.ref(a), gm), ["G"])
    else:
        d.add("%s 0 %s %s 0 %s" % (d.name("G"), b, d.ref(a), gm), ["G"])
    d.resistor(b, d.ground())
    if d.rng.random() < 0.5:
        d.capacitor(b, d.ground())
    return b


def sec_cccs(d, a):
    b, m = d.node(), d.node()
    vs = d.name("V")
    d.add("%s %s %s %s" % (vs, d.ref(a), m, d.rng.choice(["0", "dc 0", "DC 0V"])))
    d.resistor(m, d.ground())
    gain = d.rng.choice(["2", "-0.5", "50", "1.5"])
    d.add("%s %s 0 %s %s" % (d.name("F"), b, vs, gain), ["F"])
    d.resistor(b, d.ground())
    if d.rng.random() < 0.4:
        d.capacitor(b, d.ground())
    return b


def sec_ccvs(d, a):
    b, m, o = d.node(), d.node(), d.node()
    vs = d.name("V")
    d.resistor(a, m)
    d.add("%s %s 0 0" % (vs, m))
    rm = d.value("R", d.e12(2, 4))
    d.add("%s %s 0 %s %s" % (d.name("H"), o, vs, rm), ["H"])
    d.resistor(o, b)
    d.capacitor(b, d.ground())
    return b


def sec_transformer(d, a):
    p, s = d.node(), d.node()
    d.resistor(a, p, low=1, high=3)
    l1 = d.inductor(p, "0")
    if d.rng.random() < 0.5:
        l2 = d.inductor(s, "0")
    else:
        l2 = d.inductor("0", s)       # the other dot orientation
    k = d.rng.choice(["0.5", "0.9", "0.99", "0.2"])
    d.add("%s %s %s %s" % (d.name("K"), l1, l2, k), ["K"])
    d.resistor(s, d.ground(), low=2, high=4)
    return s


def sec_inverting(d, a):
    m, o = d.node(), d.node()
    d.resistor(a, m)
    d.resistor(m, o)
    if d.rng.random() < 0.6:
        d.capacitor(m, o)
    d.add("%s %s 0 0 %s %s" % (d.name("E"), o, m, d.rng.choice(["inf", "INF", "Inf"])),
          ["opamp"])
    return o


def sec_noninverting(d, a):
    m, o = d.node(), d.node()
    d.add("%s %s 0 %s %s inf" % (d.name("E"), o, d.ref(a), m), ["opamp"])
    d.resistor(o, m)
    d.resistor(m, d.ground())
    return o


def sec_nullor_call(d, a):
    """An op-amp as a call of a subcircuit that --nullor names: three pins
    (in+, in-, out) or five (in+, in-, v+, v-, out) with the supplies on
    zeroed sources. For ngspice the subcircuit is an E source of gain inf."""
    if d.nullor is None:
        d.nullor = d.rng.choice(["opamp", "OA1", "ua741", "Ideal_OA"])
        if d.rng.random() < 0.5:
            _subckt(d, d.nullor, ["inp", "inn", "out"], ["E1 out 0 inp inn inf"])
        else:
            _subckt(d, d.nullor, ["inp", "inn", "vp", "vn", "out"], ["E1 out 0 inp inn inf"])
            d.supplies = ("vcc", "vee")
            d.add("Vcc vcc 0 dc 15", ["zeroed_source"])
            d.add("Vee vee 0 dc -15", ["zeroed_source"])
    supply = " %s %s" % d.supplies if d.supplies else ""
    m, o = d.node(), d.node()
    call = d.rng.choice([d.nullor, d.nullor.lower(), d.nullor.upper()])
    d.resistor(o, m)
    if d.rng.random() < 0.5:
        d.resistor(a, m)             # inverting
        d.add("%s 0 %s%s %s %s" % (d.name("X"), m, supply, o, call), ["nullor_subckt"])
    else:
        d.resistor(m, d.ground())    # non-inverting
        d.add("%s %s %s%s %s %s" % (d.name("X"), d.ref(a), m, supply, o, call), ["nullor_subckt"])
    return o


def _subckt(d, name, ports, body):
    d.subckts.append([".subckt %s %s" % (name, " ".join(ports))] + body + [".ends %s" % name])
    d.defined_subckts.add(name)


def sec_subckt(d, a):
    """An RC section as a subcircuit, called once or twice."""
    name = "rcsec%d" % (len(d.defined_subckts) + 1)
    body = []
    d.resistor("in", "out", lines=body)
    d.capacitor("out", "0", lines=body)
    _subckt(d, name, ["in", "out"], body)
    b = d.node()
    d.add("%s %s %s %s" % (d.name("X"), d.ref(a), b, name), ["subckt"])
    if d.rng.random() < 0.5:
        c = d.node()
        d.add("%s %s %s %s" % (d.name("X"), b, c, name.upper()), ["subckt"])
        b = c
    return b


def sec_nested(d, a):
    """A subcircuit of subcircuits: a tee of two sections with an op-amp
    buffer or an inductor shunt inside."""
    k = len(d.defined_subckts) + 1
    inner, outer = "cell%d" % k, "tee%d" % k
    body = []
    d.resistor("a", "b", lines=body)
    if d.rng.random() < 0.5:
        d.capacitor("b", "0", lines=body)
    else:
        d.inductor("b", "mid", lines=body)
        d.resistor("mid", "0", lines=body)
    _subckt(d, inner, ["a", "b"], body)
    body = ["X1 p m %s" % inner, "X2 m q %s" % inner]
    d.resistor("m", "0", lines=body, low=3, high=5)
    if d.rng.random() < 0.5:
        body.append("E1 q2 0 q q2 inf")      # a follower inside the subcircuit
        d.kinds.add("opamp")
        ports = ["p", "q2"]
    else:
        ports = ["p", "q"]
    _subckt(d, outer, ports, body)
    b = d.node()
    d.add("%s %s %s %s" % (d.name("X"), d.ref(a), b, outer), ["subckt", "subckt_nested", "R"])
    return b


SECTIONS = [sec_rc_lowpass, sec_cr_highpass, sec_rlc, sec_tank, sec_bridged_t, sec_vcvs,
            sec_vccs, sec_cccs, sec_ccvs, sec_transformer, sec_inverting, sec_noninverting,
            sec_subckt, sec_nested, sec_nullor_call]

SWEEPS = ["dec 5 10 1meg", "dec 10 100 100k", "dec 4 1 10meg", "dec 3 1k 1g", "oct 3 100 102.4k",
          "lin 11 1k 11k", "dec 6 10 1MEG"]


def _layout(rng, lines, kinds):
    """Comment lines, trailing ';' comments, tabs and '+' continuation
    lines, as decks from editors and netlisters have them."""
    out = []
    for line in lines:
        words = line.split(" ")
        element = line[:1].isalpha()
        r = rng.random()
        if r < 0.06:
            out.append(rng.choice(COMMENTS))
            kinds.add("layout")
        if element and len(words) > 3 and r > 0.9:
            cut = rng.randrange(2, len(words))
            out.append(" ".join(words[:cut]))
            out.append("+ " + " ".join(words[cut:]))
            kinds.add("layout")
            continue
        if element and 0.8 < r <= 0.85:
            line = line + rng.choice([" ; trailing note", "\t; note"])
            kinds.add("layout")
        elif element and 0.85 < r <= 0.9:
            line = line.replace(" ", "\t", 1)
            kinds.add("layout")
        out.append(line)
    return out


def generate(seed):
    """Returns a dict: text (the deck), inp, out (node pairs of the ports),
    sweep (the .ac text), kinds (what the deck uses), args (further
    options of the front end: --nullor NAME where an op-amp is a call)."""
    rng = random.Random(seed)
    d = Deck(rng)
    inp = d.rng.choice(["in", "IN1", "vin", "src"])
    d.kinds.add("named_node")
    d.counters["V"] = 1                     # V1 is the port's source
    if rng.random() < 0.2:
        inm = d.node()
        d.add("V1 %s %s dc 0 ac 1" % (inp, inm))
        d.resistor(inm, d.ground(), low=1, high=2)
        port1 = (inp, inm)
    else:
        d.add("V1 %s %s %s" % (inp, d.ground(), rng.choice(["ac 1", "AC 1", "dc 0 ac 1", "AC 1 0"])))
        port1 = (inp, "0")
    node = inp
    chain = [inp]
    # Each menu entry in turn leads some deck, so that a few dozen decks
    # already use every kind.
    first = SECTIONS[seed % len(SECTIONS)]
    count = rng.randint(1, 3)
    sections = [first] + [rng.choice(SECTIONS) for _ in range(count)]
    rng.shuffle(sections)
    opamps = (sec_inverting, sec_noninverting, sec_nullor_call)
    if sum(1 for s in sections if s in opamps) > 2:
        sections = [s for s in sections if s not in (sec_inverting,)] or [sec_rc_lowpass]
    for sec in sections:
        node = sec(d, node)
        chain.append(node)
    # A bridge now and then: a passive element across two nodes of the chain.
    if len(chain) > 2 and rng.random() < 0.3:
        i = rng.randrange(0, len(chain) - 2)
        j = rng.randrange(i + 2, len(chain))
        (d.resistor if rng.random() < 0.5 else d.capacitor)(chain[i], chain[j])
    # A leakage resistor in the megohms now and then.
    if rng.random() < 0.3:
        d.resistor(chain[rng.randrange(1, len(chain))], d.ground(), low=6, high=6)
    # Supplies and bias sources, zeroed for the small-signal analysis.
    if rng.random() < 0.3:
        vdd = d.node()
        d.add("Vdd %s 0 dc 12" % vdd, ["zeroed_source"])
        d.resistor(vdd, chain[rng.randrange(1, len(chain))])
    if rng.random() < 0.3:
        d.add("Ibias %s 0 dc 1m" % chain[rng.randrange(1, len(chain))], ["zeroed_source"])
    out = node
    if rng.random() < 0.15 and len(chain) > 2:
        port2 = (out, chain[rng.randrange(1, len(chain) - 1)])
    else:
        port2 = (out, "0")
    lines = ["* generated deck, seed %d" % seed]
    if d.params:
        # One .param line, or one line per parameter (a parameter defined
        # from another comes after it either way).
        if rng.random() < 0.5:
            lines.append(".param " + " ".join("%s=%s" % p for p in d.params))
        else:
            lines += [".param %s=%s" % p for p in d.params]
    for block in d.subckts:
        lines += block
    lines += d.lines
    lines.append(".end")
    lines = [lines[0]] + _layout(rng, lines[1:], d.kinds)
    return {"text": "\n".join(lines) + "\n", "inp": port1, "out": port2,
            "sweep": rng.choice(SWEEPS), "kinds": sorted(d.kinds),
            "args": ["--nullor", d.nullor] if d.nullor else []}
