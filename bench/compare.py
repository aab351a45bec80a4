#!/usr/bin/env python3
"""Whole-run benchmarks of the engine, side by side with dfrotz and with one read+XOR pass.

Every figure is the best of several runs (the machine is shared; the best run is the one least
disturbed), taken in one go so that ratios compare runs under the same load. Results go to a file
of JSON lines (one measure a line, with its bound where it has one) and as a table to the screen.

  bench/compare.py [--build build-bench] [--out bench/results/latest.txt] [--sizes 1,2,4,8,16]
                   [--repeat 5] [--no-callgrind]

Needs a Release build with the benchmarks (-DVELLUMOR_BENCH=ON: vellumor, vellumor-tool and the
yardstick vellumor-read-xor), dfrotz (Debian package frotz) and valgrind for instruction counts.
"""
import argparse
import datetime
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
# The ring world lives beside the project (shared/bench/ring), seen from a checkout or a worktree.
RING_CANDIDATES = [os.path.join(SOURCE, *up, "shared", "bench", "ring") for up in ([".."], ["..", ".."])]
MB = 1000 * 1000
WALK_TURNS = 2000


def run(cmd, stdin_path, cwd):
    """Wall time in seconds and the output of one run of cmd."""
    env = dict(os.environ, VELLUMOR_CONSOLE="plain")
    with open(stdin_path, "rb") as stdin:
        start = time.perf_counter()
        done = subprocess.run(cmd, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              cwd=cwd, env=env)
        elapsed = time.perf_counter() - start
    return elapsed, done.stdout


def peak_rss(cmd, stdin_path, cwd):
    """Peak RSS in KB of one run, by GNU time: a small process forks the program, so the figure
    is the program's own (a fork of this Python would count Python's pages until the exec)."""
    env = dict(os.environ, VELLUMOR_CONSOLE="plain")
    with tempfile.NamedTemporaryFile("r") as report, open(stdin_path, "rb") as stdin:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + cmd, stdin=stdin,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=cwd, env=env)
        return int(report.read().split()[-1])


def best(cmd, stdin_path, cwd, repeat):
    """The best wall time of `repeat` runs, the peak RSS of one more, and the first output."""
    runs = [run(cmd, stdin_path, cwd) for _ in range(repeat)]
    return min(r[0] for r in runs), peak_rss(cmd, stdin_path, cwd), runs[0][1]


def instructions(cmd, stdin_path, cwd):
    """Instructions of one run under callgrind, or None without valgrind."""
    if shutil.which("valgrind") is None:
        return None
    full_env = dict(os.environ, VELLUMOR_CONSOLE="plain")
    with open(stdin_path, "rb") as stdin:
        done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + cmd,
                              stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, cwd=cwd,
                              env=full_env)
    found = re.search(rb"refs:\s+([\d,]+)", done.stderr)
    return int(found.group(1).replace(b",", b"")) if found else None


class Results:
    def __init__(self):
        self.lines = []

    def add(self, name, value, unit, bound=None, holds=None, note=""):
        self.lines.append({"name": name, "value": round(value, 6) if isinstance(value, float) else value,
                           "unit": unit, "bound": bound, "holds": holds, "note": note})
        verdict = "" if holds is None else ("  ok" if holds else "  MISSED")
        shown = f"{value:.4g}" if isinstance(value, float) else str(value)
        print(f"  {name:<44} {shown:>14} {unit:<12} {bound or '':<28}{verdict}", flush=True)


