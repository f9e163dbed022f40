"""Judging the program's printed functions of one netlist.

Per printed function: the header and printing formats are checked against
the catalogue and the printing rules; the symbols left in the result must
be symbols of the netlist without a value (plus Y0 or Z0 in scattering
results); then the function is evaluated at a few points s = jw and
compared with the numeric judge (ngspice, or for scattering functions
with reactive normalizing networks the determinant judge), and for fully
symbolic netlists also with Maxima.

A function whose printed denominator is 0 is skipped, but only after the
verifier's own nodal analysis has found its defining condition singular
(the function is genuinely undefined); otherwise it is a disagreement.

Tolerance of a numeric comparison at one point (README.md, "Tolerance"):
each printed coefficient has at most six significant digits, so it is
within 5e-6 of its own magnitude of the exact value. With
eN = 5e-6 * sum |printed term| |s|^power over the numerator (eD likewise)
the printed quotient H = N/D is within |H| (eN/|N| + eD/|D|) (first
order) of the exact one. The judge's own error is taken as 2e-9 |Hs| plus
an absolute floor of 1e-9 times the magnitude of the quantities in its
solution. A point where eD/|D| > 1e-2 says nothing (the printed
denominator is indistinguishable from 0 there) and is not used.
"""

import cmath
import hashlib
import math
import random

from . import expr as X
from . import maxima as MX
from . import mna, spice, topodet
from .netlist import ROWS
from .outparse import evaluate

REL_PRINT = 5.0e-6
ZERO_DEN = 1e-2


class Outcome:
    def __init__(self, netlist_id, row, judge, verdict, detail=""):
        self.netlist_id = netlist_id
        self.row = row
        self.judge = judge
        self.verdict = verdict
        self.detail = detail

    def line(self):
        name = ROWS[self.row]["name"] if isinstance(self.row, int) else str(self.row)
        return "%s %s [%s] %s: %s" % (self.verdict.upper(), self.netlist_id, self.judge, name, self.detail)


def expected_header(nl, row):
    r = ROWS[row]
    L = nl.port
    sub = tuple(L[i] for i in r["sub"])
    if row >= 24:
        word = {0: "Y0", 1: "Z0"}.get(nl.normalization, "unity")
        return " %s( %d, %d; %d, %d) for %s normalization" % ((r["family"],) + sub + (word,))
    parts = []
    for q, pair in (r["num"], r["den"], r["zero"]):
        parts += [q, L[pair[0]], L[pair[1]]]
    return (" %s( %d, %d; %d, %d) = %s( %d, %d)/%s( %d, %d) for %s( %d, %d)=0"
            % ((r["family"],) + sub + tuple(parts)))


def judge_values(nl):
    """Values of every symbol for the numeric comparisons: the netlist's
    own, and for symbols without one a value drawn from the netlist text."""
    rng = random.Random(int(hashlib.sha1(nl.text.encode()).hexdigest()[:8], 16))
    vals = {}
    for e in nl.elements:
        if e.kind == "o" or e.name in vals:
            continue
        if e.name in nl.values:
            vals[e.name] = nl.values[e.name]
        elif e.kind == "m":
            vals[e.name] = round(10 ** rng.uniform(-1, -0.3), 3)
        else:
            vals[e.name] = round(10 ** rng.uniform(-0.5, 0.5), 3)
    vals.setdefault("Y0", round(10 ** rng.uniform(-0.4, 0.2), 3))
    vals.setdefault("Z0", round(10 ** rng.uniform(-0.2, 0.4), 3))
    return vals


def omegas(nl, vals):
    """Test frequencies around the network's own time scale."""
    if "omega" in nl.meta:
        w0 = float(nl.meta["omega"])
    else:
        res = [abs(vals[e.name]) for e in nl.elements if e.kind in ("r", "z")]
        res += [1 / abs(vals[e.name]) for e in nl.elements if e.kind in ("g", "y")]
        rt = math.exp(sum(math.log(x) for x in res) / len(res)) if res else 1.0
        taus = []
        for e in nl.elements:
            if e.kind == "c":
                taus.append(rt * abs(vals[e.name]))
            elif e.kind in ("l", "m"):
                taus.append(abs(vals[e.name]) / rt)
        w0 = 1 / math.exp(sum(math.log(t) for t in taus) / len(taus)) if taus else 1.0
    return [w0 * f for f in (0.43, 1.27, 3.1)]


def reference_setup(nl, vals):
    """(main elements, refs for the spice deck, reactive flag, zref builder)."""
    main, refs = mna.main_elements(nl)
    reactive = False
    spice_refs = {}
    for k in (1, 2):
        if k in refs:
            members, pair = refs[k]
            els = [nl.elements[i] for i in members]
            if any(e.kind in ("c", "l", "m") for e in els):
                reactive = True
            spice_refs[k] = ("net", els, pair)
        else:
            r = {0: 1 / vals["Y0"], 1: vals["Z0"]}.get(nl.normalization, 1.0)
            spice_refs[k] = ("r", r)

    def zref_at(env):
        z = {}
        for k in (1, 2):
            if spice_refs[k][0] == "r":
                z[k] = X.num(spice_refs[k][1])
            else:
                _, els, (a, b) = spice_refs[k]
                z[k] = X.num(mna.impedance(els, a, b, env) or 0)
        return z

    return main, spice_refs, reactive, zref_at


