"""Maxima as the symbolic judge.

For a fully symbolic netlist the verifier writes the network's modified
nodal equations (mna.PortNetwork, the same equations the numeric skip
check uses) as Maxima code and solves them with linsolve for two port
excitations that span the network's port behaviour (the first pair of
port quantities, among the six pairs, whose two unit settings both give a
unique solution). Every function's defining condition is then a 2x2
system in the two basis weights: its determinant is 0 exactly when the
function is undefined, otherwise the response follows. The program's
rational-function text (everything between "Function =" and the end of
its block) is read with parse_string, as a user pasting it would, and
ratsimp of its difference with the reference must be 0.

All of the verifier's own Maxima names begin with "v" (no element name
can), so they cannot collide with the netlist's symbols.
"""

import re
import subprocess
import tempfile
import os

from . import expr as X
from . import mna
from .netlist import ROWS

NAME_OK = re.compile(r"^[A-Za-z][A-Za-z0-9_]*$")

PREAMBLE = r"""
display2d:false$ ratprint:false$ linsolve_params:true$ linel:100000$
vqval(vq, vs) := ratsimp(subst(vs, vq))$
vbasis(vnet, vunk, vcands) := block([vr: false, vs1, vs2, vn1, vn2],
  for vc in vcands do if vr = false then (
    vs1: linsolve(append(vnet, vc[1]), vunk), vn1: %rnum_list,
    vs2: linsolve(append(vnet, vc[2]), vunk), vn2: %rnum_list,
    if vs1 # [] and vs2 # [] and vn1 = [] and vn2 = [] then vr: [vs1, vs2]),
  vr)$
vjudge(vtag, vcq1, vcv1, vcq2, vrq, vptext) := block(
  [vm11, vm12, vm21, vm22, vd, val, vbe, vref, vprog, vdiff],
  if vB = false then (print("VERDICT", vtag, "undefined", "singular"), return(0)),
  vm11: vqval(vcq1, vB[1]), vm12: vqval(vcq1, vB[2]),
  vm21: vqval(vcq2, vB[1]), vm22: vqval(vcq2, vB[2]),
  vd: ratsimp(vm11*vm22 - vm12*vm21),
  if vd = 0 then (print("VERDICT", vtag, "undefined", "condition"), return(0)),
  val: ratsimp(vcv1*vm22/vd), vbe: ratsimp(-vcv1*vm21/vd),
  vref: ratsimp(val*vqval(vrq, vB[1]) + vbe*vqval(vrq, vB[2])),
  if vptext = "" then (print("VERDICT", vtag, "defined", string(vref)), return(0)),
  vprog: errcatch(parse_string(vptext)),
  if vprog = [] then (print("VERDICT", vtag, "parse"), return(0)),
  vdiff: ratsimp(first(vprog) - vref),
  if vdiff = 0 then print("VERDICT", vtag, "ok")
  else print("VERDICT", vtag, "diff", string(vref)))$
"""


def _unk(key, pre="v"):
    if key[0] == "V":
        return "%s_%d" % (pre, key[1])
    if key[0] == "P":
        return "%sp%d" % (pre, key[1])
    return "%sj_%d_%s" % (pre, key[1], key[2])


def _lin(coeffs, pre="v"):
    terms = ["%s*%s" % (X.maxima(c), _unk(k, pre)) for k, c in coeffs.items()]
    return " + ".join(terms) if terms else "0"


def _impedance_code(tag, elements, a, b):
    """Maxima code setting vz<tag> to the impedance between a and b (the
    voltage at a for 1 A into a and out of b)."""
    pre = "vr" + tag
    labels = []
    for e in elements:
        for lab in e.labels:
            if lab not in labels:
                labels.append(lab)
    sysm, kcl, extra, V, leave = mna.network_equations(elements, labels, b)
    eqs = []
    for lab in labels:
        if lab == b:
            continue
        rhs = "1" if lab == a else "0"
        eqs.append("%s = %s" % (_lin({k: X.add(*v) for k, v in kcl[lab].items()}, pre), rhs))
    for r in extra:
        eqs.append("%s = 0" % _lin(mna._merge(r), pre))
    unk = [_unk(k, pre) for k in sysm.unknowns]
    return ("vzs%s: linsolve([%s], [%s])$\nvz%s: ratsimp(subst(vzs%s, %s_%d))$\n"
            % (tag, ", ".join(eqs), ", ".join(unk), tag, tag, pre, a))


