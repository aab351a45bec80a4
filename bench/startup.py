#!/usr/bin/env python3
"""Start-up of the engine side by side with dfrotz on the ring world: a start to the first prompt
and a start to the first prompt and exit, on the plain console and in a terminal.

For each program: instructions under callgrind (repeatable whatever the machine does), wall time
(best and median of runs that take turns, so that both programs meet the same load) and peak RSS
(median of the runs, by GNU time, so that the figure is the program's own). The figures are
appended to a file of JSON lines, one measure a line with its bound, and shown as a table.

  bench/startup.py [--engine build/bin/vellumor] [--dfrotz /usr/games/dfrotz] [--ring DIR]
                   [--out bench/results/startup.jsonl] [--runs 40] [--no-callgrind]

The ring world is looked for beside the project (shared/bench/ring), or named with --ring. Needs
dfrotz (Debian package frotz), valgrind for the instruction counts and /usr/bin/time (package
time). Other benchmark scripts may call it with their own --engine and --out.
"""
import argparse
import datetime
import json
import os
import pty
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
RING_CANDIDATES = [os.path.join(SOURCE, *up, "shared", "bench", "ring") for up in ([".."], ["..", ".."])]

# The keys of a start, the first prompt and the exit; an empty input ends each program at its
# first prompt (the engine takes the end of its input as a break, dfrotz as the end of the game).
ENGINE_EXIT = b"exit\r"
DFROTZ_EXIT = b"quit\ny\n"
DFROTZ_ARGS = ["-q", "-m", "-p", "-w", "80", "-h", "24"]


def plain_env():
    return dict(os.environ, VELLUMOR_CONSOLE="plain")


class Program:
    """One program of the comparison: its command line, folder and keys."""

    def __init__(self, name, cmd, cwd, exit_keys):
        self.name = name
        self.cmd = cmd
        self.cwd = cwd
        self.exit_keys = exit_keys


def wall_and_rss(program, keys_path):
    """Wall time in seconds and peak RSS in KB of one run on the plain console."""
    with tempfile.NamedTemporaryFile("r") as report, open(keys_path, "rb") as keys:
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + program.cmd, stdin=keys,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=program.cwd,
                       env=plain_env())
        elapsed = time.perf_counter() - start
        return elapsed, int(report.read().split()[-1])


def wall(program, keys_path):
    """Wall time in seconds of one run on the plain console, nothing between it and us."""
    with open(keys_path, "rb") as keys:
        start = time.perf_counter()
        subprocess.run(program.cmd, stdin=keys, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       cwd=program.cwd, env=plain_env())
        return time.perf_counter() - start


def instructions(program, keys_path):
    """Instructions of one run under callgrind; None without valgrind."""
    if shutil.which("valgrind") is None:
        return None
    with open(keys_path, "rb") as keys:
        done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] +
                              program.cmd, stdin=keys, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, cwd=program.cwd, env=plain_env())
    found = re.search(rb"Collected : (\d+)", done.stderr)
    return int(found.group(1)) if found else None


