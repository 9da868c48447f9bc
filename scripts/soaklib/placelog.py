"""The game's log as the soak reads it: where the game is, and the figures.

The game writes, at its information level, a sentence each time its place
changes (src/game/KRPlaceLog.cpp): each screen shown, each level loaded,
started and left, its briefing, and each read of a saved game with why it
is made, its outcome and the fallback taken. A read counts for the kind
its reason names, never for one guessed from its file or the screen
before it. The soak stamps each line of the program's output with the time
it came ("SECONDS LINE"). One PlaceLog follows those lines, live while the
soak plays or from a kept log afterwards: the same lines give the place the
soak acts on and the session's figures.
"""

import collections
import re

PLACES = ("start", "screen", "loading", "loaded", "play", "reading", "read", "ended")

# The kinds of read, in the order the figures print them.
KINDS = ("restart", "restart_briefing", "skip_briefing", "quick_load", "ingame_list", "map_list", "play_episode")

# Why the game reads, as its reading line tells it, and the kind it is; a
# fallback, a save read in place of one that failed, is of no kind.
REASONS = {
    "restart": "restart",
    "restart briefing": "restart_briefing",
    "skip briefing": "skip_briefing",
    "quick load": "quick_load",
    "in-game list": "ingame_list",
    "campaign map list": "map_list",
    "play episode": "play_episode",
    "fallback": None,
}

_SEVERITIES = (("ERROR: FATAL ", "FATAL"), ("CRITICAL: ", "FATAL"), ("ERROR: ", "ERROR"), ("WARN: ", "WARN"))
_SOURCE = re.compile(r'^(\S+?\(\d+\)): ')


def _quoted(text):
    """The first quoted name of a sentence."""
    start = text.find('"')
    end = text.find('"', start + 1)
    return text[start + 1:end] if 0 <= start < end else ""


def _last_quoted(text):
    end = text.rfind('"')
    start = text.rfind('"', 0, end)
    return text[start + 1:end] if 0 <= start < end else ""


def base_name(path):
    """A save's name as every line of the game's read of it names it: the
    file's name in the preferences folder ("Profile_00_Save_000.dat")."""
    return re.split(r'[/\\]', path)[-1]


class Report:
    """A WARN, ERROR or FATAL line of the game's; `read` is the base name of
    the saved game whose read (or whose fallback) it came in, if any, and
    `read_number` that read's number in the log (the first is 1)."""

    def __init__(self, when, severity, source, message, read=None, read_number=None):
        self.when = when
        self.severity = severity
        self.source = source
        self.message = message
        self.read = read
        self.read_number = read_number

    def __repr__(self):
        return f"{self.severity} {self.source}: {self.message}"