def script(nl, jobs, tag):
    """Maxima code judging `jobs`: list of (row, program text or "").
    Non-scattering rows are judged on the whole network as read; the
    scattering rows on the network without its normalizing networks, which
    serve as the port references."""
    plain = [(r, t) for r, t in jobs if r < 24]
    scat = [(r, t) for r, t in jobs if r >= 24]
    code = []
    if plain:
        code.append(_block(nl, plain, tag, False))
    if scat:
        code.append(_block(nl, scat, tag, True))
    return "\n".join(code)


def _block(nl, jobs, tag, scattering):
    code = []
    zref = None
    elements = nl.elements
    if scattering:
        main, refs = mna.main_elements(nl)
        elements = main
        zref = {}
        for k in (1, 2):
            if k in refs:
                members, (a, b) = refs[k]
                code.append(_impedance_code("%s%d" % (tag, k),
                                            [nl.elements[i] for i in members], a, b))
                zref[k] = X.sym("vz%s%d" % (tag, k))
            else:
                zref[k] = {0: X.inv(X.sym("Y0")), 1: X.sym("Z0")}.get(nl.normalization, X.ONE)
    pn = mna.PortNetwork(elements, nl.port, zref)
    eqs = ["%s = %s" % (_lin(c), X.maxima(r)) for c, r in pn.system.rows]
    unk = [_unk(k) for k in pn.system.unknowns]
    code.append("vnet: [%s]$" % ", ".join(eqs))
    code.append("vunk: [%s]$" % ", ".join(unk))
    q = {}
    for key in pn.q:
        q[key] = _lin(pn.quantity(*key))
    pairs = [(("i", 1), ("i", 2)), (("v", 1), ("v", 2)), (("i", 1), ("v", 2)),
             (("v", 1), ("i", 2)), (("v", 1), ("i", 1)), (("v", 2), ("i", 2))]
    cands = []
    for p, r in pairs:
        cands.append("[[%s = 1, %s = 0], [%s = 0, %s = 1]]" % (q[p], q[r], q[p], q[r]))
    code.append("vB: vbasis(vnet, vunk, [%s])$" % ", ".join(cands))
    for row, text in jobs:
        cons, (rq, rk) = mna.row_conditions(ROWS[row])
        (q1, k1, v1), (q2, k2, _) = cons
        ptext = text.replace("\\", "\\\\").replace('"', '\\"')
        code.append('vjudge("%s/%d", %s, %d, %s, %s, "%s")$'
                    % (tag, row, q[(q1, k1)], v1, q[(q2, k2)], q[(rq, rk)], ptext))
    return "\n".join(code) + "\n"


def usable(nl):
    """Whether every symbol of the netlist reads as a Maxima name."""
    names = nl.symbols() + ["Y0", "Z0"]
    return all(NAME_OK.match(n) for n in names)


def run(scripts, timeout=600, maxima="maxima"):
    """Runs the scripts in one Maxima process; returns {tag/row: (verdict, detail)}."""
    text = PREAMBLE + "\n".join(scripts)
    fd, path = tempfile.mkstemp(suffix=".mac", prefix="vmax")
    with os.fdopen(fd, "w") as fh:
        fh.write(text)
    try:
        proc = subprocess.run([maxima, "--very-quiet", "-b", path], capture_output=True,
                              text=True, timeout=timeout)
        out = proc.stdout
    except subprocess.TimeoutExpired as exc:
        out = (exc.stdout or b"").decode() if isinstance(exc.stdout, bytes) else (exc.stdout or "")
    finally:
        os.remove(path)
    verdicts = {}
    for line in out.split("\n"):
        if line.startswith("VERDICT "):
            parts = line.split(" ", 3)
            verdicts[parts[1]] = (parts[2], parts[3].strip() if len(parts) > 3 else "")
    return verdicts, out
