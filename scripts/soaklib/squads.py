"""Each demo level's squad and what they can throw, from the levels' own
descriptions (tools/demo/level_NN.txt, which the build makes the levels
from) and the characters' catalog (tools/demo/characters.txt)."""

import math
import os
import re

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
DEMO = os.path.join(ROOT, "tools", "demo")
# The characters' classes, whose named constants give each throw's skill key
# and reach.
CHARACTERS = os.path.join(ROOT, "src", "game", "characters")
# The frames the demo's characters are drawn in: where the feet stand.
SPRITE_ART = os.path.join(ROOT, "tools", "sprite_art.cpp")

# The carried objects the soak throws: the ones that fly to a point aimed
# at (a peanut goes to an animal, a snake or a scarecrow is set down).
THROWN = ("dynamite", "flask", "stone", "lumina")

_PLAYABLE = re.compile(r'^character (-\d+) (\w+) ')
_CHARACTER = re.compile(r'^character \d+ (\w+) \w+ \d+,\d+\b')
_TRACK = re.compile(r'^track ((?:\d+,\d+ ?)+)(?: gauge=\d+)?$')
_CARRIED = re.compile(r'^object 0x([0-9A-Fa-f]+) objects (\w+) 0,0 .*\binactive\b')
_QUANTITY = re.compile(r'\bquantity=(\d+)\b')
_SIZE = re.compile(r'^size (\d+),(\d+)$')
_HUNK = re.compile(r'^hunk (\w+)$')
_AREA = re.compile(r'^area ((?:\d+,\d+ ?)+)$')
_SEGMENT = re.compile(r'^segment (\d+),(\d+) (\d+),(\d+)$')
# A vehicle on rails, and the sector it occupies (its corners from its
# middle on the track).
_RAIL_VEHICLE = re.compile(r'^\s*vehicle .*\brails=')
_VEHICLE = re.compile(r'^\s*vehicle ')
_VEHICLE_SECTOR = re.compile(r'^\s*sector ((?:-?\d+,-?\d+ ?)+)$')
# A footprint: the moves' (x,y corners) or the sight's (x,y,z,height).
_OBSTACLE = re.compile(r'^obstacle ((?:\d+,\d+(?:,\d+,\d+)? ?)+)')


class SquadError(Exception):
    pass


def _lines(path):
    try:
        with open(path, encoding="utf-8") as text:
            return text.read().splitlines()
    except OSError as error:
        raise SquadError(f"{path} cannot be read: {error.strerror}") from error


def named_constant(path, name):
    """The value of a named constant in a source file ("kFeetX = 32" or
    "static constexpr float kFlaskRange = 288.25f;"); SquadError when the
    file or the name is not there, so that a renamed constant stops the
    soak instead of leaving it a stale copy."""
    text = "\n".join(_lines(path))
    found = re.search(rf'\b{name}\s*=\s*(-?\d+(?:\.\d+)?)f?\b', text)
    if not found:
        raise SquadError(f"{path} names no constant {name}")
    return float(found.group(1))


def feet():
    """Where a character's feet stand in his frames (the frames' hot spot),
    from the point of the frame's corner the levels place him by."""
    return (round(named_constant(SPRITE_ART, "kFeetX")), round(named_constant(SPRITE_ART, "kFeetY")))


def throw_of(character, what, source=CHARACTERS):
    """The skill key and the reach of a character's throw of an object, from
    his class: its action flag N is the skill key FN, and its reach is the
    object's range (squared, or as a length), else the character's one throw
    range, as the game measures a throw (the map's y counting a third
    more)."""
    path = os.path.join(source, f"KR{character.capitalize()}.h")
    name = what.capitalize()
    skill = f"F{int(named_constant(path, f'kAction{name}'))}"
    for constant, length in ((f"k{name}RangeSquared", math.sqrt), (f"k{name}Range", float),
                             ("kThrowRange", float)):
        try:
            return skill, length(named_constant(path, constant))
        except SquadError:
            continue
    raise SquadError(f"{path} names no range for the {what} (k{name}RangeSquared, k{name}Range nor kThrowRange)")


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


def _points(text):
    return [tuple(int(n) for n in point.split(",")[:2]) for point in text.split()]


def _inside(polygon, x, y):
    """Whether a map point lies inside a polygon (even-odd rule)."""
    inside = False
    for (ax, ay), (bx, by) in zip(polygon, polygon[1:] + polygon[:1]):
        if (ay > y) != (by > y) and x < ax + (bx - ax) * (y - ay) / (by - ay):
            inside = not inside
    return inside


def _crosses(a, b, c, d):
    """Whether the segments a-b and c-d cross."""
    def side(p, q, r):
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
    return side(a, b, c) * side(a, b, d) < 0 and side(c, d, a) * side(c, d, b) < 0