class PlaceLog:
    """Follows the stamped log. The place: `where` is one of PLACES;
    `screen` names the screen (a menu, a list, a box, a film, a slide show),
    `level` the level in play; `briefing` is true from the level's briefing's
    start to its end (a restart point saved as it began plays it on);
    `reads` counts reads begun, `outcome` is the last one's ("whole",
    "refused", "part"); `told` counts the lines that told anything;
    `untold` holds the reading lines without a reason the soak knows."""

    def __init__(self, own_save=None):
        # own_save(base name, level): whether the session made that save in
        # that level; a list's read counts only over one.
        self.own_save = own_save or (lambda name, level: False)
        self.where = "start"
        self.screen = ""
        self.level = ""
        self.briefing = False
        self.reads = 0
        self.outcome = ""
        self.told = 0
        self.with_briefing = set()
        # When play last began or went on.
        self.play_since = None
        self.reports = []
        # The figures.
        self.first_play = None
        self._level_spans = []
        self._in_level_since = None
        self._frozen = []
        self._loading = 0.0
        self._loading_since = None
        self._reading_since = None
        self.kinds = collections.Counter()
        self.bad = collections.Counter()
        self.read_files = collections.Counter()
        self.untold = []
        self._last_kind = None
        self._read_file = None
        self._pending = ""

    # -------------------------------------------------------------- input

    def feed(self, text):
        """Takes output as it comes, whole lines or parts of them."""
        self._pending += text
        *lines, self._pending = self._pending.split("\n")
        for line in lines:
            self.line(line)

    def line(self, stamped):
        when, _, raw = stamped.partition(" ")
        try:
            t = float(when)
        except ValueError:
            return
        for prefix, severity in _SEVERITIES:
            if raw.startswith(prefix):
                self._report(t, severity, raw[len(prefix):])
                return
        if raw.startswith("INFO: "):
            self._told(t, raw[len("INFO: "):])

    def _report(self, t, severity, text):
        found = _SOURCE.match(text)
        source, message = (found.group(1), text[found.end():]) if found else ("SDL", text)
        in_read = self.where in ("reading", "read")
        self.reports.append(Report(t, severity, source, message, self._read_file if in_read else None,
                                   self.reads if in_read else None))

    def _told(self, t, text):
        if text.startswith("On screen: "):
            self._leave(t)
            name = text[len("On screen: "):].removesuffix(".")
            self.where, self.screen = "screen", name
        elif text.startswith('Loading the level "') and text.endswith('" failed.'):
            self._loaded(t)
            self.where = "ended"
        elif text.startswith('The level "') and text.endswith('" is loaded.'):
            self._loaded(t)
            self.where = "loaded"
        elif text.startswith('Loading the level "'):
            self._leave(t)
            self._loading_since = t
            self.where, self.briefing = "loading", False
        elif text.startswith(('Play begins in the level "', 'Play goes on in the level "')):
            if self.first_play is None:
                self.first_play = t
            if self._in_level_since is None:
                self._in_level_since = t
            self.play_since = t
            self.where, self.level = "play", _quoted(text)
        elif text.startswith('The level "') and '" ends: ' in text:
            self._leave(t)
            self.where = "ended"
        elif text.startswith('The briefing of the level "'):
            if text.endswith('" begins.'):
                self.briefing = True
                self.with_briefing.add(_quoted(text))
            elif text.endswith('" ends.'):
                self.briefing = False
            else:
                return
        elif text.startswith('Reading the saved game "'):
            self._reading(t, text)
        elif text.startswith('The saved game "'):
            if '" was read whole' in text:
                self.outcome = "whole"
            elif '" was refused at its start' in text:
                self.outcome = "refused"
            elif '" was read in part' in text:
                self.outcome = "part"
            else:
                return
            if self.first_play is not None and self._reading_since is not None:
                self._loading += t - self._reading_since
            self._reading_since = None
            if self.outcome != "whole" and self._last_kind:
                self.bad[self._last_kind] += 1
            self.where = "read"
        elif text.startswith(("The level goes on as it was", "The game goes on from the saved game",
                              "The level starts again", "Nothing could be read")):
            self.where = "read"
        else:
            return
        self.told += 1

    def _reading(self, t, text):
        self._leave(t)
        self._reading_since = t
        # 'Reading the saved game "FILE" for REASON.'
        file = _quoted(text)
        rest = text[text.find('"', len('Reading the saved game "')) + 1:].removesuffix(".")
        reason = rest.removeprefix(" for ") if rest.startswith(" for ") else None
        base = base_name(file)
        self._read_file = base
        self.read_files[base] += 1
        if reason not in REASONS:
            self.untold.append(text)
        kind = REASONS.get(reason)
        # A list's read counts over a save the session made in the level,
        # not over a restart point nor an episode's start.
        if kind in ("ingame_list", "map_list") and not self.own_save(base, self.level):
            kind = None
        if kind:
            self.kinds[kind] += 1
        self._last_kind = kind
        # The restart point of a briefing saved as it began plays it on.
        self.briefing = base.endswith("Briefing_Current")
        self.reads += 1
        self.outcome = ""
        self.where = "reading"

    def _loaded(self, t):
        if self.first_play is not None and self._loading_since is not None:
            self._loading += t - self._loading_since
        self._loading_since = None

    def _leave(self, t):
        if self._in_level_since is not None:
            self._level_spans.append((self._in_level_since, t))
            self._in_level_since = None

    # -------------------------------------------------------------- the watch's findings

    def frozen(self, start, end):
        """The screen did not change from start to end while the pointer
        moved: that time is out of a level."""
        if self._frozen and start <= self._frozen[-1][1]:
            self._frozen[-1] = (self._frozen[-1][0], max(end, self._frozen[-1][1]))
        else:
            self._frozen.append((start, end))

    # -------------------------------------------------------------- figures

    def figures(self, start, end):
        """The session's figures up to END, for a session that started at
        START: seconds in a level (less the frozen ones), loading and
        reading after the first level start, after the first level start,
        and the first start's second (-1 without one)."""
        spans = list(self._level_spans)
        if self._in_level_since is not None:
            spans.append((self._in_level_since, end))
        in_level = sum(b - a for a, b in spans)
        for fa, fb in self._frozen:
            for a, b in spans:
                in_level -= max(0.0, min(b, fb) - max(a, fa))
        loading = self._loading
        if self.first_play is not None:
            for since in (self._reading_since, self._loading_since):
                if since is not None:
                    loading += end - since
        first = self.first_play
        return Figures(in_level=int(in_level), loading=int(loading),
                       after_first=int(end - first) if first is not None else 0,
                       first_at=int(first - start) if first is not None else -1,
                       frozen=int(sum(b - a for a, b in self._frozen)),
                       kinds=collections.Counter(self.kinds), bad=collections.Counter(self.bad))