def terminal_rss(program, columns=80, rows=25, timeout_s=10.0):
    """Peak RSS in KB of a start, the first prompt and the exit in an 80 x 25 pseudo-terminal:
    the keys are typed once the program has stopped writing (it waits at its prompt)."""
    with tempfile.NamedTemporaryFile("r") as report:
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        env = dict(os.environ, TERM="xterm-256color")
        env.pop("VELLUMOR_CONSOLE", None)
        child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", report.name] + program.cmd,
                                 stdin=slave, stdout=slave, stderr=slave, cwd=program.cwd, env=env,
                                 start_new_session=True)
        os.close(slave)
        deadline = time.monotonic() + timeout_s
        typed = False
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 0.3)
            if ready:
                try:
                    if not os.read(master, 65536):
                        break
                except OSError:  # the program has ended and closed the terminal
                    break
            elif not typed:
                os.write(master, program.exit_keys)
                typed = True
            elif child.poll() is not None:
                break
        try:
            child.wait(timeout=max(0.1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
        os.close(master)
        figures = report.read().split()
        return int(figures[-1]) if figures and figures[-1].isdigit() else None


def commit():
    done = subprocess.run(["git", "-C", SOURCE, "rev-parse", "--short", "HEAD"], capture_output=True,
                          text=True)
    return done.stdout.strip() or "unknown"


class Results:
    def __init__(self, out_path, engine):
        self.out_path = out_path
        self.engine = engine
        self.stamp = datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds")
        self.commit = commit()
        self.lines = []

    def add(self, name, value, unit, bound=None, note=""):
        holds = None if bound is None or value is None else value <= bound
        self.lines.append({"time": self.stamp, "commit": self.commit, "engine": self.engine, "name": name,
                           "value": round(value, 4) if isinstance(value, float) else value,
                           "unit": unit, "bound": bound, "holds": holds, "note": note})
        verdict = "" if holds is None else ("  ok" if holds else "  MISSED")
        shown = "n/a" if value is None else (f"{value:,.3f}" if isinstance(value, float) else f"{value:,}")
        limit = "" if bound is None else f"  (bound {bound:,.3f})" if isinstance(bound, float) else f"  (bound {bound:,})"
        print(f"{name:<44} {shown:>14} {unit:<6}{limit}{verdict}")

    def write(self):
        os.makedirs(os.path.dirname(os.path.abspath(self.out_path)), exist_ok=True)
        with open(self.out_path, "a") as out:
            for line in self.lines:
                out.write(json.dumps(line) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--engine", default=os.path.join(SOURCE, "build", "bin", "vellumor"))
    parser.add_argument("--dfrotz", default=shutil.which("dfrotz") or "/usr/games/dfrotz")
    parser.add_argument("--ring", default=next((c for c in RING_CANDIDATES if os.path.isdir(c)), None))
    parser.add_argument("--out", default=os.path.join(HERE, "results", "startup.jsonl"))
    parser.add_argument("--runs", type=int, default=40)
    parser.add_argument("--no-callgrind", action="store_true")
    args = parser.parse_args()
    if args.ring is None or not os.path.isfile(os.path.join(args.ring, "RING.TXT")):
        sys.exit("startup.py: no ring world (shared/bench/ring); name it with --ring")
    for path in (args.engine, args.dfrotz, "/usr/bin/time"):
        if not os.access(path, os.X_OK):
            sys.exit(f"startup.py: {path} is missing")

    with tempfile.TemporaryDirectory() as work:
        # The engine plays a copy of the game, so that nothing of the shared folder can change.
        game = os.path.join(work, "ring")
        os.mkdir(game)
        for name in ("SETUP.INI", "RING.TXT"):
            shutil.copy(os.path.join(args.ring, name), game)
        engine = Program("vellumor", [os.path.abspath(args.engine)], game, ENGINE_EXIT)
        dfrotz = Program("dfrotz", [args.dfrotz] + DFROTZ_ARGS + [os.path.join(args.ring, "ring.z5")],
                         work, DFROTZ_EXIT)
        empty = os.path.join(work, "empty")
        open(empty, "wb").close()
        keys = {}
        for program in (engine, dfrotz):
            keys[program.name] = os.path.join(work, program.name + ".keys")
            with open(keys[program.name], "wb") as out:
                out.write(program.exit_keys)

        results = Results(args.out, os.path.abspath(args.engine))
        print(f"start-up on the ring world, {args.runs} runs each ({results.commit})")
        if not args.no_callgrind:
            counted = {}
            for program in (engine, dfrotz):
                counted[program.name, "prompt"] = instructions(program, empty)
                counted[program.name, "exit"] = instructions(program, keys[program.name])
            # The bound is on the whole start and exit; the first prompt alone is for reading.
            for stage in ("prompt", "exit"):
                theirs = counted["dfrotz", stage]
                results.add(f"startup.{stage}.instructions.dfrotz", theirs, "instr")
                results.add(f"startup.{stage}.instructions.vellumor", counted["vellumor", stage],
                            "instr", bound=theirs if stage == "exit" else None)

        # Runs take turns, so that a busy moment of the machine meets both programs.
        times = {engine.name: [], dfrotz.name: []}
        rss = {engine.name: [], dfrotz.name: []}
        for _ in range(args.runs):
            for program in (engine, dfrotz):
                times[program.name].append(wall(program, keys[program.name]))
                rss[program.name].append(wall_and_rss(program, keys[program.name])[1])
        for measure, pick in (("best", min), ("median", statistics.median)):
            theirs = pick(times["dfrotz"]) * 1000
            results.add(f"startup.exit.wall_{measure}.dfrotz", theirs, "ms")
            results.add(f"startup.exit.wall_{measure}.vellumor", pick(times["vellumor"]) * 1000, "ms",
                        bound=theirs)
        theirs = round(statistics.median(rss["dfrotz"]))
        results.add("startup.exit.peak_rss_median.dfrotz", theirs, "KB")
        results.add("startup.exit.peak_rss_median.vellumor", round(statistics.median(rss["vellumor"])),
                    "KB", bound=theirs)
        in_terminal = [terminal_rss(engine) for _ in range(max(3, args.runs // 4))]
        in_terminal = [figure for figure in in_terminal if figure is not None]
        results.add("startup.terminal.peak_rss_median.vellumor",
                    round(statistics.median(in_terminal)) if in_terminal else None, "KB", bound=theirs,
                    note="an 80 x 25 pseudo-terminal; bound: dfrotz on the plain console")
        results.write()
        print(f"appended to {args.out}")


if __name__ == "__main__":
    main()
