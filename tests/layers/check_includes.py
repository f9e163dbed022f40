#!/usr/bin/env python3
"""Checks that the program's includes run downward only.

The rooms of the program stand on floors, bottom to top; a file may include
headers of its own room, of a room on its floor that the table allows, or of
a lower floor, never of a higher one. Exits 1 and lists every include that
runs back up (or names a room the table does not know).
"""
import pathlib
import re
import sys

# Floors, bottom to top. Rooms on one floor may not include each other.
FLOORS = [
    ["ground"],
    ["catalogue"],
    ["help"],
    ["netlist"],
    ["formula", "sparam"],
    ["trees"],
    ["approx"],
    ["output"],
    ["evaluation"],
    ["app"],
    ["frontend"],
]
FLOOR_OF = {room: n for n, rooms in enumerate(FLOORS) for room in rooms}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def main(root: pathlib.Path) -> int:
    faults = []
    for path in sorted(root.glob("*/*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        room = path.parent.name
        if room not in FLOOR_OF:
            continue
        for number, line in enumerate(path.read_text().splitlines(), 1):
            m = INCLUDE.match(line)
            if not m or "/" not in m.group(1):
                continue
            target = m.group(1).split("/")[0]
            where = f"{path.relative_to(root)}:{number}"
            if target not in FLOOR_OF:
                faults.append(f"{where}: includes {m.group(1)}, a room outside the table")
            elif target != room and FLOOR_OF[target] >= FLOOR_OF[room]:
                faults.append(f"{where}: {room} (floor {FLOOR_OF[room]}) includes {m.group(1)} "
                              f"(floor {FLOOR_OF[target]})")
    for fault in faults:
        print(fault)
    print(f"includes running up or sideways: {len(faults)}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()))
