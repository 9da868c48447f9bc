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

    NEEDED = ("kMainPlay", "kMainQuit", "kMapFirst", "kLevelResume", "kLevelLoad", "kLevelSave", "kLevelOptions",
              "kLevelRestart", "kLevelQuit", "kDebriefingRestart", "kListAction", "kListBack", "kListFirstRow",
              "kPlayersChoose", "kBoxOk", "kBoxNo")

    def __init__(self, path=TABLE):
        points, numbers = read_table(path)
        missing = [name for name in self.NEEDED if name not in points]
        if missing or "kListRowHeight" not in numbers:
            raise MenuTableError(f"the menus' table {path} lacks {', '.join(missing or ['kListRowHeight'])}")
        self.points = points
        self.row_height = numbers["kListRowHeight"]
        main_step = points["kMainPlayers"][1] - points["kMainPlay"][1] if "kMainPlayers" in points else 35
        self.row_step = main_step

    def main_row(self, row):
        """The main menu's rows: play, players, movies, credits, leave."""
        x, y = self.points["kMainPlay"]
        return x, y + self.row_step * row

    def menu_row(self, row):
        """The campaign map's and the in-game menu's rows: resume or play
        episode, load, save or skip briefing, options, restart or restart
        briefing, quit."""
        x, y = self.points["kLevelResume"]
        return x, y + self.row_step * row

    def list_row(self, row):
        x, y = self.points["kListFirstRow"]
        return x, round(y + self.row_height * row)

    def __getitem__(self, name):
        return self.points[name]
