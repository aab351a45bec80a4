"""Vellumor for programs: the engine in this process through libvellumor, in the shape of a
Gymnasium environment.

    env = vellumor.Env("games/demo")
    observation, info = env.reset()
    observation, reward, terminated, truncated, info = env.step("take lantern")

docs/agents.md tells all of it.
"""

import base64
import json
import marshal
import multiprocessing
import os
import re
import select
import time

from . import _library

__all__ = ["Env", "VectorEnv", "VellumorError", "walkthrough", "library_path"]

# The most a command may have: the engine's command buffer.
MAX_COMMAND = 255

_lib, library_path = None, None


def _c():
    global _lib, library_path
    if _lib is None:
        _lib, library_path = _library.load()
    return _lib


class VellumorError(RuntimeError):
    """The engine could not do what was asked (a game that cannot be opened, a closed
    environment)."""


def walkthrough(test_file, test=None):
    """The commands ("> TEXT" lines) of a test file of vellumor-tool test: those of the test
    named `test`, else of its first test."""
    commands, current, chosen = [], None, None
    with open(test_file, encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if line.startswith("* "):
                if chosen is not None:
                    break
                current = line[2:].strip()
                if test is None or current == test:
                    chosen = current
                continue
            if chosen is not None and line.startswith("> "):
                commands.append(line[2:])
    if test is not None and chosen is None:
        raise ValueError("%s has no test named %r" % (test_file, test))
    return commands


class Env:
    """One game played by an engine of this process.

    `game` is a game folder (or its SETUP.INI or game text file); `max_steps` truncates an
    episode after that many steps. `scratch` is where saved games go (default: a folder of the
    engine's own, removed on close)."""

    metadata = {"render_modes": ["ansi"]}

    def __init__(self, game, max_steps=None, scratch=None):
        self.game = os.fspath(game)
        self.max_steps = max_steps
        self.scratch = scratch
        self._engine = None
        self._steps = 0
        self._last = None
        self._open()
        self._start_state = self.get_state()
        self._start = (self._last_observation, dict(self._last_info))

    # ---- the engine ------------------------------------------------------------------------

    def _open(self):
        options = {"screen": False, "tones": False, "pauses": False}
        if self.scratch is not None:
            options["scratch"] = os.fspath(self.scratch)
        error = _library.ctypes.c_void_p()
        engine = _c().vellumor_open(self.game.encode(), json.dumps(options).encode(),
                                    _library.ctypes.byref(error))
        if not engine:
            message = _library.ctypes.cast(error, _library.ctypes.c_char_p).value
            _c().vellumor_free(error)
            raise VellumorError((message or b"the game cannot be opened").decode())
        self._engine = engine
        self._state_buffer = _library.ctypes.create_string_buffer(1 << 12)
        self._read()

    def _live(self):
        if self._engine is None:
            raise VellumorError("the environment is closed")
        return self._engine

    def _drain(self):
        """The objects the engine wrote since the last call, unparsed."""
        lib = _c()
        raws = []
        while True:
            raw = lib.vellumor_next_event(self._engine)
            if raw is None:
                return raws
            raws.append(raw)

    def _read(self, raws=None):
        """Takes the objects the engine wrote; the last wait or end is the observation."""
        self._unread = None
        text = []
        events = []
        last = None
        for raw in self._drain() if raws is None else raws:
            event = json.loads(raw)
            kind = event["event"]
            if kind == "error":
                raise ValueError(event["message"])
            if kind in ("wait", "end"):
                text.append(event["text"])
                events.extend(event["events"])
                last = event
        if last is None:
            return None
        self._last = last
        self._last_observation = "".join(text)
        self._last_info = {
            "place": last["place"],
            "turn": last["turn"],
            "events": events,
            "died": "died" in events,
            "won": bool(last.get("won")) or "won" in events,
            "wait": last.get("wait"),
            "state_hash": self.state_hash() if last["event"] == "wait" else None,
        }
        return last

    # ---- Gymnasium -------------------------------------------------------------------------

    def reset(self, seed=None, options=None):
        """Back to the game's start, without the saved games of the last episode (unless they
        are kept in a `scratch` folder of the caller's). The engine has no chance in it: `seed`
        changes nothing and is taken for the shape of Gymnasium."""
        if self._engine is None or self._ended():
            self.close()
            self._open()
        else:
            self.set_state(self._start_state)
            if self.scratch is None:
                # A new episode finds no saved games of the last one.
                folder = _c().vellumor_scratch(self._engine).decode()
                for name in self.saved_games():
                    os.remove(os.path.join(folder, name))
        self._steps = 0
        observation, info = self._start
        self._last_observation, self._last_info = observation, dict(info)
        self._unread = None
        return observation, dict(info)

    def step(self, command):
        engine = self._live()
        if not isinstance(command, str):
            raise TypeError("a command is a str")
        if len(command.encode("utf-8")) > MAX_COMMAND or "\n" in command or "\r" in command:
            raise ValueError("a command is one line of at most %d bytes" % MAX_COMMAND)
        if self._ended():
            raise VellumorError("the game has ended: call reset()")
        _c().vellumor_send_line(engine, command.encode("utf-8"))
        last = self._read()
        self._steps += 1
        terminated = last is not None and last["event"] == "end"
        info = self._last_info
        reward = 1.0 if terminated and info["won"] else 0.0
        truncated = (not terminated and self.max_steps is not None
                     and self._steps >= self.max_steps)
        return self._last_observation, reward, terminated, truncated, dict(info)

    def render(self):
        self._settle()
        return self._last_observation

    def _settle(self):
        # What a set_state brought is read only when it is looked at: a search that puts states
        # back again and again never needs it.
        if self._unread is not None:
            self._read(self._unread)

    def close(self):
        if self._engine is not None:
            _c().vellumor_close(self._engine)
            self._engine = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass

    # ---- beyond Gymnasium -------------------------------------------------------------------

    def _ended(self):
        return _c().vellumor_ended(self._live(), None) != 0

    def get_state(self):
        """The state of play as bytes: place, variables, history, undo steps, turn, and what the
        observations have said of each place (so that play put back observes as it would have)."""
        engine = self._live()
        lib = _c()
        # Into a buffer kept for it, grown when a state does not fit: one call, as a rule.
        buffer = self._state_buffer
        size = lib.vellumor_get_state(engine, buffer, len(buffer))
        if size == 0:
            raise VellumorError("the game has ended: it has no state")
        if size > len(buffer):
            self._state_buffer = buffer = _library.ctypes.create_string_buffer(2 * size)
            lib.vellumor_get_state(engine, buffer, len(buffer))
        return _library.ctypes.string_at(buffer, size)

    def set_state(self, state):
        """Puts a state of get_state back; ValueError, with nothing changed, for bytes that are
        no state of this game."""
        engine = self._live()
        state = bytes(state)
        if self._ended():
            # A game that has ended is played on by a fresh engine, with the saved games.
            saves = self.saved_games()
            self.close()
            self._open()
            self._put_saved_games(saves)
            engine = self._engine
        if _c().vellumor_set_state(engine, state, len(state)) != 0:
            raise ValueError(_c().vellumor_error(engine).decode())
        self._unread = self._drain()
        return None

    def saved_games(self):
        """The saved games (.TSG files) the engine has written: their names and bytes."""
        folder = _c().vellumor_scratch(self._live()).decode()
        saves = {}
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if name.upper().endswith(".TSG") and os.path.isfile(path):
                with open(path, "rb") as save:
                    saves[name] = save.read()
        return saves

    def _put_saved_games(self, saves):
        folder = _c().vellumor_scratch(self._live()).decode()
        for name, data in saves.items():
            if os.path.basename(name) != name:
                raise ValueError("a saved game's name is a file name: %r" % name)
            with open(os.path.join(folder, name), "wb") as save:
                save.write(data)

    def copy(self):
        """Another environment in the same state, with copies of the saved games, playing on by
        itself."""
        other = Env.__new__(Env)
        other.__setstate__(self.__getstate__())
        return other

    def state_hash(self):
        """16 hex digits of the place and the variables: equal for equal states on every
        machine."""
        return _c().vellumor_state_hash(self._live()).decode()

    def valid_actions(self, changes=False, builtins=False):
        """The commands that can be typed here, in the order the game tries them. With
        `changes`, only those that change the state or answer other than the game's catch-all;
        with `builtins`, the built-in commands that apply come last."""
        found = json.loads(_c().vellumor_valid_actions(self._live(), 1 if changes else 0))
        return found["actions"] + (found["builtins"] if builtins else [])

    def prefixes(self):
        """The beginnings of commands that take more words (prefix patterns, SAVE, LOAD, DEL)."""
        return json.loads(_c().vellumor_valid_actions(self._live(), 0))["prefixes"]

    def variables(self):
        """Every variable of the game and its value (0 or 1), in the game's order."""
        return json.loads(_c().vellumor_variables(self._live()))["variables"]

    def request(self, request):
        """Sends one object of the JSON protocol (version 2); the objects it brought."""
        engine = self._live()
        _c().vellumor_send(engine, json.dumps(request).encode())
        events = []
        while True:
            raw = _c().vellumor_next_event(engine)
            if raw is None:
                return events
            events.append(json.loads(raw))

    # ---- pickling ----------------------------------------------------------------------------

    def __getstate__(self):
        self._settle()
        ended = self._engine is None or self._ended()
        return {
            "game": self.game,
            "max_steps": self.max_steps,
            "scratch": self.scratch,
            "steps": self._steps,
            "state": None if ended else self.get_state(),
            "saves": {} if self._engine is None else self.saved_games(),
            "observation": self._last_observation,
            "info": self._last_info,
        }

    def __setstate__(self, kept):
        self.game = kept["game"]
        self.max_steps = kept["max_steps"]
        self.scratch = kept["scratch"]
        self._engine = None
        self._last = None
        self._open()
        self._start_state = self.get_state()
        self._start = (self._last_observation, dict(self._last_info))
        self._put_saved_games(kept.get("saves", {}))
        if kept["state"] is not None:
            self.set_state(kept["state"])
        self._steps = kept["steps"]
        self._last_observation = kept["observation"]
        self._last_info = dict(kept["info"])
        self._unread = None


_ERRORS = {"ValueError": ValueError, "TypeError": TypeError, "VellumorError": VellumorError}


# The messages between a VectorEnv and its processes: marshal's bytes (a step's results are plain
# values, and marshal is the quickest way to pass them) behind their length, on the pipes' file
# descriptors themselves, one system call each way where a message fits. Both sides read without
# blocking for a moment (SPIN_SECONDS) before they sleep: the answer to a step, and the next step
# after it, come within some microseconds, and waking a process that sleeps costs more than a
# step itself.
SPIN_SECONDS = 0.0002


def _send(fd, value):
    payload = marshal.dumps(value)
    message = len(payload).to_bytes(4, "little") + payload
    while message:
        try:
            message = message[os.write(fd, message):]
        except BlockingIOError:
            select.select([], [fd], [])


def _read_some(fd, most):
    deadline = None
    while True:
        try:
            data = os.read(fd, most)
        except BlockingIOError:
            now = time.perf_counter()
            if deadline is None:
                deadline = now + SPIN_SECONDS
            elif now > deadline:
                select.select([fd], [], [])
                deadline = None
            continue
        if not data:
            raise EOFError("the other process has ended")
        return data


def _receive(fd):
    data = _read_some(fd, 1 << 16)
    while len(data) < 4:
        data += _read_some(fd, 4 - len(data))
    size = int.from_bytes(data[:4], "little")
    data = data[4:]
    if len(data) < size:
        parts = [data]
        left = size - len(data)
        while left:
            more = _read_some(fd, min(left, 1 << 20))
            parts.append(more)
            left -= len(more)
        data = b"".join(parts)
    return marshal.loads(data)


def _worker(commands, results, game, max_steps):
    commands, results = commands.fileno(), results.fileno()
    os.set_blocking(commands, False)
    env = Env(game, max_steps=max_steps)
    try:
        while True:
            name, args = _receive(commands)
            if name == "close":
                break
            try:
                if name == "step":
                    result = env.step(*args)
                    if result[2] or result[3]:
                        final = result[0]
                        observation, info = env.reset()
                        info["final_observation"] = final
                        info["final_info"] = result[4]
                        result = (observation, result[1], result[2], result[3], info)
                else:
                    result = getattr(env, name)(*args)
                _send(results, (True, result))
            except Exception as error:  # handed to the caller
                kind = type(error).__name__
                _send(results, (False, (kind, str(error))))
    finally:
        env.close()


class VectorEnv:
    """`n` environments of one game, each in a process of its own. step() takes one command per
    environment; an environment whose episode ended is reset at once, its last observation and
    info kept in info["final_observation"] and info["final_info"]."""

    def __init__(self, game, n, max_steps=None):
        methods = multiprocessing.get_all_start_methods()
        context = multiprocessing.get_context("fork" if "fork" in methods else "spawn")
        self.num_envs = n
        self._pipes = []  # (commands' writing end, results' reading end) of each process
        self._processes = []
        for _ in range(n):
            command_reader, command_writer = context.Pipe(duplex=False)
            result_reader, result_writer = context.Pipe(duplex=False)
            process = context.Process(target=_worker,
                                      args=(command_reader, result_writer, os.fspath(game),
                                            max_steps),
                                      daemon=True)
            process.start()
            command_reader.close()
            result_writer.close()
            self._pipes.append((command_writer, result_reader))
            self._processes.append(process)
        self._fds = [(commands.fileno(), answers.fileno()) for commands, answers in self._pipes]
        for _, answers in self._fds:
            os.set_blocking(answers, False)

    def _all(self, name, per_env_args):
        for (commands, _), args in zip(self._fds, per_env_args):
            _send(commands, (name, tuple(args)))
        results = []
        failed = None
        for _, answers in self._fds:
            ok, result = _receive(answers)
            if ok:
                results.append(result)
            elif failed is None:
                failed = _ERRORS.get(result[0], RuntimeError)(result[1])
        if failed is not None:
            raise failed
        return results

    def reset(self, seed=None):
        results = self._all("reset", [()] * self.num_envs)
        return [r[0] for r in results], [r[1] for r in results]

    def step(self, commands):
        if len(commands) != self.num_envs:
            raise ValueError("one command per environment: %d" % self.num_envs)
        results = self._all("step", [(c,) for c in commands])
        return tuple([r[i] for r in results] for i in range(5))

    def call(self, name, *args):
        """Calls the method `name` of every environment: their results."""
        return self._all(name, [args] * self.num_envs)

    def close(self):
        for commands, _ in self._fds:
            try:
                _send(commands, ("close", ()))
            except OSError:
                pass
        for process in self._processes:
            process.join(timeout=5)
        for commands, answers in self._pipes:
            commands.close()
            answers.close()
        self._pipes, self._fds, self._processes = [], [], []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
