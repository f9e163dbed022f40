#!/usr/bin/env python3
"""Writes the expected outputs of the help golden cases.

The help is written out here by hand, independently of the program's
sources: the fixed strings as the three lists A (A1..A177), B (B1..B7) and
C (C1..C124), each a Python literal with the same escapes as the C-style
text it transcribes, and the formula list derived from the table of the 32
parameter functions, one row per function written as
"printed as | defining quotient | sign | numerator | denominator".
Nothing is taken from the program's own output.

Run from anywhere: python3 tests/golden/help/make_expected.py
It rewrites h.in, n3.in and their .out files, and the .47a.out and .46a.out
files where those programs print more than another program line
(../expected_files.py).
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from expected_files import write_outputs  # noqa: E402

# ---------------------------------------------------------------- list A
# A2 and A3 hold the program name and the version tag as {name} and {tag}.
LIST_A = {
    "A1": "\n\nhelp:\n",
    "A2": "usage:\n{name} <inputfile >outputfile\n",
    "A3": "\nsymbolic linear network analysis program by the brantel developers, 2026 vers {tag}\n",
    "A4": "Mayeda's method for active networks is implemented using a\n",
    "A5": "modified Chan's implementation of Minty's algorithm for evaluating\n",
    "A6": "spanning trees of network graphs. see the references below for the published form of the algorithm.\n",
    "A7": "\nnetlist element definitions, hints, references, and examples follow:\n",
    "A8": "\nthe netlist constitutes entries of one- and two- port elements,\n",
    "A9": "a port designator entry, optional two-port parameter entries,\n",
    "A10": "an optional scattering parameter normalizing entry, an optional test/output\n",
    "A11": "bitmap entry, and all this followed by an end terminating entry.\n",
    "A12": "the order of these entries is not critical, except for the end entry.\n",
    "A13": "multiple netlists are separated by end; each netlist analysis is independent\n",
    "A14": "bracketed comments may be inline with other entries, they are not considered to be\n",
    "A15": "whitespace.\n",
    "A16": "\ncomments are bracketed; and may be nested: {comments... {comments... } ...}\n",
    "A17": "\ninput lines may be concatenated when separated by whitespace:\n",
    "A18": "space,tab,cr,lf,comma,semicolon\n",
    "A19": "\nnode numbers are arbitrary in the range 0 to 999\n",
    "A20": "\nVersion 47a adds an output format option to better interface with computer algebra\n",
    "A21": "systems, such as MAXIMA, in order to simplify the result. Use t 4096 for this option.\n",
    "A22": "\nThis version (44a and later) has a feature allowing numeric values to be assigned.\n",
    "A23": "This allows combination of terms when otherwise distinct symbolic references have\n",
    "A24": "numeric values. Any passive or active element may be assigned a floating point numeric\n",
    "A25": "value. The symbolic references are replaced by the numeric values in the output;\n",
    "A26": "the first instance of a numeric value for a particular element symbolic reference\n",
    "A27": "is assigned to all the instances of that symbolic reference. Numeric values, denoted\n",
    "A28": "by v or V, follow the corresponding element declaration, and are separated by whitespace.\n",
    "A29": "<one- or two- port element declaration> <whitespace> v <whitespace> <floating point number> <whitespace>\n",
    "A30": "\nAn x or X separated by <whitespace> preceeding any one- or two-port element causes the symbolic\n",
    "A31": "negation of that element. The negation of a reactive element (C, L, or M) creates the effect of its\n",
    "A32": "conjugate reactance for all frequencies.\n",
    "A33": "For two-ports, the two output ports are reversed; for any one-port, an NIC is added to the\n",
    "A34": "network transparently, only drawing on the node and branch limits-- one internal node, one opamp\n",
    "A35": "(active element), and two (unit value conductance passive) branches are added. This embedding\n",
    "A36": "leaves the port node numbering unchanged. The opamp element and the two unit conductances are never\n",
    "A37": "present in output expressions.\n",
    "A38": "\na few examples:\n",
    "A39": "\nr23 8 4 v 1e3\n",
    "A40": "r3 6 4 V -11\n",
    "A41": "L 6 2 v 100\n",
    "A42": "GM5 1 3 2 4 v 38.4\n",
    "A43": "C 6 3 V 4.7e-12\n",
    "A44": "x c 5 3\n",
    "A45": "X L12 1 7\n",
    "A46": "x m12 1 3 5 7\n",
    "A47": "x r4 6 2\n",
    "A48": "\none-port (two-terminal) passive elements:\n",
    "A49": "r,l,c,g,y,z (lower case or upper case) prefix, null up to 8 character suffix,\n",
    "A50": "whitespace, first node#,whitespace,second node#\n",
    "A51": "r<suffix> <n1#> <n2#>\n",
    "A52": "l<suffix> <n1#> <n2#>\n",
    "A53": "c<suffix> <n1#> <n2#>\n",
    "A54": "g<suffix> <n1#> <n2#>\n",
    "A55": "y<suffix> <n1#> <n2#>\n",
    "A56": "z<suffix> <n1#> <n2#>\n",
    "A57": "\nexamples--\n",
    "A58": "r 0 4\n",
    "A59": "L23a 7 41\n",
    "A60": "g2 3 8\n",
    "A61": "(gm, gy, and rm are reserved for two-port elements)\n",
    "A62": "\ntwo-port (four-terminal) active elements:\n",
    "A63": "gm,gy,o,u,b,rm,m (lower case or upper case) prefix, null up to 8 character suffix,\n",
    "A64": "whitespace, +output node#, whitespace, -output node#, whitespace, +input node#, whitespace, -input node#,\n",
    "A65": "gm<suffix> <+out#> <-out#> <+in#> <-in#>\n",
    "A66": "gy<suffix> <+out#> <-out#> <+in#> <-in#>\n",
    "A67": "o<suffix> <+out#> <-out#> <+in#> <-in#>\n",
    "A68": "u<suffix> <+out#> <-out#> <+in#> <-in#>\n",
    "A69": "b<suffix> <+out#> <-out#> <+in#> <-in#>\n",
    "A70": "rm<suffix> <+out#> <-out#> <+in#> <-in#>\n",
    "A71": "m<suffix> <+out#> <-out#> <+in#> <-in#>\n",
    "A72": "positive current enters +nodes except port 2 in ABCD parameters and port 1 in abcd parameters.\n",
    "A73": "gm denotes voltage controlled current source,\n",
    "A74": "o denotes ideal op amp,\n",
    "A75": "u (mu) denotes voltage controlled voltage source,\n",
    "A76": "b (beta) denotes current controlled current source,\n",
    "A77": "rm denotes current controlled voltage source,\n",
    "A78": "gy denotes a gyrator, and\n",
    "A79": "m denotes a mutual inductance\n",
    "A80": "\ncontrolled source orientation:\n",
    "A81": "      _             _             _             _       \n",
    "A82": "     / \\           / \\           / \\           / \\      \n",
    "A83": "(+)_/+ -\\_(-);(+)_/+ -\\_(-);(+)_/-->\\_(-);(+)_/-->\\_(-);\n",
    "A84": "    \\rm /         \\ u /         \\gm /         \\ b /     \n",
    "A85": "     \\_/           \\_/           \\_/           \\_/      \n",
    "A86": "examples--\n",
    "A87": "gm2 1 2 3 4\n",
    "A88": "U3 3 0 7 5\n",
    "A89": "o 6 3 2 9\n",
    "A90": "O 3 1 3 4\n",
    "A91": "\nmandatory port designator-- \n",
    "A92": "f (lower case or upper case),\n",
    "A93": "whitespace, +port1 node#, whitespace, -port1 node#, whitespace, +port2 node#, whitespace, -port2 node#\n",
    "A94": "f <+p1#> <-p1#> <+p2#> <-p2#>\n",
    "A95": "for ports expressed as f <i> <j> <k> <l>\n",
    "A96": "where <i> <j> <k> <l> are numeric node numbers labeling the port terminals,\n",
    "A97": "then port 1 is denoted by (i,j) and port 2 is denoted by (k,l)\n",
    "A98": "examples: y(i,j;k,l) == y12\n",
    "A99": "g(k,l;i,j) == g21 etc.\n",
    "A100": "concrete example: for\n",
    "A101": "f 3 7 9 10\n",
    "A102": "p g21\n",
    "A103": "this would be:\n",
    "A104": "g(9, 10; 3, 7) = v(9, 10)/v(3, 7) for i(9, 10) = 0\n",
    "A105": "example--\n",
    "A106": "f 1 3 2 4\n",
    "A107": "\ntwo-port parameter notation:\n",
    "A108": "\noptional parameter designator-- may be repeated for multiple parameters;\n",
    "A109": "if it is omitted, default is evaluating all 32 parameter functions:\n",
    "A110": "p (lower or upper case), whitespace, one of these parameter names:\n",
    "A111": "g11 g12 g21 g22 h11 h12 h21 h22 y11 y12 y21 y22 z11 z12 z21 z22\n",
    "A112": "A B C D a b c d s11 s12 s21 s22 f11 f12 f21 f22\n",
    "A113": "case of letters is sensitive for ABCD and abcd only\n",
    "A114": "\ny denotes short circuit admittance parameters,\n",
    "A115": "z denotes open  circuit impedance  parameters,\n",
    "A116": "h denotes hybrid parameters,\n",
    "A117": "g denotes inverse hybrid parameters,\n",
    "A118": "A,B,C,D denotes forward chain or transmission parameters,\n",
    "A119": "a,b,c,d denotes reverse chain parameters,\n",
    "A120": "s denotes scattering parameters,\n",
    "A121": "F denotes scattering forward chain parameters,\n",
    "A122": "examples--\np g21\n",
    "A123": "P y11\n",
    "A124": "p Y12\n",
    "A125": "p a p b p c p d p g21\n",
    "A126": "p A\n",
    "A127": "\nn # or N # specifies simple normalization for s and F parameters: 0- Y0, 1- Z0, 2(or greater)- unity\n",
    "A128": "if n 0 is omitted, the default is Y0\n",
    "A129": "example--\nn 1\n",
    "A130": "\nn1 node# node# or N1 node# node# for port 1 and n2 node# node# or N2 node# node# for port 2\nspecifies a normalization network for each port for s and F parameters; if no network nodes are\n",
    "A131": "defined for a port, the normalization for that port is as above.\n",
    "A132": "these normalization networks seem to be floating, but they connect to the augmentation circuitry.\n",
    "A133": "version 46c currently permits complex (not restricted to non-reactive elements) normalization networks.\n",
    "A134": "Complex normalization networks require transforming immittances to their conjugates. This is done internally\n",
    "A135": "in the computation of S- and F-parameters.\n",
    "A136": "example--\nN1 7 18\nn2 11 5\nr01 7 18 v 50\nr02 11 5 v 75\n",
    "A137": "\nt # anywhere before end line shows intermediate results: 1-input data dump,2-raw tree listing,\n8-matched trees and permutation listing,16-mixed unit trees,32-admittance trees,64-resource usage\n",
    "A138": "4096-output format in rational function expression form for use in\n",
    "A139": "computer algebra systems, such as MAXIMA.\n",
    "A140": "other values are used for debugging.\n",
    "A141": "examples--\n",
    "A142": "t 65\n",
    "A143": "t 4096\n",
    "A144": "t 4160\n",
    "A145": "\ne or end  terminates input\n",
    "A146": "example--\n",
    "A147": "end\n",
    "A148": "\nhints:\n",
    "A149": "\nfloating or isolated network regions must be avoided-- they\n",
    "A150": "exist when only two-port elements connect them to the remainder of the\n",
    "A151": "network. a remedy is sharing a common node (preferred, since it reduces the\n",
    "A152": "graph complexity), or connecting these regions with single branches\n",
    "A153": "these single branches eventually cancel, so they don't appear in the results,\n",
    "A154": "but, they take their toll in increasing computation time. a rule of thumb is\n",
    "A155": "all nodes must be connected in a single graph, when two-port\n",
    "A156": "elements are considered to be two separate one-port elements.\n",
    "A157": "ideal opamps have the properties of nullors-- the polarity of their inputs\n",
    "A158": "and outputs doesn't affect network expressions. stability of actual opamp\n",
    "A159": "networks must be established by alternate models. see a textbook on active filter design for such models.\n",
    "A160": "example networks at the end demonstrate this\n",
    "A161": "\nresource burden of input element types:\n",
    "A162": "elem prefix, branch name list, node list, passive edges, active edges\n",
    "A163": "r,l,c,g,y,z        1           no extra         1             0\n",
    "A164": " GM, O             1           no extra         0             1\n",
    "A165": " GY                2           no extra         0             2\n",
    "A166": "  U, B             3            1 extra         1             2\n",
    "A167": " RM                5            2 extra         2             3\n",
    "A168": "  M               10            6 extra         4             6\n",
    "A169": "x prefix of 2port  0           no extra         0             0\n",
    "A170": "x prefix of 1port  3            1 extra         2             1\n",
    "A171": "any s or F param  12            8 extra         8             4\n",
    "A172": "each normalizing   1+          no extra+        0+            1+\n",
    "A173": "  network        (+ burden of conjugate for all reactive elements\n",
    "A174": "                   in the normalizing networks: L, C, and M as above)\n",
    "A175": " the extra nodes and branches are invisible in the output\n",
    "A176": " currently configured resource limits exclusive of requirements\n",
    "A177": "for s and F parameters:\n",
}

# ---------------------------------------------------------------- list B
LIST_B = {
    "B1": "\n",
    "B2": "\nparameter summary:\n",
    "B3": "these parameters are directly computed:\n",
    "B4": "g11, g12, g21, g22, h11, h12, h21, h22,\n",
    "B5": "y11, y12, y21, y22, z11, z12, z21, z22,\n",
    "B6": "A, B, C, D, a, b, c, d,\n",
    "B7": "s11, s12, s21, s22, F11, F12, F21, F22.\n",
}

# ---------------------------------------------------------------- list C
LIST_C = {
    "C1": "\n",
    "C2": "references:\n",
    "C3": "[1] two-graph enumeration of common spanning trees for active networks (see a textbook on network topology).\n",
    "C4": "[2] generation of all spanning trees of a graph by contraction and deletion of edges (see a textbook on graph algorithms).\n",
    "C5": "[3] topological formulas for the two-port parameters of passive and active networks (see a textbook on network analysis).\n",
    "C6": "[4] nullor models of ideal operational amplifiers (see a textbook on active network synthesis).\n",
    "C7": "[5] scattering parameters of two-ports with complex normalizing impedances (see a textbook on microwave network theory).\n",
    "C8": "[6] symbolic network functions and the cancellation of common factors (see a survey of symbolic circuit analysis).\n",
    "C9": "[7] second-order active RC filter sections with one amplifier (see a textbook on active filter design).\n",
    "C10": "\n",
    "C11": "\n",
    "C12": "sample netlists-- copy and paste to a file to use as input to see output\n\n",
    "C13": "{Sallen-Key active filters.\n",
    "C14": "The circuits are taken from a published catalogue of\n",
    "C15": "single-amplifier second-order active RC filter sections.\n",
    "C16": "These are numbered according to the charts\n",
    "C17": "in the paper. Most of these use a non-\n",
    "C18": "inverting controlled source, which is easy\n",
    "C19": "to implement. A few, numbers 5, 7, 12, and\n",
    "C20": "15 require an inverting high input impedance\n",
    "C21": "amplifier, which generally requires more\n",
    "C22": "circuitry.}\n\n",
    "C23": "{circuit 1.\n",
    "C24": "Vo/Vi = k/(s^2 + d*s +1)\n",
    "C25": "lowpass}\n",
    "C26": "r1 1 4\nr2 4 5\nc1 2 4\nc2 5 3\nU 2 3 5 3\nf 1 3 2 3\np g21\nend\n\n",
    "C27": "{circuit 3.\n",
    "C28": "Vo/Vi = k*s^2/(s^2 + d*s +1)\n",
    "C29": "highpass}\n",
    "C30": "c1 1 4\nc2 4 5\nr1 4 2\nr2 5 3\nU 2 3 5 3\nf 1 3 2 3\np g21\nend\n\n",
    "C31": "{circuit 5.\n",
    "C32": "Vo/Vi = k*s/(s^2 + d*s +1)\n",
    "C33": "bandpass}\n",
    "C34": "r1 1 4\nr2 5 3\nc1 4 2\nc2 4 5\nU 2 3 3 5\nf 1 3 2 3\np g21\nend\n\n",
    "C35": "{circuit 7.\n",
    "C36": "Vo/Vi = k*s/(s^2 + d*s +1)\n",
    "C37": "bandpass}\n",
    "C38": "c1 1 4\nc2 5 3\nr1 4 2\nr2 4 5\nU 2 3 3 5\nf 1 3 2 3\np g21\nend\n\n",
    "C39": "{circuit 10.\n",
    "C40": "Vo/Vi = k*(s + b)/(s^2 + d*s +1)\n",
    "C41": "asymmetric bandpass}\n",
    "C42": "r1 2 4\nr2 1 5\nc1 4 3\nc2 5 4\nU 2 3 5 3\nf 1 3 2 3\np g21\nend\n\n",
    "C43": "{circuit 11.\n",
    "C44": "Vo/Vi = k*(s + b)/(s^2 + d*s +1)\n",
    "C45": "asymmetric bandpass}\n",
    "C46": "r1 1 5\nr2 2 4\nc1 5 3\nc2 4 5\nU 2 3 5 3\nf 1 3 2 3\np g21\nend\n\n",
    "C47": "{circuit 12.\n",
    "C48": "Vo/Vi = k*(s + b)/(s^2 + d*s +1)\n",
    "C49": "asymmetric bandpass}\n",
    "C50": "r1 1 4\nr2 1 5\nc1 2 4\nc2 4 5\nU 2 3 3 5\nf 1 3 2 3\np g21\nend\n\n",
    "C51": "{circuit 13.\n",
    "C52": "Vo/Vi = k*s*(s + b)/(s^2 + d*s +1)\n",
    "C53": "asymmetric bandpass}\n",
    "C54": "r1 3 4\nr2 4 5\nc1 2 4\nc2 1 5\nU 2 3 5 3\nf 1 3 2 3\np g21\nend\n\n",
    "C55": "{circuit 14.\n",
    "C56": "Vo/Vi = k*s*(s + b)/(s^2 + d*s +1)\n",
    "C57": "asymmetric bandpass}\n",
    "C58": "r1 5 3\nr2 2 4\nc1 1 5\nc2 4 5\nU 2 3 5 3\nf 1 3 2 3\np g21\nend\n\n",
    "C59": "{circuit 15.\n",
    "C60": "Vo/Vi = k*s*(s + b)/(s^2 + d*s +1)\n",
    "C61": "asymmetric bandpass}\n",
    "C62": "r1 2 4\nr2 4 5\nc1 1 4\nc2 1 5\nU 2 3 3 5\nf 1 3 2 3\np g21\nend\n\n",
    "C63": "{circuit 16.\n",
    "C64": "Vo/Vi = k*(s^2 + b*s +1)/(s^2 + d*s +1)\n",
    "C65": "biquad}\n",
    "C66": "r1 2 4\nr2 1 5\nc1 1 4\nc2 4 5\nU 2 3 5 3\nf 1 3 2 3\np g21\nend\n\n",
    "C67": "{circuit 17.\n",
    "C68": "Vo/Vi = k*(s^2 + b*s +1)/(s^2 + d*s +1)\n",
    "C69": "biquad}\n",
    "C70": "r1 1 4\nr2 4 5\nc1 2 4\nc2 1 5\nU 2 3 5 3\nf 1 3 2 3\np g21\nend\n\n",
    "C71": "{circuit 18.\n",
    "C72": "Vo/Vi = k*(s^2 +1)/(s^2 + d*s +1)\n",
    "C73": "biquad}\n",
    "C74": "{note twin tee has fixed proportions\n",
    "C75": "produced by repeated symbolic values.\n",
    "C76": "the result here has a common uncancelled factor in the numerator\n",
    "C77": "and the denominator}\nr1 1 4\nr1 4 5\nr1 6 2\nr1 6 2\nc1 1 6\nc1 6 5\nc1 4 2\nc1 4 2\nU 2 3 5 3\nf 1 3 2 3\np g21\nend\n\n",
    "C78": "\n{examples to show parameter equivalences:}\n",
    "C79": "z11 1 3\nz22 2 4\nrm12 3 5 6 7\nrm21 4 6 5 7\nf 1 7 2 7\nend\n",
    "C80": "\ny11 1 3\ny22 2 4\ngm21 2 4 1 3\ngm12 1 3 2 4\ngx 3 4\nf 1 3 2 4\nend\n",
    "C81": "\ny11 1 3\ny22 2 3\ngm21 2 3 1 3\ngm12 1 3 2 3\nf 1 3 2 3\nend\n",
    "C82": "\n{gyrator built from two ideal opamps and conductances, as found in textbooks on active networks}\nr1 4 7\nr1 3 4\nr1 5 6\nr1 3 6\ng1 1 3\ng1 1 2\ng1 5 2\no 3 7 1 4\no 5 7 2 6\nf 1 7 2 7\np z11 p  z12 p z21 p z22\np y11\np y12\np y21\np y22\nend\n",
    "C83": "\nc1 1 7\nc2 2 7\nr1 4 7\nr1 3 4\nr1 5 6\nr1 3 6\ng1 1 3\ng1 1 2\ng1 5 2\no 3 7 1 4\no 5 7 2 6\nf 1 7 2 7\np z11\np  z22\nend\n",
    "C84": "\n{compare to native gyrator}\ngy 1 7 2 7\nf 1 7 2 7\np z11 p z12 p z21 p z22\np y11\np y12\np y21\np y22\nend\n\n",
    "C85": "\nc1 1 7\nc2 2 7\ngy 1 7 2 7\nf 1 7 2 7\np z11 p z22\nend\n",
    "C86": "\n{examples to show ambiguity due to the nullor model of opamps}\n",
    "C87": "{ideal opamp, positive feedback}\n",
    "C88": "opamp 2 0 3 0\nrin 1 3\nrf 2 3\nf 1 0 2 0\np g21\nend\n\n",
    "C89": "{ideal opamp, negative feedback}\n",
    "C90": "opamp 2 0 0 3\nrin 1 3\nrf 2 3\nf 1 0 2 0\np g21\nend\n\n",
    "C91": "{vcvs, positive feedback}\n",
    "C92": "uvcvs 2 0 3 0\nrin 1 3\nrf 2 3\nf 1 0 2 0\np g21\nend\n\n",
    "C93": "{vcvs, negative feedback}\n",
    "C94": "uvcvs 2 0 0 3\nrin 1 3\nrf 2 3\nf 1 0 2 0\np g21\nend\n\n",
    "C95": "{vcis, negative feedback}\n",
    "C96": "gmvcis 2 0 3 0\nrin 1 3\nrf 2 3\nf 1 0 2 0\np g21\nend\n\n",
    "C97": "{vcis, positive feedback}\n",
    "C98": "gmvcis 2 0 0 3\nrin 1 3\nrf 2 3\nf 1 0 2 0\np g21\nend\n\n",
    "C99": "\n{example demonstrating numeric value substitution}\n",
    "C100": "{element values from a worked example in the filter design literature}\n",
    "C101": "f 1 2 3 4\n",
    "C102": "p z11\n",
    "C103": "c1 1 3 v 78.56\n",
    "C104": "c2 3 4 v 11.42\n",
    "C105": "c3 4 2 v 1.111\n",
    "C106": "r1 3 4 v 0.0268\n",
    "C107": "r2 4 2 v 0.03446\n",
    "C108": "end\n",
    "C109": "\nf 1 2 3 4\n",
    "C110": "p z11\n",
    "C111": "c1 1 3 v 78.56\n",
    "C112": "c2 3 4 {v 11.42}\n",
    "C113": "c3 4 2 v 1.111\n",
    "C114": "r1 3 4 v 0.0268\n",
    "C115": "r2 4 2 v 0.03446\n",
    "C116": "end\n",
    "C117": "\nf 1 2 3 4\n",
    "C118": "p z11\n",
    "C119": "c1 1 3 {v 78.56}\n",
    "C120": "c2 3 4 {v 11.42}\n",
    "C121": "c3 4 2 {v 1.111}\n",
    "C122": "r1 3 4 {v 0.0268}\n",
    "C123": "r2 4 2 {v 0.03446}\n",
    "C124": "end\n",
}

NOTICE = [
    "notice: this program and its help text may be used, copied and passed on freely,\n",
    "provided that this notice is kept with every copy and that no fee is charged\n",
    "beyond the cost of distribution. the program is offered as a tool for study\n",
    "and for checking hand analysis; it comes with no warranty of any kind, neither\n",
    "of fitness for a particular purpose nor of correctness of its results.\n",
    "symbolic results depend on the netlist as given: check every result against\n",
    "an independent analysis before relying on it in a design.\n",
    "the users bear all risks of use; the developers accept no liability for any\n",
    "loss or damage arising from the use of the program or of its output.\n",
    "numeric values are evaluated in floating point and may show rounding effects.\n",
    "reports of faults are welcome; see the documentation shipped with the program.\n",
]

# The 46a help: entries left out and entries replaced in list A.
OLD_HELP_OMITTED = ["A20", "A21", "A138", "A139", "A140", "A143", "A144"]
OLD_HELP_REPLACED = {
    "A137": "\nt # before end line shows intermediate results: 1-input data dump,2-raw tree listing,\n8-matched trees and permutation listing,16-mixed unit trees,32-admittance trees,64-resource usage\n",
    "A141": "example--\n",
}

# The 32 parameter functions in row order: (kind code, row).
PARAMETER_ROWS = [
    (20, "g(i,j; i,j) | i(i,j) / v(i,j) for i(k,l) = 0 | +1 | V | Wijij"),
    (3, "g(i,j; k,l) | i(i,j) / i(k,l) for v(i,j) = 0 | -1 | Wklij | Wijij"),
    (0, "g(k,l; i,j) | v(k,l) / v(i,j) for i(k,l) = 0 | +1 | Wijkl | Wijij"),
    (21, "g(k,l; k,l) | v(k,l) / i(k,l) for v(i,j) = 0 | +1 | Uijkl | Wijij"),
    (22, "h(i,j; i,j) | v(i,j) / i(i,j) for v(k,l) = 0 | +1 | Uijkl | Wklkl"),
    (1, "h(i,j; k,l) | v(i,j) / v(k,l) for i(i,j) = 0 | +1 | Wklij | Wklkl"),
    (2, "h(k,l; i,j) | i(k,l) / i(i,j) for v(k,l) = 0 | -1 | Wijkl | Wklkl"),
    (23, "h(k,l; k,l) | i(k,l) / v(k,l) for i(i,j) = 0 | +1 | V | Wklkl"),
    (4, "y(i,j; i,j) | i(i,j) / v(i,j) for v(k,l) = 0 | +1 | Wklkl | Uijkl"),
    (6, "y(i,j; k,l) | i(i,j) / v(k,l) for v(i,j) = 0 | -1 | Wklij | Uijkl"),
    (5, "y(k,l; i,j) | i(k,l) / v(i,j) for v(k,l) = 0 | -1 | Wijkl | Uijkl"),
    (7, "y(k,l; k,l) | i(k,l) / v(k,l) for v(i,j) = 0 | +1 | Wijij | Uijkl"),
    (8, "z(i,j; i,j) | v(i,j) / i(i,j) for i(k,l) = 0 | +1 | Wijij | V"),
    (10, "z(i,j; k,l) | v(i,j) / i(k,l) for i(i,j) = 0 | +1 | Wklij | V"),
    (9, "z(k,l; i,j) | v(k,l) / i(i,j) for i(k,l) = 0 | +1 | Wijkl | V"),
    (11, "z(k,l; k,l) | v(k,l) / i(k,l) for i(i,j) = 0 | +1 | Wklkl | V"),
    (24, "A(k,l; i,j) | v(i,j) / v(k,l) for i(k,l) = 0 | +1 | Wijij | Wijkl"),
    (25, "B(k,l; i,j) | v(i,j) / -i(k,l) for v(k,l) = 0 | +1 | Uijkl | Wijkl"),
    (26, "C(k,l; i,j) | i(i,j) / v(k,l) for i(k,l) = 0 | +1 | V | Wijkl"),
    (27, "D(k,l; i,j) | i(i,j) / -i(k,l) for v(k,l) = 0 | +1 | Wklkl | Wijkl"),
    (28, "a(i,j; k,l) | v(k,l) / v(i,j) for i(i,j) = 0 | +1 | Wklkl | Wklij"),
    (29, "b(i,j; k,l) | v(k,l) / -i(i,j) for v(i,j) = 0 | +1 | Uijkl | Wklij"),
    (30, "c(i,j; k,l) | i(k,l) / v(i,j) for i(i,j) = 0 | +1 | V | Wklij"),
    (31, "d(i,j; k,l) | i(k,l) / -i(i,j) for v(i,j) = 0 | +1 | Wijij | Wklij"),
    (12, "s(i,j; i,j) | none | -1 | Wklkl | unconjugated Uijkl"),
    (13, "s(i,j; k,l) | none | +1 | Wklij | unconjugated Uijkl"),
    (14, "s(k,l; i,j) | none | +1 | Wijkl | unconjugated Uijkl"),
    (15, "s(k,l; k,l) | none | -1 | Wijij | unconjugated Uijkl"),
    (16, "F(i,j; i,j) | none | -1 | V | unconjugated Wijkl"),
    (17, "F(i,j; k,l) | none | -1 | Wklkl | unconjugated Wijkl"),
    (18, "F(k,l; i,j) | none | +1 | Wijij | unconjugated Wijkl"),
    (19, "F(k,l; k,l) | none | +1 | Uijkl | unconjugated Wijkl"),
]

LIMITS = [("branch name list", 90), ("node list", 35), ("passive edges", 60), ("active edges", 30)]

VERSIONS = {
    "47b": dict(name="brantel47b", tag="47b", old_help=False),
    "47a": dict(name="brantel47a", tag="47a", old_help=False),
    "46a": dict(name="brantel46a", tag="46a", old_help=True),
}


def port(pair):
    """Port number of a terminal pair written "i,j" or "k,l"."""
    return {"i,j": 1, "k,l": 2}[pair.replace(" ", "")]


def formula_line(row):
    printed, quotient, sign, num, den = [part.strip() for part in row.split("|")]
    m = re.fullmatch(r"(\w)\(([ijkl],[ijkl]); ([ijkl],[ijkl])\)", printed)
    family, first, second = m.groups()
    m = re.fullmatch(r"(-?[vi])\(([ijkl],[ijkl])\) / (-?[vi])\(([ijkl],[ijkl])\) for ([vi])\(([ijkl],[ijkl])\) = 0",
                     quotient)
    num_q, num_pair, den_q, den_pair, zero_q, zero_pair = m.groups()
    sign_char = "-" if sign == "-1" else " "
    return (f" {family}{port(first)}{port(second)} = {num_q}{port(num_pair)}/{den_q}{port(den_pair)}"
            f" for {zero_q}{port(zero_pair)} = 0; topological formula: {sign_char}{num}/{den}\n")


def help_text(version):
    v = VERSIONS[version]
    assert len(LIST_A) == 177 and len(LIST_B) == 7 and len(LIST_C) == 124 and len(NOTICE) == 11
    out = []
    printed_a = 0
    for n in range(1, 178):
        key = f"A{n}"
        text = LIST_A[key]
        if v["old_help"]:
            if key in OLD_HELP_OMITTED:
                continue
            text = OLD_HELP_REPLACED.get(key, text)
        out.append(text.replace("{name}", v["name"]).replace("{tag}", v["tag"]))
        printed_a += 1
    assert printed_a == (170 if v["old_help"] else 177)
    out += [f"{label} {value}\n" for label, value in LIMITS]
    out += [LIST_B[f"B{n}"] for n in range(1, 8)]
    formulas = [formula_line(row) for kind, row in PARAMETER_ROWS if not 12 <= kind <= 19]
    assert len(formulas) == 24
    assert all("none" in row for kind, row in PARAMETER_ROWS if 12 <= kind <= 19)
    out += formulas
    out += NOTICE
    out += [LIST_C[f"C{n}"] for n in range(1, 125)]
    return "".join(out)


def run_output(version, echo, before_help=""):
    name = VERSIONS[version]["name"]
    return (f"{{program file name {name}}}\n" + "\ninput data:\n" + echo + before_help
            + help_text(version) + "{elapsed time: #/1000 sec.}\n")


def write(path, text):
    with open(path, "w", encoding="ascii", newline="") as f:
        f.write(text)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    # "h": the keyword is echoed, the help follows, and the line end after the
    # keyword is never echoed because the run ends with the help.
    write(os.path.join(here, "h.in"), "h\n")
    write_outputs(os.path.join(here, "h"), {v: run_output(v, "h") for v in VERSIONS})
    # "n3": a normalization keyword with neither 1 nor 2 after the n.
    usage = ("n1 node# node#  or n2 node# node# is proper usage for\n"
             "scattering parameter normalizing network references\n")
    write(os.path.join(here, "n3.in"), "n3\n")
    write_outputs(os.path.join(here, "n3"), {v: run_output(v, "n3", usage) for v in VERSIONS})


if __name__ == "__main__":
    main()
