// The help: fixed texts in three lists, the configured limits, and the
// formula list derived from the parameter catalogue so that it can never
// disagree with what the program computes. Every text is printed whole with
// "%s"; only the usage line and the banner have formats of their own, for
// the program name and the version tag.
#include "help/help_text.h"

#include <array>
#include <cstddef>

#include "ground/console.h"
#include "ground/limits.h"
#include "catalogue/catalogue.h"

namespace help {

namespace {

// The address of this array is also its mark: list_a holds the same pointer, and print_list_a
// compares against it to find the entry that needs the program name. A named array has one
// address; a second copy of the literal in list_a need not compare equal, and its %s would then be
// printed unfilled as plain text. For brantel47b the second line reads "brantel47b <inputfile
// >outputfile".
constexpr char usage_format[] = "usage:\n%s <inputfile >outputfile\n";
// Found by address like usage_format, and filled with version_tag, so that 47b makes the line end
// in "vers 47b". It must keep exactly one %s. A literal percent sign would have to be doubled in
// these two formats, but not in the other texts of the lists, which are passed as arguments and
// never read as formats.
constexpr char banner_format[] =
    "\nsymbolic linear network analysis program by the brantel developers, 2026 vers %s\n";

// Usage, method, the netlist language, hints and the resource burden.
constexpr std::array<const char*, 177> list_a{{
    // Usage line and banner (both carry version fields and have their own formats).
    "\n\nhelp:\n",
    usage_format,
    banner_format,
    // The method.
    "Mayeda's method for active networks is implemented using a\n",
    "modified Chan's implementation of Minty's algorithm for evaluating\n",
    "spanning trees of network graphs. see the references below for the published form of the algorithm.\n",
    // What a netlist holds.
    "\nnetlist element definitions, hints, references, and examples follow:\n",
    "\nthe netlist constitutes entries of one- and two- port elements,\n",
    "a port designator entry, optional two-port parameter entries,\n",
    "an optional scattering parameter normalizing entry, an optional test/output\n",
    "bitmap entry, and all this followed by an end terminating entry.\n",
    "the order of these entries is not critical, except for the end entry.\n",
    "multiple netlists are separated by end; each netlist analysis is independent\n",
    "bracketed comments may be inline with other entries, they are not considered to be\n",
    "whitespace.\n",
    // Comments, separators, node numbers.
    "\ncomments are bracketed; and may be nested: {comments... {comments... } ...}\n",
    "\ninput lines may be concatenated when separated by whitespace:\n",
    "space,tab,cr,lf,comma,semicolon\n",
    "\nnode numbers are arbitrary in the range 0 to 999\n",
    // The rational-function output form; the old help has neither line.
    "\nVersion 47a adds an output format option to better interface with computer algebra\n",
    "systems, such as MAXIMA, in order to simplify the result. Use t 4096 for this option.\n",
    // Numeric values.
    "\nThis version (44a and later) has a feature allowing numeric values to be assigned.\n",
    "This allows combination of terms when otherwise distinct symbolic references have\n",
    "numeric values. Any passive or active element may be assigned a floating point numeric\n",
    "value. The symbolic references are replaced by the numeric values in the output;\n",
    "the first instance of a numeric value for a particular element symbolic reference\n",
    "is assigned to all the instances of that symbolic reference. Numeric values, denoted\n",
    "by v or V, follow the corresponding element declaration, and are separated by whitespace.\n",
    "<one- or two- port element declaration> <whitespace> v <whitespace> <floating point number> <whitespace>\n",
    // Negation prefix.
    "\nAn x or X separated by <whitespace> preceeding any one- or two-port element causes the symbolic\n",
    "negation of that element. The negation of a reactive element (C, L, or M) creates the effect of its\n",
    "conjugate reactance for all frequencies.\n",
    "For two-ports, the two output ports are reversed; for any one-port, an NIC is added to the\n",
    "network transparently, only drawing on the node and branch limits-- one internal node, one opamp\n",
    "(active element), and two (unit value conductance passive) branches are added. This embedding\n",
    "leaves the port node numbering unchanged. The opamp element and the two unit conductances are never\n",
    "present in output expressions.\n",
    // Examples of values and negation.
    "\na few examples:\n",
    "\nr23 8 4 v 1e3\n",
    "r3 6 4 V -11\n",
    "L 6 2 v 100\n",
    "GM5 1 3 2 4 v 38.4\n",
    "C 6 3 V 4.7e-12\n",
    "x c 5 3\n",
    "X L12 1 7\n",
    "x m12 1 3 5 7\n",
    "x r4 6 2\n",
    // One-port elements.
    "\none-port (two-terminal) passive elements:\n",
    "r,l,c,g,y,z (lower case or upper case) prefix, null up to 8 character suffix,\n",
    "whitespace, first node#,whitespace,second node#\n",
    "r<suffix> <n1#> <n2#>\n",
    "l<suffix> <n1#> <n2#>\n",
    "c<suffix> <n1#> <n2#>\n",
    "g<suffix> <n1#> <n2#>\n",
    "y<suffix> <n1#> <n2#>\n",
    "z<suffix> <n1#> <n2#>\n",
    "\nexamples--\n",
    "r 0 4\n",
    "L23a 7 41\n",
    "g2 3 8\n",
    "(gm, gy, and rm are reserved for two-port elements)\n",
    // Two-port elements.
    "\ntwo-port (four-terminal) active elements:\n",
    "gm,gy,o,u,b,rm,m (lower case or upper case) prefix, null up to 8 character suffix,\n",
    "whitespace, +output node#, whitespace, -output node#, whitespace, +input node#, whitespace, -input node#,\n",
    "gm<suffix> <+out#> <-out#> <+in#> <-in#>\n",
    "gy<suffix> <+out#> <-out#> <+in#> <-in#>\n",
    "o<suffix> <+out#> <-out#> <+in#> <-in#>\n",
    "u<suffix> <+out#> <-out#> <+in#> <-in#>\n",
    "b<suffix> <+out#> <-out#> <+in#> <-in#>\n",
    "rm<suffix> <+out#> <-out#> <+in#> <-in#>\n",
    "m<suffix> <+out#> <-out#> <+in#> <-in#>\n",
    "positive current enters +nodes except port 2 in ABCD parameters and port 1 in abcd parameters.\n",
    "gm denotes voltage controlled current source,\n",
    "o denotes ideal op amp,\n",
    "u (mu) denotes voltage controlled voltage source,\n",
    "b (beta) denotes current controlled current source,\n",
    "rm denotes current controlled voltage source,\n",
    "gy denotes a gyrator, and\n",
    "m denotes a mutual inductance\n",
    // Orientation of the controlled sources.
    "\ncontrolled source orientation:\n",
    "      _             _             _             _       \n",
    "     / \\           / \\           / \\           / \\      \n",
    "(+)_/+ -\\_(-);(+)_/+ -\\_(-);(+)_/-->\\_(-);(+)_/-->\\_(-);\n",
    "    \\rm /         \\ u /         \\gm /         \\ b /     \n",
    "     \\_/           \\_/           \\_/           \\_/      \n",
    "examples--\n",
    "gm2 1 2 3 4\n",
    "U3 3 0 7 5\n",
    "o 6 3 2 9\n",
    "O 3 1 3 4\n",
    // Port statement.
    "\nmandatory port designator-- \n",
    "f (lower case or upper case),\n",
    "whitespace, +port1 node#, whitespace, -port1 node#, whitespace, +port2 node#, whitespace, -port2 node#\n",
    "f <+p1#> <-p1#> <+p2#> <-p2#>\n",
    "for ports expressed as f <i> <j> <k> <l>\n",
    "where <i> <j> <k> <l> are numeric node numbers labeling the port terminals,\n",
    "then port 1 is denoted by (i,j) and port 2 is denoted by (k,l)\n",
    "examples: y(i,j;k,l) == y12\n",
    "g(k,l;i,j) == g21 etc.\n",
    "concrete example: for\n",
    "f 3 7 9 10\n",
    "p g21\n",
    "this would be:\n",
    "g(9, 10; 3, 7) = v(9, 10)/v(3, 7) for i(9, 10) = 0\n",
    "example--\n",
    "f 1 3 2 4\n",
    // Parameter statement.
    "\ntwo-port parameter notation:\n",
    "\noptional parameter designator-- may be repeated for multiple parameters;\n",
    "if it is omitted, default is evaluating all 32 parameter functions:\n",
    "p (lower or upper case), whitespace, one of these parameter names:\n",
    "g11 g12 g21 g22 h11 h12 h21 h22 y11 y12 y21 y22 z11 z12 z21 z22\n",
    "A B C D a b c d s11 s12 s21 s22 f11 f12 f21 f22\n",
    "case of letters is sensitive for ABCD and abcd only\n",
    "\ny denotes short circuit admittance parameters,\n",
    "z denotes open  circuit impedance  parameters,\n",
    "h denotes hybrid parameters,\n",
    "g denotes inverse hybrid parameters,\n",
    "A,B,C,D denotes forward chain or transmission parameters,\n",
    "a,b,c,d denotes reverse chain parameters,\n",
    "s denotes scattering parameters,\n",
    "F denotes scattering forward chain parameters,\n",
    "examples--\np g21\n",
    "P y11\n",
    "p Y12\n",
    "p a p b p c p d p g21\n",
    "p A\n",
    // Normalization for s and F.
    "\nn # or N # specifies simple normalization for s and F parameters: 0- Y0, 1- Z0, 2(or greater)- unity\n",
    "if n 0 is omitted, the default is Y0\n",
    "example--\nn 1\n",
    "\nn1 node# node# or N1 node# node# for port 1 and n2 node# node# or N2 node# node# for port 2\nspecifies a normalization network for each port for s and F parameters; if no network nodes are\n",
    "defined for a port, the normalization for that port is as above.\n",
    "these normalization networks seem to be floating, but they connect to the augmentation circuitry.\n",
    "version 46c currently permits complex (not restricted to non-reactive elements) normalization networks.\n",
    "Complex normalization networks require transforming immittances to their conjugates. This is done internally\n",
    "in the computation of S- and F-parameters.\n",
    "example--\nN1 7 18\nn2 11 5\nr01 7 18 v 50\nr02 11 5 v 75\n",
    // Trace statement; the old help has its own first line and no 4096 lines.
    "\nt # anywhere before end line shows intermediate results: 1-input data dump,2-raw tree listing,\n8-matched trees and permutation listing,16-mixed unit trees,32-admittance trees,64-resource usage\n",
    "4096-output format in rational function expression form for use in\n",
    "computer algebra systems, such as MAXIMA.\n",
    "other values are used for debugging.\n",
    "examples--\n",
    "t 65\n",
    "t 4096\n",
    "t 4160\n",
    // End statement.
    "\ne or end  terminates input\n",
    "example--\n",
    "end\n",
    // Hints.
    "\nhints:\n",
    "\nfloating or isolated network regions must be avoided-- they\n",
    "exist when only two-port elements connect them to the remainder of the\n",
    "network. a remedy is sharing a common node (preferred, since it reduces the\n",
    "graph complexity), or connecting these regions with single branches\n",
    "these single branches eventually cancel, so they don't appear in the results,\n",
    "but, they take their toll in increasing computation time. a rule of thumb is\n",
    "all nodes must be connected in a single graph, when two-port\n",
    "elements are considered to be two separate one-port elements.\n",
    "ideal opamps have the properties of nullors-- the polarity of their inputs\n",
    "and outputs doesn't affect network expressions. stability of actual opamp\n",
    "networks must be established by alternate models. see a textbook on active filter design for such models.\n",
    "example networks at the end demonstrate this\n",
    // Resource burden of each element type.
    "\nresource burden of input element types:\n",
    "elem prefix, branch name list, node list, passive edges, active edges\n",
    "r,l,c,g,y,z        1           no extra         1             0\n",
    " GM, O             1           no extra         0             1\n",
    " GY                2           no extra         0             2\n",
    "  U, B             3            1 extra         1             2\n",
    " RM                5            2 extra         2             3\n",
    "  M               10            6 extra         4             6\n",
    "x prefix of 2port  0           no extra         0             0\n",
    "x prefix of 1port  3            1 extra         2             1\n",
    "any s or F param  12            8 extra         8             4\n",
    "each normalizing   1+          no extra+        0+            1+\n",
    "  network        (+ burden of conjugate for all reactive elements\n",
    "                   in the normalizing networks: L, C, and M as above)\n",
    " the extra nodes and branches are invisible in the output\n",
    // Heading of the limit figures printed after this list.
    " currently configured resource limits exclusive of requirements\n",
    "for s and F parameters:\n",
}};

// Heading and the names of the parameter summary.
constexpr std::array<const char*, 7> list_b{{
    "\n",
    "\nparameter summary:\n",
    "these parameters are directly computed:\n",
    "g11, g12, g21, g22, h11, h12, h21, h22,\n",
    "y11, y12, y21, y22, z11, z12, z21, z22,\n",
    "A, B, C, D, a, b, c, d,\n",
    "s11, s12, s21, s22, F11, F12, F21, F22.\n",
}};

// Terms of use and disclaimer.
constexpr std::array<const char*, 11> notice{{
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
}};

// References and sample netlists. Every sample ends with its end entry so
// that it can be pasted into an input file as it stands.
constexpr std::array<const char*, 124> list_c{{
    // References.
    "\n",
    "references:\n",
    "[1] two-graph enumeration of common spanning trees for active networks (see a textbook on network topology).\n",
    "[2] generation of all spanning trees of a graph by contraction and deletion of edges (see a textbook on graph algorithms).\n",
    "[3] topological formulas for the two-port parameters of passive and active networks (see a textbook on network analysis).\n",
    "[4] nullor models of ideal operational amplifiers (see a textbook on active network synthesis).\n",
    "[5] scattering parameters of two-ports with complex normalizing impedances (see a textbook on microwave network theory).\n",
    "[6] symbolic network functions and the cancellation of common factors (see a survey of symbolic circuit analysis).\n",
    "[7] second-order active RC filter sections with one amplifier (see a textbook on active filter design).\n",
    // Sample netlists: single-amplifier filter sections.
    "\n",
    "\n",
    "sample netlists-- copy and paste to a file to use as input to see output\n\n",
    "{Sallen-Key active filters.\n",
    "The circuits are taken from a published catalogue of\n",
    "single-amplifier second-order active RC filter sections.\n",
    "These are numbered according to the charts\n",
    "in the paper. Most of these use a non-\n",
    "inverting controlled source, which is easy\n",
    "to implement. A few, numbers 5, 7, 12, and\n",
    "15 require an inverting high input impedance\n",
    "amplifier, which generally requires more\n",
    "circuitry.}\n\n",
    "{circuit 1.\n",
    "Vo/Vi = k/(s^2 + d*s +1)\n",
    "lowpass}\n",
    "r1 1 4\nr2 4 5\nc1 2 4\nc2 5 3\nU 2 3 5 3\nf 1 3 2 3\np g21\nend\n\n",
    "{circuit 3.\n",
    "Vo/Vi = k*s^2/(s^2 + d*s +1)\n",
    "highpass}\n",
    "c1 1 4\nc2 4 5\nr1 4 2\nr2 5 3\nU 2 3 5 3\nf 1 3 2 3\np g21\nend\n\n",
    "{circuit 5.\n",
    "Vo/Vi = k*s/(s^2 + d*s +1)\n",
    "bandpass}\n",
    "r1 1 4\nr2 5 3\nc1 4 2\nc2 4 5\nU 2 3 3 5\nf 1 3 2 3\np g21\nend\n\n",
    "{circuit 7.\n",
    "Vo/Vi = k*s/(s^2 + d*s +1)\n",
    "bandpass}\n",
    "c1 1 4\nc2 5 3\nr1 4 2\nr2 4 5\nU 2 3 3 5\nf 1 3 2 3\np g21\nend\n\n",
    "{circuit 10.\n",
    "Vo/Vi = k*(s + b)/(s^2 + d*s +1)\n",
    "asymmetric bandpass}\n",
    "r1 2 4\nr2 1 5\nc1 4 3\nc2 5 4\nU 2 3 5 3\nf 1 3 2 3\np g21\nend\n\n",
    "{circuit 11.\n",
    "Vo/Vi = k*(s + b)/(s^2 + d*s +1)\n",
    "asymmetric bandpass}\n",
    "r1 1 5\nr2 2 4\nc1 5 3\nc2 4 5\nU 2 3 5 3\nf 1 3 2 3\np g21\nend\n\n",
    "{circuit 12.\n",
    "Vo/Vi = k*(s + b)/(s^2 + d*s +1)\n",
    "asymmetric bandpass}\n",
    "r1 1 4\nr2 1 5\nc1 2 4\nc2 4 5\nU 2 3 3 5\nf 1 3 2 3\np g21\nend\n\n",
    "{circuit 13.\n",
    "Vo/Vi = k*s*(s + b)/(s^2 + d*s +1)\n",
    "asymmetric bandpass}\n",
    "r1 3 4\nr2 4 5\nc1 2 4\nc2 1 5\nU 2 3 5 3\nf 1 3 2 3\np g21\nend\n\n",
    "{circuit 14.\n",
    "Vo/Vi = k*s*(s + b)/(s^2 + d*s +1)\n",
    "asymmetric bandpass}\n",
    "r1 5 3\nr2 2 4\nc1 1 5\nc2 4 5\nU 2 3 5 3\nf 1 3 2 3\np g21\nend\n\n",
    "{circuit 15.\n",
    "Vo/Vi = k*s*(s + b)/(s^2 + d*s +1)\n",
    "asymmetric bandpass}\n",
    "r1 2 4\nr2 4 5\nc1 1 4\nc2 1 5\nU 2 3 3 5\nf 1 3 2 3\np g21\nend\n\n",
    "{circuit 16.\n",
    "Vo/Vi = k*(s^2 + b*s +1)/(s^2 + d*s +1)\n",
    "biquad}\n",
    "r1 2 4\nr2 1 5\nc1 1 4\nc2 4 5\nU 2 3 5 3\nf 1 3 2 3\np g21\nend\n\n",
    "{circuit 17.\n",
    "Vo/Vi = k*(s^2 + b*s +1)/(s^2 + d*s +1)\n",
    "biquad}\n",
    "r1 1 4\nr2 4 5\nc1 2 4\nc2 1 5\nU 2 3 5 3\nf 1 3 2 3\np g21\nend\n\n",
    "{circuit 18.\n",
    "Vo/Vi = k*(s^2 +1)/(s^2 + d*s +1)\n",
    "biquad}\n",
    "{note twin tee has fixed proportions\n",
    "produced by repeated symbolic values.\n",
    "the result here has a common uncancelled factor in the numerator\n",
    "and the denominator}\nr1 1 4\nr1 4 5\nr1 6 2\nr1 6 2\nc1 1 6\nc1 6 5\nc1 4 2\nc1 4 2\nU 2 3 5 3\nf 1 3 2 3\np g21\nend\n\n",
    // Parameter equivalences.
    "\n{examples to show parameter equivalences:}\n",
    "z11 1 3\nz22 2 4\nrm12 3 5 6 7\nrm21 4 6 5 7\nf 1 7 2 7\nend\n",
    "\ny11 1 3\ny22 2 4\ngm21 2 4 1 3\ngm12 1 3 2 4\ngx 3 4\nf 1 3 2 4\nend\n",
    "\ny11 1 3\ny22 2 3\ngm21 2 3 1 3\ngm12 1 3 2 3\nf 1 3 2 3\nend\n",
    "\n{gyrator built from two ideal opamps and conductances, as found in textbooks on active networks}\nr1 4 7\nr1 3 4\nr1 5 6\nr1 3 6\ng1 1 3\ng1 1 2\ng1 5 2\no 3 7 1 4\no 5 7 2 6\nf 1 7 2 7\np z11 p  z12 p z21 p z22\np y11\np y12\np y21\np y22\nend\n",
    "\nc1 1 7\nc2 2 7\nr1 4 7\nr1 3 4\nr1 5 6\nr1 3 6\ng1 1 3\ng1 1 2\ng1 5 2\no 3 7 1 4\no 5 7 2 6\nf 1 7 2 7\np z11\np  z22\nend\n",
    "\n{compare to native gyrator}\ngy 1 7 2 7\nf 1 7 2 7\np z11 p z12 p z21 p z22\np y11\np y12\np y21\np y22\nend\n\n",
    "\nc1 1 7\nc2 2 7\ngy 1 7 2 7\nf 1 7 2 7\np z11 p z22\nend\n",
    // Ambiguity of the nullor model.
    "\n{examples to show ambiguity due to the nullor model of opamps}\n",
    "{ideal opamp, positive feedback}\n",
    "opamp 2 0 3 0\nrin 1 3\nrf 2 3\nf 1 0 2 0\np g21\nend\n\n",
    "{ideal opamp, negative feedback}\n",
    "opamp 2 0 0 3\nrin 1 3\nrf 2 3\nf 1 0 2 0\np g21\nend\n\n",
    "{vcvs, positive feedback}\n",
    "uvcvs 2 0 3 0\nrin 1 3\nrf 2 3\nf 1 0 2 0\np g21\nend\n\n",
    "{vcvs, negative feedback}\n",
    "uvcvs 2 0 0 3\nrin 1 3\nrf 2 3\nf 1 0 2 0\np g21\nend\n\n",
    "{vcis, negative feedback}\n",
    "gmvcis 2 0 3 0\nrin 1 3\nrf 2 3\nf 1 0 2 0\np g21\nend\n\n",
    "{vcis, positive feedback}\n",
    "gmvcis 2 0 0 3\nrin 1 3\nrf 2 3\nf 1 0 2 0\np g21\nend\n\n",
    // Numeric value substitution.
    "\n{example demonstrating numeric value substitution}\n",
    "{element values from a worked example in the filter design literature}\n",
    "f 1 2 3 4\n",
    "p z11\n",
    "c1 1 3 v 78.56\n",
    "c2 3 4 v 11.42\n",
    "c3 4 2 v 1.111\n",
    "r1 3 4 v 0.0268\n",
    "r2 4 2 v 0.03446\n",
    "end\n",
    "\nf 1 2 3 4\n",
    "p z11\n",
    "c1 1 3 v 78.56\n",
    "c2 3 4 {v 11.42}\n",
    "c3 4 2 v 1.111\n",
    "r1 3 4 v 0.0268\n",
    "r2 4 2 v 0.03446\n",
    "end\n",
    "\nf 1 2 3 4\n",
    "p z11\n",
    "c1 1 3 {v 78.56}\n",
    "c2 3 4 {v 11.42}\n",
    "c3 4 2 {v 1.111}\n",
    "r1 3 4 {v 0.0268}\n",
    "r2 4 2 {v 0.03446}\n",
    "end\n",
}};

// An initializer list one text short would leave a null entry behind.
template <std::size_t count>
constexpr bool every_entry_set(const std::array<const char*, count>& texts) {
  // The declared array sizes catch a list that is too long, since surplus initializers do not
  // compile. A list that is too short does compile, and its missing elements become null at the
  // end of the array. A text lost in the middle, for instance by a forgotten comma that joins two
  // literals, also shows up as a null in the last place.
  for (const char* text : texts)
    if (text == nullptr) return false;
  return true;
}

// Checked at compile time because the two print loops would treat a null differently: print_list_a
// would skip it silently, as if the old help had left it out, while print_all has no test and
// would hand it to "%s", which needs a real string. When a text is added to a list or taken out,
// the size in the list's declaration has to change with it.
static_assert(every_entry_set(list_a) && every_entry_set(list_b) && every_entry_set(notice) &&
              every_entry_set(list_c));

// How the old help departs from list_a: `entry` counts from 1, and a null
// `text` leaves the entry out.
struct old_help_change {
  // A position in list_a, from 1 to its size, and not a position in the shortened output: leaving
  // out entries 20 and 21 does not move 137. A text inserted in list_a or removed from it shifts
  // every later position by one, so the numbers of the changes behind that place must be moved
  // too.
  int entry;
  // A replacement is printed through "%s" like the other texts, so a percent sign in it is plain.
  // It may hold several output lines and still counts as one entry, as the two-line text for entry
  // 137 does.
  const char* text;
};

// Entries 20 and 21 announce the t 4096 option. 137 opens the trace statement and gets the old
// wording; 138 and 139 explain 4096, and 140 is the remark on other values. Of the three sample
// statements, 142 to 144, only 142 ("t 65") stays, which is why the heading in 141 becomes the
// singular "example--". Entries 2 and 3, the usage line and the banner, must stay out of this
// table, because print_list_a knows them by their addresses and a replacement text would be
// printed without its name or tag.
constexpr std::array<old_help_change, 9> old_help_changes{{
    {20, nullptr},
    {21, nullptr},
    {137,
     "\nt # before end line shows intermediate results: 1-input data dump,2-raw tree listing,\n"
     "8-matched trees and permutation listing,16-mixed unit trees,32-admittance trees,64-resource usage\n"},
    {138, nullptr},
    {139, nullptr},
    {140, nullptr},
    {141, "example--\n"},
    {143, nullptr},
    {144, nullptr},
}};

// The number of list_a entries the old help prints. Only a change with a null text lowers it; a
// replacement keeps its entry. With 177 entries and seven null changes (20, 21, 138, 139, 140, 143
// and 144) the result is 177 - 7 = 170. Each entry may stand in the table once: a repeated null
// row would be subtracted twice, although it leaves out only one text.
constexpr int old_help_entry_count() {
  int count = static_cast<int>(list_a.size());
  for (const old_help_change& change : old_help_changes)
    if (change.text == nullptr) --count;
  return count;
}

// Ties the change table to the size of list_a. One more text in list_a makes the count 171 and
// stops the build, which is the moment to go through the entry numbers in old_help_changes. The
// count tells how many entries are left out, not which ones, so exchanging two texts or mistyping
// a number does not change it.
static_assert(old_help_entry_count() == 170);

// The entry that list_a's `entry` becomes in the old help; null if it is left out.
const char* old_help_text(int entry, const char* text) {
  // The first row with this number decides, and its text is returned even when it is null, so a
  // null result means "leave out" and not "not found". Entry 20 gives null, 141 gives "example--",
  // and 142 matches no row and falls through to the text passed in.
  for (const old_help_change& change : old_help_changes)
    if (change.entry == entry) return change.text;
  // The caller's own pointer goes back, not a copy. print_list_a depends on this: after the lookup
  // it still recognizes the usage line and the banner by address, so the old help fills in their
  // version fields like the newer one.
  return text;
}

// Prints list_a in order, with the version's name and tag filled in and, when old_help is set,
// with the changes of old_help_changes applied. Each entry goes through the steps in a fixed
// order: first the lookup, which may give another text or null, then the null test, then the
// choice of format. The four figures that print_help prints next belong under the last two
// entries, so both must stay at the end of the list.
void print_list_a(const ground::version_settings& version) {
  // Runs over indices and not over the texts themselves because the lookup needs the position of
  // each entry.
  for (std::size_t at = 0; at < list_a.size(); ++at) {
    const char* text = list_a[at];
    // Indices count from 0 and the change table from 1, hence the + 1: the first line on the t
    // 4096 option is at index 19 and is looked up as entry 20. Without it, every change would hit
    // the text after the one it is meant for.
    if (version.old_help) text = old_help_text(static_cast<int>(at) + 1, text);
    // Must come after the lookup, which is what produces the null, and before the printing. An
    // entry left out leaves no empty line behind, since the line breaks are part of the texts.
    if (text == nullptr) continue;
    // Compares addresses, not characters. Both special entries have to be caught before the last
    // branch, which would print their %s literally.
    if (text == usage_format)
      console::print(usage_format, version.program_name);
    else if (text == banner_format)
      console::print(banner_format, version.version_tag);
    else
      console::print("%s", text);
  }
}

// Prints a list as it stands, for every version alike; the size is deduced from the argument, so
// one template serves the lists of 7, 11 and 124 texts. There is no null test here: the
// static_assert on the lists has to cover each list passed in. No line break is added, so a text
// without a closing \n would run into the next one.
template <std::size_t count>
void print_all(const std::array<const char*, count>& texts) {
  for (const char* text : texts) console::print("%s", text);
}

// One line per non-scattering row; port numbers, not node labels.
void print_formula_list() {
  using catalogue::port_of;
  // The lines come in the order of the catalogue's rows, so reordering parameter_table reorders
  // the help as well.
  for (const catalogue::parameter_row& row : catalogue::parameter_table) {
    // Scattering rows get no formula line, but their names still appear in the help, in the last
    // line of list_b.
    if (catalogue::is_scattering(row)) continue;
    // The arguments must follow the format exactly: name and two ports, numerator, denominator,
    // the quantity held at zero, then the sign and the two function names. A row of family g with
    // ports 2 and 1, the quantities v at port 2 over v at port 1, and i at port 2 zero starts as "
    // g21 = v2/v1 for i2 = 0". A sign that is not negative prints a blank, so the formula starts
    // in the same place either way. num_topofun and den_topofun are used as indices into
    // topofun_names without a range check.
    console::print(" %s%1d%1d = %s%1d/%s%1d for %s%1d = 0; topological formula: %c%s/%s\n",
                   row.family, port_of(row.i), port_of(row.k), row.num_quantity,
                   port_of(row.num_a), row.den_quantity, port_of(row.den_a), row.zero_quantity,
                   port_of(row.zero_a), row.sign < 0 ? '-' : ' ',
                   catalogue::topofun_names[row.num_topofun],
                   catalogue::topofun_names[row.den_topofun]);
  }
}

}  // namespace

// The order of the calls is part of the text. list_a ends with the heading of the limit figures,
// list_b starts with an empty line that closes them and then names the parameters whose formulas
// follow, and list_a refers the reader to the references "below" and to example networks "at the
// end", which are in list_c. A new section therefore belongs between two of these groups and not
// inside one.
void print_help(const ground::version_settings& version) {
  print_list_a(version);
  // The four labels repeat the column names of the burden table in list_a, so that a user can add
  // up a netlist and compare. Three RM elements, for example, take 3 * 5 = 15 branch names, 3 * 2
  // = 6 extra nodes, 6 passive and 9 active edges. The heading says that the needs of s and F
  // parameters are not included, so the report limits must be figures to which that holds.
  console::print("branch name list %d\n", limits::report_name_limit);
  console::print("node list %d\n", limits::report_node_limit);
  console::print("passive edges %d\n", limits::report_passive_limit);
  console::print("active edges %d\n", limits::report_active_limit);
  print_all(list_b);
  print_formula_list();
  print_all(notice);
  print_all(list_c);
}

// Uses the settings object linked into the program. The overload with a parameter takes the name,
// the tag and the choice of the old help from its argument alone, so it can print the help of
// another version from the same build; the limits and the formula list are the same for every
// argument.
void print_help() { print_help(ground::settings); }

}  // namespace help
