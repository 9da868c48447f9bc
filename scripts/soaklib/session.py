"""One session of the soak: the program started, watched and played until
its time is over, then ended as closing its window does."""

import glob
import hashlib
import os
import queue
import re
import shutil
import signal
import subprocess
import threading
import time

from soaklib import placelog
from soaklib.xinput import X_CALL_BOUND, xdo, xdo_output

WINDOW_NAME = "Vardello: Ashes of the Pass"


class Bounds:
    """How long the soak waits, in seconds. A sanitized program loads a level
    in many seconds; under ThreadSanitizer in many more, and a loaded machine
    slows every step."""

    def __init__(self, tsan):
        # For a screen to come after a click or a key.
        self.screen = 60 if tsan else 30
        # For a read to begin after its click.
        self.read = 30 if tsan else 12
        # For a level to be loaded and read, and play to come.
        self.load = 480 if tsan else 240
        # For the window at start.
        self.window = 240 if tsan else 120
        # A screen that does not change while the pointer moves: a hang.
        self.freeze = 60 if tsan else 30
        # For the quick save's file after its key.
        self.quick_save = 60 if tsan else 10
        # For a briefing played to its end.
        self.briefing = 240
        # For the train to come clear of a track throw's aim (it runs a
        # round of the yard's main line in about two minutes).
        self.train = 240 if tsan else 150
        # For a thrown object to land, from the click: the thrower's windup
        # and the flight, both as long as the game's frames make them.
        self.landing = 6 if tsan else 3
        # For the pointer at rest on a throw's aim before the click: the
        # game shows the flight path after two frames at rest.
        self.aim_rest = 1.0 if tsan else 0.5
        # For the next line of the log, in back_to_play's steps.
        self.next_line = 5
        # For a box's first button to close it, before its second is tried.
        self.box = 3
        # For the program to end when asked to close.
        self.close = 120
        # For the X server to answer before the game starts.
        self.x_server = 60
        # For the debugger's stacks, and the save tool's dump.
        self.tool = 120


class Hang(Exception):
    """The screen did not change within its bound while the pointer moved."""


class Ended(Exception):
    """The program is gone."""


class GameLog:
    """The program's output, each line stamped with the time it came, kept in
    a file and handed to the place log as it comes."""

    def __init__(self, path):
        self.path = path
        self._file = open(path, "w", encoding="utf-8", errors="replace")
        self._lock = threading.Lock()
        self._lines = queue.SimpleQueue()
        self._reader = None

    def follow(self, stream):
        self._reader = threading.Thread(target=self._pump, args=(stream,), daemon=True)
        self._reader.start()

    def _pump(self, stream):
        for raw in iter(stream.readline, b""):
            stamped = f"{time.time():.6f} {raw.decode('utf-8', 'replace').rstrip(chr(10)).rstrip(chr(13))}"
            with self._lock:
                self._file.write(stamped + "\n")
                self._file.flush()
            self._lines.put(stamped)

    def append(self, text):
        """The soak's own lines (the stacks of a hung program)."""
        with self._lock:
            self._file.write(text if text.endswith("\n") else text + "\n")
            self._file.flush()

    def new_lines(self):
        while True:
            try:
                yield self._lines.get_nowait()
            except queue.Empty:
                return

    def close(self, bound):
        if self._reader:
            self._reader.join(bound)
        with self._lock:
            self._file.close()


# A sanitizer's report in the log.
_REPORTED = re.compile(r'ERROR: AddressSanitizer|ERROR: LeakSanitizer|WARNING: ThreadSanitizer|runtime error:|'
                       r'ERROR: UndefinedBehaviorSanitizer|^[0-9.]* SUMMARY: .*Sanitizer')


def reported(text):
    return any(_REPORTED.search(line) for line in text.splitlines())


def tracer_failed(text):
    """The leak checker's tracer failed at the program's exit: the check did
    not run, so nothing tells whether the session leaked."""
    return "LeakSanitizer has encountered a fatal error" in text or "Tracer caught signal" in text


def exit_fault(text, status, killed, path):
    """What the program's log and exit say is wrong with its session (the
    log's text, the exit status as a shell gives it, whether the soak killed
    it, and the log's path); None for nothing."""
    if reported(text):
        return f"a sanitizer's report in {path}"
    # Said apart from its status: the leak check's own failure.
    if tracer_failed(text):
        return f"the leak check did not run at the game's exit: LeakSanitizer's tracer failed (see {path})"
    if status != 0 and not killed:
        return f"the program ended with status {status} (signal {status - 128 if status > 128 else 0})"
    return None


def x_server_answers():
    try:
        return subprocess.run(("xdpyinfo",), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=X_CALL_BOUND).returncode == 0
    except subprocess.TimeoutExpired:
        return False


