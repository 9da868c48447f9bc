"""The menus' buttons, from the table the played tests use
(tests/support/MenuPoints.h), moved onto the soak's screen."""

import os
import re

TABLE = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "support", "MenuPoints.h")
# The design space (640 x 480) centred on the 1024 x 640 screen.
OFFSET_X, OFFSET_Y = (1024 - 640) // 2, (640 - 480) // 2

_POINT = re.compile(r'^constexpr DesignPoint (k\w+)\{(-?[\d.]+), (-?[\d.]+)\};')
_NUMBER = re.compile(r'^constexpr float (k\w+) = (-?[\d.]+);')


class MenuTableError(Exception):
    pass


def read_table(path=TABLE):
    """The table's points, by name, as screen points; its numbers, by name."""
    points, numbers = {}, {}
    try:
        with open(path, encoding="utf-8") as table:
            for line in table:
                found = _POINT.match(line)
                if found:
                    points[found.group(1)] = (round(float(found.group(2))) + OFFSET_X,
                                              round(float(found.group(3))) + OFFSET_Y)
                    continue
                found = _NUMBER.match(line)
                if found:
                    numbers[found.group(1)] = float(found.group(2))
    except OSError as error:
        raise MenuTableError(f"the menus' table {path} cannot be read: {error.strerror}") from error
    return points, numbers


class Menus:
    """The buttons the soak clicks, by what they do."""

    # Each menu's rows, top to bottom, by their names in the table; the
    # table has no point for the main menu's credits nor the map's third row.
    MAIN_ROWS = ("kMainPlay", "kMainPlayers", "kMainMovies", None, "kMainQuit")
    # Over a level: resume, load, save or skip briefing, options, restart or
    # restart briefing, quit.
    LEVEL_ROWS = ("kLevelResume", "kLevelLoad", "kLevelSave", "kLevelOptions", "kLevelRestart", "kLevelQuit")
    # The campaign map: play episode, load, -, options, restart, quit.
    MAP_ROWS = ("kMapFirst", "kMapLoad", None, "kMapOptions", "kMapRestart", "kMapQuit")
    NEEDED = tuple(name for name in MAIN_ROWS + LEVEL_ROWS + MAP_ROWS if name) + (
        "kDebriefingRestart", "kListAction", "kListBack", "kListFirstRow", "kPlayersChoose", "kBoxOk", "kBoxNo")

    def __init__(self, path=TABLE):
        points, numbers = read_table(path)
        missing = [name for name in self.NEEDED if name not in points]
        if missing or "kListRowHeight" not in numbers:
            raise MenuTableError(f"the menus' table {path} lacks {', '.join(missing or ['kListRowHeight'])}")
        self.points = points
        self.row_height = numbers["kListRowHeight"]

    def _row(self, rows, row):
        if not rows[row]:
            raise MenuTableError(f"the menus' table has no point for row {row} of {rows}")
        return self.points[rows[row]]

    def main_row(self, row):
        return self._row(self.MAIN_ROWS, row)

    def menu_row(self, row):
        """The in-game menu's rows, the briefing's, and the retry menu's."""
        return self._row(self.LEVEL_ROWS, row)

    def map_row(self, row):
        return self._row(self.MAP_ROWS, row)

    def list_row(self, row):
        x, y = self.points["kListFirstRow"]
        return x, round(y + self.row_height * row)

    def __getitem__(self, name):
        return self.points[name]
