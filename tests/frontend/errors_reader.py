"""The SPICE reader on hostile decks: lines without words, files that are
not regular files, the bounds of includes, expansion and expressions,
numbers past a double, and deck text quoted in messages. Each must end in
the reader's own message at its line. Rows as in errors.py; a sixth item
holds further arguments of felib.run (files beside the deck, stdin)."""

import atexit
import os
import shutil
import tempfile


def deck(*lines):
    return "title line\n" + "\n".join(lines) + "\n.end\n"


def calls_per_level(count, levels, leaf):
    """A hierarchy where each definition calls the one below `count` times:
    count**levels calls of the leaf, whose body is `leaf`."""
    lines = [".subckt l0 a b"] + leaf + [".ends"]
    for level in range(1, levels + 1):
        lines.append(".subckt l%d a b" % level)
        lines += ["X%d a b l%d" % (k, level - 1) for k in range(count)]
        lines.append(".ends")
    return deck(*(lines + ["V1 in 0 AC 1", "R1 in out 1k", "X1 in out l%d" % levels]))


def include_chain(depth):
    """A deck whose includes nest `depth` files deep, the last with an element."""
    files = {"i%d.inc" % k: ".include i%d.inc\n" % (k + 1) for k in range(1, depth)}
    files["i%d.inc" % depth] = "R2 out 0 1k\n"
    return deck(".include i1.inc", "V1 in 0 AC 1", "R1 in out 1k"), files


def include_tree(files_deep, fan_out):
    """Files that each include the next `fan_out` times, `files_deep` of them."""
    files = {"t%d.inc" % k: ".include t%d.inc\n" % (k + 1) * fan_out for k in range(1, files_deep)}
    files["t%d.inc" % files_deep] = "R2 out 0 1k\n"
    return deck(*([".include t1.inc"] * fan_out + ["V1 in 0 AC 1", "R1 in out 1k"])), files


# A FIFO to include: opening it would wait for a writer for ever.
FIFO_DIR = tempfile.mkdtemp(prefix="brantel-fifo-")
FIFO = os.path.join(FIFO_DIR, "pipe.lib")
os.mkfifo(FIFO)
atexit.register(shutil.rmtree, FIFO_DIR, True)

CHAIN_9 = include_chain(9)
TREE = include_tree(8, 10)
MIB = 1 << 20
RC_TAIL = ["V1 in 0 AC 1", "R1 in out 1k"]