def allowed_symbols(nl, row):
    names = {n for n in nl.symbols() if n not in nl.values}
    if row >= 24:
        refs = mna.reference_networks(nl)
        if len(refs) < 2 and nl.normalization in (0, 1):
            names.add("Y0" if nl.normalization == 0 else "Z0")
    return names


class NetlistJudge:
    def __init__(self, nid, nl, ngspice="ngspice", tag="n0"):
        self.nid = nid
        self.tag = tag
        self.nl = nl
        self.ngspice = ngspice
        self.vals = judge_values(nl)
        self.omegas = omegas(nl, self.vals)
        self.outcomes = []
        self.maxima_jobs = []
        self.pending = []   # (row, function) awaiting the numeric judge

    def add(self, row, judge, verdict, detail=""):
        self.outcomes.append(Outcome(self.nid, row, judge, verdict, detail))

    # ---- output structure ------------------------------------------------
    def match_functions(self, funcs):
        expected = self.nl.rows
        pairs = []
        i = 0
        for row in expected:
            want = expected_header(self.nl, row)
            j = i
            while j < len(funcs) and funcs[j].header != want:
                j += 1
            if j == len(funcs):
                self.add(row, "output", "disagree", "function not printed (expected header %r)" % want)
                continue
            for extra in funcs[i:j]:
                self.add(row, "output", "disagree", "unexpected function %r" % extra.header)
            pairs.append((row, funcs[j]))
            i = j + 1
        for extra in funcs[i:]:
            self.add("?", "output", "disagree", "unexpected function %r" % extra.header)
        return pairs

    # ---- the numeric judges ----------------------------------------------
    def defined_by_mna(self, row, w):
        """Value of the function from the verifier's own nodal analysis, or
        None when its defining condition is singular."""
        nl = self.nl
        env = dict(self.vals, s=1j * w)
        if row < 24:
            pn = mna.PortNetwork(nl.elements, nl.port)
        else:
            main, _, _, zref_at = reference_setup(nl, self.vals)
            pn = mna.PortNetwork(main, nl.port, zref_at(env))
        return mna.solve_row(pn, row, ROWS, env)

    def judge_function(self, row, f):
        nl = self.nl
        if f.failure:
            self.add(row, "output", "disagree", f.failure)
            return
        if f.format_errors:
            self.add(row, "output", "disagree", "; ".join(f.format_errors))
            return
        syms = f.symbols()
        allowed = allowed_symbols(nl, row)
        bad = sorted(syms - allowed)
        if bad:
            self.add(row, "output", "disagree", "symbols %s should not appear (allowed: %s)"
                     % (", ".join(bad), ", ".join(sorted(allowed)) or "none"))
            return
        if not f.den:
            w = self.omegas[0]
            val = self.defined_by_mna(row, w)
            kind = "0/0" if not f.num else "denominator 0"
            if val is None:
                self.add(row, "mna", "skip", "%s: defining condition singular (genuinely undefined)" % kind)
            else:
                self.add(row, "mna", "disagree", "%s printed, but the function is defined: %s at s=j%.4g"
                         % (kind, _c(val), w))
            if self.symbolic_ok(f):
                self.maxima_jobs.append((row, ""))
            return
        self.pending.append((row, f))
        if self.symbolic_ok(f):
            self.maxima_jobs.append((row, f.maxima_text))

    def symbolic_ok(self, f):
        nl = self.nl
        if nl.values or f.form != "rational" or not MX.usable(nl):
            return False
        if nl.meta.get("maxima") == "no":
            return False
        return True

    def run_numeric(self):
        nl = self.nl
        scat_real = []
        copies = []
        topo = []
        main = None
        for row, f in self.pending:
            if row < 24:
                cons, resp = mna.row_conditions(ROWS[row])
                copies.append((spice.Copy(row, resp, cons), nl.elements, nl.port, self.vals, None))
            else:
                if main is None:
                    main, srefs, reactive, _ = reference_setup(nl, self.vals)
                if reactive:
                    topo.append((row, f))
                else:
                    cons, resp = mna.row_conditions(ROWS[row])
                    copies.append((spice.Copy(row, resp, cons), main, nl.port, self.vals, srefs))
                    scat_real.append(row)
        results, failures = {}, {}
        if copies:
            results, failures = spice.solve_copies(copies, self.omegas, self.ngspice)
        funcs = dict(self.pending)
        for copy, elements, *_ in copies:
            row = copy.key
            f = funcs[row]
            if row in failures:
                val = self.defined_by_mna(row, self.omegas[0])
                if val is None:
                    self.add(row, "ngspice", "disagree",
                             "program prints a function, but its defining condition is singular (%s)"
                             % failures[row])
                else:
                    self.add(row, "ngspice", "disagree", "ngspice failed: %s" % failures[row])
                continue
            points = []
            for fi, w in enumerate(self.omegas):
                d = results[row][fi]
                hs = d["v(%s)" % copy.q[copy.response]]
                vmax = max([abs(d.get("v(%s)" % n, 0)) for n in copy.network_nodes] +
                           [abs(d["v(%s)" % copy.q[("v", k)]]) for k in (1, 2)])
                imax = max(abs(d["v(%s)" % copy.q[("i", k)]]) for k in (1, 2))
                zs = _zscale(elements, self.vals, w)
                floor = 1e-9 * (max(imax, vmax / zs) if copy.response[0] == "i"
                                else max(vmax, imax * zs))
                points.append((w, hs, floor))
            self.compare(row, f, points, "ngspice")
        for row, f in topo:
            points = []
            for w in self.omegas:
                env = {"s": 1j * w}
                n, d = topodet.scattering_value(nl, row, env, self.vals)
                hs = n / d if d != 0 else complex("nan")
                points.append((w, hs, 1e-8))
            self.compare(row, f, points, "determinant")

    def compare(self, row, f, points, judge):
        used = 0
        worst = ""
        for w, hs, floor in points:
            s = 1j * w
            n, en = evaluate(f.num, s, self.vals)
            d, ed = evaluate(f.den, s, self.vals)
            en *= REL_PRINT
            ed *= REL_PRINT
            if abs(d) == 0 or ed / abs(d) > ZERO_DEN:
                continue
            used += 1
            hp = n / d
            tol = abs(hp) * ((en / abs(n) if n else 0) + ed / abs(d)) * 1.001 + 2e-9 * abs(hs) + floor
            if not X.is_finite(hs):
                worst = "judge value not finite at s=j%.4g" % w
                break
            err = abs(hp - hs)
            if err > tol:
                worst = ("at s=j%.4g expected %s, printed function gives %s (difference %.3g, tolerance %.3g)"
                         % (w, _c(hs), _c(hp), err, tol))
                break
        if worst:
            self.add(row, judge, "disagree", worst)
        elif used == 0:
            val = self.defined_by_mna(row, points[0][0])
            if val is None:
                self.add(row, judge, "skip", "printed denominator vanishes at every test point; "
                         "defining condition singular (genuinely undefined)")
            else:
                self.add(row, judge, "disagree", "printed denominator vanishes at every test point, "
                         "but the function is defined: %s" % _c(val))
        else:
            self.add(row, judge, "agree", "%d points" % used)

    # ---- the symbolic judge ------------------------------------------------
    def maxima_script(self):
        if not self.maxima_jobs:
            return None
        rows = self.maxima_jobs
        if any(r >= 24 for r, _ in rows):
            _, _, reactive, _ = reference_setup(self.nl, self.vals)
            if reactive:
                rows = [(r, t) for r, t in rows if r < 24]
        self.maxima_jobs = rows
        if not rows:
            return None
        return MX.script(self.nl, rows, self.tag)

    def take_maxima(self, verdicts):
        tag = self.tag
        for row, text in self.maxima_jobs:
            v = verdicts.get("%s/%d" % (tag, row))
            if v is None:
                self.add(row, "maxima", "disagree", "Maxima gave no verdict")
                continue
            word, detail = v
            if text == "":
                if word == "undefined":
                    self.add(row, "maxima", "skip", "denominator 0: defining condition singular (%s)" % detail)
                else:
                    self.add(row, "maxima", "disagree", "denominator 0 printed, but the function is %s"
                             % _trunc(detail))
            elif word == "ok":
                self.add(row, "maxima", "agree")
            elif word == "diff":
                self.add(row, "maxima", "disagree", "ratsimp(printed - reference) is not 0; reference %s"
                         % _trunc(detail))
            elif word == "parse":
                self.add(row, "maxima", "disagree", "Maxima cannot read the printed function")
            else:
                self.add(row, "maxima", "disagree", "printed function, but the reference says %s %s"
                         % (word, detail))


def _zscale(elements, vals, w):
    """Impedance scale of the network at w: the geometric mean of the
    magnitudes of its element impedances (1 when it has none)."""
    logs = []
    for e in elements:
        v = abs(vals.get(e.name, 1.0))
        if e.kind in ("r", "z", "rm"):
            logs.append(math.log(v))
        elif e.kind in ("g", "y", "gm", "gy"):
            logs.append(-math.log(v))
        elif e.kind == "c":
            logs.append(-math.log(v * w))
        elif e.kind in ("l", "m"):
            logs.append(math.log(v * w))
    return math.exp(sum(logs) / len(logs)) if logs else 1.0


def _c(z):
    return "%.7g%+.7gj" % (z.real, z.imag)


def _trunc(text, n=300):
    return text if len(text) <= n else text[:n] + "..."
