"""A random agent: picks one of the valid actions at every step.

    PYTHONPATH=python python3 python/examples/random_agent.py build/games/demo [STEPS] [SEED]
"""

import random
import sys

import vellumor


def main():
    game = sys.argv[1] if len(sys.argv) > 1 else "build/games/demo"
    steps = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    chance = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    with vellumor.Env(game, max_steps=steps) as env:
        observation, info = env.reset()
        total = 0.0
        places = set()
        while True:
            command = chance.choice(env.valid_actions())
            observation, reward, terminated, truncated, info = env.step(command)
            total += reward
            places.add(info["place"])
            if terminated or truncated:
                break
        print("%d steps, reward %.0f, %d places seen, %s" % (
            info["turn"], total, len(places), "won" if info["won"] else "not won"))


if __name__ == "__main__":
    main()
