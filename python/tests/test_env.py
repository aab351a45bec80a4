import pickle

import pytest

import vellumor


def play(env, commands):
    """Every step's observation and info, from a fresh start."""
    seen = [env.reset()]
    for command in commands:
        observation, reward, terminated, truncated, info = env.step(command)
        seen.append((observation, reward, terminated, truncated, info))
        if terminated:
            break
    return seen


def test_the_walkthrough_wins_the_demo(demo, demo_walkthrough):
    with vellumor.Env(demo) as env:
        seen = play(env, demo_walkthrough)
    observation, reward, terminated, truncated, info = seen[-1]
    assert len(seen) == len(demo_walkthrough) + 1
    assert (reward, terminated, truncated, info["won"]) == (1.0, True, False, True)
    assert "won" in info["events"]
    assert any(step[4]["died"] for step in seen[1:]), "the walkthrough dies on its way"
    assert all(step[1] == 0.0 for step in seen[1:-1])


def test_fork_proof_a_copy_after_every_command_plays_on_as_the_original(demo, demo_walkthrough):
    with vellumor.Env(demo) as env:
        plain = play(env, demo_walkthrough)
        env.reset()
        for i, command in enumerate(demo_walkthrough):
            copy = env.copy()
            rest = demo_walkthrough[i:]
            on_copy = [copy.step(c) for c in rest]
            copy.close()
            state = env.get_state()
            on_original = [env.step(c) for c in rest]
            assert on_copy == on_original == plain[i + 1:], "forked after %d commands" % i
            env.set_state(state)
            assert [env.step(c) for c in rest] == on_original, "set_state after %d" % i
            env.set_state(state)
            env.step(command)


def test_two_runs_give_the_same_observations_hashes_and_actions(demo, demo_walkthrough):
    runs = []
    for _ in range(2):
        with vellumor.Env(demo) as env:
            seen = play(env, demo_walkthrough[:25])
            actions = env.valid_actions(), env.valid_actions(changes=True, builtins=True)
            runs.append((seen, actions))
    assert runs[0] == runs[1]
    hashes = [step[-1]["state_hash"] for step in runs[0][0][:-1]]
    assert all(len(h) == 16 for h in hashes) and len(set(hashes)) > 5


def test_the_state_hash_is_the_place_and_the_variables(ring):
    # FNV-1a of "R0", a zero byte and the one variable's value.
    with vellumor.Env(ring) as env:
        assert env.state_hash() == "%016x" % fnv1a(b"R0\x00\x00")
        env.step("take lamp")
        assert env.state_hash() == "%016x" % fnv1a(b"R0\x00\x01")
        assert env.variables() == {"LAMP": 1}


def fnv1a(data):
    value = 14695981039346656037
    for byte in data:
        value = ((value ^ byte) * 1099511628211) % (1 << 64)
    return value


@pytest.mark.parametrize("bad", ["other game", "truncated", "megabyte command", "closed"])
def test_bad_input_is_a_clear_exception_and_changes_nothing(demo, ring, bad):
    env = vellumor.Env(ring)
    env.step("n")
    before = env.state_hash(), env.get_state()
    with vellumor.Env(demo) as other:
        other_state = other.get_state()
    if bad == "other game":
        with pytest.raises(ValueError, match="no state of this game"):
            env.set_state(other_state)
    elif bad == "truncated":
        with pytest.raises(ValueError, match="no state of this game"):
            env.set_state(before[1][:-3])
    elif bad == "megabyte command":
        with pytest.raises(ValueError, match="at most 255 bytes"):
            env.step("n" * 1000000)
    else:
        env.close()
        with pytest.raises(vellumor.VellumorError, match="closed"):
            env.step("n")
        return
    assert (env.state_hash(), env.get_state()) == before
    assert "Ring place 2." in env.step("n")[0]
    env.close()


def test_max_steps_truncates(ring):
    with vellumor.Env(ring, max_steps=2) as env:
        env.reset()
        assert env.step("n")[3] is False
        assert env.step("n")[3] is True


def test_everything_pickles(ring):
    env = vellumor.Env(ring)
    env.step("take lamp")
    env.step("n")
    again = pickle.loads(pickle.dumps(env))
    assert again.get_state() == env.get_state()
    assert again.step("s") == env.step("s")
    env.close()
    again.close()


def test_vector_env_steps_its_environments_in_processes(ring):
    with vellumor.VectorEnv(ring, 3) as envs:
        observations, infos = envs.reset()
        assert [info["place"] for info in infos] == ["R0"] * 3
        observations, rewards, terminated, truncated, infos = envs.step(["n", "s", "take lamp"])
        assert [info["place"] for info in infos] == ["R1", "R3", "R0"]
        assert envs.call("variables") == [{"LAMP": 0}, {"LAMP": 0}, {"LAMP": 1}]
        with pytest.raises(ValueError):
            envs.step(["n", "x" * 1000, "n"])
        observations, rewards, terminated, truncated, infos = envs.step(["s", "s", "s"])
        assert [info["place"] for info in infos] == ["R1", "R2", "R0"], "they play on after it"


@pytest.mark.parametrize("size", [0, 1, (1 << 16) - 4, 300000])
def test_the_messages_between_processes_arrive_whole_in_any_number_of_reads(size):
    import os
    import threading
    reader, writer = os.pipe()
    os.set_blocking(reader, False)
    value = ("step", ("x" * size,))
    sender = threading.Thread(target=vellumor._send, args=(writer, value))
    sender.start()
    try:
        assert vellumor._receive(reader) == value
    finally:
        sender.join()
        os.close(reader)
        os.close(writer)


def test_walkthrough_reads_the_commands_of_a_test(tmp_path):
    path = tmp_path / "w.test"
    path.write_text("# a comment\n* first\nA place\n> n\n> take lamp\n!no\n* second\n> s\n")
    assert vellumor.walkthrough(str(path)) == ["n", "take lamp"]
    assert vellumor.walkthrough(str(path), test="second") == ["s"]


def test_gymnasium_knows_it_when_it_is_installed(ring):
    gymnasium = pytest.importorskip("gymnasium")
    import vellumor.gym  # noqa: F401
    env = gymnasium.make("Vellumor-v0", game=ring)
    observation, info = env.reset()
    assert "Ring place 0." in observation
    env.close()
