#!/usr/bin/env python3
"""The bounds of the Python package and the library, side by side in one run.

  PYTHONPATH=python bench/agents.py [--build build] [--ring DIR] [--steps 20000] [--no-bfs]
                                    [--out bench/results/agents.txt]

- steps a second from Python on a random walk of the ring world (observation and info, the state
  hash included), and dfrotz driven over a pipe on the same walk, command by command;
- valid_actions() and valid_actions(changes=True) in the demo's place with the most actions, the
  first call there and later ones;
- get_state() and set_state();
- VectorEnv: steps a second on n processes against n times one environment's;
- the breadth-first search of python/examples/bfs.py winning the demo.
Every time is the best of a few tries (the machine is shared). Results go to the screen as a
table and to --out as JSON lines, with their bounds.
"""
import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, "python"))
sys.path.insert(0, os.path.join(SOURCE, "python", "examples"))
RING_CANDIDATES = [os.path.join(SOURCE, *up, "shared", "bench", "ring") for up in ([".."], ["..", ".."])]
RING_COMMANDS = ["north", "south", "take lamp", "open door", "look"]


class Results:
    def __init__(self):
        self.rows = []

    def add(self, what, value, unit, bound=None, ok=None):
        self.rows.append({"what": what, "value": round(value, 3), "unit": unit, "bound": bound, "ok": ok})
        mark = "" if ok is None else ("  ok" if ok else "  MISSED")
        print("  %-58s %12.3f %-9s %s%s" % (what, value, unit, bound or "", mark), flush=True)


def walk(seed, steps):
    chance = random.Random(seed)
    return [chance.choice(RING_COMMANDS) for _ in range(steps)]


def best(measure, tries=3):
    return min(measure() for _ in range(tries))


def python_walk(vellumor, ring, commands):
    def measure():
        with vellumor.Env(ring) as env:
            env.reset()
            start = time.perf_counter()
            for command in commands:
                observation, reward, terminated, truncated, info = env.step(command)
            return time.perf_counter() - start
    return len(commands) / best(measure)


