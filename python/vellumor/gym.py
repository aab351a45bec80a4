"""Registers Vellumor with Gymnasium (when it is installed) as "Vellumor-v0":

    import gymnasium, vellumor.gym
    env = gymnasium.make("Vellumor-v0", game="games/demo")
"""

import gymnasium

from . import Env, MAX_COMMAND


class GymEnv(gymnasium.Env):
    metadata = {"render_modes": ["ansi"]}

    def __init__(self, game, max_steps=None, render_mode=None):
        self.env = Env(game, max_steps=max_steps)
        self.render_mode = render_mode
        self.observation_space = gymnasium.spaces.Text(max_length=1 << 20)
        self.action_space = gymnasium.spaces.Text(max_length=MAX_COMMAND)

    def reset(self, *, seed=None, options=None):
        super().reset(seed=seed)
        return self.env.reset(seed=seed, options=options)

    def step(self, action):
        return self.env.step(action)

    def render(self):
        return self.env.render()

    def close(self):
        self.env.close()


if "Vellumor-v0" not in gymnasium.registry:
    gymnasium.register(id="Vellumor-v0", entry_point=GymEnv)
