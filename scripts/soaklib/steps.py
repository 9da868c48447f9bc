"""What the soak does in the game: random steps of play, the way back into
a level from wherever the game is, and the deck of steps that read a saved
game, each one function of the session."""

import math
import os
import shutil
import time

from soaklib import savefile
from soaklib.xinput import SCREEN_HEIGHT, SCREEN_WIDTH, xdo

# How far below a character's feet a throw onto a track may land: in
# "Level_03" (tools/demo/level_03.txt) Lirae starts 95 above the main line
# and her lumina reaches it; Quintaro starts 432 above it, and his stone,
# aimed that far down the screen, lands short of it or off the view.
TRACK_REACH = 250
# Quick saves after a throw onto the track, until one holds the object
# there: it may still be bouncing, or roll off, at the first.
TRACK_SAVES = 2
# How far past a track throw's aim the rear of the train must be before the
# throw (a lumina rolls a little where it lands), and how far short of its
# track's end its middle must be: there the train waits, comes round from
# the track's start and runs onto the aim again. The evening train runs
# about 60 a second: from the platform on, the look, the throw, the landing
# and the quick saves take most of the time it leaves.
TRAIN_PAST_AIM = 80
TRAIN_SHORT_OF_END = 1000
# Seconds between two looks at where the train is.
TRAIN_LOOK_EVERY = 2
# How many times a session takes the track's step before the deck's: the
# first step comes a minute into play, so both come in the session's first
# third, and a second try covers a throw that fell short.
TRACK_TRIES = 2
# The bar under the view, which the view's centring leaves out at the
# map's lower edge.
BOTTOM_BAR = 40
# How far a thrown object is aimed, as the game measures a throw's reach
# (the map's y counts a third more): far enough that it flies a while, and
# short of the throw's reach by more than the thrower's hand takes from it.
AIM_NEAREST = 150
AIM_REACH_SHARE = 0.85
# Where an aim on the screen is no click on the ground: its edges, which
# scroll the view, and the skill wheel in the top-left corner.
AIM_MARGIN = 60
SKILL_WHEEL = (200, 150)
# How far from each of the squad a thrown object lands: a stick of
# dynamite's blast reaches 100.
SQUAD_CLEAR = 130
# The thrown objects that lie where they land.
LYING = ("stone", "lumina")

CHARACTERS = ("1", "2", "3", "4", "5", "6")
SKILLS = ("F1", "F2", "F3", "F4", "F5")
VIEW_KEYS = ("Left", "Right", "Up", "Down", "KP_Add", "KP_Subtract", "Left", "Right", "Up", "Down")
OTHER_KEYS = ("m", "o", "n", "a", "d", "c", "q", "Delete", "Next", "Prior", "space", "Return")

# ---------------------------------------------------------------- the menus' buttons


def main_row(s, row):
    s.pointer.home()
    s.pointer.click(*s.menus.main_row(row))


def menu_row(s, row):
    s.pointer.home()
    s.pointer.click(*s.menus.menu_row(row))


def map_row(s, row):
    s.pointer.home()
    s.pointer.click(*s.menus.map_row(row))


def list_row(s, row):
    s.pointer.home()
    s.pointer.click(*s.menus.list_row(row))
    s.random.pause_ms(300, 800)


def escape(s):
    s.pointer.key("Escape")


def button(s, name):
    s.pointer.home()
    s.pointer.click(*s.menus[name])


# ---------------------------------------------------------------- play


def somewhere(s):
    """A point on the screen: half of them near the middle, where the view
    keeps the selected characters and where people mostly stand."""
    r = s.random
    if r.below(2) == 0:
        x = r.below(1024)
        return x, r.below(600)
    x = 312 + r.below(400)
    return x, 170 + r.below(300)


