"""Breadth-first search over the game's states for a winning path, with the actions that change
something (valid_actions(changes=True)) and the state hash to know a state seen before.

    PYTHONPATH=python python3 python/examples/bfs.py build/games/demo
"""

import collections
import sys
import time

import vellumor


def search(game, most_states=200000):
    """The shortest list of commands that wins, or None."""
    with vellumor.Env(game) as env:
        observation, info = env.reset()
        frontier = collections.deque([(env.get_state(), [], info["state_hash"])])
        seen = {info["state_hash"]}
        while frontier and len(seen) < most_states:
            state, path, here = frontier.popleft()
            env.set_state(state)
            moved = False
            for action in env.valid_actions(changes=True):
                # A command that changed nothing left the game where it was: no need to put the
                # state back (only the history and the undo steps differ, which no game command
                # looks at).
                if moved:
                    env.set_state(state)
                observation, reward, terminated, truncated, info = env.step(action)
                moved = terminated or info["events"] or info["state_hash"] != here
                if info["won"]:
                    return path + [action], len(seen)
                if terminated or info["state_hash"] in seen:
                    continue
                seen.add(info["state_hash"])
                frontier.append((env.get_state(), path + [action], info["state_hash"]))
    return None, len(seen)


def main():
    game = sys.argv[1] if len(sys.argv) > 1 else "build/games/demo"
    started = time.perf_counter()
    path, states = search(game)
    seconds = time.perf_counter() - started
    if path is None:
        print("no win found among %d states (%.1f s)" % (states, seconds))
        return 1
    print("a win in %d commands, %d states seen, %.1f s:" % (len(path), states, seconds))
    print("\n".join(path))
    return 0


if __name__ == "__main__":
    sys.exit(main())
