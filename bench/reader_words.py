#!/usr/bin/env python3
"""What reader mode says, side by side in one run: words as a speech synthesizer reads them.

Words are the blank-separated pieces of every line, with the markers in brackets ("[Type a
command.]"), the prompt and the echoed commands left out. Every command of a walkthrough is typed
on its own line, one after the other, as a player types ahead; a pause is answered by the next
command (reader mode's type-through).

1. The demo's walkthrough: reader mode (--lines) says at most 75 % of the words that --lines=full
   writes for the same commands.
2. The ring world (shared/bench/ring): reader mode's words per turn at most 1.15 times dfrotz's,
   and from the start to the first prompt at most dfrotz's.
3. Reader mode's time per command on the ring walkthrough within 10 % of --lines=full's (the best
   of several runs each).

Usage: bench/reader_words.py [--build BUILD_DIR] [--ring DIR] [--repeat N]
Exit code 1 when a bound is missed. Needs dfrotz (Debian package frotz) for the ring world.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
RING_CANDIDATES = [os.path.join(SOURCE, *up, "shared", "bench", "ring") for up in ([".."], ["..", ".."])]
CLOCK = "2026-12-22T12:00:00.00"


def words_of(line):
    text = line.strip()
    if not text or text == ">" or text.startswith("> "):
        return 0
    if text.startswith("[") and text.endswith("]"):
        return 0
    return len(text.split())


def reader_turns(output):
    """Words before the first command, then the words of each command's response: reader mode
    writes each command it read as "> TEXT"."""
    turns = [0]
    for line in output.decode("utf-8").splitlines():
        if line.startswith("> ") or line == ">":
            turns.append(0)
        else:
            turns[-1] += words_of(line)
    return turns


def frotz_turns(output):
    """The same for dfrotz, whose prompt ">" begins the line that its next response follows."""
    turns = [0]
    for line in output.decode("utf-8", "replace").splitlines():
        if line.startswith(">"):
            turns.append(0)
            line = line[1:]
        turns[-1] += words_of(line)
    return turns


def run(cmd, data, cwd, env_extra=None):
    env = dict(os.environ, VELLUMOR_CLOCK=CLOCK, **(env_extra or {}))
    env.pop("VELLUMOR_CONSOLE", None)
    start = time.perf_counter()
    done = subprocess.run(cmd, input=data, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, cwd=cwd,
                          env=env)
    return time.perf_counter() - start, done.stdout


def copy_game(source, names=None):
    work = tempfile.mkdtemp(prefix="vellumor-words-")
    for name in names or os.listdir(source):
        shutil.copyfile(os.path.join(source, name), os.path.join(work, name))
    return work


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--ring", default=next((c for c in RING_CANDIDATES if os.path.isdir(c)), None))
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    engine = os.path.join(os.path.abspath(args.build), "bin", "vellumor")
    demo = os.path.join(os.path.abspath(args.build), "games", "demo")
    dfrotz = shutil.which("dfrotz") or "/usr/games/dfrotz"
    held = True

    def bound(name, value, limit, text):
        nonlocal held
        ok = value <= limit
        held = held and ok
        print(f"  {name:<52} {text:<34} {'ok' if ok else 'MISSED'}")

    # 1. The demo: reader mode against everything, the same commands.
    with open(os.path.join(SOURCE, "games", "demo", "walkthrough.test"), encoding="utf-8") as f:
        commands = [line[2:].rstrip("\n") for line in f if line.startswith("> ")]
    demo_input = ("\n".join(commands) + "\n\n").encode("utf-8")  # and Enter for the last pause
    said = {}
    for lines in ("--lines", "--lines=full"):
        work = copy_game(demo)
        said[lines] = reader_turns(run([engine, lines, "."], demo_input, work)[1])
        shutil.rmtree(work)
    reader, full = sum(said["--lines"]), sum(said["--lines=full"])
    print(f"demo walkthrough ({len(commands)} commands)")
    print(f"  --lines=full {full} words ({full / len(commands):.1f} a command), "
          f"--lines {reader} words ({reader / len(commands):.1f} a command)")
    bound("demo: --lines / --lines=full", reader / full, 0.75, f"{reader / full:.3f} (bound 0.75)")

    # 2. and 3. The ring world against dfrotz, and reader mode's time against everything.
    if not args.ring or not os.path.exists(dfrotz):
        print("the ring world or dfrotz is missing: its bounds are not measured")
        return 0 if held else 1
    with open(os.path.join(args.ring, "ring.cmd"), encoding="utf-8") as f:
        ring_commands = [line.rstrip("\n") for line in f][:-2]  # without "quit" and "y"
    turns = len(ring_commands)
    ours_input = ("\n".join(ring_commands) + "\nexit\n").encode("utf-8")
    work = copy_game(args.ring)
    ours = reader_turns(run([engine, "--lines", "."], ours_input, work)[1])
    with open(os.path.join(args.ring, "ring.cmd"), "rb") as f:
        theirs = frotz_turns(run([dfrotz, "-q", "-m", "-p", "-w", "80", "-h", "24", "ring.z5"], f.read(),
                                 work)[1])
    ours_turn = sum(ours[1:turns + 1]) / turns
    theirs_turn = sum(theirs[1:turns + 1]) / turns
    print(f"ring walkthrough ({turns} commands)")
    print(f"  words a turn: dfrotz {theirs_turn:.2f}, --lines {ours_turn:.2f}; "
          f"to the first prompt: dfrotz {theirs[0]}, --lines {ours[0]}")
    bound("ring: --lines words a turn / dfrotz's", ours_turn / theirs_turn, 1.15,
          f"{ours_turn / theirs_turn:.3f} (bound 1.15)")
    bound("ring: --lines words to the first prompt - dfrotz's", ours[0] - theirs[0], 0,
          f"{ours[0]} against {theirs[0]}")
    times = {}
    for lines in ("--lines", "--lines=full"):
        times[lines] = min(run([engine, lines, "."], ours_input, work)[0] for _ in range(args.repeat))
    shutil.rmtree(work)
    per = {k: v / (turns + 1) * 1e6 for k, v in times.items()}
    print(f"  time a command (best of {args.repeat}): --lines=full {per['--lines=full']:.1f} us, "
          f"--lines {per['--lines']:.1f} us")
    ratio = times["--lines"] / times["--lines=full"]
    bound("ring: --lines time / --lines=full's", ratio, 1.10, f"{ratio:.3f} (bound 1.10)")
    return 0 if held else 1


if __name__ == "__main__":
    sys.exit(main())
