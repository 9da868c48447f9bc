"""A saved game as the save tool (`qlksave dump`) describes it."""

import re
import subprocess

_IN_FLIGHT = re.compile(r'^element (\d+) \(kind (\d+), in flight\)$')
# Listed before the rows: an element a track holds, a vehicle on rails (its
# middle on the track) and an object made in play, with where they are.
_ON_TRACK = re.compile(r'^on the track: element (\d+) \(kind (\d+)\)$', re.MULTILINE)
_VEHICLE = re.compile(r'^vehicle on rails: element (\d+) at (-?\d+),(-?\d+)$', re.MULTILINE)
_MADE = re.compile(r'^made in play: element (\d+) \(kind (\d+)\) at (-?\d+),(-?\d+)$', re.MULTILINE)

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
        return [int(kind) for _, kind in _ON_TRACK.findall(self.text)]

    def vehicles(self):
        """The vehicles on rails, in the level's order: the map point of each
        one's middle on its track."""
        return [(int(x), int(y)) for _, x, y in _VEHICLE.findall(self.text)]

    def held(self, kind):
        """What the save holds of the objects of that kind made in play: "on
        the track" when a track holds one, else "in flight" when one flies,
        else "off the track, at X,Y" where one lies, else "not thrown" (none
        made in play)."""
        made = [(int(n), int(x), int(y)) for n, k, x, y in _MADE.findall(self.text) if int(k) == kind]
        if any(int(k) == kind for _, k in _ON_TRACK.findall(self.text)):
            return "on the track"
        flying = {int(found.group(1)) for _, _, row in self.rows
                  for found in [_IN_FLIGHT.match(row)] if found and int(found.group(2)) == kind}
        if flying:
            return "in flight"
        if made:
            return "off the track, at " + "; ".join(f"{x},{y}" for _, x, y in made)
        return "not thrown"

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
