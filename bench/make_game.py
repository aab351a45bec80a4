#!/usr/bin/env python3
"""Writes a big game for the benchmarks: a plain game text of about SIZE bytes and a walk.

The game is a ring of places, each with a description and three ways out: NORTH and SOUTH to
its neighbours and FAR to the place half the ring away, whose section stands half the file
before or behind it. A walk of FAR steps therefore jumps across the whole file at every turn
and visits far more places than the place cache holds. Seal the text with `vellumor-tool seal`.

Usage: make_game.py SIZE_BYTES OUT_DIR [TURNS]
Writes OUT_DIR/GAME.PLN (plain), OUT_DIR/SETUP.INI and OUT_DIR/walk.keys (TURNS far steps,
then EXIT); DEBUG=ON goes into OUT_DIR/SETUP.DBG for the syntax check runs.
"""
import os
import sys

WORDS = ("stone", "dusty", "narrow", "vaulted", "quiet", "cold", "arched", "painted",
         "crumbling", "silent", "damp", "wide")


def place(i, count):
    far = (i + count // 2 + 1) % count
    words = " ".join(WORDS[(i + k) % len(WORDS)] for k in range(8))
    v = i % 20
    return (
        f"[P{i}]\r\n"
        f"{{ L V{v} = 1 M (Place {i}\\0A {words} hall of the ring, far from the others. "
        f"\\?(V{v})(You have been here before.)) }}\r\n"
        f"NORTH,N: G P{(i + 1) % count}\r\n"
        f"SOUTH,S: G P{(i - 1) % count}\r\n"
        f"FAR,F: G P{far}\r\n"
        f"LOOK AROUND,EXAMINE HALL: {{ I (V{v} && !DOOR) M (Nothing more to see.) E M (A door.) }}\r\n"
    )


def main():
    size = int(sys.argv[1])
    out = sys.argv[2]
    turns = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    head = ("TEXTFILE00000000[INFO]\r\nNAME=(Big ring)\r\nSTARTPOSITION=P0\r\nEXIT=(Bye.)\r\n"
            "[VARIABLES]\r\nDOOR=0\r\n" + "".join(f"V{v}=0\r\n" for v in range(20)) +
            "[FIRSTDO]\r\nLOOK,L: ;\r\n[LASTDO]\r\n.: M (You can't do that here.)\r\n")
    per_place = len(place(10000, 20000))
    count = max(4, (size - len(head)) // per_place)
    count += count % 2
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "GAME.PLN"), "w", newline="") as f:
        f.write(head)
        for i in range(count):
            f.write(place(i, count))
    with open(os.path.join(out, "SETUP.INI"), "w", newline="") as f:
        f.write("SETUPINI\r\nFILE=GAME.TXT\r\n")
    with open(os.path.join(out, "SETUP.DBG"), "w", newline="") as f:
        f.write("SETUPINI\r\nFILE=GAME.TXT\r\nDEBUG=ON\r\n")
    with open(os.path.join(out, "walk.keys"), "w", newline="") as f:
        f.write("far\r" * turns + "exit\r")


if __name__ == "__main__":
    main()
