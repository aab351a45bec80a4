#!/usr/bin/env python3
"""How many bytes the terminal front ends write: the demo played in an 80 x 25 pseudo-terminal
with a fixed key script, its output read back through a small terminal model that counts the
cells whose content changes.

    bench/terminal_bytes.py [--bin build/bin] [--demo build/games/demo] [--out FILE]

Figures (one `name value` line each, sorted, written to FILE and shown):
  title.*        the effects program's title screen in the terminal (stars as characters, the
                 text in half blocks)
  play.*         the game after the title: every command of the script, its pauses and redraws
  letter.max     the most bytes written for one letter typed at the prompt
  enter.bytes    bytes written for an empty Enter after a full screen of scrolling
  same.bytes     bytes written when the same place is described again (LOOK)
  *.bytes_per_cell  bytes written for each cell whose content changed
A cell changes when what it shows differs between the screens before and after: its character
and colours, for a blank its background, for a half or full block the colours of its two
halves (an upper half block in red on black shows what a lower one in black on red does; a
colour set by index is the colour a 256-colour terminal gives it, and one of the 16 basic
colours (30-37, 90-97 and the backgrounds) is that colour, whatever the terminal shows for it). Before and after are, in the
game, a key and the answer to it (up to the next wait for a key); in the title, each read of
the output (about one frame). A cell written again with what
it shows already does not count, nor does one that a scroll moved and a later write put back.
"""
import argparse
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time

COLUMNS, ROWS = 80, 25
QUIET_S = 0.15  # output this long silent: the program waits for a key
TITLE_S = 4.0  # how long the title runs before a key stops it
COMMANDS = ["help", "w", "take lantern", "light the lamp", "n", "take sausage", "s", "e", "n",
            "e", "u", "take cat", "give sausage to the cat", "pick up cat", "d", "w", "s", "e",
            "look", "inventory", "xyzzy"]


