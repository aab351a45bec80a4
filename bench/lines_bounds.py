#!/usr/bin/env python3
"""Bounds of reader mode and the authors' test runner, on the demo's walkthrough.

1. Reader mode (vellumor --lines) writes at most 1.5 times the UTF-8 text that appears on the
   screen: the plain console's run of the same keys is replayed through a teletype, and every row
   that the game writes counts with its text (trailing blanks cut) and one line feed.
2. vellumor-tool test runs the walkthrough in well under a second (the best of five runs).

Usage: bench/lines_bounds.py [BUILD_DIR]   (default: build). Exit code 1 when a bound is missed.
"""
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
ENGINE = os.path.join(BUILD, "bin", "vellumor")
TOOL = os.path.join(BUILD, "bin", "vellumor-tool")
DEMO = os.path.join(BUILD, "games", "demo")
WALKTHROUGH = os.path.join(ROOT, "games", "demo", "walkthrough.test")
CLOCK = "2026-12-22T12:00:00.00"


def commands():
    with open(WALKTHROUGH, encoding="utf-8") as f:
        return [line[2:].rstrip("\n") for line in f if line.startswith("> ")]


def plain_keys(command):
    """The keys of a command as the plain console takes them: {F3} is byte 0 and scan code 61."""
    return command.replace("{F3}", "\0=").encode("cp852")


def run(args, data, env_extra, cwd):
    env = dict(os.environ, VELLUMOR_CLOCK=CLOCK, **env_extra)
    return subprocess.run(args, input=data, capture_output=True, env=env, cwd=cwd).stdout


def screen_text_bytes(output, code_page="cp852", columns=80, rows=25):
    """The UTF-8 bytes of every row the teletype is left on or ends on, blank rows not counted."""
    grid = [[" "] * columns for _ in range(rows)]
    row = column = 0
    total = 0

    def leave(r):
        nonlocal total
        text = "".join(grid[r]).rstrip(" ")
        if text:
            total += len(text.encode("utf-8")) + 1

    def newline():
        nonlocal row, column
        leave(row)
        column = 0
        if row + 1 < rows:
            row += 1
        else:
            grid.pop(0)
            grid.append([" "] * columns)

    for byte in output:
        if byte == 10:
            newline()
        elif byte == 13:
            column = 0
        elif byte == 8:
            column = max(column - 1, 0)
        elif byte == 7:
            pass
        elif byte == 9:
            stop = (column // 8 + 1) * 8
            while column < stop:
                grid[row][column] = " "
                column += 1
                if column == columns:
                    newline()
                    break
        else:
            grid[row][column] = bytes([byte]).decode(code_page) if byte >= 32 else " "
            column += 1
            if column == columns:
                newline()
    leave(row)
    return total


def main():
    cmds = commands()
    scratch = subprocess.run(["mktemp", "-d"], capture_output=True, text=True).stdout.strip()
    for name in os.listdir(DEMO):
        with open(os.path.join(DEMO, name), "rb") as src, open(os.path.join(scratch, name), "wb") as dst:
            dst.write(src.read())
    # One more Enter behind every command answers the pause after a message, or enters an empty
    # command where there was none: the same keys in both runs.
    lines_input = "".join(c + "\n\n" for c in cmds).encode("utf-8")
    plain_input = b"".join(plain_keys(c) + b"\r\r" for c in cmds)
    lines_out = run([ENGINE, "--lines", "."], lines_input, {}, scratch)
    for name in os.listdir(scratch):
        if name.upper().endswith(".TSG"):
            os.remove(os.path.join(scratch, name))
    plain_out = run([ENGINE, "."], plain_input, {"VELLUMOR_CONSOLE": "plain"}, scratch)
    subprocess.run(["rm", "-rf", scratch])
    shown = screen_text_bytes(plain_out)
    ratio = len(lines_out) / shown
    print(f"reader mode: {len(lines_out)} bytes written for {shown} bytes of text on the screen "
          f"({ratio:.2f} times; bound 1.5); the plain console wrote {len(plain_out)} bytes")

    best = None
    for _ in range(5):
        start = time.perf_counter()
        result = subprocess.run([TOOL, "test", DEMO, WALKTHROUGH], capture_output=True, text=True)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
        if result.returncode != 0:
            print(result.stdout, result.stderr)
            return 1
    print(f"test runner: the walkthrough ({len(cmds)} commands) in {best * 1000:.0f} ms "
          f"(best of 5; bound: well under a second)")
    return 0 if ratio <= 1.5 and best < 0.5 else 1


if __name__ == "__main__":
    sys.exit(main())
