"""The soak's readers: scripts/soaklib/placelog.py against a log the soak
recorded, scripts/soaklib/squads.py on the demo levels' descriptions, and
scripts/soaklib/menus.py on the menus' table.

The log is the game's output of one session of "Level_02" that the soak
played, as the soak stamped it (seconds), unchanged:
  SOAK_STEPS="briefing_restart briefing_skip restart quick_after_scene
  list_load map_load play_episode" scripts/soak --level Level_02
  --seed 20261217 --session 14 14
It holds every reason the game gives for a read: restarts (from the
in-game menu and the debriefing), restarts and skips of the briefing, quick
loads, a load from the in-game list and two from the campaign map's,
"Play episode" twice over a save the soak cut (read in part, another save
taken in its place: a fallback)."""

import contextlib
import importlib.machinery
import importlib.util
import io
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))

from soaklib import menus, placelog, savefile, squads, steps  # noqa: E402
from soaklib.session import Session, exit_fault  # noqa: E402

SOAK = os.path.join(HERE, "..", "..", "scripts", "soak")


def soak_script():
    """scripts/soak as a module, its run not started."""
    loader = importlib.machinery.SourceFileLoader("soak_script", SOAK)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("soak_script", loader))
    loader.exec_module(module)
    return module

RECORDED = os.path.join(HERE, "soak", "Level02Session.log")
# The session's start and its close.
START, END = 1797529606.0, 1797530447.7
# The saves the session made, in the level: four from the save list, and
# the quick save.
OWN = {name: "Level_02" for name in ("Profile_00_Save_000.dat", "Profile_00_Save_001.dat", "Profile_00_Save_002.dat",
                                     "Profile_00_Save_003.dat", "Profile_00_quicksave")}


def recorded_lines():
    with open(RECORDED, encoding="utf-8") as log:
        return log.read().splitlines(keepends=True)


def follower():
    return placelog.PlaceLog(own_save=lambda name, level: OWN.get(name) == level)


def place_after(lines, last):
    place = follower()
    for line in lines[:last]:
        place.line(line.rstrip("\n"))
    return place


class RecordedSession(unittest.TestCase):
    def setUp(self):
        self.lines = recorded_lines()

    def at(self, text):
        """The place right after the first line holding text."""
        index = next(i for i, line in enumerate(self.lines) if text in line)
        return place_after(self.lines, index + 1)

    def test_the_place_followed_line_by_line(self):
        cases = [
            ('the film "logo_halvorne.bik"', "screen", 'the film "logo_halvorne.bik"', False),
            ('Loading the level "Level_02"', "loading", "", False),
            ('The level "Level_02" is loaded', "loaded", "", False),
            ("The briefing of the level", "play", "", True),
            ("Briefing_Current\" for restart briefing.", "reading", "", True),
            ("The briefing of the level \"Level_02\" ends", "play", "", False),
            ("Skip_Level_02_Intro\" for skip briefing.", "reading", "", False),
            ('The level "Level_02" ends: back to the menus', "ended", "", False),
            ("Save_001.dat\" was read in part", "read", "", False),
            ("STRENG VERBOTEN", "read", "", False),
            ("On screen: the debriefing", "screen", "the debriefing", False),
            ("the slide show \"Slides\\Exit.pak\"", "screen", "the slide show \"Slides\\Exit.pak\"", False),
        ]
        for text, where, screen, briefing in cases:
            with self.subTest(text=text):
                place = self.at(text)
                self.assertEqual(place.where, where)
                if screen:
                    self.assertEqual(place.screen, screen)
                self.assertEqual(place.briefing, briefing)
        self.assertEqual(self.at("Save_001.dat\" was read in part").outcome, "part")
        self.assertEqual(self.at("Play begins").level, "Level_02")

    def test_the_figures_of_the_whole_session(self):
        place = place_after(self.lines, len(self.lines))
        figures = place.figures(START, END)
        # 38 spans from a line that play begins or goes on to the next
        # screen, read or the level's end.
        self.assertEqual(figures.in_level, 708)
        self.assertEqual(figures.first_at, 6)
        self.assertEqual(figures.after_first, 835)
        # Four loads of the level and 23 reads after the first start.
        self.assertEqual(figures.loading, 7)
        self.assertEqual(place.reads, 23)
        self.assertEqual(place.with_briefing, {"Level_02"})
        # The two saves read in the cut saves' place are fallbacks.
        self.assertEqual(+figures.kinds, {"restart": 10, "restart_briefing": 2, "skip_briefing": 2, "quick_load": 2,
                                          "ingame_list": 1, "map_list": 2, "play_episode": 2})
        self.assertEqual(+figures.bad, {"play_episode": 2})
        self.assertEqual(place.untold, [])

    def test_following_live_counts_as_reading_afterwards(self):
        text = "".join(self.lines)
        live = follower()
        # As the program writes it: parts of lines.
        for at in range(0, len(text), 97):
            live.feed(text[at:at + 97])
        afterwards = place_after(self.lines, len(self.lines))
        a, b = live.figures(START, END), afterwards.figures(START, END)
        self.assertEqual((a.in_level, a.loading, a.first_at, a.kinds), (b.in_level, b.loading, b.first_at, b.kinds))
        self.assertEqual((live.where, live.told, live.reads), (afterwards.where, afterwards.told, afterwards.reads))

    def test_frozen_time_is_out_of_a_level(self):
        place = place_after(self.lines, len(self.lines))
        # Ten seconds within the long span after the briefing's skip, five
        # of them twice, and 14 on the menus and the campaign map's list.
        place.frozen(1797529720.0, 1797529725.0)
        place.frozen(1797529723.0, 1797529730.0)
        place.frozen(1797529965.5, 1797529979.5)
        figures = place.figures(START, END)
        self.assertEqual(figures.in_level, 698)
        self.assertEqual(figures.frozen, 24)

    def test_warnings_by_source_and_what_the_cut_explains(self):
        place = place_after(self.lines, len(self.lines))
        sources = [(r.severity, r.source, r.read) for r in place.reports]
        self.assertEqual(sources, [("WARN", "engine/QLRecordReader(173)", "Profile_00_Save_001.dat"),
                                   ("WARN", "game/session/KRGameSavedGame(188)", "Profile_00_Save_001.dat"),
                                   ("WARN", "engine/QLRecordReader(173)", "Profile_00_Save_003.dat"),
                                   ("WARN", "game/session/KRGameSavedGame(188)", "Profile_00_Save_003.dat")])
        # Each save cut after it was made and before "Play episode" read it,
        # to the size the soak's input log tells.
        cuts = {"Profile_00_Save_001.dat": (1797530025.0, 26993), "Profile_00_Save_003.dat": (1797530389.0, 30284)}
        for report in place.reports:
            with self.subTest(source=report.source, read=report.read):
                self.assertIsNotNone(placelog.explained(report, cuts, place.reports))
                # Another file cut, or the cut after the line, explains nothing.
                other = {"Profile_00_Save_000.dat": cuts[report.read]}
                self.assertIsNone(placelog.explained(report, other, place.reports))
                late = {report.read: (report.when + 1, cuts[report.read][1])}
                self.assertIsNone(placelog.explained(report, late, place.reports))
        # A cut that left the bytes the reader wanted explains none of its
        # lines.
        for report in place.reports[::2]:
            with self.subTest(reader=report.message):
                longer = {report.read: (cuts[report.read][0], cuts[report.read][1] + 4)}
                self.assertIsNone(placelog.explained(report, longer, place.reports))


