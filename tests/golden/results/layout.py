"""Printed layout of the result cases: headers, frames, polynomial bodies,
formula lines, edge tables and the fixed trace texts.

Nothing here knows about networks. The cases (make_expected.py) hand in
what was worked out on paper for each function: the terms of numerator and
denominator after correction and cancellation, the edge lists and the tree
counts. This module only writes them in the program's printf formats, so
that no blank or line end is lost by typing the files by hand.
"""

PROGRAM = {"47b": "brantel47b", "47a": "brantel47a", "46a": "brantel46a"}

# Catalogue rows: family, subscript terminals (fields 3 to 6), the three
# quantities with their terminal pairs, sign, numerator and denominator.
# Terminal 0 is +port1, 1 is -port1, 2 is +port2, 3 is -port2.
P1, P2 = (0, 1), (2, 3)
ROWS = {
    "g11": ("g", P1 + P1, ("i", P1), ("v", P1), ("i", P2), +1, "V", "Wijij"),
    "g12": ("g", P1 + P2, ("i", P1), ("i", P2), ("v", P1), -1, "Wklij", "Wijij"),
    "g21": ("g", P2 + P1, ("v", P2), ("v", P1), ("i", P2), +1, "Wijkl", "Wijij"),
    "g22": ("g", P2 + P2, ("v", P2), ("i", P2), ("v", P1), +1, "Uijkl", "Wijij"),
    "h11": ("h", P1 + P1, ("v", P1), ("i", P1), ("v", P2), +1, "Uijkl", "Wklkl"),
    "h12": ("h", P1 + P2, ("v", P1), ("v", P2), ("i", P1), +1, "Wklij", "Wklkl"),
    "h21": ("h", P2 + P1, ("i", P2), ("i", P1), ("v", P2), -1, "Wijkl", "Wklkl"),
    "h22": ("h", P2 + P2, ("i", P2), ("v", P2), ("i", P1), +1, "V", "Wklkl"),
    "y11": ("y", P1 + P1, ("i", P1), ("v", P1), ("v", P2), +1, "Wklkl", "Uijkl"),
    "y12": ("y", P1 + P2, ("i", P1), ("v", P2), ("v", P1), -1, "Wklij", "Uijkl"),
    "y21": ("y", P2 + P1, ("i", P2), ("v", P1), ("v", P2), -1, "Wijkl", "Uijkl"),
    "y22": ("y", P2 + P2, ("i", P2), ("v", P2), ("v", P1), +1, "Wijij", "Uijkl"),
    "z11": ("z", P1 + P1, ("v", P1), ("i", P1), ("i", P2), +1, "Wijij", "V"),
    "z12": ("z", P1 + P2, ("v", P1), ("i", P2), ("i", P1), +1, "Wklij", "V"),
    "z21": ("z", P2 + P1, ("v", P2), ("i", P1), ("i", P2), +1, "Wijkl", "V"),
    "z22": ("z", P2 + P2, ("v", P2), ("i", P2), ("i", P1), +1, "Wklkl", "V"),
    "A": ("A", P2 + P1, ("v", P1), ("v", P2), ("i", P2), +1, "Wijij", "Wijkl"),
    "B": ("B", P2 + P1, ("v", P1), ("-i", P2), ("v", P2), +1, "Uijkl", "Wijkl"),
    "C": ("C", P2 + P1, ("i", P1), ("v", P2), ("i", P2), +1, "V", "Wijkl"),
    "D": ("D", P2 + P1, ("i", P1), ("-i", P2), ("v", P2), +1, "Wklkl", "Wijkl"),
    "a": ("a", P1 + P2, ("v", P2), ("v", P1), ("i", P1), +1, "Wklkl", "Wklij"),
    "b": ("b", P1 + P2, ("v", P2), ("-i", P1), ("v", P1), +1, "Uijkl", "Wklij"),
    "c": ("c", P1 + P2, ("i", P2), ("v", P1), ("i", P1), +1, "V", "Wklij"),
    "d": ("d", P1 + P2, ("i", P2), ("-i", P1), ("v", P1), +1, "Wijij", "Wklij"),
}
ROW_ORDER = list(ROWS)

TOPOFUN_NUMBER = {"V": 0, "Wijkl": 1, "Wijij": 2, "Wklkl": 3, "Wklij": 4, "Uijkl": 5}
FORM = {"V": 0, "Wijkl": 2, "Wijij": 2, "Wklkl": 2, "Wklij": 2, "Uijkl": 6}


def tree_kind(topofun):
    return 1 if topofun == "V" else 3 if topofun == "Uijkl" else 2


def header(row, labels):
    family, sub, num, den, zero = ROWS[row][:5]
    L = labels
    return (" Function:\n %s( %d, %d; %d, %d) = %s( %d, %d)/%s( %d, %d) for %s( %d, %d)=0\n"
            % (family, L[sub[0]], L[sub[1]], L[sub[2]], L[sub[3]],
               num[0], L[num[1][0]], L[num[1][1]],
               den[0], L[den[1][0]], L[den[1][1]],
               zero[0], L[zero[1][0]], L[zero[1][1]]))


def formula_line(row):
    sign, num, den = ROWS[row][5:]
    return ("Topological formula: %s(%s, %d-trees) / (%s, %d-trees)\n"
            % (" " if sign > 0 else "-", num, tree_kind(num), den, tree_kind(den)))


def symbol(name, exponent, rational):
    text = " * " if rational else ""
    if exponent == 1:
        return text + " %s   " % name
    return text + " %s^%-2d" % (name, exponent)


def parse_symbols(text):
    """'r1 c1^2' -> [('r1', 1), ('c1', 2)], in the order written (which the
    cases write in symbol-index order)."""
    out = []
    for word in text.split():
        name, _, exp = word.partition("^")
        out.append((name, int(exp) if exp else 1))
    return out