def play_step(s, quick_save_key=True):
    """One random step of play. The quick-load key is left to the steps that
    quick save first; without quick_save_key, the quick-save key is left
    out too (a quick save that is about to be loaded stays as it was)."""
    r, p = s.random, s.pointer
    roll = r.below(100)
    x, y = somewhere(s)
    if roll < 25:
        s.say(f"click {x} {y}")
        p.click(x, y)
    elif roll < 33:
        s.say(f"double click {x} {y}")
        p.point(x, y)
        xdo("click", "--repeat", 2, "--delay", 120, 1)
    elif roll < 40:
        s.say(f"right click {x} {y}")
        p.click(x, y, 3)
    elif roll < 50:
        who = r.choice(CHARACTERS)
        s.say(f"character {who}, click {x} {y}")
        p.key(who)
        r.pause_ms(100, 600)
        p.click(x, y)
    elif roll < 62:
        skill = r.choice(SKILLS)
        s.say(f"skill {skill}, click {x} {y}")
        p.key(skill)
        r.pause_ms(200, 900)
        p.click(x, y)
        if r.below(3) == 0:
            r.pause_ms(300, 1500)
            s.say("right click")
            xdo("click", 3)
    elif roll < 72:
        name = r.choice(VIEW_KEYS)
        s.say(f"hold {name}")
        p.hold(name, r)
    elif roll < 78:
        name = r.choice(OTHER_KEYS)
        s.say(f"key {name}")
        p.key(name)
    elif roll < 82:
        wheel = 4 + r.below(2)
        s.say(f"wheel {wheel} at {x} {y}")
        p.point(x, y)
        xdo("click", "--repeat", 3, "--delay", 80, wheel)
    elif roll < 86:
        # A box drawn with the left button.
        dx = r.below(300) - 150
        dy = r.below(200) - 100
        s.say(f"box from {x} {y} by {dx} {dy}")
        p.point(x, y)
        xdo("mousedown", 1)
        time.sleep(0.1)
        p.point(x + dx, y + dy)
        time.sleep(0.1)
        xdo("mouseup", 1)
    elif roll < 90:
        modifier = "Shift_L" if r.below(2) == 0 else "Control_L"
        s.say(f"{modifier} held, click {x} {y}")
        xdo("keydown", modifier)
        p.click(x, y)
        xdo("keyup", modifier)
    elif roll < 93:
        s.say(f"view held, click {x} {y}")
        xdo("keydown", "v")
        p.click(x, y)
        time.sleep(0.3)
        xdo("keyup", "v")
    elif roll < 96:
        # The portraits and the buttons of the bottom bar.
        x = r.below(1024)
        y = 600 + r.below(40)
        s.say(f"bar click {x} {y}")
        p.click(x, y)
    elif roll < 97:
        s.say("escape")
        p.key("Escape")
    elif roll < 98:
        # The pause shows a still picture until its key comes again.
        s.say("pause for a moment")
        p.key("p")
        r.pause_ms(500, 4000)
        p.key("p")
    else:
        what = r.below(3)
        if what == 0:
            s.say("screenshot")
            p.key("Print")
        elif what == 1:
            s.say("smoothed screenshot")
            xdo("keydown", "Shift_L")
            p.key("Print")
            xdo("keyup", "Shift_L")
        elif quick_save_key:
            s.say("quick save")
            p.key("F7")
        else:
            s.say("screenshot")
            p.key("Print")


# ---------------------------------------------------------------- waits on places


def open_screen(s, want, action, *arguments):
    """The action, then a wait for the screen; when it does not come, the
    action once more. False when it still does not."""
    for _ in range(2):
        s.follow()
        if s.on_screen(want):
            return True
        action(s, *arguments)
        if s.wait_until(lambda: s.on_screen(want), s.bounds.screen):
            return True
        s.say(f"{want} did not come after: {action.__name__} {' '.join(map(str, arguments))}")
    return False


def reads_then_plays(s, before):
    """After a click that reads a saved game (or starts a level): the read,
    then play again; false when play did not come within the load bound, or
    a screen came in its place (a box that says the read failed, the menus,
    a slide show), which back_to_play then leaves."""
    place = s.place
    if not s.wait_until(lambda: place.reads > before or place.where == "loading", s.bounds.read):
        return False
    s.wait_until(lambda: place.where in ("play", "screen"), s.bounds.load)
    return place.where == "play"


def back_to_play(s):
    """Back into a level from wherever the game is: resume the in-game menu,
    back out of a list, play from the main menu and the campaign map,
    answer a box, end a film, a slide show or the pause, and wait for
    loads; each step waits for the place to change, all of them within the
    load bound."""
    if s.soak.no_play:
        return False
    place = s.place
    until = time.time() + s.bounds.load
    while True:
        s.follow()
        if place.where == "play":
            return True
        if time.time() >= until:
            s.say(f"could not get back to play from {place.where} {place.screen}")
            return False
        if not s.alive():
            return False
        told = place.told
        if place.where != "screen":
            # The films at start, a level loading, a read: the next line.
            s.wait_until(s.told_since(told), s.bounds.next_line)
            continue
        screen = place.screen
        s.say(f"back to play from {screen}")
        if screen in ("the in-game menu", "the in-game menu of the briefing"):
            menu_row(s, 0)
        elif screen == "the retry menu":
            menu_row(s, 4)
        elif screen == "the campaign map":
            map_row(s, 0)
            if not s.wait_until(s.told_since(told), s.bounds.next_line):
                map_row(s, 4)
        elif screen == "the main menu":
            main_row(s, 0)
        elif screen in ("the load list", "the save list"):
            button(s, "kListBack")
        elif screen == "a box":
            button(s, "kBoxOk")
            if not s.wait_until(s.told_since(told), s.bounds.box):
                button(s, "kBoxNo")
        elif screen == "the debriefing":
            button(s, "kDebriefingRestart")
        elif screen == "the player menu":
            button(s, "kPlayersChoose")
        elif screen == "the pause":
            s.pointer.key("p")
        elif screen == "the graphics options" or screen.startswith(("the film ", "the slide show ")):
            s.pointer.key("Escape")
        else:
            button(s, "kListBack")
            if not s.wait_until(s.told_since(told), s.bounds.box):
                s.pointer.key("Escape")
        s.wait_until(s.told_since(told), s.bounds.screen)


