#!/usr/bin/env python3
"""Verification of the program against ngspice and Maxima: see README.md,
"Verification against independent programs"."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vlib.runner import main  # noqa: E402

if __name__ == "__main__":
    sys.exit(main())
