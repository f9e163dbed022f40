"""Seeded generator of test netlists.

One seed gives one netlist: a connected network of 2 to 10 labelled nodes
(a random tree of one-ports joins every node, further elements of every
kind are laid across random node pairs), a random port statement, and at
random: "x" negations, repeated symbol names, "p" selections (primary and
alternate names, now and then one that matches nothing), an "n"
statement, floating normalizing networks for "n1"/"n2" (resistive or
reactive), a trace statement for the output form, and the textual
variety of the language (separators, comments, upper-case keywords,
leading zeros). The netlist is fully valued, fully symbolic or partly
valued. The same seed always gives the same text.
"""

import random

from . import netlist as NL

KIND_LETTER = {"r": "r", "l": "l", "c": "c", "g": "g", "y": "y", "z": "z",
               "gm": "gm", "u": "u", "b": "b", "rm": "rm", "o": "o", "gy": "gy", "m": "m"}
UPPER = {"r": "R", "l": "L", "c": "C", "g": "G", "y": "Y", "z": "Z", "gm": "GM",
         "u": "U", "b": "B", "rm": "RM", "o": "O", "gy": "GY", "m": "M"}
ONE_PORTS = ("r", "l", "c", "g", "y", "z")
TWO_PORTS = ("gm", "u", "b", "rm", "o", "gy", "m")
NULLOR_COST = {"u": 1, "b": 1, "rm": 2, "o": 1, "m": 2}


def _value_text(rng, v):
    """A numeric value written in one of the forms the lexer reads."""
    style = rng.random()
    if style < 0.55:
        return "%.3g" % v
    if style < 0.7:
        m, e = ("%.2e" % v).split("e")
        return "%se%d" % (m.rstrip("0").rstrip("."), int(e))
    if style < 0.85:
        digits = ("%.2g" % v)
        if digits.startswith("0."):
            return digits[1:]
        return digits
    m = int(round(v * 100))
    return "%de-2" % m if m else "%.3g" % v


def _round_value(v):
    return float("%.3g" % v)


class Gen:
    def __init__(self, seed):
        self.rng = random.Random(seed * 7919 + 17)
        self.seed = seed
        self.names = {}
        self.counter = 0

    def name(self, kind):
        rng = self.rng
        self.counter += 1
        if rng.random() < 0.12:
            base = UPPER[kind]
        else:
            base = KIND_LETTER[kind]
        suffix = str(self.counter)
        if rng.random() < 0.1:
            # Free-form suffixes, chosen so that they never turn a one-port
            # into gm/gy/rm (second letter m or y).
            suffix = rng.choice(["x", "in", "out", "f", "L", "_", "q"]) + suffix
        return base + suffix


def _value_for(rng, kind):
    if kind in ONE_PORTS:
        return _round_value(10 ** rng.uniform(-0.7, 0.7))
    if kind == "m":
        return _round_value(10 ** rng.uniform(-1.0, -0.2))
    mag = _round_value(10 ** rng.uniform(-0.5, 0.5))
    return -mag if rng.random() < 0.3 else mag


MAX_TREES = 6000


def generate(seed):
    """Returns (text, info) for one seed. Networks whose tree enumeration
    would be long are drawn again with fewer elements (the same seed
    always ends with the same netlist)."""
    from . import topodet
    for attempt in range(40):
        text, info = _generate(seed, attempt)
        nl = NL.parse(text)[0]
        count = 0.0
        if any(r < 24 for r in nl.rows):
            count = topodet.tree_count(topodet.plain_graph(nl)[0])
        if any(r >= 24 for r in nl.rows):
            count = max(count, topodet.tree_count(topodet.embedded_graph(nl, False)[0]))
        limit = MAX_TREES if info["variant"] != "symbolic" else MAX_TREES // 6
        if count <= limit:
            info["trees"] = count
            return text, info
    raise RuntimeError("no netlist for seed %d" % seed)