# ---------------------------------------------------------------- the steps' parts


def quick_save(s, why, sent_at=None):
    """F7 (sent already at sent_at), and a wait for its file; false when no
    quick save came."""
    mark = sent_at if sent_at is not None else time.time()
    s.say(f"quick save ({why})")
    if sent_at is None:
        s.pointer.key("F7")
    if s.wait_until(lambda: s.quick_saved_since(mark), s.bounds.quick_save):
        s.made_save(s.quick_save_file())
        return True
    s.say("no quick save came")
    return False


def play_then_quick_load(s):
    """A few steps of play, then the quick-load key, and the read; no quick
    save among the steps, which would replace the one the caller made."""
    for _ in range(1 + s.random.below(6)):
        play_step(s, quick_save_key=False)
        s.random.pause_ms(100, 700)
    s.follow()
    # The quick-load key does nothing during the opening scene.
    if not s.playing() or s.place.briefing:
        return False
    before = s.place.reads
    s.say("quick load")
    s.pointer.key("F8")
    return reads_then_plays(s, before)


def in_game_menu(s):
    return s.place.where == "screen" and s.place.screen.startswith("the in-game menu")


def open_menu(s, any_menu=False):
    """The in-game menu over play; with any_menu, the briefing's too. The
    other one that came is closed again."""
    for _ in range(2):
        s.follow()
        if in_game_menu(s):
            break
        if not s.playing():
            return False
        s.pointer.key("Escape")
        if s.wait_until(lambda: in_game_menu(s), s.bounds.screen):
            break
        s.say("no in-game menu came")
    if not in_game_menu(s):
        return False
    if s.place.screen == "the in-game menu" or any_menu:
        return True
    s.say("the briefing's menu came: resume")
    menu_row(s, 0)
    return False


def restart_from_menu(s):
    """"Restart" from the in-game menu: the restart point read."""
    if not open_menu(s):
        return False
    before = s.place.reads
    s.say("restart")
    menu_row(s, 4)
    return reads_then_plays(s, before)


def in_briefing(s):
    return s.place.briefing and s.playing()


def restart_into_briefing(s):
    """A restart, then a wait for the level's briefing to begin; false for a
    level without one."""
    s.follow()
    if in_briefing(s):
        return True
    if s.place.level not in s.place.with_briefing:
        return False
    if not restart_from_menu(s):
        return False
    s.wait_until(lambda: s.place.briefing or not s.playing(), s.bounds.screen)
    if not in_briefing(s):
        s.say(f"no briefing began ({s.place.where} {s.place.screen})")
        return False
    s.random.pause_ms(0, 2500)
    return True


def in_briefing_menu(s, row, what):
    """The briefing's menu, and its row (4 restart briefing, 2 skip
    briefing)."""
    s.follow()
    if not in_briefing(s):
        return False
    if not open_screen(s, "the in-game menu of the briefing", escape):
        return False
    before = s.place.reads
    s.say(what)
    menu_row(s, row)
    return reads_then_plays(s, before)


def save_as(s):
    """A save of the player's from the in-game menu's save list."""
    if not open_menu(s) or not open_screen(s, "the save list", menu_row, 2):
        return False
    name = f"soak {s.random.below(1000)}"
    s.say(f"save as '{name}'")
    xdo("type", "--delay", 60, name)
    s.random.pause_ms(300, 800)
    if not open_screen(s, "the in-game menu", button, "kListAction"):
        return False
    s.saves_made += 1
    newest = s.newest_own_save()
    if newest:
        s.made_save(newest)
    return True


