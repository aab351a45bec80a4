#!/usr/bin/env python3
"""Writes engine/start_up.ld: the functions that a start to the first prompt and exit runs, on the
plain console and in a terminal, placed together at the front of vellumor's code.

The kernel maps a program's code in runs of pages around each page that is touched, so code
that a start runs, spread over the whole program, makes all of it resident; gathered in one
place, it keeps the code of play, saving, the other front ends and the tools' paths out of
memory until they run. The order changes where code lies, never what it does: a list that has
grown stale only costs memory again. Run after larger changes to the start:

  bench/start_up_order.py [--engine build/bin/vellumor] [--ring DIR] [--add]

--add keeps the functions listed already, so that one list serves builds of several types (a
Release build for the benchmarks, RelWithDebInfo for ./test): run it once for each.

Needs valgrind (callgrind) and binutils (nm); the build must have -ffunction-sections.
"""
import argparse
import os
import pty
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
# Beside the project (a checkout in work/main) or one folder further up.
RING = next((c for c in (os.path.join(SOURCE, *up, "shared", "bench", "ring") for up in ([".."], ["..", ".."]))
             if os.path.isdir(c)), os.path.join(SOURCE, "..", "shared", "bench", "ring"))
EXIT_KEYS = b"exit\r"
# Where valgrind loads a position-independent program.
VALGRIND_PIE_BASE = 0x108000


def executed(engine, game, terminal):
    """The names and the addresses (in the program file) of functions that one start runs."""
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "callgrind.out")
        game = shutil.copytree(game, os.path.join(scratch, "game"))  # the run may write there
        cmd = ["valgrind", "--tool=callgrind", "--compress-strings=no", "--compress-pos=no",
               "--callgrind-out-file=" + out, engine]
        env = dict(os.environ)
        if terminal:
            env.pop("VELLUMOR_CONSOLE", None)
            env["TERM"] = "xterm-256color"
            pid, fd = pty.fork()
            if pid == 0:
                os.chdir(game)
                os.execvpe(cmd[0], cmd, env)
            os.write(fd, EXIT_KEYS)
            while True:
                try:
                    if not os.read(fd, 65536):
                        break
                except OSError:
                    break
            os.waitpid(pid, 0)
        else:
            env["VELLUMOR_CONSOLE"] = "plain"
            subprocess.run(cmd, input=EXIT_KEYS, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, cwd=game, env=env, check=False)
        # Functions of the program by name. Valgrind names no object for code outside .text
        # (the start-up code, once the order is in use), and no function where it lacks a
        # symbol: those count by name or address when the program has them.
        names, addresses = set(), set()
        in_program = False
        with open(out) as report:
            for line in report:
                if line.startswith("ob="):
                    shown = line[3:].strip()
                    in_program = shown == "???" or os.path.realpath(shown) == os.path.realpath(
                        engine)
                elif line.startswith("fn=") and in_program:
                    name = line[3:].strip()
                    if name.startswith("0x"):
                        addresses.add(int(name, 16) - VALGRIND_PIE_BASE)
                    else:
                        names.add(name)
        return names, addresses


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", default=os.path.join(SOURCE, "build", "bin", "vellumor"))
    parser.add_argument("--ring", default=RING)
    parser.add_argument("--out", default=os.path.join(SOURCE, "engine", "start_up.ld"))
    parser.add_argument("--add", action="store_true", help="keep the functions listed already")
    args = parser.parse_args()
    engine = os.path.abspath(args.engine)

    # callgrind names functions demangled; nm gives both spellings of every function.
    mangled = subprocess.run(["nm", "--defined-only", engine], capture_output=True, text=True,
                             check=True).stdout.splitlines()
    plain = subprocess.run(["nm", "-C", "--defined-only", engine], capture_output=True, text=True,
                           check=True).stdout.splitlines()
    by_name, by_address = {}, {}
    for raw, shown in zip(mangled, plain):
        raw_parts, shown_parts = raw.split(" ", 2), shown.split(" ", 2)
        if len(raw_parts) == 3 and raw_parts[1] in "tTwW":
            by_name.setdefault(shown_parts[2], set()).add(raw_parts[2])
            by_address.setdefault(int(raw_parts[0], 16), set()).add(raw_parts[2])

    symbols = set()
    if args.add and os.path.exists(args.out):
        with open(args.out) as listed:
            for line in listed:
                if line.startswith("    *(.text."):
                    symbols.add(line.split()[0][len("*(.text."):])
    for terminal in (False, True):
        names, addresses = executed(engine, args.ring, terminal)
        for name in names:
            symbols |= by_name.get(name.split("'")[0], set())
        for address in addresses:
            symbols |= by_address.get(address, set())
    symbols = sorted(symbols)
    if not symbols:
        sys.exit("start_up_order.py: no function of the program ran (is callgrind installed?)")
    with open(args.out, "w") as script:
        script.write("/* Written by bench/start_up_order.py: the code that a start runs, first in\n"
                     "   the program so that it lies on few pages. */\n")
        script.write("SECTIONS\n{\n  .text.start_up :\n  {\n")
        for symbol in symbols:
            script.write(f"    *(.text.{symbol} .text.unlikely.{symbol} .text.startup.{symbol})\n")
        # Every exit runs _fini, which would otherwise stand alone at the far end of the code.
        script.write("    KEEP(*(SORT_NONE(.fini)))\n")
        script.write("  }\n}\nINSERT BEFORE .text;\n")
    print(f"{len(symbols)} functions written to {args.out}")


if __name__ == "__main__":
    main()