class Lines(unittest.TestCase):
    """Single lines the recorded session does not hold."""

    def test_a_level_that_failed_to_load_has_ended(self):
        place = follower()
        for line in ('1.0 INFO: Loading the level "Level_03".', '9.0 INFO: Loading the level "Level_03" failed.'):
            place.line(line)
        self.assertEqual(place.where, "ended")
        self.assertEqual(place.figures(0.0, 20.0).in_level, 0)

    def test_the_games_reason_for_a_read_decides_its_kind(self):
        cases = [
            ("restart", "Briefing_Restart", "restart"),
            ("restart briefing", "Briefing_Current", "restart_briefing"),
            ("skip briefing", "Briefing_Skip_Level_02", "skip_briefing"),
            ("quick load", "quicksave", "quick_load"),
            ("in-game list", "Save_001.dat", "ingame_list"),
            # A list's read of an episode's start, or of a save the session
            # made in another level, is no load of a save of this level's.
            ("in-game list", "Briefing_Restart", None),
            ("campaign map list", "Save_002.dat", None),
            ("campaign map list", "Save_000.dat", "map_list"),
            ("play episode", "Save_000.dat", "play_episode"),
            # Whatever the file, a fallback is of no kind.
            ("fallback", "quicksave", None),
            ("fallback", "Save_001.dat", None),
        ]
        own = {"Save_000.dat": "Level_02", "Save_001.dat": "Level_02", "Save_002.dat": "Level_01"}
        for reason, file, kind in cases:
            with self.subTest(reason=reason, file=file):
                place = placelog.PlaceLog(own_save=lambda name, level: own.get(name) == level)
                place.line('1.0 INFO: Play begins in the level "Level_02".')
                place.line(f'2.0 INFO: Reading the saved game "{file}" for {reason}.')
                self.assertEqual(+place.kinds, {kind: 1} if kind else {})
                self.assertEqual(place.untold, [])

    def test_a_read_without_a_known_reason_is_told_of_not_guessed(self):
        # Each would once have been guessed a kind from its file or the
        # menu it came from.
        cases = [
            ('On screen: the in-game menu.', 'Reading the saved game "Briefing_Restart".'),
            ('Play goes on in the level "Level_02".', 'Reading the saved game "quicksave".'),
            ('On screen: the load list.', 'Reading the saved game "Save_001.dat" for the list.'),
            ('On screen: the campaign map.', 'Reading the saved game "Save_000.dat" for play  episode.'),
        ]
        for before, reading in cases:
            with self.subTest(reading=reading):
                place = follower()
                place.line('1.0 INFO: Play begins in the level "Level_02".')
                place.line(f'2.0 INFO: {before}')
                place.line(f'3.0 INFO: {reading}')
                place.line('3.1 INFO: The saved game "x" was read in part.')
                self.assertEqual((+place.kinds, +place.bad), ({}, {}))
                self.assertEqual(place.untold, [reading])
                self.assertEqual((place.where, place.reads), ("read", 1))

    def test_a_class_record_that_fails_inside_a_cut_save(self):
        # As a cut save's read goes: the reader runs out, the class whose
        # record it was says so, the read ends in part.
        lines = ['1.0 INFO: Reading the saved game "Profile_00_Save_000.dat" for play episode.',
                 "1.1 WARN: engine/QLRecordReader(173): Profile_00_Save_000.dat, AI position, offset 19896: "
                 "4 bytes wanted, 2 left",
                 "1.2 WARN: game/npc/KRElementActorNPCRecords(32): Serialization failed",
                 "1.3 ERROR: game/actors/KRSequenceManager(305): Serialization failed",
                 "1.4 WARN: engine/QLFile(20): Serialization failed",
                 '1.5 INFO: The saved game "Profile_00_Save_000.dat" was read in part.',
                 '1.6 INFO: Play goes on in the level "Level_02".',
                 "2.0 WARN: game/npc/KRElementActorNPCRecords(32): Serialization failed"]
        place = follower()
        for line in lines:
            place.line(line)
        # Cut to 19898 bytes: the reader wanted two past the cut.
        cut = {"Profile_00_Save_000.dat": (0.5, 19898)}
        explained = [(r.source, placelog.explained(r, cut, place.reports) is not None) for r in place.reports]
        # Outside game/, or after the read, the line has no such reason.
        self.assertEqual(explained, [("engine/QLRecordReader(173)", True), ("game/npc/KRElementActorNPCRecords(32)", True),
                                     ("game/actors/KRSequenceManager(305)", True), ("engine/QLFile(20)", False),
                                     ("game/npc/KRElementActorNPCRecords(32)", False)])
        # A save the soak did not cut explains none of them.
        self.assertFalse(any(placelog.explained(r, {"Profile_00_Save_001.dat": (0.5, 19898)}, place.reports)
                             for r in place.reports))

    def test_a_cut_saves_thumbnail_read_by_a_list(self):
        # Out of any read: the campaign map's list reads the thumbnail of
        # the quick save the soak cut, or the in-game list that of a save
        # cut inside its thumbnail; the line names the file first, and the
        # bytes left from its offset.
        for line in ("5.0 WARN: engine/QLRecordReader(173): Profile_00_quicksave, thumbnail, offset 31: "
                     "the 10237-byte body runs past the end of the data (227 bytes left)",
                     "5.0 WARN: engine/QLRecordReader(173): Profile_00_quicksave, thumbnail header, offset 31: "
                     "the 10237-byte body runs past the end of the data (227 bytes left)"):
            place = follower()
            place.line(line)
            report = place.reports[0]
            cases = [({"Profile_00_quicksave": (4.0, 258)}, True), ({"Profile_00_quicksave": (6.0, 258)}, False),
                     ({"Profile_00_quicksave": (4.0, 20)}, False), ({"Profile_00_quicksave": (4.0, 300)}, False),
                     ({"Profile_00_Save_000.dat": (4.0, 258)}, False)]
            for cuts, told in cases:
                with self.subTest(line=line, cuts=cuts):
                    self.assertEqual(placelog.explained(report, cuts) is not None, told)
        # A thumbnail line that gives no count tells no cut.
        place = follower()
        place.line("5.0 WARN: engine/QLRecordReader(173): Profile_00_quicksave, thumbnail, offset 31: "
                   "not a 160 x 120 picture within the file")
        self.assertIsNone(placelog.explained(place.reports[0], {"Profile_00_quicksave": (4.0, 258)}))

    def test_fatal_and_error_lines_and_others(self):
        place = follower()
        for line in ("1.0 ERROR: FATAL script/VMHandleRegistry(30): Script handles: object number 3 is registered "
                     "twice; the second is refused.",
                     "2.0 ERROR: Failed to open audio: no device",
                     "3.0 WARN: game/level/KRLoadingScreen(86): The loading screen has no screen to draw on",
                     "4.0 ==123==ERROR: AddressSanitizer: heap-use-after-free"):
            place.line(line)
        self.assertEqual([(r.severity, r.source) for r in place.reports],
                         [("FATAL", "script/VMHandleRegistry(30)"), ("ERROR", "SDL"),
                          ("WARN", "game/level/KRLoadingScreen(86)")])