def quit_clicks(s):
    """Quit, twice; not on the main menu come late, where the row is
    "leave"."""
    s.follow()
    if s.place.where != "screen" or s.on_screen("the main menu"):
        return
    menu_row(s, 5)
    s.random.pause_ms(300, 800)
    menu_row(s, 5)


def quit_to_map(s):
    """From the in-game menu to the campaign map: quit (twice), then play on
    the main menu."""
    if not open_menu(s):
        return False
    s.say("quit to the main menu")
    if not open_screen(s, "the main menu", quit_clicks):
        return False
    return open_screen(s, "the campaign map", main_row, 0)


def load_row(s, saves_only):
    """A row of the load list, loaded: the read and play; false when the
    row holds nothing to load (the list is left by its back button). The
    list holds each episode reached, its saves under it: the rows from the
    current level's episode on are its own start and saves (a quick save of
    its level first), of which the first three. With saves_only, only the
    rows under the episode's start: the saves the session made (each
    session starts on a profile with none)."""
    saves = s.saves_made
    if s.quick_saved_since(s.session_mark):
        s.made_save(s.quick_save_file())
        saves += 1
    saves = min(saves, 3)
    first, rows = (1, max(saves, 1)) if saves_only else (0, 1 + saves)
    entry = s.soak.episode_of.get(s.place.level, 0) + first + s.random.below(rows)
    before = s.place.reads
    s.say(f"load row {entry} of the list")
    list_row(s, entry)
    button(s, "kListAction")
    if reads_then_plays(s, before):
        return True
    s.follow()
    if s.on_screen("the load list"):
        button(s, "kListBack")
    return False


def holds_object_in_flight(s, file):
    """Whether a save holds an object on its flight path, by the save
    tool's listing of its rows."""
    rows = savefile.dump(s.soak.tools["qlksave"], file, s.soak.demo, s.bounds.tool, say=s.say)
    return rows is not None and bool(rows.in_flight())


# ---------------------------------------------------------------- the deck


def step_restart(s):
    restart_from_menu(s)


def step_briefing_restart(s):
    if restart_into_briefing(s):
        in_briefing_menu(s, 4, "restart briefing")


def step_briefing_skip(s):
    # The briefing can be skipped once it was played to its end in the
    # profile, which keeps where it ends (its skip data).
    level = s.place.level
    if not [f for f in s.profile_files() if f"_Briefing_Skip_{level}_" in os.path.basename(f)]:
        if not restart_into_briefing(s):
            return
        s.say("the briefing played to its end")
        if not s.wait_until(lambda: not s.place.briefing or not s.playing(), s.bounds.briefing):
            return
        if not s.playing():
            return
    if restart_into_briefing(s):
        in_briefing_menu(s, 2, "skip briefing")


def step_quick_after_scene(s):
    # Right after the briefing (or a level's start, without one).
    if not restart_from_menu(s):
        return
    if s.place.level in s.place.with_briefing:
        if (s.wait_until(lambda: s.place.briefing or not s.playing(), s.bounds.screen) and in_briefing(s)):
            s.wait_until(lambda: not s.place.briefing or not s.playing(), s.bounds.briefing)
    s.follow()
    if s.playing() and quick_save(s, "right after the scene"):
        play_then_quick_load(s)


def restart_to_start(s):
    """A restart, and the level's briefing played to its end: the squad
    stands where the level places it, still, its stocks full, and the view
    at the level's zoom."""
    if not restart_from_menu(s):
        return False
    if s.place.level in s.place.with_briefing:
        s.wait_until(lambda: s.place.briefing or not s.playing(), s.bounds.screen)
        s.wait_until(lambda: not s.place.briefing or not s.playing(), s.bounds.briefing)
    s.follow()
    return s.playing() and not s.place.briefing


