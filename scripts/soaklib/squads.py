"""Each demo level's squad and what they can throw, from the levels' own
descriptions (tools/demo/level_NN.txt, which the build makes the levels
from) and the characters' catalog (tools/demo/characters.txt)."""

import os
import re

DEMO = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "demo")

# The skill key of each object thrown: its place on the character's skill
# bar, which the game fixes (Tobin's dynamite, Pellam's flask, Quintaro's
# stone, Lirae's lumina).
THROW_SKILLS = {"dynamite": "F2", "flask": "F3", "stone": "F5", "lumina": "F3"}

_PLAYABLE = re.compile(r'^character (-\d+) (\w+) ')
_CHARACTER = re.compile(r'^character \d+ (\w+) \w+ \d+,\d+\b')
_TRACK = re.compile(r'^track ((?:\d+,\d+ ?)+)(?: gauge=\d+)?$')
_CARRIED = re.compile(r'^object 0x[0-9A-Fa-f]+ objects (\w+) 0,0 .*\binactive\b')


class SquadError(Exception):
    pass


def _lines(path):
    try:
        with open(path, encoding="utf-8") as text:
            return text.read().splitlines()
    except OSError as error:
        raise SquadError(f"{path} cannot be read: {error.strerror}") from error


def character_keys(demo=DEMO):
    """The key of each playable character, by name: 1 to 6 in the order of
    their fixed IDs (-2 to -7)."""
    path = os.path.join(demo, "characters.txt")
    keys = {}
    for line in _lines(path):
        found = _PLAYABLE.match(line)
        if found:
            keys[found.group(2).lower()] = str(-int(found.group(1)) - 1)
    if not keys:
        raise SquadError(f"{path} lists no playable character")
    return keys


class Squad:
    """A level's characters (their keys), where each starts (the map point
    of his frame's corner, by key), their throws (a character's key and the
    skill's key, with the object's name), and the level's tracks (each a
    list of map points)."""

    def __init__(self, keys, starts, throws, tracks):
        self.keys = keys
        self.starts = starts
        self.throws = throws
        self.tracks = tracks

    def track_below(self, x, y):
        """The map y of the first track under (x, y) at the same x; None
        without one."""
        below = []
        for points in self.tracks:
            for (ax, ay), (bx, by) in zip(points, points[1:]):
                if min(ax, bx) <= x <= max(ax, bx) and ax != bx:
                    at = ay + (by - ay) * (x - ax) / (bx - ax)
                    if at > y:
                        below.append(at)
        return min(below) if below else None


def read_squad(level, demo=DEMO, keys=None):
    """The squad of a level ("Level_02"), from its description: each
    character, and the objects in his bag (placed at 0,0, out of the level)
    listed after him."""
    keys = keys or character_keys(demo)
    path = os.path.join(demo, level.lower() + ".txt")
    members, starts, throws, tracks, who = [], {}, [], [], None
    for line in _lines(path):
        found = _TRACK.match(line)
        if found:
            tracks.append([tuple(int(n) for n in point.split(",")) for point in found.group(1).split()])
            continue
        found = _CHARACTER.match(line)
        if found:
            who = found.group(1).lower()
            if who not in keys:
                raise SquadError(f"{path}: the character '{who}' is not in the characters' catalog")
            members.append(keys[who])
            x, y = line.split()[4].split(",")
            starts[keys[who]] = (int(x), int(y))
            continue
        found = _CARRIED.match(line)
        if found and who and found.group(1) in THROW_SKILLS:
            throws.append((keys[who], THROW_SKILLS[found.group(1)], found.group(1)))
    if not members:
        raise SquadError(f"{path} places no character")
    return Squad(tuple(sorted(members)), starts, tuple(throws), tracks)
