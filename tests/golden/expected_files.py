"""Writes the expected outputs of one golden case.

<case>.out is the output of brantel47b. The output of brantel47a or
brantel46a gets a file of its own, <case>.47a.out or <case>.46a.out, only
where it differs from <case>.out in more than the program line: the golden
runner checks that line against the program it runs and masks it, and holds
every program without a file of its own to <case>.out. A version file that
no longer differs is removed.
"""

import os
import re

PROGRAM_LINE = re.compile(r"\{program file name [^}\n]*\}\n")


def without_program_line(text):
    return PROGRAM_LINE.sub("{program file name #}\n", text, count=1) if PROGRAM_LINE.match(text) else text


def write_text(path, text):
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def write_outputs(stem, outputs):
    """stem: the case's path without extension; outputs: {version: text}, 47b among them."""
    write_text(stem + ".out", outputs["47b"])
    for version, text in outputs.items():
        if version == "47b":
            continue
        path = f"{stem}.{version}.out"
        if without_program_line(text) != without_program_line(outputs["47b"]):
            write_text(path, text)
        elif os.path.exists(path):
            os.remove(path)