def view_at_start(squad, who):
    """The map point at the view's top-left corner once the character's key
    has centred it on him where he starts: centred on his feet, but kept
    within the map."""
    x, y = squad.starts[who]
    feet_x, feet_y = x + squad.feet[0], y + squad.feet[1]
    width, height = squad.size
    return (min(max(feet_x - SCREEN_WIDTH // 2, 0), width - SCREEN_WIDTH),
            min(max(feet_y - SCREEN_HEIGHT // 2, 0), height - (SCREEN_HEIGHT - BOTTOM_BAR)))


def open_aims(squad, who, what):
    """Screen points a character where he starts can throw the object at,
    the view centred on him: on open ground within the throw's reach and
    away from the squad, the flight over nothing that stands, and on the
    screen where a click aims."""
    x, y = squad.starts[who]
    feet = (x + squad.feet[0], y + squad.feet[1])
    view = view_at_start(squad, who)
    aims = []
    for reach in range(AIM_NEAREST, round(squad.reach[what] * AIM_REACH_SHARE) + 1, 15):
        for degrees in range(0, 360, 10):
            turn = math.radians(degrees)
            end = (feet[0] + reach * math.cos(turn), feet[1] + reach * math.sin(turn) / 1.33)
            sx, sy = round(end[0] - view[0]), round(end[1] - view[1])
            if not (AIM_MARGIN <= sx < SCREEN_WIDTH - AIM_MARGIN and AIM_MARGIN <= sy < SCREEN_HEIGHT - BOTTOM_BAR
                    - AIM_MARGIN) or (sx < SKILL_WHEEL[0] and sy < SKILL_WHEEL[1]):
                continue
            clear = all(math.hypot(end[0] - mx - squad.feet[0], (end[1] - my - squad.feet[1]) * 1.33) >= SQUAD_CLEAR
                        for mx, my in squad.starts.values())
            if clear and squad.open_flight(feet, end):
                aims.append((sx, sy))
    return aims


def throw(s, who, skill, what, x, y):
    """The character throws at a screen point: his key twice centres the view
    on him, his skill's key, the pointer at rest on the point until the game
    shows the flight path (a throw needs it). The click is the caller's."""
    # The pointer known again, off the corner before the view is centred.
    s.pointer.home()
    s.pointer.point(SCREEN_WIDTH // 2, SCREEN_HEIGHT // 2)
    s.pointer.key(who)
    s.random.pause_ms(100, 300)
    s.pointer.key(who)
    s.random.pause_ms(400, 800)
    s.say(f"a throw of the {what} (character {who}, skill {skill}) at {x} {y}")
    s.pointer.key(skill)
    s.random.pause_ms(200, 600)
    s.pointer.point(x, y, settle=s.bounds.aim_rest)


def quick_saves_in_flight(s, what):
    """The click, then quick saves one after the other until the object has
    landed: the thrower's windup before it leaves his hand and its flight
    last so many frames, and a frame that saves lasts long. The game's time
    goes on between two saves only, so the saves go on until that time
    adds up to the landing bound. Each quick save is kept aside as it comes;
    one that holds the object in flight is put back as the quick save, for
    the quick load to read. False when none held it."""
    kept = []
    clicked = time.time()
    running = 0.0
    xdo("click", 1)
    while running < s.bounds.landing and s.alive():
        mark = time.time()
        # The key held as long as Pointer.key holds it, in one call: a short
        # flight (a lumina's) lasts less than the game's time between two
        # saves of separate calls.
        xdo("keydown", "F7", "sleep", "0.1", "keyup", "F7")
        pressed = time.time()
        # No look at the screen meanwhile: a screenshot would hold the saves
        # back.
        while not s.quick_saved_since(mark) and time.time() - pressed < s.bounds.quick_save:
            time.sleep(0.01)
        if not s.quick_saved_since(mark):
            s.say("no quick save came")
            break
        copy = os.path.join(s.soak.out, f"thrown-{len(kept)}")
        shutil.copyfile(s.quick_save_file(), copy)
        kept.append((time.time() - clicked, copy))
        gap = s.random.between(0, 150) / 1000
        time.sleep(gap)
        running += pressed - mark + gap
    sizes = [os.path.getsize(copy) for _, copy in kept]
    s.say(f"{len(kept)} quick saves while the {what} flies, "
          f"{', '.join(f'{after:.1f} s ({size} bytes)' for (after, _), size in zip(kept, sizes))} after the click")
    # The save tool reads a save slowly: the largest first, since an object
    # in flight adds its record and its flight path.
    for n in sorted(range(len(kept)), key=lambda n: -sizes[n]):
        after, copy = kept[n]
        if holds_object_in_flight(s, copy):
            # A save the game made while the object flew, copied back as
            # the quick save: the game's own is the last one, made later.
            s.copy_into(copy, s.quick_save_file())
            s.made_save(s.quick_save_file())
            s.say(f"quick save {n + 1}, {after:.1f} s after the click, holds the object in flight")
            return True
    return False


def second_thrower(squad, spent):
    """Who throws again after objects were spent (by the thrower's key and
    the object's name): the one who threw, when he has one left, else
    another of the squad who has; his key, the skill's key, the object and
    the aims over open ground. None when nobody has one left."""
    left = [t for t in squad.throws if squad.stock.get((t[0], t[2]), 0) > spent.get((t[0], t[2]), 0)]
    left.sort(key=lambda t: (t[0], t[2]) not in spent)
    for who, skill, what in left:
        aims = open_aims(squad, who, what)
        if aims:
            return who, skill, what, aims
    return None


def second_throw(s, squad, spent):
    """After a thrown object's quick save and load, a second throw: the
    object read back and the new one live side by side. The quick save was
    made where the squad starts; spent counts the objects thrown before it
    (by the thrower's key and the object's name). The thrower throws again
    when he has one left, else another of the squad who has. Counted, and
    true, once thrown."""
    s.follow()
    if not s.playing() or s.place.briefing:
        return False
    chosen = second_thrower(squad, spent)
    if chosen is None:
        s.say("nobody in the squad has an object left to throw over open ground")
        return False
    who, skill, what, aims = chosen
    x, y = s.random.choice(aims)
    throw(s, who, skill, what, x, y)
    xdo("click", 1)
    s.say("the second throw")
    s.soak.second_throws += 1
    # Its flight and landing.
    s.wait_until(lambda: not s.playing(), s.bounds.landing)
    return True


def step_quick_thrown(s):
    # After a restart (the squad where the level places it, still), one of
    # the level's characters throws what he carries over open ground; quick
    # saves are made while it flies; after the quick load of one that holds
    # it, a second throw.
    s.follow()
    if not s.playing() or s.place.briefing:
        return
    squad = s.soak.squads.get(s.place.level)
    throws = [t for t in squad.throws if open_aims(squad, t[0], t[2])] if squad else []
    if not throws:
        s.say(f"nobody in {s.place.level} carries a throw with open ground before him")
        return
    who, skill, what = s.random.choice(throws)
    if not restart_to_start(s):
        return
    aims = open_aims(squad, who, what)
    # Up to three throws, until a quick save holds the object in flight.
    for tries in range(1, 4):
        x, y = s.random.choice(aims)
        throw(s, who, skill, what, x, y)
        held = quick_saves_in_flight(s, what)
        s.soak.throws_tried += 1
        if held:
            s.soak.throws_held += 1
            if play_then_quick_load(s) and len(squad.keys) > 1:
                second_throw(s, squad, {(who, what): tries})
            return
        s.say("no quick save holds the object in flight")
        s.follow()
        if not s.playing() or s.place.briefing:
            return


def track_throws(squad):
    """The throws that land on a track from where the thrower starts: an
    object that lies where it lands, thrown straight down the screen onto
    the first track below his feet, within TRACK_REACH of them. Each is the
    character's key, the skill's key, the object's name and the track's
    map y."""
    found = []
    for who, skill, what in squad.throws if squad else ():
        if what not in LYING:
            continue
        x, y = squad.starts[who]
        feet_y = y + squad.feet[1]
        track = squad.track_below(x + squad.feet[0], feet_y)
        if track is not None and track - feet_y < TRACK_REACH:
            found.append((who, skill, what, track))
    return found


def track_step_first(squad, tries, held):
    """Whether a session on the squad's level takes the track's step before
    the deck's: while its level has a throw onto a track, no save held the
    object there, and it took the step fewer than TRACK_TRIES times."""
    return tries < TRACK_TRIES and not held and bool(track_throws(squad))


def throw_faults(played, throws_held, track_held, second_throws):
    """What a long run that played the squads is missing of the throws'
    steps: a quick save that held a thrown object in flight; on a level
    whose track a throw reaches ("Level_03": Lirae's lumina onto the main
    line), one held on the track in its save; with a squad of more than one
    who throw ("Level_02" and "Level_03"), a second throw after a thrown
    object's quick save and load."""
    faults = []
    if throws_held == 0 and any(squad.throws for squad in played):
        faults.append("no quick save made while a thrown object flew held it")
    if track_held == 0 and any(track_throws(squad) for squad in played):
        faults.append("no throw onto a track was held there in its quick save")
    if second_throws == 0 and any(squad.throws and len(squad.keys) > 1 for squad in played):
        faults.append("no second throw followed a thrown object's quick save and load")
    return faults


def held_faults(throws_tried, throws_held, track_throws, track_held):
    """What a run's throws say is wrong: fewer than half of the quick saves
    made while a thrown object flew held it, or fewer than half of the
    throws onto a track were held there in a quick save."""
    faults = []
    if 2 * throws_held < throws_tried:
        faults.append(f"only {throws_held} of {throws_tried} throws had a quick save made while the object flew "
                      f"hold it, fewer than half")
    if 2 * track_held < track_throws:
        faults.append(f"only {track_held} of {track_throws} throws onto a track were held there in a quick save, "
                      f"fewer than half")
    return faults


def quick_saves_on_track(s, what):
    """Quick saves once the object has landed, until one holds it on the
    track (the save tool's listing of what the tracks hold), at most
    TRACK_SAVES of them, a landing bound apart. Each is read from a copy of
    its own. What the last one held: "on the track", "in flight", "off the
    track, at X,Y", "not thrown" (none made in play), or None when no save
    came or the tool could not read it."""
    kind = s.soak.squads[s.place.level].kinds.get(what)
    held = None
    for n in range(TRACK_SAVES):
        s.wait_until(lambda: not s.playing(), s.bounds.landing)
        s.follow()
        if not s.playing() or not quick_save(s, f"the {what} lying on the track"):
            return held
        copy = os.path.join(s.soak.out, "on-track")
        shutil.copyfile(s.quick_save_file(), copy)
        rows = savefile.dump(s.soak.tools["qlksave"], copy, s.soak.demo, s.bounds.tool, say=s.say)
        held = rows.held(kind) if rows else None
        if held == "on the track":
            s.say(f"quick save {n + 1} holds the {what} on the track")
            return held
        s.say(f"quick save {n + 1} holds no {what} on the track: " +
              (f"the {what} {held}" if held else "the save tool could not read it"))
    return held


def train_clear(squad, vehicles, aim):
    """Whether the vehicles on rails (as a save lists them: each one's middle
    on its track, in the level's order) leave the aim (a map point on a
    track) clear: those on its track have their rear past it and their
    middle short of the track's end, from where they come round onto it
    again. None when the save lists other vehicles than the level."""
    if len(vehicles) != len(squad.trains):
        return None
    end = squad.track_end(*aim)
    return all(x + rear > aim[0] + TRAIN_PAST_AIM and (end is None or x < end - TRAIN_SHORT_OF_END)
               for (x, y), (rear, _) in zip(vehicles, squad.trains) if abs(y - aim[1]) < 40)


def train_clear_of(s, squad, aim):
    """Waits until the train on the track under the aim (a map point) is
    clear of it (train_clear), looking where it stands in a quick save by
    the save tool every few seconds, within the train bound and the
    session's end. True once clear; false when it did not come clear, or a
    look failed."""
    copy = os.path.join(s.soak.out, "train-look")
    until = min(time.time() + s.bounds.train, s.session_end)
    while True:
        s.follow()
        if not s.playing() or s.place.briefing or not quick_save(s, "to see where the train is"):
            return False
        shutil.copyfile(s.quick_save_file(), copy)
        rows = savefile.dump(s.soak.tools["qlksave"], copy, s.soak.demo, s.bounds.tool, say=s.say)
        if rows is None:
            return False
        vehicles = rows.vehicles()
        clear = train_clear(squad, vehicles, aim)
        where = ", ".join(f"{x},{y}" for x, y in vehicles)
        if clear is None:
            s.say(f"the save lists the vehicles on rails at {where or 'nowhere'}, the level has {len(squad.trains)}: "
                  f"no telling where the train is")
            return False
        if clear:
            s.say(f"the vehicles on rails at {where}: clear of the aim at {aim[0]},{aim[1]}")
            return True
        if time.time() >= until:
            if until == s.session_end:
                s.say(f"the session ends before the train comes clear of the aim at {aim[0]},{aim[1]}")
            else:
                s.say(f"the train did not come clear of the aim at {aim[0]},{aim[1]} within {s.bounds.train} s")
            return False
        s.say(f"the vehicles on rails at {where}: not clear of the aim at {aim[0]},{aim[1]}")
        s.wait_until(lambda: not s.playing(), TRAIN_LOOK_EVERY)


def step_track_throw(s):
    # On a level with a track under the squad's start, after a restart (the
    # squad where the level places it, the train setting out) and once the
    # train has passed the aim: a throw that lands on the track, a quick save
    # once the save holds it there, its quick load, and a second throw.
    s.follow()
    squad = s.soak.squads.get(s.place.level)
    aims = track_throws(squad)
    if not aims:
        s.say(f"no throw in {s.place.level} reaches a track")
        return
    s.track_tries += 1
    who, skill, what, track = s.random.choice(aims)
    if not restart_to_start(s):
        return
    view = view_at_start(squad, who)
    feet_x = squad.starts[who][0] + squad.feet[0]
    x, y = feet_x - view[0] + s.random.between(-20, 20), round(track - view[1])
    # The train sets out as the level starts: the throw waits until it has
    # passed the aim, so that the object does not come down on it.
    if not train_clear_of(s, squad, (x + view[0], round(track))):
        return
    throw(s, who, skill, what, x, y)
    xdo("click", 1)
    s.say(f"onto the track, {round(track - squad.starts[who][1] - squad.feet[1])} below the character's feet")
    s.soak.track_throws += 1
    held = quick_saves_on_track(s, what)
    if held != "on the track":
        s.soak.track_missed[(held or "unread").split(",")[0]] += 1
        return
    s.soak.track_held += 1
    s.track_held = True
    if play_then_quick_load(s):
        second_throw(s, squad, {(who, what): 1})


def step_quick_path(s):
    # A walk far across the map asks the path finder; the save is made while
    # it searches.
    s.follow()
    if not s.playing() or s.place.briefing:
        return
    squad = s.soak.squads.get(s.place.level)
    walkers = squad.keys if squad else ("3",)
    s.pointer.key(s.random.choice(walkers))
    s.random.pause_ms(100, 300)
    x = s.random.below(2) * 1000 + 12
    y = 20 + s.random.below(560)
    mark = time.time()
    s.say(f"a walk to {x} {y}, and the quick save at once")
    s.pointer.point(x, y)
    xdo("click", 1, "keydown", "F7", "sleep", "0.1", "keyup", "F7")
    if quick_save(s, "during a path search", sent_at=mark):
        play_then_quick_load(s)


def step_list_load(s):
    # A save the session made in this level, from the list: one is made
    # first when there is none.
    s.follow()
    if s.place.level not in s.own_saves.values() and not save_as(s):
        return
    if open_menu(s, any_menu=True) and open_screen(s, "the load list", menu_row, 1):
        load_row(s, saves_only=True)


def step_map_load(s):
    # A whole save of this level first, so that the episode's rows on the
    # map's list hold one that reads.
    if save_as(s) and quit_to_map(s) and open_screen(s, "the load list", map_row, 1):
        load_row(s, saves_only=True)


def step_play_episode(s):
    # A save of this level cut in its body, then "Play episode", which goes
    # on from the newest save of the profile's episode.
    if not save_as(s):
        return
    file = s.newest_own_save()
    if not file:
        return
    size = s.size_of(file)
    if size is None:
        return
    rows = savefile.dump(s.soak.tools["qlksave"], file, s.soak.demo, s.bounds.tool, say=s.say)
    body = rows.body if rows else None
    if body is None or body >= size:
        s.soak.failure(f"session {s.number}: the save tool gives no body for {file} of {size} bytes")
        return
    size = body + (size - body) * (10 + s.random.below(81)) // 100
    s.say(f"{os.path.basename(file)} cut to {size} bytes (its body begins at {body})")
    s.cut(file, size)
    if not quit_to_map(s):
        return
    before = s.place.reads
    s.say("play episode")
    map_row(s, 0)
    reads_then_plays(s, before)


def step_options(s):
    if not open_menu(s, any_menu=True) or not open_screen(s, "the options", menu_row, 3):
        return
    for _ in range(4):
        x = s.random.below(1024)
        y = s.random.below(640)
        s.say(f"options click {x} {y}")
        s.pointer.click(x, y)
        s.random.pause_ms(300, 1200)


def step_cut_and_load(s):
    # A file of the profile's (a save, the quick save, the briefing's) cut
    # short on the disk, then a load from the in-game list.
    files = sorted(s.profile_files())
    if files:
        file = files[s.random.below(len(files))]
        whole = s.size_of(file)
        if whole is not None:
            size = whole * s.random.below(100) // 100
            s.say(f"{os.path.basename(file)} cut to {size} bytes, then a load from the in-game list")
            s.cut(file, size)
    if open_menu(s, any_menu=True) and open_screen(s, "the load list", menu_row, 1):
        load_row(s, saves_only=False)


# Each step, by its name in the deck, and the kind of read it counts for
# ("bad_" for a read that failed).
DECK = {
    "restart": (step_restart, "restart"),
    "briefing_restart": (step_briefing_restart, "restart_briefing"),
    "briefing_skip": (step_briefing_skip, "skip_briefing"),
    "quick_after_scene": (step_quick_after_scene, "quick_load"),
    "quick_thrown": (step_quick_thrown, "quick_load"),
    "quick_path": (step_quick_path, "quick_load"),
    "track_throw": (step_track_throw, "quick_load"),
    "list_load": (step_list_load, "ingame_list"),
    "map_load": (step_map_load, "map_list"),
    "play_episode": (step_play_episode, "bad_play_episode"),
    "options": (step_options, None),
    "cut_and_load": (step_cut_and_load, "ingame_list"),
}

