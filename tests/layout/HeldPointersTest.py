#!/usr/bin/python3
"""The holder check (HeldPointers.py) on a small project of its own: each
way of holding a watched class that a field of src/ could take is added to
the fixture and must fail the check, naming the holder; what the list names
or the marker exempts passes."""

import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.realpath(__file__))
CHECK = os.path.join(HERE, "HeldPointers.py")
FIXTURE = os.path.join(HERE, "HeldPointersFixture")

# (what, file of src/ it goes into, its text, the holder the check names or
# None when the check passes)
CASES = [
    ("the fixture alone", "Case.h", "", None),
    ("a sprite field", "Case.h", "struct Mark {\n    KRSprite* mpSprite = nullptr;\n};\n", "Mark::mpSprite"),
    ("a position interface field", "Case.h",
     "struct Mark {\n    KRPositionInterface* mpPosition = nullptr;\n};\n", "Mark::mpPosition"),
    ("a flight point field", "Case.h", "struct Flight {\n    QLList<KRpointTrajectory*> mlistPoints;\n};\n",
     "Flight::mlistPoints"),
    ("a function's local static", "Case.cpp",
     '#include "Fixture.h"\n\nKRElement* Last(KRElement* e) {\n    static KRElement* spLast = nullptr;\n'
     "    KRElement* before = spLast;\n    spLast = e;\n    return before;\n}\n", "Last::spLast"),
    ("an inline function's local static", "Case.h",
     "inline KRSoundSource*& Playing() {\n    static KRSoundSource* spPlaying = nullptr;\n"
     "    return spPlaying;\n}\n", "Playing::spPlaying"),
    ("a function's static of a class declared in it", "Case.cpp",
     '#include "Fixture.h"\n\nvoid Remember(KRElement* e) {\n    struct Memory {\n        KRElement* mpElement;\n    };\n'
     "    static Memory sMemory;\n    sMemory.mpElement = e;\n}\n", "Remember::sMemory"),
    ("a static of a lambda at namespace scope", "Case.cpp",
     '#include "Fixture.h"\n\nauto keeper = [](KRElement* e) {\n    static KRElement* spKept = nullptr;\n'
     "    spKept = e;\n    return spKept;\n};\n", "keeper::spKept"),
    ("a function's static lambda with a capture", "Case.cpp",
     '#include "Fixture.h"\n\nvoid Watch(KROrder* order) {\n    static auto watcher = [order] { return order; };\n'
     "    watcher();\n}\n", "Watch::watcher"),
    ("a class derived from a container of elements", "Case.h",
     "class Crowd : public QLList<KRElement*> {};\nstruct Square {\n    Crowd mCrowd;\n};\n", "Square::mCrowd"),
    ("a template of the project's own that wraps a pointer", "Case.h",
     "template <class T>\nclass Handle {\n    T* mpObject = nullptr;\n};\n"
     "struct Speaker {\n    Handle<KRSoundSource> mSource;\n};\n", "Speaker::mSource"),
    ("the marker as its own comment", "Case.h",
     "struct Step {\n    // The step's target.\n    KRElement* mpTarget = nullptr;  // within a tick\n"
     "    int mnStep = 0;                 // the step's number\n\n    // within a tick\n"
     "    KROrder* mpOrder = nullptr;\n};\n", None),
    ("a sentence holding the marker's words", "Case.h",
     "struct Step {\n    KRElement* mpTarget = nullptr;  // chosen within a tick, kept\n};\n", "Step::mpTarget"),
    ("a sentence above holding the marker's words", "Case.h",
     "struct Step {\n    // What moved within a tick.\n    KRElement* mpTarget = nullptr;\n};\n", "Step::mpTarget"),
    ("a wrapped sentence whose last line is the marker's", "Case.h",
     "struct Step {\n    // The target of the step being taken, cleared as it ends\n    // within a tick\n"
     "    KRElement* mpTarget = nullptr;\n};\n", "Step::mpTarget"),
    ("a marker on the declaration's line continued below", "Case.h",
     "struct Step {\n    KRElement* mpTarget = nullptr;  // within a tick\n"
     "                                    // of the step that chose it, and kept\n};\n", "Step::mpTarget"),
    ("a marker on the declaration's line continued below one column over", "Case.h",
     "struct Step {\n    KRElement* mpTarget = nullptr;  // within a tick\n"
     "                                     // of the step that chose it, and kept\n};\n", "Step::mpTarget"),
    ("a marker above that goes on from a comment ending the line before", "Case.h",
     "struct Step {\n    int mnStep = 0;  // the number of the step whose target lives\n"
     "                     // within a tick\n    KRElement* mpTarget = nullptr;\n};\n", "Step::mpTarget"),
]


def run_check(extra):
    """Runs the check on a copy of the fixture with EXTRA (file, text)."""
    with tempfile.TemporaryDirectory() as folder:
        return run_check_in(folder, extra)


def run_check_in(folder, extra):
    project = os.path.join(folder, "project")
    shutil.copytree(FIXTURE, project)
    source = os.path.join(project, "src")
    name, text = extra
    if text:
        path = os.path.join(source, name)
        if name.endswith(".h"):
            with open(os.path.join(source, "Fixture.h"), "a") as handle:
                handle.write('\n#include "%s"\n' % name)
            text = '#pragma once\n#include "Fixture.h"\n\n' + text
        with open(path, "w") as handle:
            handle.write(text)
    units = [f for f in sorted(os.listdir(source)) if f.endswith(".cpp")]
    database = [{"directory": source, "file": os.path.join(source, unit),
                 "command": "clang++ -std=c++20 -I%s -c %s" % (source, os.path.join(source, unit))}
                for unit in units]
    commands = os.path.join(folder, "compile_commands.json")
    with open(commands, "w") as handle:
        json.dump(database, handle)
    done = subprocess.run([sys.executable, CHECK, project, commands], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


class HeldPointersTest(unittest.TestCase):
    def test_each_way_of_holding(self):
        # Three checks at a time: each is mostly the parser's start.
        with concurrent.futures.ThreadPoolExecutor(3) as pool:
            runs = list(pool.map(run_check, [(name, text) for _, name, text, _ in CASES]))
        for (what, _, _, holder), (status, output) in zip(CASES, runs):
            with self.subTest(what):
                if holder is None:
                    self.assertEqual(status, 0, output)
                else:
                    self.assertNotEqual(status, 0, output)
                    self.assertIn(" %s (" % holder, output)
                    self.assertIn("not in the list of tests/layout/HeldPointers.md", output)


if __name__ == "__main__":
    unittest.main()
