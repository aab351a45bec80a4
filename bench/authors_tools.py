#!/usr/bin/env python3
"""The authors' tools on a big game against the engine's own DEBUG=ON check.

  bench/authors_tools.py [--build build] [--size 16000000] [--repeat 9]

Writes a game of SIZE bytes with bench/make_game.py, seals it, and takes the best wall time of
REPEAT runs (and the peak RSS of one more, by GNU time) of: the engine with DEBUG=ON from start to
EXIT (its check answers no prompt: the game checks clean), `vellumor-tool check`, `vellumor-tool
map` to DOT text; and `vellumor-tool test` with and without --coverage, of the demo's
walkthrough (the build's demo) and of twenty steps of the big game. The bounds: check at most
1.5 and map at most 2 times the engine's run, each peaking at the game's size plus 4 MB at most;
coverage adds at most 20 % to a test run (the walkthrough: a test run as authors have them; on
the big game the walk over its outline weighs against a run of twenty steps).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def timed(cmd, cwd, stdin=None):
    env = dict(os.environ, VELLUMOR_CONSOLE="plain")
    with open(stdin or os.devnull, "rb") as keys:
        start = time.perf_counter()
        subprocess.run(cmd, cwd=cwd, env=env, stdin=keys, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        return time.perf_counter() - start


def peak_kb(cmd, cwd, stdin=None):
    env = dict(os.environ, VELLUMOR_CONSOLE="plain")
    with tempfile.NamedTemporaryFile("r") as report, open(stdin or os.devnull, "rb") as keys:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + cmd, cwd=cwd, env=env,
                       stdin=keys, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return int(report.read().split()[-1])


def best(cmd, cwd, repeat, stdin=None):
    return min(timed(cmd, cwd, stdin) for _ in range(repeat)), peak_kb(cmd, cwd, stdin)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build"))
    parser.add_argument("--size", type=int, default=16_000_000)
    parser.add_argument("--repeat", type=int, default=9)
    args = parser.parse_args()
    bin_dir = os.path.join(os.path.abspath(args.build), "bin")
    engine = os.path.join(bin_dir, "vellumor")
    tool = os.path.join(bin_dir, "vellumor-tool")
    work = tempfile.mkdtemp(prefix="vellumor-authors-bench-")
    try:
        game = os.path.join(work, "game")
        subprocess.run([sys.executable, os.path.join(HERE, "make_game.py"), str(args.size), game,
                        "10"], check=True)
        subprocess.run([tool, "seal", os.path.join(game, "GAME.PLN"),
                        os.path.join(game, "GAME.TXT"), "--key", "5A13C781"], check=True,
                       stdout=subprocess.DEVNULL)
        os.remove(os.path.join(game, "GAME.PLN"))
        size_kb = os.path.getsize(os.path.join(game, "GAME.TXT")) / 1024
        debug = os.path.join(work, "debug")
        os.mkdir(debug)
        shutil.copy(os.path.join(game, "GAME.TXT"), debug)
        shutil.copy(os.path.join(game, "SETUP.DBG"), os.path.join(debug, "SETUP.INI"))
        keys = os.path.join(work, "exit.keys")
        with open(keys, "w", newline="") as f:
            f.write("exit\r")
        with open(os.path.join(work, "walk.test"), "w") as f:
            f.write("* a few steps\n" + "> far\nPlace\n" * 20)
        rows = []
        engine_time, engine_kb = best([engine], debug, args.repeat, keys)
        rows.append(("engine DEBUG=ON start, check, exit", engine_time, engine_kb, None))
        for name, cmd, bound in [
            ("vellumor-tool check", [tool, "check", game], 1.5),
            ("vellumor-tool map to DOT", [tool, "map", game, os.path.join(work, "map.dot")], 2.0),
        ]:
            t, kb = best(cmd, work, args.repeat)
            rows.append((name, t, kb, bound))
        coverage_rows = []
        demo = os.path.join(os.path.abspath(args.build), "games", "demo")
        walkthrough = os.path.join(os.path.dirname(HERE), "games", "demo", "walkthrough.test")
        for name, folder, tests in [("demo walkthrough", demo, walkthrough),
                                    ("20 steps of the big game", game,
                                     os.path.join(work, "walk.test"))]:
            plain, _ = best([tool, "test", folder, tests], work, args.repeat)
            covered, _ = best([tool, "test", "--coverage", os.path.join(work, "cov.info"), folder,
                               tests], work, args.repeat)
            coverage_rows.append((name, plain, covered))
        print(f"game of {size_kb:.0f} KB; bound of memory {size_kb + 4096:.0f} KB")
        for name, t, kb, bound in rows:
            ratio = t / engine_time
            verdict = ""
            if bound is not None:
                holds = ratio <= bound and kb <= size_kb + 4096
                verdict = f"  (bound {bound}x, {'ok' if holds else 'MISSED'})"
            print(f"  {name:<38} {t * 1000:8.1f} ms {ratio:5.2f}x {kb:8d} KB{verdict}")
        for name, plain, covered in coverage_rows:
            extra = covered / plain - 1
            print(f"  test of the {name:<26} {plain * 1000:8.1f} ms, with --coverage "
                  f"{covered * 1000:8.1f} ms: +{extra * 100:.1f} % (bound 20 %)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