class Squad:
    """A level's characters (their keys), where each starts (the map point
    of his frame's corner, by key), their throws (a character's key and the
    skill's key, with the object's name), the level's tracks (each a list
    of map points), the map's size, its ground (the walk areas of its first
    layer) and what stands on it (the walls' segments and the footprints of
    the obstacles, each a list of map points), each object's reach, and how
    many of it each thrower carries at the level's start (by his key and
    its name), where his feet stand in his frame, each object's kind (the
    kind of what is made of it in play), and the vehicles on rails in the
    level's order, each the x span it occupies from its middle (from its
    rear to its front)."""

    def __init__(self, keys, starts, throws, tracks, size=(0, 0), ground=(), walls=(), reach=None, stock=None,
                 feet=(0, 0), kinds=None, trains=()):
        self.keys = keys
        self.starts = starts
        self.throws = throws
        self.tracks = tracks
        self.size = size
        self.ground = ground
        self.walls = walls
        self.reach = reach or {}
        self.stock = stock or {}
        self.feet = feet
        self.kinds = kinds or {}
        self.trains = tuple(trains)

    def open_flight(self, start, end, margin=12):
        """Whether an object thrown from start (a map point) flies to end
        over open ground: the line and its two sides a margin away stay on
        the ground and cross nothing standing on it."""
        (sx, sy), (ex, ey) = start, end
        length = max(1.0, ((ex - sx) ** 2 + (ey - sy) ** 2) ** 0.5)
        nx, ny = -(ey - sy) / length * margin, (ex - sx) / length * margin
        for ox, oy in ((0, 0), (nx, ny), (-nx, -ny)):
            a, b = (sx + ox, sy + oy), (ex + ox, ey + oy)
            for step in range(11):
                x, y = a[0] + (b[0] - a[0]) * step / 10, a[1] + (b[1] - a[1]) * step / 10
                if not any(_inside(area, x, y) for area in self.ground):
                    return False
            for wall in self.walls:
                if any(_crosses(a, b, p, q) for p, q in zip(wall, wall[1:])):
                    return False
                if len(wall) > 2 and (_inside(wall, *a) or _inside(wall, *b)):
                    return False
        return True

    def track_end(self, x, y):
        """The map x of the east end of the track that runs through (x, y);
        None without one there."""
        for points in self.tracks:
            for (ax, ay), (bx, by) in zip(points, points[1:]):
                if min(ax, bx) <= x <= max(ax, bx) and ax != bx and abs(ay + (by - ay) * (x - ax) / (bx - ax) - y) < 2:
                    return max(px for px, _ in points)
        return None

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


def read_squad(level, demo=DEMO, keys=None, source=CHARACTERS):
    """The squad of a level ("Level_02"), from its description: each
    character, and the objects in his bag (placed at 0,0, out of the level)
    listed after him, their skill keys and reaches from the characters'
    classes in source."""
    keys = keys or character_keys(demo)
    path = os.path.join(demo, level.lower() + ".txt")
    members, starts, throws, tracks, who = [], {}, [], [], None
    reach, stock, kinds, trains, on_rails = {}, {}, {}, [], False
    size, ground, walls, hunk, layers = (0, 0), [], [], "", 0
    for line in _lines(path):
        found = _HUNK.match(line)
        if found:
            hunk = found.group(1)
            continue
        if hunk == "BGND" and _SIZE.match(line):
            size = tuple(int(n) for n in _SIZE.match(line).groups())
            continue
        if hunk == "MOVE":
            layers += line == "layer"
            found = _AREA.match(line)
            if found and layers == 1:
                ground.append(_points(found.group(1)))
            found = _SEGMENT.match(line)
            if found and layers == 1:
                n = [int(v) for v in found.groups()]
                walls.append([(n[0], n[1]), (n[2], n[3])])
        if hunk == "CART" and _VEHICLE.match(line):
            on_rails = bool(_RAIL_VEHICLE.match(line))
            continue
        found = _VEHICLE_SECTOR.match(line)
        if hunk == "CART" and found and on_rails:
            xs = [x for x, _ in _points(found.group(1))]
            trains.append((min(xs), max(xs)))
            on_rails = False
            continue
        found = _OBSTACLE.match(line)
        if found and hunk in ("MOVE", "SGHT"):
            footprint = _points(found.group(1))
            walls.append(footprint + footprint[:1])
            continue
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
        if found and who and found.group(2) in THROWN:
            what = found.group(2)
            kinds[what] = int(found.group(1), 16)
            skill, reach[what] = throw_of(who, what, source)
            throws.append((keys[who], skill, what))
            quantity = _QUANTITY.search(line)
            stock[(keys[who], what)] = int(quantity.group(1)) if quantity else 1
    if not members:
        raise SquadError(f"{path} places no character")
    return Squad(tuple(sorted(members)), starts, tuple(throws), tracks, size, ground, walls, reach, stock, feet(),
                 kinds, trains)
