"""Symbolic decks shared by the tests that compare the front end with the
filter: every element kind, named nodes and subcircuits."""


def deck(*lines):
    return "title line\n" + "\n".join(lines) + "\n.end\n"


DECKS = [
    ("rc", deck("V1 in 0 AC 1", "R1 in out 1k", "C1 out 0 1u")),
    ("sallen_key", deck("Vin in 0 AC 1", "R1 in a 10k", "R2 a b 10k", "C1 a out 1n", "C2 b 0 1n",
                        "E1 out 0 b out inf")),
    ("controlled", deck("V1 in 0 ac 1", "R1 in x 1k", "Vs x 0 0", "F1 out 0 Vs 10", "H1 o2 0 Vs 50",
                        "R2 out 0 2k", "R3 o2 out 1k", "G1 out 0 in o2 1m", "E2 o3 0 out 0 3", "R4 o3 in 5k")),
    ("transformer", deck("V1 in 0 AC 1", "R0 in p 10", "L1 p 0 1m", "L2 out 0 4m", "K1 L1 L2 0.5",
                         "C1 out 0 1n", "R1 out 0 50")),
    ("subcircuits", deck(".subckt stage a b params: r=1k", "R1 a m {r}", "C1 m b 1n", "R2 m 0 {2*r}", ".ends",
                         "V1 in 0 ac 1", "X1 in mid stage r=2k", "X2 mid out stage", "Rload out 0 1k")),
    # Names that are words of a CAS or not identifiers at all.
    ("awkward_names", deck("V1 in 0 AC 1", "lambda in a 1m", "Vs a b 0", "Rif b 0 1k", "for out 0 Vs 2",
                           "Rl out 0 1k", "C.1 out 0 1n", "E out 0 b 0 2", "Rthen b 0 1")),
    ("opamp_subckt", deck("Vin in 0 AC 1", "R1 in n 1k", "C1 n out 1n", "R2 n out 10k", "X1 0 n out opa",
                          "Lx out 0 1m")),
]

# Extra arguments per deck.
ARGS = {"opamp_subckt": ["--nullor", "opa"]}
