"""The player's input, sent through X (xdotool), and the seeded randomness
that chooses it."""

import subprocess
import time

SCREEN_WIDTH, SCREEN_HEIGHT = 1024, 640
# Every call to the X server has a bound: a stalled server does not hang
# the soak.
X_CALL_BOUND = 10


class Random48:
    """A 48-bit linear congruential generator (drand48's): a seed gives the
    same input on any machine."""

    MASK = (1 << 48) - 1

    def __init__(self, seed):
        self.state = (seed * 65536 + 13070) & self.MASK

    def below(self, n):
        """A number from 0 to n - 1."""
        self.state = (self.state * 0x5DEECE66D + 0xB) & self.MASK
        return (self.state >> 17) % n

    def between(self, low, high):
        return low + self.below(high - low + 1)

    def choice(self, items):
        return items[self.below(len(items))]

    def pause_ms(self, low, high):
        """Sleeps a random time between the two, in milliseconds."""
        time.sleep(self.between(low, high) / 1000)


def xdo(*arguments):
    """One xdotool call; false when it failed or did not end in its bound."""
    try:
        return subprocess.run(("xdotool",) + tuple(str(a) for a in arguments), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=X_CALL_BOUND).returncode == 0
    except subprocess.TimeoutExpired:
        return False


def xdo_output(*arguments):
    try:
        return subprocess.run(("xdotool",) + tuple(str(a) for a in arguments), capture_output=True, text=True,
                              timeout=X_CALL_BOUND).stdout
    except subprocess.TimeoutExpired:
        return ""


class Pointer:
    """The mouse and the keys. The game moves its pointer by relative motion
    only, and keeps it on its picture: `x`, `y` are where the soak takes it
    to be, and each move goes from there. `home` takes it into the top-left
    corner, where it stops, so that it is known again (a shaking or locked
    pointer moves it otherwise); the corner scrolls the view, so that is
    done only before the menus' buttons."""

    def __init__(self):
        self.x = 0
        self.y = 0

    def home(self):
        xdo("mousemove_relative", "--", -3000, -3000)
        self.x = self.y = 0
        time.sleep(0.05)

    def point(self, x, y, settle=0.15):
        x = min(max(x, 0), SCREEN_WIDTH - 1)
        y = min(max(y, 0), SCREEN_HEIGHT - 1)
        xdo("mousemove_relative", "--", x - self.x, y - self.y)
        self.x, self.y = x, y
        # A click counts where the pointer is when the next frame is read.
        time.sleep(settle)

    def click(self, x, y, button=1):
        self.point(x, y)
        xdo("click", button)

    def nudge(self):
        """A move of a few pixels, away from where the pointer is and back
        the next time: the game draws its pointer, so its screen changes."""
        self.point(self.x - 3 if self.x >= 3 else self.x + 3, self.y, settle=0)

    def key(self, name):
        """A key pressed as a player presses it, for a tenth of a second:
        screens that read the keys' state once a frame (the pause) miss a
        shorter tap."""
        xdo("keydown", name)
        time.sleep(0.1)
        xdo("keyup", name)

    def hold(self, name, random):
        xdo("keydown", name)
        random.pause_ms(200, 1500)
        xdo("keyup", name)
