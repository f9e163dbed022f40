"""Writes a Maxima batch script that computes g21 = v(p2)/v(p1) (i2 = 0) of a
bench network by modified nodal analysis, fully expanded over a common
denominator, and prints the term counts of numerator and denominator.

Impedance-type symbols enter as the reciprocals of their admittances
(r -> 1/r, l -> 1/(s*l)), as the program's unit correction prints them.
"""


def admittance(kind, name, polynomial=False):
    if polynomial:
        # admittance symbols keep every entry a polynomial; they are turned
        # back into 1/r and 1/(s*l) once the determinants are expanded
        return {"r": f"y_{name}", "c": f"s*{name}", "l": f"y_{name}/s"}[kind]
    return {"r": f"1/{name}", "c": f"s*{name}", "l": f"1/(s*{name})"}[kind]


def script(net, method):
    p1p, p1m, p2p, p2m = net.ports
    ground = p1m
    nodes = []
    for kind, name, *ns in net.elements:
        for n in ns:
            if n != ground and n not in nodes:
                nodes.append(n)
    for n in net.ports:
        if n != ground and n not in nodes:
            nodes.append(n)
    index = {n: i for i, n in enumerate(nodes)}
    # extra unknowns: the source current, then one per VCVS or op-amp
    extra = ["j0"] + [f"j_{name}" for kind, name, *ns in net.elements if kind in ("u", "o")]
    size = len(nodes) + len(extra)
    A = [[[] for _ in range(size)] for _ in range(size)]
    b = ["0"] * size

    def add(r, c, term):
        if r is not None and c is not None:
            A[r][c].append(term)

    def idx(n):
        return index.get(n)

    row = len(nodes)
    # source of 1 V between p1+ and p1-: its current leaves p1+
    add(idx(p1p), row, "1")
    add(idx(p1m), row, "-1")
    add(row, idx(p1p), "1")
    add(row, idx(p1m), "-1")
    b[row] = "1"
    row += 1
    for kind, name, *ns in net.elements:
        if kind in ("r", "c", "l"):
            y = admittance(kind, name, method == "detpoly")
            a, c = ns
            add(idx(a), idx(a), y)
            add(idx(c), idx(c), y)
            add(idx(a), idx(c), f"-{y}")
            add(idx(c), idx(a), f"-{y}")
        elif kind == "gm":
            op, om, ip, im = ns
            add(idx(op), idx(ip), name)
            add(idx(op), idx(im), f"-{name}")
            add(idx(om), idx(ip), f"-{name}")
            add(idx(om), idx(im), name)
        elif kind in ("u", "o"):
            op, om, ip, im = ns
            add(idx(op), row, "1")
            add(idx(om), row, "-1")
            if kind == "u":
                add(row, idx(op), "1")
                add(row, idx(om), "-1")
                add(row, idx(ip), f"-{name}")
                add(row, idx(im), name)
            else:
                add(row, idx(ip), "1")
                add(row, idx(im), "-1")
            row += 1
    cell = lambda terms: "+".join(f"({t})" for t in terms) if terms else "0"
    rows = ["[" + ",".join(cell(A[r][c]) for c in range(size)) + "]" for r in range(size)]
    out = []
    out.append("display2d:false$ ratmx:true$")
    out.append("A:matrix(" + ",\n".join(rows) + ")$")
    out.append("b:[" + ",".join(b) + "]$")
    pick = []
    if idx(p2p) is not None:
        pick.append((idx(p2p), "+"))
    if idx(p2m) is not None:
        pick.append((idx(p2m), "-"))
    if method in ("det", "detpoly"):
        out.append("col(k):=block([M:copymatrix(A)],for r:1 thru length(b) do M[r,k]:b[r],M)$")
        numer = "+".join(f"{sgn}determinant(col({k + 1}))" for k, sgn in pick) or "0"
        if method == "det":
            out.append(f"g:ratsimp(({numer})/determinant(A))$")
        else:
            back = ",".join(f"y_{name}=1/{name}" for kind, name, *ns in net.elements if kind == "r")
            back += "," if back else ""
            back += ",".join(f"y_{name}=1/(s*{name})" for kind, name, *ns in net.elements if kind == "l")
            out.append(f"g:ratsimp(subst([{back.rstrip(',')}],ratsimp(({numer})/determinant(A))))$")
    else:
        vars_ = [f"x{i}" for i in range(size)]
        out.append("x:[" + ",".join(vars_) + "]$")
        out.append("eqs:makelist(sum(A[r,k]*x[k],k,1,length(x))=b[r],r,1,length(x))$")
        out.append("sol:linsolve(eqs,x)$")
        expr = "".join(f"{sgn}rhs(sol[{k + 1}])" for k, sgn in pick) or "0"
        out.append(f"g:ratsimp({expr})$")
    out.append("n:expand(num(g))$ d:expand(denom(g))$")
    out.append('print("terms",if atom(n) or op(n)#"+" then 1 else length(n),if atom(d) or op(d)#"+" then 1 else length(d))$')
    return "\n".join(out) + "\n"
