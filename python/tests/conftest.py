import os
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
REPO = os.path.dirname(os.path.dirname(HERE))


@pytest.fixture(scope="session")
def demo():
    """The sealed demo of the build (VELLUMOR_DEMO, else build/games/demo)."""
    folder = os.environ.get("VELLUMOR_DEMO", os.path.join(REPO, "build", "games", "demo"))
    if not os.path.isdir(folder):
        pytest.fail("no demo at %s: build it, or name it with VELLUMOR_DEMO" % folder)
    return folder


@pytest.fixture(scope="session")
def demo_walkthrough():
    import vellumor
    return vellumor.walkthrough(os.path.join(REPO, "games", "demo", "walkthrough.test"))


def write_ring(folder, places=4):
    """A ring of places as a plain game text (readable without a key), a lamp in the first."""
    text = ("TEXTFILEFFFFFFFF\r\n[INFO]\r\nSTARTPOSITION=R0\r\nEXIT=(bye)\r\n"
            "[VARIABLES]\r\nLAMP=0\r\n")
    for i in range(places):
        text += "[R%d]\r\n{ M (Ring place %d.) }\r\nN: G R%d\r\nS: G R%d\r\n" % (
            i, i, (i + 1) % places, (i + places - 1) % places)
        if i == 0:
            text += "TAKE LAMP: I (LAMP) M (You have it.) E { L LAMP = 1 M (Taken.) }\r\n"
    with open(os.path.join(folder, "SETUP.INI"), "w", newline="") as setup:
        setup.write("SETUPINI\r\nFILE=RING.TXT\r\n")
    with open(os.path.join(folder, "RING.TXT"), "w", newline="") as game:
        game.write(text)
    return folder


@pytest.fixture
def ring(tmp_path):
    return write_ring(str(tmp_path))