CASES = [
    # Lines of commas only hold no words: passed over like blank lines.
    ("comma line", [], deck("V1 in 0 AC 1", ",", "R1 in out 1q5"), 1, r"/deck\.cir:4: error: R1: '1q5' is not a number"),
    ("comma lines in a definition", [],
     deck(".subckt s a b", " , ,", "R1 a b 1q5", ",", ".ends", "V1 in 0 AC 1", "X1 in out s"), 1,
     r"/deck\.cir:4: error: R1: '1q5' is not a number"),
    ("comma lines in an included file", [], deck(".include c.lib", "V1 in 0 AC 1", "R1 in out 1q5"), 1,
     r"/deck\.cir:4: error: R1: '1q5' is not a number", {"files": {"c.lib": ",\n.subckt s a b\n,\n.ends\n ,\n.end\n,\n"}}),
    ("comma line as control block end", [], deck(".control", ",", ".endc", "V1 in 0 AC 1", "R1 in out 1q5"), 1,
     r"/deck\.cir:6: error: R1: '1q5'"),
    # Only regular files are read, and each refusal names what the path is.
    ("directory as the deck", ["--out", "a,0", "sub"], None, 1,
     r"^brantel: error: cannot read sub: it is a directory, not a regular file$", {"files": {"sub/x": ""}}),
    ("device as the deck", ["--out", "a,0", "/dev/zero"], None, 1,
     r"^brantel: error: cannot read /dev/zero: it is a character device, not a regular file$"),
    ("FIFO as the deck", ["--out", "a,0", FIFO], None, 1, r"^brantel: error: cannot read .*pipe.lib: it is a FIFO"),
    ("directory included", [], deck(".include sub", *RC_TAIL), 1,
     r"/deck\.cir:2: error: \.include: cannot read .*/sub: it is a directory, not a regular file$",
     {"files": {"sub/x": ""}}),
    ("device included", [], deck(".inc /dev/zero", *RC_TAIL), 1,
     r"/deck\.cir:2: error: \.inc: cannot read /dev/zero: it is a character device, not a regular file$"),
    ("FIFO included", [], deck(".include '%s'" % FIFO, *RC_TAIL), 1,
     r"/deck\.cir:2: error: \.include: cannot read .*pipe.lib: it is a FIFO, not a regular file$"),
    ("include without a name", [], deck(".include", *RC_TAIL), 1, r"/deck\.cir:2: error: \.include needs a file name"),
    # Bounds of the reading: include depth, files, bytes and lines.
    ("includes nine deep", [], CHAIN_9[0], 1, r"i8\.inc:1: error: \.include files nest deeper than 8",
     {"files": CHAIN_9[1]}),
    ("include tree", [], TREE[0], 1,
     r"t\d\.inc:\d+: error: \.include: more than 1000 files to include", {"files": TREE[1]}),
    ("included bytes", [], deck(*([".include big.lib"] * 70 + RC_TAIL)), 1,
     r"/deck\.cir:6[56]: error: \.include: cannot read .*big.lib: the deck and its included files exceed 64 MiB$",
     {"files": {"big.lib": ("*" * 1023 + "\n") * 1024}}),
    ("lines", [], "title\n" + "r\n" * 250001, 1,
     r"/deck\.cir:250002: error: the deck and its included files hold more than 250000 lines$"),
    ("lines of included files", [], deck(*([".include r.lib"] * 3 + RC_TAIL)), 1,
     r"r\.lib:50001: error: the deck and its included files hold more than 250000 lines$",
     {"files": {"r.lib": "R1 a b 1\n" * 100000}}),
    ("standard input past the bound", ["--out", "a,0", "-"], None, 1,
     r"^brantel: error: cannot read standard input: the deck and its included files exceed 64 MiB$",
     {"stdin": "*" * (64 * MIB + 1)}),
    # Bounds of the expansion, met while it runs.
    ("ten calls per level", [], calls_per_level(10, 19, ["R1 a b 1"]), 1,
     r"/deck\.cir:\d+: error: X1\.X0\.X0\..*\.\.\.: the deck expands to more than 600 elements \(V and I sources aside\)"),
    ("two calls per level", [], calls_per_level(2, 19, ["C1 a b 1p"]), 1,
     r"/deck\.cir:\d+: error: .*: the deck expands to more than 600 elements"),
    ("calls of an empty definition", [], calls_per_level(10, 19, []), 1,
     r"/deck\.cir:\d+: error: X\d: more than 20000 subcircuit calls to expand"),
    ("sources", [], deck(*(["V%d in 0 0" % k for k in range(401)] + ["R1 in out 1k"])), 1,
     r"/deck\.cir:402: error: V400: the deck expands to more than 400 V and I sources"),
    ("expanded text", [],
     deck(".subckt s a b", "R1 a b 1" + " " * MIB, ".ends", *(RC_TAIL + ["X%d in out s" % k for k in range(10)])), 1,
     r"/deck\.cir:3: error: the expansion of the deck goes through more than 8 MiB of element and parameter lines"),
    ("expanded expressions", [],
     deck(".subckt s a b", ".param p=" + "1+" * MIB + "1", "R1 a b {p}", ".ends",
          *(RC_TAIL + ["X%d in out s" % k for k in range(10)])), 1,
     r"/deck\.cir:3: error: the expansion of the deck goes through more than 8 MiB"),
    ("expression at the top", [], deck(".param p=" + "1+" * (5 * MIB) + "1", *RC_TAIL), 1,
     r"/deck\.cir:2: error: the expansion of the deck goes through more than 8 MiB"),
    # Expressions nest 200 levels deep at most, in every form of nesting.
    ("nested parentheses", [], deck("V1 in 0 AC 1", "R1 in out {%s1%s}" % ("(" * 50000, ")" * 50000)), 1,
     r"/deck\.cir:3: error: R1: the expression nests deeper than 200 levels of parentheses, signs and powers$"),
    ("a million minus signs", [], deck("V1 in 0 AC 1", "R1 in out {%s1}" % ("-" * 1000000)), 1,
     r"/deck\.cir:3: error: R1: the expression nests deeper than 200"),
    ("power tower", [], deck("V1 in 0 AC 1", "R1 in out {%s1}" % ("1^" * 100000)), 1,
     r"/deck\.cir:3: error: R1: the expression nests deeper than 200"),
    ("nested function calls", [], deck(".param p=%s1%s" % ("abs(" * 30000, ")" * 30000), *RC_TAIL), 1,
     r"/deck\.cir:2: error: parameter p: the expression nests deeper than 200"),
    ("nested braces", [], deck("V1 in 0 AC 1", "R1 in out %s1%s" % ("{" * 100000, "}" * 100000)), 1,
     r"/deck\.cir:3: error: R1: unexpected '\{'$"),
    ("brace never closed", [], deck("V1 in 0 AC 1", "R1 in out {1+(2"), 1,
     r"/deck\.cir:3: error: R1: the expression \{1\+\(2 lacks its closing '\}'$"),
    # Numbers a double cannot hold are refused where they are written.
    ("number past a double", ["--numeric"], deck("V1 in 0 AC 1", "R1 in out 1e400", "R2 out 0 1k"), 1,
     r"/deck\.cir:3: error: R1: the number 1e400 is too large for a double$"),
    ("suffix past a double", [], deck("V1 in 0 AC 1", "C1 in out 1e308meg"), 1,
     r"/deck\.cir:3: error: C1: the number 1e308meg is too large for a double$"),
    ("number below a double", [], deck("V1 in 0 AC 1", "C1 in out 1e-400"), 1,
     r"/deck\.cir:3: error: C1: the number 1e-400 is too small for a double \(it would be read as 0\)$"),
    ("number past a double in an expression", [], deck("V1 in 0 AC 1", "R1 in out {2*1e999}"), 1,
     r"/deck\.cir:3: error: R1: the number 1e999 is too large for a double$"),
    ("product past a double", [], deck("V1 in 0 AC 1", "R1 in out {1/(1e200*1e200)}"), 1,
     r"/deck\.cir:3: error: R1: the value is not finite$"),
    ("parameter past a double", [], deck(".param big=1e309", *RC_TAIL), 1,
     r"/deck\.cir:2: error: parameter big: the number 1e309 is too large for a double$"),
    ("gain past a double", [], deck("V1 in 0 AC 1", "R1 in out 1k", "E1 x 0 out 0 -2e308"), 1,
     r"/deck\.cir:4: error: E1: the number -2e308 is too large"),
    # Deck text in messages: 60 characters at most, control bytes visible.
    ("long token", [], deck("V1 in 0 AC 1", "R1 in out 1q5" + "x" * 5000000), 1,
     r"/deck\.cir:3: error: R1: '1q5x{57}\.\.\.' is not a number$"),
    ("long name", [], deck("V1 in 0 AC 1", "R" + "x" * 1000000 + " in out 1q5"), 1,
     r"/deck\.cir:3: error: Rx{59}\.\.\.: '1q5' is not a number$"),
    ("long control word", [], deck("V1 in 0 AC 1", "." + "z" * 1000000), 1,
     r"/deck\.cir:3: error: unknown control line \.z{59}\.\.\.$"),
    ("long include name", [], deck(".include " + "n" * 100000, *RC_TAIL), 1,
     r"/deck\.cir:2: error: \.include: cannot read .{60}\.\.\.: File name too long$"),
    ("long subcircuit name", [], deck("V1 in 0 AC 1", "X1 in out " + "s" * 100000), 1,
     r"/deck\.cir:3: error: X1: no subcircuit named s{60}\.\.\. in the deck$"),
    ("control bytes", [], deck("V1 in 0 AC 1", "R1 in out 1\x01\x1bq"), 1,
     r"/deck\.cir:3: error: R1: '1\\x01\\x1bq' is not a number$"),
    ("NUL byte", [], deck("V1 in 0 AC 1", "R1 in out 1k\0"), 1,
     r"/deck\.cir:3: error: the line holds a NUL byte \(is this a text file\?\)$"),
    ("NUL byte in an included file", [], deck(".include n.lib", *RC_TAIL), 1,
     r"n\.lib:2: error: the line holds a NUL byte", {"files": {"n.lib": "* models\n\0\n"}}),
    # Line ends of other systems: a lone CR ends a line too.
    ("CR line ends", [], "title\rV1 in 0 AC 1\r\rR1 in out 1q5\r", 1, r"/deck\.cir:4: error: R1: '1q5' is not a number$"),
    ("CR LF line ends", [], "title\r\nV1 in 0 AC 1\r\nR1 in out 1q5\r\n", 1, r"/deck\.cir:3: error: R1: '1q5'"),
    # Short lines of every kind name what they lack.
    ("subckt without a name", [], deck(".subckt", ".ends", *RC_TAIL), 1, r"/deck\.cir:2: error: \.subckt needs a name$"),
    ("call without a subcircuit", [], deck("V1 in 0 AC 1", "X1"), 1,
     r"/deck\.cir:3: error: X1: expected NAME NODE\.\.\. SUBCIRCUIT$"),
    ("lone coupling", [], deck("V1 in 0 AC 1", "R1 in out 1k", "K1"), 1, r"/deck\.cir:4: error: K1: expected NAME"),
    ("lone source", [], deck("V1"), 1, r"/deck\.cir:2: error: V1: expected NAME NODE NODE"),
    ("param without a name", [], deck(".param =1", *RC_TAIL), 1,
     r"/deck\.cir:2: error: a parameter name is missing before '='$"),
    ("param without a value", [], deck(".param a=", *RC_TAIL), 1, r"/deck\.cir:2: error: parameter a has no value$"),
    ("param in parentheses", [], deck(".param (a=1)", *RC_TAIL), 1, r"/deck\.cir:2: error: \.param needs name=value$"),
    ("param of two equals", [], deck(".param a==1", *RC_TAIL), 1, r"/deck\.cir:2: error: a parameter name is missing"),
    ("equals without a name", [], deck("V1 in 0 AC 1", "R1 in out = 2"), 1,
     r"/deck\.cir:3: error: R1: '=' without a parameter name$"),
    ("equals at the end", [], deck("V1 in 0 AC 1", "R1 in out r ="), 1, r"/deck\.cir:3: error: R1: expected name=value"),
]