class DemoSquads(unittest.TestCase):
    """The squads the soak plays with, from tools/demo."""

    def test_each_levels_characters_and_throws(self):
        cases = [
            ("Level_00", ("3",), ()),
            ("Level_01", ("3",), (("3", "F3", "flask"),)),
            ("Level_02", ("1", "2", "3", "4", "5", "6"),
             (("2", "F2", "dynamite"), ("6", "F3", "lumina"), ("5", "F5", "stone"))),
        ]
        for level, keys, throws in cases:
            with self.subTest(level=level):
                squad = squads.read_squad(level)
                self.assertEqual(squad.keys, keys)
                self.assertEqual(squad.throws, throws)

    def test_throws_read_from_the_characters_classes(self):
        squad = squads.read_squad("Level_03")
        # Each skill key is the class's action flag, each reach its range
        # (Quintaro's and Lirae's squared), each stock the bag's quantity.
        self.assertEqual(squad.throws, (("5", "F5", "stone"), ("2", "F2", "dynamite"), ("6", "F3", "lumina")))
        self.assertEqual({what: round(reach, 2) for what, reach in squad.reach.items()},
                         {"stone": 461.2, "dynamite": 345.9, "lumina": 288.25})
        self.assertEqual(squad.stock, {("5", "stone"): 6, ("2", "dynamite"): 5, ("6", "lumina"): 3})
        self.assertEqual(squad.kinds["lumina"], 0x110E)
        self.assertEqual(squad.feet, (32, 70))
        self.assertEqual(squads.throw_of("pellam", "flask"), ("F3", 288.25))
        # A constant renamed in the game stops the soak, naming it.
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(squads.CHARACTERS, "KRLirae.h"), encoding="utf-8") as header:
                text = header.read()
            for old, new, missing in (("kActionLumina", "kActionLight", "no constant kActionLumina"),
                                      ("kLuminaRangeSquared", "kLightRange", "no range for the lumina")):
                with self.subTest(renamed=old):
                    with open(os.path.join(folder, "KRLirae.h"), "w", encoding="utf-8") as header:
                        header.write(text.replace(old, new))
                    with self.assertRaisesRegex(squads.SquadError, f"KRLirae.h names {missing}"):
                        squads.throw_of("lirae", "lumina", folder)

    def test_only_liraes_lumina_reaches_the_track(self):
        # Quintaro starts 432 above the main line, Lirae 95: only her
        # lumina, aimed straight down the screen, lands on it.
        self.assertEqual(steps.track_throws(squads.read_squad("Level_03")), [("6", "F3", "lumina", 1100)])
        self.assertEqual(steps.track_throws(squads.read_squad("Level_02")), [])
        level_03, level_02 = squads.read_squad("Level_03"), squads.read_squad("Level_02")
        cases = [(level_03, 0, False, True), (level_03, 1, False, True), (level_03, 2, False, False),
                 (level_03, 1, True, False), (level_02, 0, False, False)]
        for squad, tries, held, first in cases:
            with self.subTest(tries=tries, held=held, track=bool(squad.tracks)):
                self.assertEqual(steps.track_step_first(squad, tries, held), first)

    def test_the_second_throw_takes_an_object_left(self):
        squad = squads.read_squad("Level_03")
        # After one lumina, Lirae again; after her three, someone else.
        self.assertEqual(steps.second_thrower(squad, {("6", "lumina"): 1})[:3], ("6", "F3", "lumina"))
        who, _, what, aims = steps.second_thrower(squad, {("6", "lumina"): 3})
        self.assertNotEqual(who, "6")
        self.assertLess(0, squad.stock[(who, what)])
        self.assertTrue(aims)
        self.assertIsNone(steps.second_thrower(squad, dict(squad.stock)))

    def test_what_a_long_run_misses_of_the_throws(self):
        level = {name: squads.read_squad(name) for name in ("Level_00", "Level_01", "Level_02", "Level_03")}
        flew = "no quick save made while a thrown object flew held it"
        track = "no throw onto a track was held there in its quick save"
        second = "no second throw followed a thrown object's quick save and load"
        cases = [
            (["Level_03"], 1, 0, 1, [track]),
            (["Level_03"], 1, 1, 0, [second]),
            (["Level_02"], 1, 0, 0, [second]),
            (["Level_00", "Level_01"], 0, 0, 0, [flew]),
            (["Level_00"], 0, 0, 0, []),
            (["Level_02", "Level_03"], 0, 0, 0, [flew, track, second]),
            (["Level_03"], 2, 1, 1, []),
        ]
        for names, held, on_track, seconds, faults in cases:
            with self.subTest(levels=names, held=held, on_track=on_track, seconds=seconds):
                self.assertEqual(steps.throw_faults([level[n] for n in names], held, on_track, seconds), faults)

    def test_the_railway_yards_track_below_lirae(self):
        squad = squads.read_squad("Level_03")
        x, y = squad.starts["6"]
        # The main line along y 1100, below her feet; none east of its end.
        self.assertEqual(squad.track_below(x + 32, y + 70), 1100)
        self.assertIsNone(squad.track_below(2500, 700))
        # The train (its waggon 280 behind its middle, its locomotive 70
        # ahead) and the gun wagon on the siding; the main line ends at
        # 2460, where the train comes round.
        self.assertEqual(squad.trains, ((-280, 70), (-60, 60)))
        self.assertEqual(squad.track_end(332, 1100), 2460)
        self.assertIsNone(squad.track_end(332, 1000))

    def test_the_train_clear_of_a_throws_aim(self):
        squad = squads.read_squad("Level_03")
        aim = (332, 1100)
        wagon = (2000, 1350)
        cases = [
            # The train's middle on the main line: at its start, on the aim,
            # its waggon just past it, well past it, near the line's end
            # (where it comes round onto the aim again).
            ((100, 1100), False),
            ((300, 1100), False),
            ((650, 1100), False),
            ((700, 1100), True),
            ((1300, 1100), True),
            ((1500, 1100), False),
            ((1900, 1100), False),
        ]
        for train, clear in cases:
            with self.subTest(train=train):
                self.assertEqual(steps.train_clear(squad, [train, wagon], aim), clear)
        # A save that lists other vehicles than the level tells nothing.
        self.assertIsNone(steps.train_clear(squad, [(700, 1100)], aim))

    def test_the_runs_throws_held_by_half(self):
        cases = [
            ((0, 0, 0, 0), []),
            ((2, 1, 2, 1), []),
            ((3, 1, 1, 1), ["only 1 of 3 throws had a quick save made while the object flew hold it, fewer than half"]),
            ((1, 1, 4, 1), ["only 1 of 4 throws onto a track were held there in a quick save, fewer than half"]),
        ]
        for figures, faults in cases:
            with self.subTest(figures=figures):
                self.assertEqual(steps.held_faults(*figures), faults)

    def test_throws_from_the_mill_lane_stay_on_it(self):
        squad = squads.read_squad("Level_02")
        # The squad starts in the map's lower right corner: the view centred
        # on a thrower stops at the map's edges, off his feet.
        self.assertEqual(steps.view_at_start(squad, "5"), (2400 - 1024, 1320 - 600))
        lane = squad.ground[1]
        for who, _, what in squad.throws:
            with self.subTest(what=what):
                x, y = squad.starts[who]
                feet = (x + squad.feet[0], y + squad.feet[1])
                view = steps.view_at_start(squad, who)
                aims = [(ax + view[0], ay + view[1]) for ax, ay in steps.open_aims(squad, who, what)]
                self.assertTrue(aims)
                for ax, ay in aims:
                    # Up or down the lane, within reach, not across its
                    # fences nor onto the squad.
                    self.assertTrue(squads._inside(lane, ax, ay), (ax, ay))
                    self.assertLessEqual(math.hypot(ax - feet[0], (ay - feet[1]) * 1.33), squad.reach[what])
                    for mx, my in squad.starts.values():
                        self.assertGreaterEqual(math.hypot(ax - mx - 32, (ay - my - 70) * 1.33), 100)
                # Through the gate into the yard it flies; over the front
                # wall beside the gate, not.
                self.assertTrue(squad.open_flight(feet, (1400, 880)))
                self.assertFalse(squad.open_flight(feet, (1500, 800)))