def dfrotz_walk(dfrotz, ring, commands):
    """dfrotz as a program drives it: a command, then its answer read up to the next prompt."""
    def measure():
        process = subprocess.Popen([dfrotz, "-q", "-m", "-p", "-w", "80", "-h", "24", "ring.z5"], cwd=ring,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        out = process.stdout.fileno()

        def answer():
            data = b""
            while not data.endswith(b"\n>"):
                chunk = os.read(out, 65536)
                if not chunk:
                    break
                data += chunk.rstrip(b" ") if chunk.endswith(b"> ") else chunk
            return data

        answer()
        start = time.perf_counter()
        for command in commands:
            process.stdin.write(command.encode() + b"\n")
            answer()
        elapsed = time.perf_counter() - start
        process.stdin.write(b"quit\ny\n")
        process.stdin.close()
        process.wait()
        return elapsed
    return len(commands) / best(measure)


def timed(call, count):
    def measure():
        start = time.perf_counter()
        for _ in range(count):
            call()
        return (time.perf_counter() - start) / count
    return best(measure)


def vector_rates(results, name, game, steps, cores, batches):
    """VectorEnv's steps a second on 1, 2, 4... processes (up to the cores, at most 8), each the
    best of a few runs of `batches(n, steps)` (a list of n commands per step), against n times
    the rate of one process."""
    import vellumor
    one = None
    n = 1
    while n <= min(cores, 8):
        with vellumor.VectorEnv(game, n) as envs:
            envs.reset()
            batch = batches(n, steps)

            def measure():
                start = time.perf_counter()
                for commands in batch:
                    envs.step(commands)
                return time.perf_counter() - start

            rate = n * steps / best(measure)
        one = one or rate
        bound = 0.7 * n * one
        results.add("%s, %d processes" % (name, n), rate, "steps/s",
                    ">= %.0f" % bound if n > 1 else None, rate >= bound if n > 1 else None)
        n *= 2


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--ring", default=next((r for r in RING_CANDIDATES if os.path.isdir(r)), None))
    parser.add_argument("--steps", type=int, default=20000)
    parser.add_argument("--no-bfs", action="store_true")
    parser.add_argument("--out", default=os.path.join(HERE, "results", "agents.txt"))
    args = parser.parse_args()
    os.environ.setdefault("VELLUMOR_LIBRARY", os.path.join(args.build, "lib", "libvellumor.so"))
    import vellumor
    demo = os.path.join(args.build, "games", "demo")
    if not args.ring:
        sys.exit("the ring world was not found; name its directory with --ring")
    results = Results()
    print("libvellumor: %s" % os.environ["VELLUMOR_LIBRARY"])

    print("random walk of the ring world")
    commands = walk(1, args.steps)
    ours = python_walk(vellumor, args.ring, commands)
    results.add("Python Env.step, ring random walk", ours, "steps/s", ">= 20000", ours >= 20000)
    dfrotz = shutil.which("dfrotz") or "/usr/games/dfrotz"
    if os.path.exists(dfrotz):
        theirs = dfrotz_walk(dfrotz, args.ring, commands[:4000])
        results.add("dfrotz over a pipe, the same walk", theirs, "steps/s")
        results.add("Python Env.step / dfrotz over a pipe", ours / theirs, "x", ">= 5", ours / theirs >= 5)

    print("the demo's place with the most actions")
    with vellumor.Env(demo) as env:
        env.reset()
        most, at = -1, []
        path = []
        for command in vellumor.walkthrough(os.path.join(SOURCE, "games", "demo", "walkthrough.test")):
            count = len(env.valid_actions())
            if count > most:
                most, at = count, list(path)
            path.append(command)
            if env.step(command)[2]:
                break
    with vellumor.Env(demo) as env:
        env.reset()
        for command in at:
            env.step(command)
        place = env.step("look")[4]["place"]
        fresh = vellumor.Env(demo)
        fresh.set_state(env.get_state())
        start = time.perf_counter()
        fresh.valid_actions()
        cold = time.perf_counter() - start
        fresh.close()
        results.add("valid_actions(), first call of a run, in %s (%d actions)" % (place, most), cold * 1e3, "ms", "<= 1", cold <= 1e-3)
        # The first call in the place of an engine that has answered elsewhere already (the
        # synonyms of [FIRSTDO]'s and [LASTDO]'s commands are known by then).
        fresh = vellumor.Env(demo)
        fresh.step("w")
        fresh.valid_actions()
        fresh.set_state(env.get_state())
        start = time.perf_counter()
        fresh.valid_actions()
        later = time.perf_counter() - start
        fresh.close()
        results.add("valid_actions(), first call there after another place", later * 1e3, "ms", "<= 1", later <= 1e-3)
        warm = timed(env.valid_actions, 200)
        results.add("valid_actions(), later calls there", warm * 1e3, "ms", "<= 1", warm <= 1e-3)
        changes = timed(lambda: env.valid_actions(changes=True), 10)
        results.add("valid_actions(changes=True) there", changes * 1e3, "ms", "<= 20", changes <= 20e-3)
        state = env.get_state()
        get = timed(env.get_state, 5000)
        results.add("get_state()", get * 1e6, "us", "<= 20", get <= 20e-6)
        put = timed(lambda: env.set_state(state), 2000)
        results.add("set_state() (the place described again)", put * 1e6, "us", "<= 20", put <= 20e-6)
        # Late in the game a state holds more undo steps and more places said.
        env.reset()
        for command in vellumor.walkthrough(os.path.join(SOURCE, "games", "demo", "walkthrough.test"))[:-1]:
            env.step(command)
        state = env.get_state()
        get = timed(env.get_state, 5000)
        results.add("get_state() before the walkthrough's last command (%d bytes)" % len(state), get * 1e6, "us", "<= 20", get <= 20e-6)
        put = timed(lambda: env.set_state(state), 2000)
        results.add("set_state() there", put * 1e6, "us", "<= 20", put <= 20e-6)

    print("VectorEnv on the ring world")
    cores = os.cpu_count() or 1
    vector_rates(results, "VectorEnv", args.ring, 4000, cores,
                 lambda n, steps: [list(step) for step in zip(*[walk(k, steps) for k in range(n)])])

    print("VectorEnv on the demo (dearer steps)")
    demo_commands = ["look", "w", "e", "n", "s", "examine fountain", "take lantern", "inventory"]

    def demo_batches(n, steps):
        chance = random.Random(n)
        return [[chance.choice(demo_commands) for _ in range(n)] for _ in range(steps)]

    vector_rates(results, "VectorEnv on the demo", demo, 1500, cores, demo_batches)

    if not args.no_bfs:
        print("breadth-first search of the demo")
        import bfs
        start = time.perf_counter()
        path, states = bfs.search(demo)
        seconds = time.perf_counter() - start
        results.add("BFS wins the demo (%s commands, %d states)" % (len(path) if path else "no", states),
                    seconds, "s", "< 60", path is not None and seconds < 60)

    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w") as out:
        for row in results.rows:
            out.write(json.dumps(row) + "\n")
    print("written to %s" % args.out)


if __name__ == "__main__":
    main()