def find_window():
    window = xdo_output("search", "--name", WINDOW_NAME).split()
    if window:
        return window[0]
    # A second look, by the server's own list of windows.
    try:
        tree = subprocess.run(("xwininfo", "-root", "-tree"), capture_output=True, text=True,
                              timeout=X_CALL_BOUND).stdout
    except subprocess.TimeoutExpired:
        return None
    for line in tree.splitlines():
        if f'"{WINDOW_NAME}"' in line:
            return line.split()[0]
    return None


def screen_sum(path):
    """The screen's checksum; None when no screenshot could be taken."""
    try:
        if subprocess.run(("import", "-window", "root", path), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          timeout=X_CALL_BOUND).returncode != 0:
            return None
        with open(path, "rb") as shot:
            return hashlib.md5(shot.read()).hexdigest()
    except (subprocess.TimeoutExpired, OSError):
        return None


class Session:
    """The program of one session, where it is, and the soak's hands on it."""

    # Seconds between two looks at the screen.
    LOOK_EVERY = 5

    def __init__(self, soak, number, level, episode):
        self.soak = soak
        self.number = number
        self.level_name = level
        self.episode = episode
        self.bounds = soak.bounds
        self.random = soak.random
        self.pointer = soak.pointer
        self.menus = soak.menus
        self.prefs = soak.prefs
        self.log = GameLog(os.path.join(soak.out, f"game-{number}.log"))
        # The saves the session made, by base name, with their level; how
        # many of them came from the save list.
        self.own_saves = {}
        self.saves_made = 0
        # The files the soak cut, by base name, each with the time of its cut
        # and of the write that made it whole again; the cut files still
        # watched for that write, with their size and time once cut.
        self.cuts = placelog.Cuts()
        self._cut_files = {}
        # The throws onto a track: the steps taken, and whether a save held
        # the object there.
        self.track_tries = 0
        # When the session's play ends (a step that waits stops there).
        self.session_end = float("inf")
        self.track_held = False
        self.place = placelog.PlaceLog(own_save=lambda name, level: self.own_saves.get(name) == level)
        self.process = None
        self.start = time.time()
        self.end = self.start
        self.closed = self.start
        self.session_mark = self.start
        self._next_look = 0
        self._last_sum = None
        self._last_change = 0
        self._last_told = 0
        self._screen_path = os.path.join(soak.out, ".screen.png")

    def say(self, text):
        self.soak.say(text)

    # -------------------------------------------------------------- the program

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def launch(self, executable, demo):
        self.start = time.time()
        self.session_mark = self.start
        # In the soak's environment (Mesa's threads settled there).
        self.process = subprocess.Popen((executable, "ashen", "mousefactor", "1"), cwd=demo, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.log.follow(self.process.stdout)

    def wait_for_window(self):
        """The window's id, within its bound; None for a game that shows none."""
        until = self.start + self.bounds.window
        while time.time() < until:
            window = find_window()
            if window:
                return window
            if not self.alive():
                return None
            time.sleep(0.2)
        return None

    def stacks(self, why):
        """The stacks of every thread of the program, into its log."""
        self.log.append(f"== {why}: the threads' stacks")
        if not shutil.which("gdb") or not self.alive():
            return
        try:
            dump = subprocess.run(("gdb", "-p", str(self.process.pid), "-batch", "-ex", "thread apply all bt"),
                                  capture_output=True, text=True, errors="replace", timeout=self.bounds.tool)
            self.log.append(dump.stdout + dump.stderr)
        except subprocess.TimeoutExpired:
            self.log.append("(the debugger did not end within its bound)")

    def close(self):
        """As closing the window, which must end the program cleanly; false
        when it did not end within its bound."""
        self.say(f"session {self.number}: close")
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(self.bounds.close)
            return True
        except subprocess.TimeoutExpired:
            self.stacks("the program did not end when asked to close")
            return False

    def finish(self):
        """Kills what is left of the program; its exit status as a shell
        gives it, and whether the soak killed it."""
        self.closed = time.time()
        self.check_cuts()
        killed = self.alive()
        if killed:
            self.process.kill()
        status = self.process.wait()
        if status < 0:
            status = 128 - status
        self.log.close(self.bounds.next_line)
        self.follow()
        return status, killed

    # -------------------------------------------------------------- where the game is

    def follow(self):
        """Reads the lines the game logged since the last call."""
        for line in self.log.new_lines():
            self.place.line(line)

    def wait_until(self, condition, bound):
        """Follows the log until condition() holds; false when it does not
        within the bound (seconds) or the program ended. The screen is
        watched meanwhile."""
        until = time.time() + bound
        while True:
            self.follow()
            if condition():
                return True
            if not self.alive():
                self.follow()
                return condition()
            if time.time() >= until:
                return False
            self.watch()
            time.sleep(0.2)

    def where(self):
        """Where the game is, in words."""
        if self.place.where == "screen":
            return self.place.screen
        if self.place.where == "play":
            return f"play in {self.place.level}"
        return self.place.where

    def on_screen(self, name):
        return self.place.where == "screen" and self.place.screen == name

    def playing(self):
        return self.place.where == "play"

    def told_since(self, told):
        return lambda: self.place.told > told

    # -------------------------------------------------------------- the watch

    def watch(self):
        """Looks at the screen every few seconds, the pointer moved a little
        after each look: the game draws its pointer, so a game that draws
        shows a change, as does a new place in its log. A still screen is
        frozen time, out of a level; still for the freeze bound (the load
        bound while the game starts, loads a level or reads a save, which it
        does between two frames), a hang."""
        now = time.time()
        if now < self._next_look:
            return
        self._next_look = now + self.LOOK_EVERY
        self.check_cuts()
        current = screen_sum(self._screen_path)
        self.follow()
        # A screenshot that failed tells nothing: the clock goes on. A new
        # place told is a game that goes on: the clock starts again.
        if current is not None:
            if current != self._last_sum or self.place.told != self._last_told or not self._last_change:
                self._last_sum, self._last_change, self._last_told = current, now, self.place.told
            else:
                self.say(f"the screen is still since {int(now - self._last_change)} s (at {self.where()})")
                self.place.frozen(self._last_change, now)
                busy = self.place.where in ("start", "loading", "reading")
                bound = self.bounds.load if busy else self.bounds.freeze
                if now - self._last_change >= bound:
                    self.hang(now - self._last_change)
        self.pointer.nudge()

    def hang(self, still):
        shutil.copyfile(self._screen_path, os.path.join(self.soak.out, f"hang-{self.number}.png"))
        self.stacks(f"the screen has not changed for {int(still)} s while the pointer moved")
        raise Hang(f"session {self.number}: the program hangs (the screen unchanged for {int(still)} s while "
                   f"the pointer moved, at {self.where()}; stacks in {self.log.path})")

    # -------------------------------------------------------------- the profile's files

    def profile_files(self):
        """The profile's files; not the one the game writes a save to before
        it takes the save's name (NAME.tmp)."""
        return [f for f in glob.glob(os.path.join(self.prefs, "Profile_*"))
                if not f.endswith(".tmp") and os.path.isfile(f)]

    @staticmethod
    def size_of(file):
        """The file's size; None when it is gone (the game replaces a save
        by renaming its new copy onto it)."""
        try:
            return os.path.getsize(file)
        except FileNotFoundError:
            return None

    @staticmethod
    def _newest(files):
        """The newest of the files that are still there; None for none."""
        times = []
        for f in files:
            try:
                times.append((os.path.getmtime(f), f))
            except FileNotFoundError:
                continue
        return max(times)[1] if times else None

    def quick_save_file(self):
        return self._newest(glob.glob(os.path.join(self.prefs, "Profile_*_quicksave")))

    def quick_saved_since(self, mark):
        file = self.quick_save_file()
        if file is None:
            return False
        try:
            return os.path.getmtime(file) > mark
        except FileNotFoundError:
            return False

    def newest_own_save(self):
        """The newest save the player made in the profile."""
        return self._newest([f for f in self.profile_files() if "_Briefing_" not in f
                             and not f.endswith("_quicksave") and "Profiles" not in os.path.basename(f)])

    def cut(self, file, size):
        """Damage of the soak's own: the file cut to size bytes; false when
        the file is gone."""
        try:
            os.truncate(file, size)
            stat = os.stat(file)
        except FileNotFoundError:
            self.say(f"{os.path.basename(file)} is gone before its cut")
            return False
        self.cuts.cut(placelog.base_name(file), time.time(), stat.st_size)
        self._cut_files[file] = (stat.st_size, stat.st_mtime_ns)
        return True

    def check_cuts(self):
        """A cut file the game wrote again since (its size or its time
        changed) is whole again: its cut explains nothing after that."""
        for file, seen in list(self._cut_files.items()):
            try:
                stat = os.stat(file)
            except FileNotFoundError:
                continue
            if (stat.st_size, stat.st_mtime_ns) != seen:
                self.cuts.rewritten(placelog.base_name(file), stat.st_mtime)
                del self._cut_files[file]

    def copy_into(self, source, file):
        """The soak's own write of a profile's file: a cut of it is
        forgotten."""
        self.check_cuts()
        shutil.copyfile(source, file)
        self.cuts.rewritten(placelog.base_name(file), time.time())
        self._cut_files.pop(file, None)

    def made_save(self, file):
        """A save the session made, in the level in play."""
        self.own_saves[placelog.base_name(file)] = self.place.level