class CutsForgotten(unittest.TestCase):
    """A file the soak cut explains the game's complaints about it only until
    it is written whole again, and only those of a read that the cut
    stopped."""

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        soak = types.SimpleNamespace(out=self.folder, prefs=self.folder, bounds=None, random=None, pointer=None,
                                     menus=None, say=lambda text: None)
        self.session = Session(soak, 1, "Level_02", 3)
        self.addCleanup(self.session.log.close, 1)
        self.quick = os.path.join(self.folder, "Profile_00_quicksave")
        with open(self.quick, "wb") as save:
            save.write(b"x" * 1000)

    def failed_read(self, end=100):
        """The game's failed read of the quick save, now, stopped at end
        bytes: its explanation."""
        place = placelog.PlaceLog()
        now = time.time()
        place.line(f'{now:.6f} INFO: Reading the saved game "{self.quick}" for quick load.')
        place.line(f"{now + 0.1:.6f} WARN: engine/QLRecordReader(173): {self.quick}, view, offset {end - 2}: "
                   "4 bytes wanted, 2 left")
        self.session.check_cuts()
        return placelog.explained(place.reports[0], self.session.cuts)

    def judged(self, lines, size, *others):
        """The game's lines after the soak cut the quick save to size bytes
        (and each other file to its size), judged as the soak judges a
        session's lines: the sources of those no damage of the soak's
        explains. No cut of an earlier judgement's holds."""
        self.session.cuts = placelog.Cuts()
        for file, cut in ((self.quick, size), *others):
            self.assertTrue(self.session.cut(file, cut))
        self.session.place = placelog.PlaceLog()
        now = time.time() + 1
        for i, line in enumerate(lines):
            self.session.place.line(f"{now + i / 10:.6f} {line}")
        with contextlib.redirect_stdout(io.StringIO()):
            unexplained = soak_script().Soak.judge_reports(None, self.session)
        return [report.source for report in unexplained]

    def test_a_cut_explains_only_the_reads_it_stopped(self):
        # A reader's line names the file and the offset where its read
        # stood, and the bytes left from there: the cut's size when the cut
        # stopped it. A class's outcome line gives no offset, and counts on
        # the reader's line of its read.
        reading = 'INFO: Reading the saved game "Profile_00_quicksave" for quick load.'
        reader = "WARN: engine/QLRecordReader(173): Profile_00_quicksave, AI position, offset "
        record = "WARN: game/npc/KRElementActorNPCRecords(32): Serialization failed"
        part = 'INFO: The saved game "Profile_00_quicksave" was read in part.'
        reader_source, record_source = "engine/QLRecordReader(173)", "game/npc/KRElementActorNPCRecords(32)"
        cases = [
            ("it wanted bytes past the cut", [reading, reader + "596: 8 bytes wanted, 4 left", record, part], []),
            ("it lay within what the cut left", [reading, reader + "296: 8 bytes wanted, 4 left", record, part],
             [reader_source, record_source]),
            ("a record running past the cut", [reading, reader + "200: record length 900 exceeds the 400 bytes left",
                                               part], []),
            ("a record within what the cut left",
             [reading, reader + "200: record length 90 exceeds the 40 bytes left", part], [reader_source]),
            ("items running past the cut",
             [reading, reader + "120: NPC list: 13 items of 40 bytes exceed the 480 bytes left", part], []),
            ("a class's line with no reader's line", [reading, record, part], [record_source]),
            # Every reader's line in the one form counts as the reader's.
            ("a class that read straight from the file",
             [reading, "WARN: game/sprite/KRSprite(54): Profile_00_quicksave, element 12 (kind 4098), offset 598: "
              "4 bytes wanted, 2 left", record, part], []),
            ("a class's line that names no offset",
             [reading, "WARN: game/sprite/KRSprite(54): Serialize failed reason is read error", record, part],
             ["game/sprite/KRSprite(54)", record_source]),
            # A count misread long before the cut wants bytes past it, but
            # its read did not stop at the cut.
            ("a count misread before the cut",
             [reading, reader + "120: NPC list: 13 items of 40 bytes exceed the 80 bytes left", record, part],
             [reader_source, record_source]),
            ("another file's line in the read of the cut one",
             [reading, "WARN: engine/QLRecordReader(173): Profile_00_Save_000.dat, view, offset 596: "
              "8 bytes wanted, 4 left", record, part], [reader_source, record_source]),
            ("a class's line in the next read", [reading, reader + "596: 8 bytes wanted, 4 left", part, reading,
                                                 record, part], [record_source]),
        ]
        for what, lines, unexplained in cases:
            with self.subTest(what):
                self.assertEqual(self.judged(lines, 600), unexplained)

    def test_the_saved_games_outcome_lines_beside_the_readers_line(self):
        # The game refuses a save, gives up its restart point, or both,
        # after the read that failed and before the next: "neither" comes
        # after the restart point's read taken in the save's place. Each
        # counts on a reader's line of its own read.
        point = os.path.join(self.folder, "Profile_00_Briefing_Restart")
        with open(point, "wb") as save:
            save.write(b"x" * 1000)
        quick, restart = "Profile_00_quicksave", "Profile_00_Briefing_Restart"

        def reading(name, reason):
            return f'INFO: Reading the saved game "{name}" for {reason}.'

        def ran_out(name):
            return f"WARN: engine/QLRecordReader(173): {name}, view, offset 596: 8 bytes wanted, 4 left"

        def part(name):
            return f'INFO: The saved game "{name}" was read in part.'

        def refused(name):
            return (f"WARN: game/session/KRGameSavedGame(188): STRENG VERBOTEN : Load failed ! ('{name}' is damaged "
                    "or cut short)")

        given_up = ('WARN: game/session/KRGameSavedGame(224): The restart point of "Level_02" could not be loaded: '
                    'back to the menus')
        neither = (f'WARN: game/session/KRGameSavedGame(300): The saved game "{quick}" could not be loaded, nor the '
                   "level's restart point: back to the menus")
        whole = f'INFO: The saved game "{restart}" was read whole.'
        again = "INFO: The level starts again from its beginning."
        back = "INFO: Nothing could be read: back to the menus."
        reader = "engine/QLRecordReader(173)"
        refused_source, given_up_source, neither_source = (f"game/session/KRGameSavedGame({n})"
                                                           for n in (188, 224, 300))
        saves_read = [reading(quick, "quick load"), ran_out(quick), part(quick), refused(quick)]
        cases = [
            ("a save refused beside its reader's line", saves_read + [reading(restart, "fallback"), whole, again],
             False, []),
            ("a save refused with no reader's line",
             [reading(quick, "quick load"), part(quick), refused(quick), reading(restart, "fallback"), whole, again],
             False, [refused_source]),
            ("a refusal in the read after the reader's line",
             [reading(quick, "quick load"), ran_out(quick), part(quick), reading(quick, "quick load"), refused(quick)],
             False, [refused_source]),
            ("the restart point given up beside its reader's line",
             [reading(restart, "restart"), ran_out(restart), part(restart), refused(restart), given_up, back], True,
             []),
            ("the restart point given up with no reader's line",
             [reading(restart, "restart"), part(restart), refused(restart), given_up, back], True,
             [refused_source, given_up_source]),
            ("neither, each read beside its reader's line",
             saves_read + [reading(restart, "fallback"), ran_out(restart), part(restart), neither, back], True, []),
            # The save's reader's line is of the read before.
            ("neither, the restart point's read with no reader's line",
             saves_read + [reading(restart, "fallback"), part(restart), neither, back], True, [neither_source]),
            ("neither, the restart point whole on the disk",
             saves_read + [reading(restart, "fallback"), ran_out(restart), part(restart), neither, back], False,
             [reader, neither_source]),
        ]
        for what, lines, restart_cut, unexplained in cases:
            with self.subTest(what):
                self.assertEqual(self.judged(lines, 600, *([(point, 600)] if restart_cut else [])), unexplained)

    def test_a_cut_then_a_rewrite_then_a_failed_read(self):
        self.assertTrue(self.session.cut(self.quick, 100))
        self.assertIsNotNone(self.failed_read())
        # The game writes the quick save whole again (a new copy renamed
        # onto it), then fails to read it: the cut no longer explains that.
        time.sleep(0.01)
        with open(self.quick + ".tmp", "wb") as save:
            save.write(b"y" * 1200)
        os.replace(self.quick + ".tmp", self.quick)
        time.sleep(0.01)
        self.assertIsNone(self.failed_read())
        # Cut again, it explains again.
        self.assertTrue(self.session.cut(self.quick, 10))
        self.assertIsNotNone(self.failed_read(10))

    def test_the_soaks_own_copy_is_a_rewrite(self):
        copy = os.path.join(self.folder, "thrown-0")
        with open(copy, "wb") as save:
            save.write(b"z" * 1000)
        self.assertTrue(self.session.cut(self.quick, 100))
        self.session.copy_into(copy, self.quick)
        time.sleep(0.01)
        self.assertIsNone(self.failed_read())

    def test_files_half_written_or_gone(self):
        # The game's half-written save is no file of the profile's; a file
        # gone is no failure of the soak's.
        open(self.quick + ".tmp", "wb").close()
        self.assertEqual(self.session.profile_files(), [self.quick])
        gone = os.path.join(self.folder, "Profile_00_Save_000.dat")
        self.assertIsNone(self.session.size_of(gone))
        self.assertFalse(self.session.cut(gone, 10))
        self.assertEqual(self.session._newest([gone, self.quick]), self.quick)