def _generate(seed, attempt):
    g = Gen(seed)
    if attempt:
        g.rng = random.Random(seed * 7919 + 17 + 1000003 * attempt)
    rng = g.rng
    k = rng.randint(2, 10)
    pool = list(range(0, 40)) if rng.random() < 0.8 else list(range(0, 1000))
    labels = rng.sample(pool, k)
    if 0 not in labels and rng.random() < 0.6:
        labels[rng.randrange(k)] = 0
    variant = rng.choices(["valued", "symbolic", "partial"], [0.45, 0.35, 0.2])[0]
    small = k <= 5
    elements = []   # (kind, name, labels, negated)

    def add(kind, labs, name=None, negated=False):
        elements.append([kind, name or g.name(kind), list(labs), negated])

    # A random tree of one-ports keeps the network in one piece.
    order = labels[:]
    rng.shuffle(order)
    for i in range(1, k):
        a = order[i]
        b = order[rng.randrange(i)]
        add(rng.choice(ONE_PORTS), (a, b) if rng.random() < 0.5 else (b, a))
    budget_nullor = 3 if not small else 2
    extras = rng.randint(0, k + 2 if not small else k + 1)
    extras = max(0, extras - attempt // 2)
    if variant == "symbolic":
        extras = min(extras, 4 if k <= 4 else 2)
    for _ in range(extras):
        if rng.random() < 0.35:
            kind = rng.choice(ONE_PORTS)
        else:
            kind = rng.choice(TWO_PORTS)
        cost = NULLOR_COST.get(kind, 0)
        if cost > budget_nullor:
            kind = rng.choice(("gm", "gy") + ONE_PORTS)
            cost = 0
        budget_nullor -= cost
        if kind in ONE_PORTS:
            a, b = rng.sample(labels, 2)
            add(kind, (a, b))
        else:
            out = rng.sample(labels, 2)
            inn = rng.sample(labels, 2)
            add(kind, out + inn)
    # Repeated symbols: an element takes the name of an earlier one of its kind.
    for el in elements[1:]:
        if rng.random() < 0.12:
            same = [e for e in elements if e[0] == el[0] and e is not el and e[1] != el[1]]
            if same:
                el[1] = rng.choice(same)[1]
    for el in elements:
        if rng.random() < 0.12:
            el[3] = True
    rng.shuffle(elements)

    # Ports.
    style = rng.random()
    if style < 0.6 and k >= 3:
        gnd = rng.choice(labels)
        a, b = rng.sample([x for x in labels if x != gnd], 2)
        port = [a, gnd, b, gnd]
    elif style < 0.8 and k >= 4:
        port = rng.sample(labels, 4)
    elif style < 0.97 and k >= 3:
        a, b, c = rng.sample(labels, 3)
        port = [a, b, c, b] if rng.random() < 0.5 else [a, b, b, c]
    else:
        a, b = rng.sample(labels, 2)
        port = [a, b, a, b] if rng.random() < 0.5 else [a, b, b, a]

    # Normalizing networks, floating, on labels of their own.
    norm = {}
    stmts_norm = []
    if rng.random() < 0.15:
        free = [x for x in range(40, 100) if x not in labels]
        rng.shuffle(free)
        reactive = rng.random() < 0.5
        for kport in rng.choice([(1,), (2,), (1, 2)]):
            na, nb = free.pop(), free.pop()
            stmts_norm.append(("n%d" % kport if rng.random() < 0.8 else "N%d" % kport, na, nb))
            kinds = ("r", "g", "y", "z") + (("c", "l") if reactive else ())
            n_el = rng.randint(1, 3)
            if n_el == 1:
                kind = rng.choice(kinds)
                if reactive:
                    kind = rng.choice(("c", "l"))
                add(kind, (na, nb))
            else:
                mid = free.pop()
                k1 = rng.choice(kinds)
                k2 = rng.choice(kinds)
                if reactive and k1 not in ("c", "l") and k2 not in ("c", "l"):
                    k2 = rng.choice(("c", "l"))
                add(k1, (na, mid))
                add(k2, (mid, nb))
                if n_el == 3:
                    add(rng.choice(kinds), (na, nb))
                if reactive and rng.random() < 0.25:
                    # Two coupled inductors inside the network.
                    add("l", (na, mid))
                    add("l", (mid, nb))
                    add("m", (na, mid, mid, nb))
            norm[kport] = (na, nb)

    # Selections.
    sel = None
    if norm:
        rows = rng.sample(range(24, 32), rng.randint(2, 5))
        if rng.random() < 0.3:
            rows.append(rng.randrange(24))
        sel = rows
    elif rng.random() < 0.5:
        sel = rng.sample(range(32), rng.randint(1, 8))
    p_words = []
    if sel is not None:
        for r in sel:
            row = NL.ROWS[r]
            p_words.append(row["alt"] if rng.random() < 0.3 else row["name"])
        if rng.random() < 0.1:
            p_words.insert(rng.randrange(len(p_words) + 1), rng.choice(["Y1", "g1", "yy12", "gG1", "S5"]))

    # Values.
    values = {}
    for el in elements:
        values.setdefault(el[1], _value_for(rng, el[0]))
    valued = set()
    names = list(dict.fromkeys(e[1] for e in elements if e[0] != "o"))
    if variant == "valued":
        valued = set(names)
    elif variant == "partial":
        valued = {n for n in names if rng.random() < 0.6}

    # Which occurrences of a valued symbol carry a "v": all, only one, or
    # the first with the true value and later ones with decoy values (the
    # first value given to a symbol wins).
    policy = {n: rng.choice(["all", "one", "decoy"]) for n in valued}
    occ = {}
    for el in elements:
        occ.setdefault(el[1], []).append(el)
    carry = {}
    for n in valued:
        els = occ[n]
        pol = policy[n]
        if pol == "one" or len(els) == 1:
            carry[id(rng.choice(els))] = values[n]
        elif pol == "all":
            for e in els:
                carry[id(e)] = values[n]
        else:
            carry[id(els[0])] = values[n]
            for e in els[1:]:
                carry[id(e)] = _round_value(values[n] * rng.uniform(1.5, 3))

    if variant == "symbolic":
        trace = 4096
    else:
        trace = rng.choice([0, 0, 4096, 4096, 64, 4096 + 64, 32, 4096 + 32])

    # Statements in a random order: elements keep their order, the others
    # go anywhere between them.
    out = []
    others = []
    others.append(("f", port))
    for w in p_words:
        others.append(("p", w))
    if norm or rng.random() < 0.3:
        nv = rng.choice([0, 0, 1, 1, 2, 3, 7]) if rng.random() < 0.8 else None
        if nv is not None:
            others.append(("n", nv))
    for st in stmts_norm:
        others.append(("nn", st))
    others.append(("t", trace))
    slots = [[] for _ in range(len(elements) + 1)]
    for o in others:
        slots[rng.randrange(len(slots))].append(o)

    def lab(x):
        return ("00%d" % x) if rng.random() < 0.03 else str(x)

    def kw(word):
        return word.upper() if rng.random() < 0.15 else word

    def emit_other(o):
        t, v = o
        if t == "f":
            out.append("%s %s" % (kw("f"), " ".join(lab(x) for x in v)))
        elif t == "p":
            out.append("%s %s" % (kw("p"), v))
        elif t == "n":
            out.append("%s %d" % (kw("n"), v))
        elif t == "nn":
            out.append("%s %s %s" % (v[0], lab(v[1]), lab(v[2])))
        elif t == "t":
            out.append("%s %d" % (kw("t"), v))

    for i, el in enumerate(elements):
        for o in slots[i]:
            emit_other(o)
        kind, name, labs, neg = el
        pre_value = None
        if id(el) in carry and rng.random() < 0.08:
            # A value written before its element, after a statement that is
            # not an element, goes to the next element.
            pre_value = carry.pop(id(el))
        if neg:
            out.append(kw("x"))
            if rng.random() < 0.2:
                out.append("%s %d" % (kw("t"), trace))
        if pre_value is not None:
            # The statement before the value must not be an element, or the
            # value would go to that element.
            out.append("%s %d" % (kw("t"), trace))
            out.append("%s %s" % (kw("v"), _value_text(rng, pre_value)))
        text = "%s %s" % (name, " ".join(lab(x) for x in labs))
        if id(el) in carry:
            text += " %s %s" % (kw("v"), _value_text(rng, carry[id(el)]))
        out.append(text)
    for o in slots[-1]:
        emit_other(o)
    out.append(rng.choice(["e", "end", "E", "END", "e"]))

    # Separators and comments.
    pieces = []
    for i, s in enumerate(out):
        if rng.random() < 0.05:
            s = "{note %d {nested}} %s" % (i, s)
        if rng.random() < 0.1:
            s = s.replace(" ", rng.choice([",", ";", "\t", ", "]), 1)
        pieces.append(s)
        pieces.append(rng.choice(["\n"] * 8 + [" ", "; ", "\t"]))
    text = "{verify seed=%d variant=%s}\n" % (seed, variant) + "".join(pieces).rstrip() + "\n"
    info = {"seed": seed, "variant": variant, "nodes": k, "norm": sorted(norm),
            "kinds": sorted({e[0] for e in elements})}
    return text, info