class Figures:
    def __init__(self, in_level, loading, after_first, first_at, frozen, kinds, bad):
        self.in_level = in_level
        self.loading = loading
        self.after_first = after_first
        self.first_at = first_at
        self.frozen = frozen
        self.kinds = kinds
        self.bad = bad


def describe_kinds(kinds, bad):
    return (f"restart {kinds['restart']}, restart briefing {kinds['restart_briefing']}, "
            f"skip briefing {kinds['skip_briefing']}, quick load {kinds['quick_load']}, "
            f"in-game list {kinds['ingame_list']}, campaign map list {kinds['map_list']}, "
            f"play episode {kinds['play_episode']} (over a cut save {bad['play_episode']})")


# The game's lines that the soak's own damage explains: a file of the
# profile it cut, read back. Each is its source (a file, any line of it), the
# message's pattern, the reason, and what else it takes. Every reader says
# where a read ran out in one form, "FILE, RECORD, offset N: PROBLEM", its
# problem ending in the bytes left from the offset on; such a line ("offset")
# is explained only when it names a file the soak cut and its read stopped
# at the cut: its offset plus the bytes left is the size the cut left. It
# goes by the file it names, whatever read it comes in (a list reads a
# save's thumbnail outside any). The outcome lines of a read ("with the
# reader": a part failed, a class's record failed, the save refused, the
# restart point given up, neither loaded) are explained only when they come
# in the read of a file that stood cut (from its reading line until play,
# a screen, a level's load or the next read) and that same read has such a
# line. The game logs the refusal and the restart point given up after the
# outcome of the read that failed, and "neither" after the outcome of the
# restart point's read taken in the save's place: it counts on that read's
# line. A cut holds until its file is written again.
EXPLAINED = (
    (r'[\w/]+', r'.*, offset \d+: .*\d+ (bytes )?left\)?$', "a read runs out of a file the soak cut short",
     "offset"),
    (r'game/session/KREngineSavedGame', r'.*: the [\w ]+ part failed$',
     "the level names the part of the cut save that failed", "with the reader"),
    (r'game/session/KRGameSavedGame', r"STRENG VERBOTEN : Load failed ! \('[^']*' is damaged or cut short\)$",
     "the game refuses the save the soak cut", "with the reader"),
    (r'game/session/KRGameSavedGame', r'The restart point of "[^"]*" could not be loaded: back to the menus$',
     "the restart point the soak cut does not load", "with the reader"),
    (r'game/session/KRGameSavedGame',
     r'The saved game "[^"]*" could not be loaded, nor the level\'s restart point: back to the menus$',
     "neither the save nor the restart point the soak cut loads", "with the reader"),
    (r'game/[\w/]+', r'Serialization failed', "a class's record ends inside the save the soak cut short",
     "with the reader"),
)