class ProgramExit(unittest.TestCase):
    """What the game's log and exit status say of its session."""

    def test_a_leak_check_that_did_not_run_fails_the_session(self):
        # As LeakSanitizer says that its tracer failed at exit: the check
        # did not run, whatever the status.
        tracer = ("12.000000 Tracer caught signal 11: addr=0x0 pc=0x7f5 sp=0x7f4\n"
                  "12.000001 ==4242==LeakSanitizer has encountered a fatal error.\n"
                  "12.000002 ==4242==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)\n")
        cases = [
            ("a clean exit", "", 0, False, None),
            ("a sanitizer's report", "3.0 ==41==ERROR: AddressSanitizer: heap-use-after-free\n", 1, False,
             "a sanitizer's report in game-1.log"),
            ("the tracer failed, status 1", tracer, 1, False, "the leak check did not run at the game's exit"),
            ("the tracer failed, status 0", tracer, 0, False, "the leak check did not run at the game's exit"),
            ("the tracer's signal alone", tracer.splitlines()[0], 1, False,
             "the leak check did not run at the game's exit"),
            ("a status of its own", "", 3, False, "the program ended with status 3"),
            ("killed by the soak", "", 137, True, None),
        ]
        for what, text, status, killed, fault in cases:
            with self.subTest(what):
                said = exit_fault(text, status, killed, "game-1.log")
                self.assertEqual(said and said[:len(fault)] if fault else said, fault)


