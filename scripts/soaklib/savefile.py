"""A saved game as the save tool (`qlksave dump`) describes it."""

import re
import subprocess

_IN_FLIGHT = re.compile(r'^element \d+ \(kind \d+, in flight\)$')
# An element a track holds, listed before the rows.
_ON_TRACK = re.compile(r'^on the track: element \d+ \(kind (\d+)\)$', re.MULTILINE)

_LEVEL = re.compile(r'^level "([^"]*)"$', re.MULTILINE)
_ROW = re.compile(r'^\s*(\d+)\s+(\d+)\s+(.*)$')


class Dump:
    """The tool's description: the header's fields, and with the data
    folder each row's offset and length as the level reads them."""

    def __init__(self, text):
        self.text = text
        found = _LEVEL.search(text)
        self.level = found.group(1) if found else None
        self.rows = []
        for line in text.splitlines():
            row = _ROW.match(line)
            if row:
                self.rows.append((int(row.group(1)), int(row.group(2)), row.group(3).strip()))

    @property
    def body(self):
        """Where the body begins: the first row past the header; None when
        the tool listed none."""
        return next((offset for offset, _, row in self.rows if row != "header"), None)

    def in_flight(self):
        """The rows of the objects the save holds on their flight path."""
        return [row for _, _, row in self.rows if _IN_FLIGHT.match(row)]

    def on_track(self):
        """The kinds of the elements the level's tracks hold."""
        return [int(kind) for kind in _ON_TRACK.findall(self.text)]

    def length(self, name):
        """The first row of that name's length; -1 without one."""
        return next((length for _, length, row in self.rows if row == name), -1)


def dump(qlksave, file, data_folder=None, bound=120, say=None):
    """The tool's dump of a save (with its rows when given the data folder);
    None when the tool could not run, did not end within the bound or
    failed (a save it cannot read whole), which say(text) is told."""
    command = [qlksave, "dump", file] + ([data_folder] if data_folder else [])
    try:
        done = subprocess.run(command, capture_output=True, text=True, errors="replace", timeout=bound)
    except subprocess.TimeoutExpired:
        why = f"did not end within {bound} s"
    except OSError as error:
        why = f"did not run: {error.strerror}"
    else:
        if done.returncode == 0:
            return Dump(done.stdout)
        said = done.stderr.strip().splitlines()
        why = f"ended with status {done.returncode}" + (f": {said[-1]}" if said else "")
    if say:
        say(f"qlksave dump {file} {why}")
    return None