def write_file(path, text):
    with open(path, "w", newline="") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(SOURCE, "build-bench"))
    parser.add_argument("--out", default=os.path.join(HERE, "results", "latest.txt"))
    parser.add_argument("--sizes", default="1,2,4,8,16")
    parser.add_argument("--repeat", type=int, default=9)
    parser.add_argument("--no-callgrind", action="store_true")
    parser.add_argument("--yardstick", help="vellumor-read-xor to use (default: the build's own)")
    parser.add_argument("--ring", default=next((c for c in RING_CANDIDATES if os.path.isdir(c)), None),
                        help="the ring world's directory (ring.z5, ring.cmd, SETUP.INI, RING.TXT, ring.keys)")
    args = parser.parse_args()

    bin_dir = os.path.join(os.path.abspath(args.build), "bin")
    engine = [os.path.join(bin_dir, "vellumor")]
    tool = os.path.join(bin_dir, "vellumor-tool")
    read_xor = os.path.abspath(args.yardstick) if args.yardstick else os.path.join(bin_dir, "vellumor-read-xor")
    dfrotz = shutil.which("dfrotz") or "/usr/games/dfrotz"
    for needed in (engine[0], tool, read_xor, dfrotz):
        if not os.path.exists(needed):
            sys.exit(f"missing {needed} (see bench/compare.py --help)")
    results = Results()
    work = tempfile.mkdtemp(prefix="vellumor-bench-")
    exit_keys = os.path.join(work, "exit.keys")
    write_file(exit_keys, "exit\r")
    frotz_quit = os.path.join(work, "quit.cmd")
    write_file(frotz_quit, "quit\ny\n")

    # The ring world, ours against dfrotz.
    print("ring world (ours against dfrotz)")
    ring = os.path.join(work, "ring")
    if not args.ring:
        sys.exit("the ring world was not found; name its directory with --ring")
    os.mkdir(ring)
    for name in os.listdir(args.ring):
        shutil.copyfile(os.path.join(args.ring, name), os.path.join(ring, name))
    frotz = [dfrotz, "-q", "-m", "-p", "-w", "80", "-h", "24", "ring.z5"]
    ours_start, ours_rss, _ = best(engine, exit_keys, ring, args.repeat)
    frotz_start, frotz_rss, _ = best(frotz, frotz_quit, ring, args.repeat)
    results.add("ring start and exit, ours", ours_start * 1000, "ms")
    results.add("ring start and exit, dfrotz", frotz_start * 1000, "ms")
    results.add("ring start and exit, ours / dfrotz", ours_start / frotz_start, "x")
    results.add("ring peak RSS, ours", ours_rss, "KB")
    results.add("ring peak RSS, dfrotz", frotz_rss, "KB")
    keys = os.path.join(ring, "ring.keys")
    ours_walk, _, output = best(engine, keys, ring, args.repeat)
    frotz_walk, _, _ = best(frotz, os.path.join(ring, "ring.cmd"), ring, args.repeat)
    moves = 1998
    opened = output.count(b"The door creaks open.")
    results.add("ring walkthrough, ours", moves / ours_walk, "moves/s", note=f"door opened {opened} times (47 expected)")
    results.add("ring walkthrough, dfrotz", moves / frotz_walk, "moves/s")
    ratio = frotz_walk / ours_walk
    results.add("ring walkthrough, ours / dfrotz", ratio, "x", ">= 15", ratio >= 15)
    ring_instructions = None
    if not args.no_callgrind:
        ours_i = ring_instructions = instructions(engine, exit_keys, ring)
        frotz_i = instructions(frotz, frotz_quit, ring)
        if ours_i and frotz_i:
            results.add("ring start and exit instructions, ours", ours_i, "instructions")
            results.add("ring start and exit instructions, dfrotz", frotz_i, "instructions")
            results.add("ring start and exit instructions, ours / dfrotz", ours_i / frotz_i, "x")

    # Big games: load, the syntax check and a walk of far jumps, against one read+XOR pass.
    sizes = [int(s) for s in args.sizes.split(",")]
    per_mb = {"start": [], "check": [], "start instructions": []}
    for size in sizes:
        print(f"big game of {size} MB")
        game = os.path.join(work, f"game{size}")
        subprocess.run([sys.executable, os.path.join(HERE, "make_game.py"), str(size * MB), game,
                        str(WALK_TURNS)], check=True)
        subprocess.run([tool, "seal", os.path.join(game, "GAME.PLN"), os.path.join(game, "GAME.TXT"),
                        "--key", "5A13C781"], check=True, stdout=subprocess.DEVNULL)
        os.remove(os.path.join(game, "GAME.PLN"))
        length = os.path.getsize(os.path.join(game, "GAME.TXT"))
        pass_time, _, _ = best([read_xor, "GAME.TXT"], exit_keys, game, args.repeat)
        start, start_rss, _ = best(engine, exit_keys, game, args.repeat)
        walk, walk_rss, walk_out = best(engine, os.path.join(game, "walk.keys"), game, args.repeat)
        start_i = None if args.no_callgrind else instructions(engine, exit_keys, game)
        shutil.copy(os.path.join(game, "SETUP.DBG"), os.path.join(game, "SETUP.INI"))
        check, check_rss, check_out = best(engine, exit_keys, game, max(1, args.repeat // 2))
        reports = check_out.count(b"Abort, Continue?")
        mb = length / MB
        if start_i:
            per_mb["start instructions"].append((start_i - (ring_instructions or 0)) / mb)
            results.add(f"{size} MB start and exit instructions", start_i, "instructions")
        # The cost that does not grow with the file (the ring's start) is left out of the per-MB
        # figures: they show how the work on the file grows.
        per_mb["start"].append((start - ours_start) / mb)
        per_mb["check"].append((check - ours_start) / mb)
        results.add(f"{size} MB read+XOR pass", pass_time * 1000, "ms")
        results.add(f"{size} MB start, integrity, first prompt, exit", start * 1000, "ms")
        results.add(f"{size} MB full DEBUG=ON check to exit", check * 1000, "ms", note=f"{reports} reports")
        results.add(f"{size} MB walk of {WALK_TURNS} far turns", walk * 1000, "ms",
                    note=f"{walk_out.count(b'Place ')} places described")
        turns = WALK_TURNS / max(walk - start, 1e-6)
        if size == sizes[-1]:
            bound_rss = length // 1024 + 4096
            peak = max(start_rss, walk_rss, check_rss)
            results.add(f"{size} MB start / read+XOR", start / pass_time, "x", "<= 4", start / pass_time <= 4)
            results.add(f"{size} MB check run / read+XOR", check / pass_time, "x",
                        note="the whole DEBUG=ON run: start, integrity, check, first prompt, exit")
            alone = (check - start) / pass_time
            results.add(f"{size} MB check alone / read+XOR", alone, "x", "<= 10", alone <= 10,
                        "the check run less the start-and-exit run")
            results.add(f"{size} MB walk, turns only", turns, "turns/s", ">= 20000", turns >= 20000,
                        "walk run less the start-and-exit run")
            results.add(f"{size} MB walk, whole run", WALK_TURNS / walk, "turns/s")
            results.add(f"{size} MB peak RSS", peak, "KB", f"<= {bound_rss} (file + 4 MB)", peak <= bound_rss)
        else:
            results.add(f"{size} MB walk, turns only", turns, "turns/s")
    if len(sizes) > 1:
        for what, values in per_mb.items():
            if len(values) != len(sizes):
                continue
            spread = max(values) / min(values)
            for size, value in zip(sizes, values):
                if what == "start instructions":
                    results.add(f"{size} MB start instructions per MB beyond the ring's", value,
                                "instructions")
                else:
                    results.add(f"{size} MB {what} per MB beyond the ring's start", value * 1000, "ms")
            results.add(f"{what} per MB, largest / smallest of {sizes[0]}-{sizes[-1]} MB", spread, "x",
                        "<= 1.5", spread <= 1.5)

    shutil.rmtree(work)
    commit = subprocess.run(["git", "-C", SOURCE, "rev-parse", "--short", "HEAD"], capture_output=True,
                            text=True).stdout.strip()
    head = {"run": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"),
            "commit": commit, "host": os.uname().nodename, "cores": os.cpu_count(), "repeat": args.repeat}
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w") as out:
        out.write(json.dumps(head) + "\n")
        for line in results.lines:
            out.write(json.dumps(line) + "\n")
    print(f"written to {args.out}")


if __name__ == "__main__":
    main()
