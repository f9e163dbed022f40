"""Reads the program's output under trace bit 128 (edge tables and the
i-graph and v-graph listings of every enumeration) from standard input and
writes the graph file of boost_common_trees.cpp to standard output."""
import re
import sys

text = sys.stdin.read()
out = []
for block in text.split("product:: ")[1:]:
    m = re.match(r"minty_nodes:(\d+), edges:(\d+)", block)
    nodes, count = int(m.group(1)), int(m.group(2))
    table = re.findall(r"^\s*(\d+)\s+(-?\d+)\s+(-?\d+)\s+-?\d+\s+-?\d+\s+-?\d+\s+-?\d+\s+-?\d+$", block, re.M)
    cls = {int(i): int(dmap) for i, d0, dmap in table[:count]}
    i_part = block.split("i-graph to generate i-trees:")[1].split("v-graph to check i-trees:")
    pat = r"d0\[\s*(\d+)\]=\s*-?\d+, d1=\s*(\d+), d2=\s*(\d+)"
    ig = {int(k): (int(a), int(b)) for k, a, b in re.findall(pat, i_part[0])}
    vg = {int(k): (int(a), int(b)) for k, a, b in re.findall(pat, i_part[1])[:count]}
    out.append(f"formula {nodes} {count}")
    for k in range(1, count + 1):
        out.append(f"{cls[k]} {ig[k][0]} {ig[k][1]} {vg[k][0]} {vg[k][1]}")
print("\n".join(out))