def body(groups, rational):
    """groups: [(printed power, [(value, 'symbols'), ...]), ...]"""
    text = ""
    for power, terms in groups:
        text += ("\n + s^%-2d * (\n" if rational else "\n + s^%-2d (\n") % power
        for value, symbols in terms:
            text += "         "
            if rational and value > 0:
                text += "+"
            text += "%g" % value
            for name, exponent in parse_symbols(symbols):
                text += symbol(name, exponent, rational)
            text += "\n"
        text += "        )"
    if not groups:
        text += "\n        0"
    return text + "\n"


def frame(num, den, rational):
    if rational:
        return ("\n Function =\n  ((\n" + body(num, True) + "\n )/(\n" + body(den, True)
                + "\n ))\n\n" + "\n End:\n\n")
    return "\n Numerator:\n" + body(num, False) + "\n Denominator:\n" + body(den, False) + "\n End:\n\n"


def function(row, labels, num, den, rational, between=""):
    """One selected function: header, whatever the trace bits print before
    the frame, and the frame with both bodies."""
    return header(row, labels) + between + frame(num, den, rational)


# Trace texts -------------------------------------------------------------

def resource_report(names, nodes, passive, active):
    return (" currently configured resource limits:\n"
            "branch name list limit:90, used:%d\n"
            "node list limit:35, used:%d\n"
            "passive edges limit:60, used:%d\n"
            "active edges limit:30, used:%d\n" % (names, nodes, passive, active))


def setup_line(topofun):
    return "Topological formula: (%s, %d-trees) \n" % (topofun, tree_kind(topofun))


def product_line(minty_nodes, edges, topofun):
    return ("product:: minty_nodes:%d, edges:%d, actual_nodes:%d, form:%d, topofun:%d\n"
            % (minty_nodes, edges, minty_nodes - 1, FORM[topofun], TOPOFUN_NUMBER[topofun]))


def counts(raw, common):
    return "raw i-trees  evaluated:%9d\nqualified common trees:%9d\n" % (raw, common)


def edge_listing(topofun, edges, names):
    """The edge table and both graph listings of one enumeration.
    edges: [(d0, (v1, v2), (i1, i2))]; names: {index: (text, fmap, powermap,
    branchmap)} for every d0 used, port slots included."""
    text = "i d0[i] dmap[i] fmap[d0[i]] dpowermap[i] powermap[d0[i]] dbranchmap[i] branchmap[d0[i]]\n"
    for i, (d0, _, _) in enumerate(edges, 1):
        _, fmap, powermap, branchmap = names[d0]
        text += "%2d %2d %2d %2d %2d %2d %2d %2d\n" % (i, d0, fmap, fmap, powermap, powermap, branchmap, branchmap)
    text += "only %s-trees are accepted\n" % {0: "1", 2: "2"}.get(FORM[topofun], "3")
    text += "i-graph to generate i-trees:\nname:edge#,nameindex,node1,#node2#\n"
    for i, (d0, _, ipair) in enumerate(edges, 1):
        text += "%5s: d0[%3d]=%3d, d1=%3d, d2=%3d\n" % (names[d0][0], i, d0, ipair[0], ipair[1])
    text += "\n\n"
    text += "v-graph to check i-trees:\nname:edge#,nameindex,node1,#node2#\n"
    for i, (d0, vpair, _) in enumerate(edges, 1):
        text += "%5s: d0[%3d]=%3d, d1=%3d, d2=%3d\n" % (names[d0][0], i, d0, vpair[0], vpair[1])
    text += "\n" + " " * 1024 + "\n"
    return text


def cancel_listing(sign, gcd, symbols=""):
    line = "common factors to cancel in all terms of both num and denom:\n%s%d " % ("+" if sign > 0 else "-", gcd)
    for name, exponent in parse_symbols(symbols):
        line += symbol(name, exponent, False)
    return 2 * (line + "\n")


def ohm_listing(symbols):
    text = "these ohm-unit factors modify all terms of both num and denom:\n"
    for name, exponent in parse_symbols(symbols):
        text += symbol(name, exponent, False)
    return (text + "\n"
            "note that s*L, s*M, and R represent s/L, s/M, and 1/R in the following function:\n")


ENTRY_LINES = ("print_tree_buf entered\n"
               "copy numerator called\n"
               "copy denominator called\n"
               "combineinit called\n"
               "fixup called\n"
               "fixup entered, eval_branchtag for numerator called\n"
               "eval_branchtag for denominator called\n"
               "correctunits for numerator called\n"
               "correctunits for denominator called\n"
               "makecancellationlist for numerator called\n"
               "makecancellationlist for denominator called\n"
               "evaluateliterals for numerator called\n"
               "evaluateliterals for denominator called\n")


# Whole run ---------------------------------------------------------------

def split_netlists(text):
    """The echo of each netlist runs to its end keyword; what follows it is
    echoed by the next read (the look-ahead separator first)."""
    parts, start = [], 0
    lines = text.split("\n")
    offset = 0
    for line in lines:
        offset_end = offset + len(line)
        if line.strip() in ("end", "e"):
            parts.append(text[start:offset_end])
            start = offset_end
        offset = offset_end + 1
    return parts, text[start:]


def run(version, input_text, evaluations):
    """evaluations: one text per netlist, everything printed after the
    completion's "\\n\\n"."""
    netlists, tail = split_netlists(input_text)
    assert len(netlists) == len(evaluations)
    out = "{program file name %s}\n" % PROGRAM[version]
    for echo, evaluation in zip(netlists, evaluations):
        out += "\ninput data:\n" + echo + "\n\n" + evaluation
    return out + "\ninput data:\n" + tail + "{elapsed time: #/1000 sec.}\n"