# Where a read ran out: the file, the offset, and the bytes left from there.
_RAN_OUT = re.compile(r'^([^,]*), .*?, offset (\d+): .*?(\d+) (?:bytes )?left\)?$')


def says_where(message):
    """Whether a line tells where a read ran out, in the readers' form."""
    return _RAN_OUT.match(message) is not None


def stopped_at_cut(message, cuts, when):
    """Whether a line telling where a read ran out names a file the soak had
    cut at that time, and the read stopped at the cut: its offset plus the
    bytes left is the size the cut left. False without the cut's size."""
    found = _RAN_OUT.match(message)
    if not found:
        return False
    size = cuts.size_at(base_name(found.group(1)), when)
    if size is None or size is False:
        return False
    return int(found.group(2)) + int(found.group(3)) == size


class Cuts:
    """The files the soak cut, by base name: each cut, with the size it left,
    lasts from its time until the file is written whole again (by the game
    or the soak)."""

    def __init__(self, cut_at=None):
        # Base name to a list of [cut, rewritten or None, size or None].
        self._spans = collections.defaultdict(list)
        for name, cut in (cut_at or {}).items():
            when, size = cut if isinstance(cut, tuple) else (cut, None)
            self.cut(name, when, size)

    def cut(self, name, when, size=None):
        self._spans[name].append([when, None, size])

    def rewritten(self, name, when):
        for span in self._spans.get(name, ()):
            if span[1] is None:
                span[1] = when

    def covers(self, name, when):
        """Whether the file was cut, and not written again, at that time."""
        return self.size_at(name, when) is not False

    def size_at(self, name, when):
        """The size the cut that covers that time left (None when not kept);
        False when no cut covers it."""
        spans = [span for span in self._spans.get(name, ())
                 if span[0] <= when and (span[1] is None or when < span[1])]
        return spans[-1][2] if spans else False


def explained(report, cuts, reports=()):
    """The reason the soak's cuts (Cuts, or base name to the time of the cut,
    or to its time and size) give for a WARN, ERROR or FATAL line; None when
    they give none. `reports` are the session's lines, for those explained
    only with a line of the same read that says where it ran out."""
    if not isinstance(cuts, Cuts):
        cuts = Cuts(cuts)
    source = report.source.rpartition("(")[0]
    for pattern, message, reason, needs in EXPLAINED:
        if not (re.fullmatch(pattern, source) and re.fullmatch(message, report.message)):
            continue
        if needs == "offset":
            return reason if stopped_at_cut(report.message, cuts, report.when) else None
        # A read's outcome: in the read of a file the soak had cut, beside a
        # line of that read that ran out at a cut.
        if report.read is None or cuts.size_at(report.read, report.when) is False:
            return None
        if not any(other is not report and other.read_number == report.read_number and says_where(other.message)
                   and explained(other, cuts) is not None for other in reports):
            return None
        return reason
    return None


def describe_reports(reasons):
    """Lines, with the reason that explains each (None for none), counted
    by severity and source."""
    if not reasons:
        return "none"
    counts = collections.Counter((r.severity, r.source, reason or "") for r, reason in reasons)
    return ", ".join(f"{severity} {source} {n}" + (f" (explained: {reason})" if reason else "")
                     for (severity, source, reason), n in sorted(counts.items()))
