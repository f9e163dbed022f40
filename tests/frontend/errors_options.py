"""Option values and usage refused on the command line, and the native
netlist's refusals (the rows join the table of errors.py, in its form)."""

RC = "rc\nV1 in 0 AC 1\nR1 in out 1k\nC1 out 0 1u\n.end\n"
OUT = ["--out", "out,0"]
APPROX = OUT + ["--approx", "0.1"]

# name, arguments, deck, exit status, stderr pattern
CASES = [
    # "--n" starts --numeric, --native and --nullor; "--nu" two of them.
    ("ambiguous abbreviation", ["--n"] + OUT, RC, 2,
     r"^brantel: option '--n' is ambiguous: --numeric, --native or --nullor$"),
    ("ambiguous with a value", ["--nu=x"] + OUT, RC, 2, r"^brantel: option '--nu' is ambiguous: --numeric or --nullor$"),
    ("unknown, not ambiguous", ["--q"] + OUT, RC, 2, r"^brantel: unknown option '--q'$"),
    # An option with a value given twice, also through an abbreviation.
    ("--out twice", ["--out", "a,0", "--out", "b,0"], RC, 2, r"^brantel: option '--out' is given more than once$"),
    ("--out abbreviated twice", ["--ou", "out,0", "--out=out,0"], RC, 2,
     r"^brantel: option '--out' is given more than once$"),
    ("--in twice", ["--in", "in,0", "--in", "in,0"] + OUT, RC, 2, r"option '--in' is given more than once"),
    ("--format twice", ["--format", "json", "--format", "latex"] + OUT, RC, 2,
     r"option '--format' is given more than once"),
    ("--approx twice", APPROX + ["--approx", "0.2"], RC, 2, r"option '--approx' is given more than once"),
    ("--band twice", APPROX + ["--band", "1:10", "--band", "1:100"], RC, 2, r"option '--band' is given more than once"),
    ("--ac twice", OUT + ["--ac", "dec 5 1 1k", "--ac", "dec 5 1 1k"], RC, 2, r"option '--ac' is given more than once"),
    ("--symbolic twice", OUT + ["--symbolic", "R1", "--symbolic", "C1"], RC, 2,
     r"option '--symbolic' is given more than once"),
    ("--nullor twice", OUT + ["--nullor", "a", "--nullor", "b"], RC, 2, r"option '--nullor' is given more than once"),
    ("--plot twice", OUT + ["--ac", "dec 5 1 1k", "--plot", "a.svg", "--plot", "b.svg"], RC, 2,
     r"option '--plot' is given more than once"),
    # --approx takes a plain decimal number only: strtod would read these.
    ("approx hexadecimal", OUT + ["--approx", "0x0.1"], RC, 1,
     r"^brantel: error: --approx: expected a number between 0 and 1, got '0x0.1'$"),
    ("approx inf", OUT + ["--approx", "inf"], RC, 1, r"--approx: expected .* got 'inf'"),
    ("approx nan", OUT + ["--approx", "nan"], RC, 1, r"--approx: expected .* got 'nan'"),
    ("approx leading blank", OUT + ["--approx", " 0.1"], RC, 1, r"--approx: expected .* got ' 0.1'"),
    ("approx trailing blank", OUT + ["--approx", "0.1 "], RC, 1, r"--approx: expected .* got '0.1 '"),
    ("approx suffix", OUT + ["--approx", "100m"], RC, 1, r"--approx: expected .* got '100m'"),
    ("approx bare point", OUT + ["--approx", "."], RC, 1, r"--approx: expected .* got '\.'"),
    ("approx bare exponent", OUT + ["--approx", "1e"], RC, 1, r"--approx: expected .* got '1e'"),
    ("approx negative", OUT + ["--approx", "-0.1"], RC, 1, r"--approx: expected .* got '-0\.1'"),
    ("approx empty", OUT + ["--approx", ""], RC, 1, r"--approx: expected .* got ''"),
    # --band: SPICE numbers, finite, and within what the evaluation measures.
    ("band past a double", APPROX + ["--band", "1:1e400"], RC, 1,
     r"^brantel: error: --band: expected F1:F2 in Hz with 0 < F1 < F2, got '1:1e400'$"),
    ("band not a number", APPROX + ["--band", "1:x"], RC, 1, r"--band: expected F1:F2 .* got '1:x'"),
    ("band hexadecimal", APPROX + ["--band", "0x10:100"], RC, 1, r"--band: expected F1:F2 .* got '0x10:100'"),
    ("band empty end", APPROX + ["--band", "1:"], RC, 1, r"--band: expected F1:F2 .* got '1:'"),
    ("band reversed by suffix", APPROX + ["--band", "1meg:1k"], RC, 1, r"--band: expected F1:F2 .* got '1meg:1k'"),
    ("band too wide", APPROX + ["--band", "1e-300:1e300"], RC, 1,
     r"^brantel: error: --band: the band must lie within 1e-18 Hz to 1e\+18 Hz, .* got '1e-300:1e300'$"),
    ("band too low", APPROX + ["--band", "1e-19:1"], RC, 1, r"--band: the band must lie within .* got '1e-19:1'"),
    ("band too high", APPROX + ["--band", "1:2e18"], RC, 1, r"--band: the band must lie within .* got '1:2e18'"),
    # A long value is quoted cut.
    ("long value cut", OUT + ["--format", "x" * 5000], RC, 1, r"--format: unknown form 'x{60}\.\.\.' \(listing"),
    # A port 1 taken from the input source is named by the source's nodes.
    ("source port shorted", OUT, "t\nV1 in 0 AC 1\nV2 in 0 0\nR1 in out 1k\nC1 out 0 1u\n.end\n", 1,
     r"^.*deck\.cir: error: port 1 \(in, 0, the place of V1\) is shorted by voltage sources"),
    ("given port shorted", ["--in", "in,0"] + OUT, "t\nV1 in 0 AC 1\nV2 in 0 0\nR1 in out 1k\n.end\n", 1,
     r"deck\.cir: error: port 1 \(in, 0\) is shorted"),
    # k sqrt(L1 L2) = 10 * 1e308: no double holds it, and none is written.
    ("mutual past a double", OUT + ["--numeric"],
     "t\nV1 in 0 AC 1\nL1 in 0 1e308\nL2 out 0 1e308\nK1 L1 L2 10\nR1 out 0 1k\n.end\n", 1,
     r"^.*deck\.cir:5: error: K1: the value to substitute is past the range of a double \(infinite\)"),
    ("mutual past a double, --emit-native", OUT + ["--numeric", "--emit-native"],
     "t\nV1 in 0 AC 1\nL1 in 0 1e308\nL2 out 0 1e308\nK1 L1 L2 10\nR1 out 0 1k\n.end\n", 1,
     r"deck\.cir:5: error: K1: the value to substitute"),
    # Words of the command line are quoted as printable text.
    ("control byte in an option", ["--bogu\x01s"] + OUT, RC, 2, r"^brantel: unknown option '--bogu\\x01s'$"),
    ("control bytes in a node", ["--out", "out\x1b[2J,0"], RC, 1,
     r"^brantel: error: --out: the deck has no node named out\\x1b\[2j$"),
    ("line end in a node", ["--out", "a\nb,0"], RC, 1, r"^brantel: error: --out: the deck has no node named a\\x0ab$"),
]
