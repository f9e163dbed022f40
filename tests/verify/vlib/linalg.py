"""Dense complex linear algebra on lists: enough for networks of a few
dozen unknowns, without third-party packages."""


def _copy(m):
    return [list(r) for r in m]


def lu_solve(a, b):
    """Solves a x = b by Gaussian elimination with partial pivoting on a
    row-equilibrated copy. Returns (x, smallest relative pivot)."""
    n = len(a)
    m = _copy(a)
    rhs = list(b)
    for i in range(n):
        scale = max((abs(v) for v in m[i]), default=0.0)
        if scale > 0:
            m[i] = [v / scale for v in m[i]]
            rhs[i] /= scale
    worst = float("inf")
    for col in range(n):
        piv = max(range(col, n), key=lambda r: abs(m[r][col]))
        if abs(m[piv][col]) == 0.0:
            return None, 0.0
        worst = min(worst, abs(m[piv][col]))
        if piv != col:
            m[col], m[piv] = m[piv], m[col]
            rhs[col], rhs[piv] = rhs[piv], rhs[col]
        p = m[col][col]
        prow = m[col]
        for r in range(col + 1, n):
            f = m[r][col] / p
            if f != 0:
                row = m[r]
                for c in range(col, n):
                    row[c] -= f * prow[c]
                rhs[r] -= f * rhs[col]
    x = [0j] * n
    for i in range(n - 1, -1, -1):
        s = rhs[i]
        row = m[i]
        for c in range(i + 1, n):
            s -= row[c] * x[c]
        x[i] = s / row[i]
    return x, worst


def det(a):
    """Determinant by elimination with partial pivoting (no scaling)."""
    n = len(a)
    if n == 0:
        return 1.0 + 0j
    m = _copy(a)
    d = 1.0 + 0j
    for col in range(n):
        piv = max(range(col, n), key=lambda r: abs(m[r][col]))
        if m[piv][col] == 0:
            return 0j
        if piv != col:
            m[col], m[piv] = m[piv], m[col]
            d = -d
        p = m[col][col]
        d *= p
        prow = m[col]
        for r in range(col + 1, n):
            f = m[r][col] / p
            if f != 0:
                row = m[r]
                for c in range(col, n):
                    row[c] -= f * prow[c]
    return d


def rank_deficient(a, tol=1e-9):
    """True when the row-equilibrated matrix has a relative pivot below tol
    under full pivoting (a numerically singular system)."""
    n = len(a)
    m = _copy(a)
    for i in range(n):
        scale = max((abs(v) for v in m[i]), default=0.0)
        if scale == 0:
            return True
        m[i] = [v / scale for v in m[i]]
    cols = list(range(n))
    for k in range(n):
        best, br, bc = -1.0, k, k
        for r in range(k, n):
            for c in range(k, n):
                v = abs(m[r][cols[c]])
                if v > best:
                    best, br, bc = v, r, c
        if best < tol:
            return True
        m[k], m[br] = m[br], m[k]
        cols[k], cols[bc] = cols[bc], cols[k]
        p = m[k][cols[k]]
        for r in range(k + 1, n):
            f = m[r][cols[k]] / p
            if f != 0:
                for c in range(k, n):
                    m[r][cols[c]] -= f * m[k][cols[c]]
    return False