class Usage(unittest.TestCase):
    """Options that would pass having played nothing, and tools that fail."""

    def test_no_minutes_is_a_usage_error(self):
        for arguments in (["0"], ["--session", "0", "5"], ["--no-build", "--session", "0"]):
            with self.subTest(arguments=arguments):
                done = subprocess.run([sys.executable, SOAK] + arguments, capture_output=True, text=True,
                                      timeout=60)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn("usage: scripts/soak", done.stderr)
                self.assertNotIn("Traceback", done.stderr)

    def test_a_tool_that_fails_ends_the_run_naming_it(self):
        module = soak_script()
        said = io.StringIO()
        with contextlib.redirect_stderr(said), self.assertRaises(SystemExit) as ended:
            module.run_tool(["sh", "-c", "echo 'no such campaign' >&2; exit 3"], "qlkcamp check x.cpg")
        self.assertEqual(ended.exception.code, 1)
        self.assertIn("qlkcamp check x.cpg failed with status 3: no such campaign", said.getvalue())
        self.assertEqual(module.run_tool(["echo", "listed"], "qlprof archive"), "listed\n")

    def test_a_session_starts_on_a_profile_without_saves(self):
        module = soak_script()
        with tempfile.TemporaryDirectory() as folder:
            prefs = os.path.join(folder, "xdg")
            os.makedirs(prefs)
            left = ["Profile_00_quicksave", "Profile_00_Save_000.dat", "Profile_00_Save_001.dat.tmp",
                    "Profile_00_Briefing_Skip_Level_02_", "Profile_00_Briefing_Restart"]
            for name in left + ["Profiles"]:
                open(os.path.join(prefs, name), "wb").close()
            for name in ("thrown-0", "thrown-1", "on-track", "train-look", "seed", "game-1.log"):
                open(os.path.join(folder, name), "wb").close()
            module.Soak.clear_profile(types.SimpleNamespace(prefs=prefs, out=folder))
            # The profiles' archive the session starts at its episode stays,
            # and the run's own records.
            self.assertEqual(sorted(os.listdir(prefs)), ["Profiles"])
            self.assertEqual(sorted(os.listdir(folder)), ["game-1.log", "seed", "xdg"])

    def test_the_save_tools_status_is_read(self):
        with tempfile.TemporaryDirectory() as folder:
            tool = os.path.join(folder, "qlksave")
            said = []
            for status, lying in ((0, [4366]), (1, None)):
                with self.subTest(status=status):
                    with open(tool, "w", encoding="utf-8") as script:
                        script.write("#!/bin/sh\necho 'on the track: element 12 (kind 4366)'\n"
                                     f"echo 'the level could not read the save' >&2\nexit {status}\n")
                    os.chmod(tool, 0o755)
                    rows = savefile.dump(tool, "save", folder, 30, say=said.append)
                    self.assertEqual(rows.on_track() if rows else None, lying)
            self.assertEqual(said, ["qlksave dump save ended with status 1: the level could not read the save"])

    def test_what_a_save_holds_of_a_thrown_object(self):
        # As the save tool lists it: the train, what the track holds, the
        # objects made in play, and the rows.
        head = "vehicle on rails: element 30 at 259,1100\nvehicle on rails: element 37 at 2000,1350\n"
        rows = "    offset     length  row\n         0      16954  header\n"
        cases = [
            ("on the track", "on the track: element 39 (kind 4366)\n"
             "made in play: element 39 (kind 4366) at 362,1100\n", "", "on the track"),
            ("in flight", "made in play: element 39 (kind 4366) at 340,1020\n",
             "     19000        420  element 39 (kind 4366, in flight)\n", "in flight"),
            ("off the track", "made in play: element 39 (kind 4366) at 362,1180\n",
             "     19000        400  element 39 (kind 4366)\n", "off the track, at 362,1180"),
            ("another object", "made in play: element 40 (kind 4360) at 362,1100\n", "", "not thrown"),
            ("none", "", "", "not thrown"),
        ]
        for what, listed, more_rows, held in cases:
            with self.subTest(what):
                dump = savefile.Dump(head + listed + rows + more_rows)
                self.assertEqual(dump.held(4366), held)
                self.assertEqual(dump.vehicles(), [(259, 1100), (2000, 1350)])


