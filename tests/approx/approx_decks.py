"""SPICE small-signal decks for the approximate analysis: the subset the
benchmark decks use (R, C, L, G, E and one AC voltage source), turned into
the filters' netlist language, run through ngspice's .ac and through the
approximation driver.

A deck names what to check in a comment line:
    * approx: out=NODE [check]
NODE is the output node (port 2 is NODE to ground); port 1 is the AC source.
`check` marks the decks small enough for the test suite.
"""

import os
import re
import subprocess
import tempfile

SUFFIX = [("meg", 1e6), ("mil", 25.4e-6), ("f", 1e-15), ("p", 1e-12), ("n", 1e-9), ("u", 1e-6),
          ("m", 1e-3), ("k", 1e3), ("g", 1e9), ("t", 1e12)]


def value(text):
    """A SPICE number: scale suffix, trailing units ignored."""
    m = re.match(r"^([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)([a-zA-Z]*)$", text)
    if not m:
        raise ValueError("not a number: " + text)
    number, rest = float(m.group(1)), m.group(4).lower()
    for suffix, scale in SUFFIX:
        if rest.startswith(suffix):
            return number * scale
    return number


def read_deck(path):
    """(elements, meta): elements as (kind, name, nodes, value)."""
    with open(path) as f:
        lines = f.read().splitlines()[1:]  # the title line
    joined = []
    for line in lines:
        line = line.split(";")[0].rstrip()
        if line.startswith("+") and joined:
            joined[-1] += " " + line[1:]
        else:
            joined.append(line)
    meta = {}
    elements = []
    for line in joined:
        s = line.strip()
        if not s:
            continue
        if s.startswith("*"):
            m = re.match(r"\*\s*approx:\s*(.*)", s)
            if m:
                for word in m.group(1).split():
                    key, _, val = word.partition("=")
                    meta[key.lower()] = val or True
            continue
        if s.startswith("."):
            if s.lower().startswith(".end"):
                break
            continue
        words = s.split()
        kind = words[0][0].upper()
        if kind in "RCL":
            elements.append((kind, words[0], words[1:3], value(words[3])))
        elif kind in "GE":
            elements.append((kind, words[0], words[1:5], value(words[5])))
        elif kind == "V":
            elements.append((kind, words[0], words[1:3], None))
        else:
            raise ValueError("element not in the subset: " + s)
    return elements, meta


def native_name(kind, name):
    n = name.lower()
    if kind == "G":
        n = n if n.startswith("gm") else "gm" + n[1:]
    elif kind == "E":
        n = "u" + n[1:]
    if kind == "R" and (n.startswith("rm")):
        raise ValueError("a resistor's name must not begin with rm: " + name)
    if kind == "G" and n.startswith("gy"):
        raise ValueError("a transconductance's name must not begin with gy: " + name)
    if len(n) > 12:
        raise ValueError("name too long: " + name)
    return n


def to_native(elements, meta):
    """The deck in the filters' language, and the map of node names to labels."""
    labels = {"0": 0, "gnd": 0}

    def label(node):
        node = node.lower()
        if node not in labels:
            labels[node] = len([k for k in labels if labels[k] != 0]) + 1
        return labels[node]

    out = []
    port1 = None
    for kind, name, nodes, val in elements:
        if kind == "V":
            if port1 is not None:
                raise ValueError("more than one voltage source")
            port1 = [label(n) for n in nodes]
            continue
        terminals = " ".join(str(label(n)) for n in nodes)
        out.append("%s %s v %.17g" % (native_name(kind, name), terminals, val))
    if port1 is None:
        raise ValueError("no input source")
    out.append("f %d %d %d 0" % (port1[0], port1[1], label(meta["out"])))
    out.append("e")
    return "\n".join(out) + "\n", labels


def ngspice_response(deck_path, out_node, f1, f2, per_decade):
    """[(hz, complex v(out))] of the deck's .ac with the source at AC 1."""
    with open(deck_path) as f:
        text = f.read()
    body = re.split(r"(?im)^\.end\s*$", text)[0]
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "ac.txt")
        deck = os.path.join(tmp, "deck.cir")
        with open(deck, "w") as f:
            f.write(body)
            f.write("\n.control\nac dec %d %g %g\nwrdata %s v(%s)\n.endc\n.end\n" % (per_decade, f1, f2, data, out_node))
        # ngspice -b exits with 1 when the deck has no .print line; the data file tells.
        done = subprocess.run(["ngspice", "-b", deck], capture_output=True, timeout=120)
        if not os.path.exists(data):
            raise RuntimeError("ngspice wrote no data: " + done.stderr.decode(errors="replace"))
        rows = []
        with open(data) as f:
            for line in f:
                p = line.split()
                if len(p) >= 3:
                    rows.append((float(p[0]), complex(float(p[1]), float(p[2]))))
        return rows


def run_tool(tool, native_text, function, eps, method="auto", band=None, freqs=None, timeout=600):
    """The driver's report as a dict: band, counts, eps used, error, terms,
    and the responses at freqs."""
    with tempfile.TemporaryDirectory() as tmp:
        net = os.path.join(tmp, "deck.net")
        with open(net, "w") as f:
            f.write(native_text)
        args = [tool, net, function, repr(eps), method]
        if band:
            args += ["--band", "%g:%g" % band]
        if freqs:
            fl = os.path.join(tmp, "freqs.txt")
            with open(fl, "w") as f:
                f.write("\n".join("%.10g" % x for x in freqs) + "\n")
            args += ["--freqs", fl]
        done = subprocess.run(args, capture_output=True, text=True, timeout=timeout)
    if done.returncode != 0:
        raise RuntimeError("approx_tool failed: " + done.stderr)
    return parse_report(done.stdout)


def parse_report(text):
    """The driver's printed report as a dict."""
    report = {"num": [], "den": [], "response": []}
    part = None
    for line in text.splitlines():
        w = line.split()
        if not w:
            continue
        if w[0] == "sign":
            report["sign"] = int(w[1])
        elif w[0] == "method":
            report["method"] = w[1]
        elif w[0] == "band" and w[1] != "error":
            report["band"] = (float(w[1]), float(w[2]))
        elif w[0] in ("numerator", "denominator") and len(w) > 1:
            report[w[0][:3] + "_kept"] = int(w[2])
            report[w[0][:3] + "_exact"] = float(w[-1])
            report[w[0][:3] + "_counted"] = "most" not in line
        elif w[0] == "eps":
            report["eps_used"] = float(w[2])
        elif w[0] == "band" and w[1] == "error":
            report["error"] = float(w[2])
            report["error_db"] = float(w[4])
            report["error_deg"] = float(w[6])
            report["within"] = "(within)" in line
        elif w[0] == "seconds":
            report["seconds"] = float(w[1])
        elif w[0] in ("numerator", "denominator"):
            part = w[0][:3]
        elif w[0] == "response":
            part = "response"
        elif part in ("num", "den") and w[0].startswith("s^"):
            report[part].append((int(w[0][2:]), float(w[-1].strip("()"))))
        elif part == "response":
            x = [float(v) for v in w]
            report["response"].append((x[0], complex(x[1], x[2]), complex(x[3], x[4])))
    return report


def printed_value(report, hz):
    """The printed approximate function at j 2 pi hz, from its printed terms."""
    import cmath
    s = complex(0, 2 * cmath.pi * hz)
    num = sum(v * s ** k for k, v in report["num"])
    den = sum(v * s ** k for k, v in report["den"])
    return report["sign"] * num / den
