#!/usr/bin/env python3
"""The demo levels' script targets answer every event the game raises on a
target: the machine does not look for a missing function before it calls
one, so a class that lacks one logs a warning each time (a gas flask's
cloud over the bottle, a blast by the lever)."""

import os
import re
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
DEMO = os.path.join(ROOT, "tools", "demo")
INTERFACE = os.path.join(ROOT, "src", "game", "scripting", "IElementTargetScript.h")


def target_events():
    """The events of a target, as the game's interface to its script
    raises them."""
    with open(INTERFACE, encoding="utf-8") as header:
        text = header.read()
    public = text.split("private:")[0]
    return set(re.findall(r'int32_t (\w+)\(KRElement\*', public))


def classes(level):
    """Each class of the level's scripts with its functions."""
    found = {}
    for name in sorted(os.listdir(DEMO)):
        if not re.fullmatch(rf'{level}(_\w+)?\.scb\.txt', name):
            continue
        current = None
        with open(os.path.join(DEMO, name), encoding="utf-8") as source:
            for line in source:
                if line.startswith(".class "):
                    current = found.setdefault(line.split()[1], set())
                elif line.startswith(".function ") and current is not None:
                    current.add(line.split()[1])
    return found


class DemoTargetEvents(unittest.TestCase):
    def test_every_target_class_defines_every_target_event(self):
        events = target_events()
        self.assertIn("Gazed", events)
        levels = sorted(name[:-4] for name in os.listdir(DEMO) if re.fullmatch(r'level_\d+\.txt', name))
        checked = 0
        for level in levels:
            defined = classes(level)
            with open(os.path.join(DEMO, level + ".txt"), encoding="utf-8") as description:
                for line in description:
                    fields = line.split()
                    if not fields or fields[0] != "target":
                        continue
                    script = fields[5]
                    with self.subTest(level=level, script=script):
                        self.assertIn(script, defined)
                        self.assertEqual(sorted(events - defined[script]), [])
                        checked += 1
        self.assertGreater(checked, 0)


if __name__ == "__main__":
    unittest.main()