class MenuTable(unittest.TestCase):
    """The soak's clicks on the menus, from the played tests' table."""

    def test_a_row_moved_in_the_table_moves_the_soaks_click(self):
        with open(menus.TABLE, encoding="utf-8") as table:
            text = table.read()
        # Rows moved down, as a new layout moves them: the played tests follow
        # the table, and the soak's clicks must too.
        moved = ("kLevelRestart", "kLevelSave", "kMapLoad", "kMapFirst", "kMainPlay")
        for name in moved:
            text = re.sub(rf'({name}\{{-?[\d.]+, )(-?[\d.]+)', lambda m: f"{m.group(1)}{float(m.group(2)) + 7}", text)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "MenuPoints.h")
            with open(path, "w", encoding="utf-8") as table:
                table.write(text)
            real, shifted = menus.Menus(), menus.Menus(path)
        cases = [("menu_row", 4, "kLevelRestart"), ("menu_row", 2, "kLevelSave"), ("menu_row", 0, "kLevelResume"),
                 ("map_row", 0, "kMapFirst"), ("map_row", 1, "kMapLoad"), ("map_row", 4, "kMapRestart"),
                 ("main_row", 0, "kMainPlay")]
        for row_of, row, name in cases:
            with self.subTest(row_of=row_of, row=row):
                x, y = getattr(real, row_of)(row)
                self.assertEqual(getattr(shifted, row_of)(row), (x, y + (7 if name in moved else 0)))


if __name__ == "__main__":
    unittest.main()
