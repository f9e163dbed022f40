#!/usr/bin/env python3
"""Writes the golden inputs that are too long or too repetitive to type:
overlong words and netlists at each limit. Their expected outputs are
written by hand beside them. Run from this folder."""

LETTERS = "abcdefghijklmnopqrstuvwxyz"


def filler(n):
    return (LETTERS * 10)[:n]


def write(name, text):
    with open(name, "w", newline="") as f:
        f.write(text)


# A keyword of 127 characters, one of 128 (a digit as the 128th), a
# parameter name of 200 characters whose rest becomes the next keyword, and
# a keyword of 200 characters whose rest is read as a node label.
write("long_words.in",
      "r" + filler(126) + " 1 2\n"
      + "l" + filler(126) + "7" + " 1 2\n"
      + "p " + "q" * 127 + "7" + "R" + filler(71) + " 3 4\n"
      + "c" + filler(199) + " 5 6\n"
      + "f 1 2 3 4 t 1 p zz e\n")


def one_ports(count):
    return "".join("r%d 1 2\n" % k for k in range(1, count + 1))


def transconductances(count):
    return "".join("gm%d 1 2 3 4\n" % k for k in range(1, count + 1))


def distinct_labels(pairs):
    return "".join("r%d %d %d\n" % (k, 2 * k - 1, 2 * k) for k in range(1, pairs + 1))


write("one_port_58.in", "t 64\n" + one_ports(58) + "f 1 0 2 0 p zz e\n")
write("one_port_59.in", "t 64\n" + one_ports(59) + "f 1 0 2 0 p zz e\n")
write("active_29.in", "t 64\n" + transconductances(29) + "f 1 2 3 4 p zz e\n")
write("active_30.in", "t 64\n" + transconductances(30) + "f 1 2 3 4 p zz e\n")
write("nodes_33.in", "t 64\n" + distinct_labels(16) + "r17 33 1\nf 1 2 3 4 p zz e\n")
write("nodes_34.in", "t 64\n" + distinct_labels(17) + "f 1 2 3 4 p zz e\n")
write("nodes_35.in", "t 64\n" + distinct_labels(17) + "r18 35 1\nf 1 2 3 4 p zz e\n")
