"""Tiny expression trees for equation coefficients: evaluated numerically
for the verifier's own nodal analysis and printed as Maxima text for the
symbolic judge, so both read the same equations."""

import math


def num(x):
    return ("num", x)


def sym(name):
    return ("sym", name)


S = ("s",)
ONE = num(1)
ZERO = num(0)


def mul(*items):
    items = [i for i in items if i != ONE]
    if any(i == ZERO for i in items):
        return ZERO
    if not items:
        return ONE
    if len(items) == 1:
        return items[0]
    return ("mul",) + tuple(items)


def add(*items):
    items = [i for i in items if i != ZERO]
    if not items:
        return ZERO
    if len(items) == 1:
        return items[0]
    return ("add",) + tuple(items)


def neg(a):
    if a == ZERO:
        return ZERO
    if a[0] == "neg":
        return a[1]
    return ("neg", a)


def inv(a):
    return ("inv", a)


def evaluate(e, env):
    t = e[0]
    if t == "num":
        return e[1]
    if t == "sym":
        return env[e[1]]
    if t == "s":
        return env["s"]
    if t == "mul":
        r = 1
        for x in e[1:]:
            r *= evaluate(x, env)
        return r
    if t == "add":
        return sum(evaluate(x, env) for x in e[1:])
    if t == "neg":
        return -evaluate(e[1], env)
    if t == "inv":
        return 1 / evaluate(e[1], env)
    raise ValueError(e)


def maxima(e):
    t = e[0]
    if t == "num":
        x = e[1]
        if isinstance(x, int) or (isinstance(x, float) and x.is_integer()):
            return "(%d)" % int(x)
        return "(%s)" % repr(float(x))
    if t == "sym":
        return e[1]
    if t == "s":
        return "s"
    if t == "mul":
        return "(" + "*".join(maxima(x) for x in e[1:]) + ")"
    if t == "add":
        return "(" + "+".join(maxima(x) for x in e[1:]) + ")"
    if t == "neg":
        return "(-" + maxima(e[1]) + ")"
    if t == "inv":
        return "(1/" + maxima(e[1]) + ")"
    raise ValueError(e)


def is_finite(z):
    return math.isfinite(z.real) and math.isfinite(z.imag)