def standard_colour(index):
    """The colour that a 256-colour terminal gives `index` (16 and above), as 24-bit RGB, so
    that a colour set by index and the same set in 24 bits count as one."""
    if index < 16:
        return ("index", index)
    if index < 232:
        levels = (0, 95, 135, 175, 215, 255)
        index -= 16
        return (levels[index // 36], levels[index // 6 % 6], levels[index % 6])
    grey = 8 + 10 * (index - 232)
    return (grey, grey, grey)


class Terminal:
    """The screen of an xterm-like terminal, as far as the front ends use it."""

    def __init__(self, columns, rows):
        self.columns, self.rows = columns, rows
        self.main = self.blank_screen()
        self.alternate = self.blank_screen()
        self.cells = self.main
        self.row = self.column = 0
        self.wrap_pending = False
        self.top, self.bottom = 0, rows - 1
        self.fg = self.bg = None
        self.alternate_entries = 0
        self.pending = b""

    def blank_screen(self):
        return [[(" ", None)] * self.columns for _ in range(self.rows)]

    def cell_value(self, char):
        # What the cell shows: a blank only its background; a block its upper and lower half,
        # however it was written; any other character its colours as well.
        if char == " ":
            return (char, self.bg)
        halves = {"\u2580": (self.fg, self.bg), "\u2584": (self.bg, self.fg),
                  "\u2588": (self.fg, self.fg)}.get(char)
        if halves is None:
            return (char, (self.fg, self.bg))
        return (" ", halves[0]) if halves[0] == halves[1] else ("halves", halves)

    def put(self, row, column, value):
        self.cells[row][column] = value

    def erase(self, row, first, last):
        for column in range(max(0, first), min(self.columns, last)):
            self.put(row, column, (" ", self.bg))

    def scroll_up(self, count=1):
        for _ in range(count):
            for row in range(self.top, self.bottom):
                for column in range(self.columns):
                    self.put(row, column, self.cells[row + 1][column])
            self.erase(self.bottom, 0, self.columns)

    def scroll_down(self, count=1):
        for _ in range(count):
            for row in range(self.bottom, self.top, -1):
                for column in range(self.columns):
                    self.put(row, column, self.cells[row - 1][column])
            self.erase(self.top, 0, self.columns)

    def line_feed(self):
        if self.row == self.bottom:
            self.scroll_up()
        elif self.row < self.rows - 1:
            self.row += 1

    def printable(self, char):
        if self.wrap_pending:
            self.wrap_pending = False
            self.column = 0
            self.line_feed()
        self.put(self.row, self.column, self.cell_value(char))
        if self.column == self.columns - 1:
            self.wrap_pending = True
        else:
            self.column += 1

    def move(self, row, column):
        self.row = max(0, min(self.rows - 1, row))
        self.column = max(0, min(self.columns - 1, column))
        self.wrap_pending = False

    def sgr(self, numbers):
        numbers = numbers or [0]
        i = 0
        while i < len(numbers):
            n = numbers[i]
            if n == 0:
                self.fg = self.bg = None
            elif n in (38, 48) and i + 1 < len(numbers) and numbers[i + 1] == 2:
                colour = tuple(numbers[i + 2:i + 5])
                if n == 38:
                    self.fg = colour
                else:
                    self.bg = colour
                i += 4
            elif n in (38, 48) and i + 1 < len(numbers) and numbers[i + 1] == 5:
                if n == 38:
                    self.fg = standard_colour(numbers[i + 2])
                else:
                    self.bg = standard_colour(numbers[i + 2])
                i += 2
            elif 30 <= n <= 37 or 90 <= n <= 97:
                self.fg = ("index", n - 30 if n < 90 else n - 90 + 8)
            elif 40 <= n <= 47 or 100 <= n <= 107:
                self.bg = ("index", n - 40 if n < 100 else n - 100 + 8)
            elif n == 39:
                self.fg = None
            elif n == 49:
                self.bg = None
            i += 1

    def csi(self, private, parameters, final):
        numbers = [int(p) if p.isdigit() else 0 for p in parameters.split(";")] if parameters else []
        first = numbers[0] if numbers else 0
        count = max(1, first)
        if private == "?":
            if final in "hl" and 1049 in numbers:
                if final == "h":
                    self.alternate_entries += 1
                    self.cells = self.alternate
                    for row in range(self.rows):
                        self.erase(row, 0, self.columns)
                else:
                    self.cells = self.main
            return
        if private:
            return  # the kitty keyboard protocol, and queries
        if final in "Hf":
            row = numbers[0] if len(numbers) > 0 and numbers[0] else 1
            column = numbers[1] if len(numbers) > 1 and numbers[1] else 1
            self.move(row - 1, column - 1)
        elif final == "A":
            self.move(self.row - count, self.column)
        elif final == "B":
            self.move(self.row + count, self.column)
        elif final == "C":
            self.move(self.row, self.column + count)
        elif final == "D":
            self.move(self.row, self.column - count)
        elif final == "E":
            self.move(self.row + count, 0)
        elif final == "F":
            self.move(self.row - count, 0)
        elif final == "G":
            self.move(self.row, count - 1)
        elif final == "d":
            self.move(count - 1, self.column)
        elif final == "K":
            if first == 0:
                self.erase(self.row, self.column, self.columns)
            elif first == 1:
                self.erase(self.row, 0, self.column + 1)
            else:
                self.erase(self.row, 0, self.columns)
        elif final == "J":
            if first == 0:
                self.erase(self.row, self.column, self.columns)
                for row in range(self.row + 1, self.rows):
                    self.erase(row, 0, self.columns)
            elif first == 1:
                for row in range(0, self.row):
                    self.erase(row, 0, self.columns)
                self.erase(self.row, 0, self.column + 1)
            else:
                for row in range(self.rows):
                    self.erase(row, 0, self.columns)
        elif final == "X":
            self.erase(self.row, self.column, self.column + count)
        elif final == "r":
            top = numbers[0] if len(numbers) > 0 and numbers[0] else 1
            bottom = numbers[1] if len(numbers) > 1 and numbers[1] else self.rows
            self.top, self.bottom = top - 1, bottom - 1
            self.move(0, 0)
        elif final == "S":
            self.scroll_up(count)
        elif final == "T":
            self.scroll_down(count)
        elif final == "m":
            self.sgr(numbers)

    def feed(self, data):
        data = self.pending + data
        self.pending = b""
        i = 0
        while i < len(data):
            byte = data[i]
            if byte == 0x1B:
                if i + 1 >= len(data):
                    self.pending = data[i:]
                    return
                kind = data[i + 1]
                if kind == ord("["):
                    j = i + 2
                    while j < len(data) and not 0x40 <= data[j] <= 0x7E:
                        j += 1
                    if j >= len(data):
                        self.pending = data[i:]
                        return
                    body = data[i + 2:j].decode("ascii", "replace")
                    private = body[0] if body and body[0] in "?<>=" else ""
                    self.csi(private, body[len(private):], chr(data[j]))
                    i = j + 1
                    continue
                if kind == ord("M"):
                    if self.row == self.top:
                        self.scroll_down()
                    else:
                        self.move(self.row - 1, self.column)
                elif kind == ord("D"):
                    self.line_feed()
                elif kind == ord("E"):
                    self.column = 0
                    self.line_feed()
                i += 2
                continue
            if byte == 0x0D:
                self.column = 0
                self.wrap_pending = False
            elif byte == 0x0A:
                self.wrap_pending = False
                self.line_feed()
            elif byte == 0x08:
                self.wrap_pending = False
                self.column = max(0, self.column - 1)
            elif byte == 0x09:
                self.move(self.row, min(self.columns - 1, (self.column // 8 + 1) * 8))
            elif byte < 0x20 or byte == 0x7F:
                pass
            else:
                length = 1 if byte < 0x80 else 2 if byte < 0xE0 else 3 if byte < 0xF0 else 4
                if i + length > len(data):
                    self.pending = data[i:]
                    return
                self.printable(data[i:i + length].decode("utf-8", "replace"))
                i += length
                continue
            i += 1


class Run:
    def __init__(self, binary, demo):
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        self.pid = os.fork()
        if self.pid == 0:
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(slave, fd)
            for sig in (signal.SIGPIPE, signal.SIGXFSZ):
                signal.signal(sig, signal.SIG_DFL)
            env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8",
                       VELLUMOR_CLOCK="2026-12-22T13:45:07.59")
            for name in ("VELLUMOR_CONSOLE", "VELLUMOR_DISPLAY", "VELLUMOR_VGA"):
                env.pop(name, None)
            os.execve(binary, [binary, demo], env)
        os.close(slave)
        self.terminal = Terminal(COLUMNS, ROWS)
        # Per phase (the count of alternate-screen entries: 1 the engine, 2 the title, 3 on the
        # game), bytes written and cells changed.
        self.bytes = {}
        self.cells = {}

    def snapshot(self):
        return [row[:] for row in self.terminal.cells]

    def changed_since(self, before):
        after = self.terminal.cells
        return sum(1 for row in range(ROWS) for column in range(COLUMNS)
                   if before[row][column] != after[row][column])

    def take(self, data):
        # The title's frames come one after the other: its changes are counted for each read.
        # Those of the game are counted between the waits for a key (in `type`).
        title = self.phase() == "title"
        before = self.snapshot() if title else None
        self.terminal.feed(data)
        phase = self.phase()
        self.bytes[phase] = self.bytes.get(phase, 0) + len(data)
        if title:
            self.cells["title"] = self.cells.get("title", 0) + self.changed_since(before)

    def phase(self):
        return {0: "start", 1: "start", 2: "title"}.get(self.terminal.alternate_entries, "play")

    def read_for(self, seconds):
        """Reads until `seconds` have passed; the bytes read."""
        end, got = time.time() + seconds, 0
        while time.time() < end:
            if select.select([self.master], [], [], 0.01)[0]:
                try:
                    data = os.read(self.master, 65536)
                except OSError:
                    break
                got += len(data)
                self.take(data)
        return got

    def read_until_quiet(self, limit_s=20.0):
        """Reads until the output has been silent for QUIET_S; the bytes read."""
        end, got, last = time.time() + limit_s, 0, time.time()
        while time.time() < end and time.time() - last < QUIET_S:
            if select.select([self.master], [], [], 0.01)[0]:
                try:
                    data = os.read(self.master, 65536)
                except OSError:
                    break
                got += len(data)
                last = time.time()
                self.take(data)
        return got

    def type(self, keys):
        before = self.snapshot()
        os.write(self.master, keys)
        got = self.read_until_quiet()
        if self.phase() == "play":
            changed = self.changed_since(before)
            self.cells["play"] = self.cells.get("play", 0) + changed
            if os.environ.get("TB_DEBUG"):
                print(keys, got, changed, file=sys.stderr)
        return got

    def finish(self):
        os.kill(self.pid, signal.SIGTERM)
        self.read_for(0.3)
        os.waitpid(self.pid, 0)
        os.close(self.master)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--demo", default="build/games/demo")
    parser.add_argument("--out", default="build/terminal_bytes.txt")
    options = parser.parse_args()
    run = Run(os.path.abspath(os.path.join(options.bin, "vellumor")), os.path.abspath(options.demo))
    figures = {}

    # The start and the title: it runs for a while, a key stops it, the stars fly out.
    deadline = time.time() + 20
    while run.phase() != "title" and time.time() < deadline:
        run.read_for(0.05)
    run.read_for(TITLE_S)
    title_s = TITLE_S
    os.write(run.master, b" ")
    started = time.time()
    while run.phase() == "title" and time.time() < deadline + 20:
        run.read_for(0.05)
    title_s += time.time() - started
    run.read_until_quiet()
    run.bytes.setdefault("play", 0)
    run.cells.setdefault("play", 0)

    letters = []
    for command in COMMANDS:
        for letter in command.encode():
            letters.append(run.type(bytes([letter])))
        run.type(b"\r")
        run.type(b"\r")  # past the pause of a message, or the place described once more
    figures["letter.max"] = max(letters)
    figures["letter.mean"] = round(sum(letters) / len(letters), 2)

    # The same place described again, and an empty Enter after a full screen of scrolling (the
    # screen is cleared by line feeds before each description).
    for letter in b"look":
        run.type(bytes([letter]))
    figures["same.bytes"] = run.type(b"\r")
    figures["enter.bytes"] = run.type(b"\r")
    run.finish()

    for phase in ("title", "play"):
        figures[phase + ".bytes"] = run.bytes.get(phase, 0)
        figures[phase + ".cells_changed"] = run.cells.get(phase, 0)
        figures[phase + ".bytes_per_cell"] = round(
            run.bytes.get(phase, 0) / max(1, run.cells.get(phase, 0)), 2)
    figures["title.seconds"] = round(title_s, 1)
    figures["title.bytes_per_second"] = round(run.bytes.get("title", 0) / title_s)

    lines = [f"{name} {value}" for name, value in sorted(figures.items())]
    os.makedirs(os.path.dirname(os.path.abspath(options.out)), exist_ok=True)
    with open(options.out, "w") as out:
        out.write("\n".join(lines) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    sys.exit(main())
