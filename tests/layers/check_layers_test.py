#!/usr/bin/env python3
"""The layer check on small trees: what it must refuse, and what it must let through."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

# A tree that holds: two headers named Receipt.h in two folders, each folder using its own,
# the runner reaching the launcher by its path, a library's header and the public interface.
CLEAN = {
    "src/platform/Clock.h": "",
    "src/reply/Receipt.h": '#include "platform/Clock.h"\n',
    "src/reply/Receipt.cpp": '#include "reply/Receipt.h"\n#include "Receipt.h"\n',
    "src/runner/Run.cpp": '#include "sim/launch/Launcher.h"\n#include <pugixml.hpp>\n'
                          '#include "tillbridge/control.h"\n',
    "src/app/App.cpp": '#include <reply/Receipt.h>\n',
    "sim/Receipt.h": "",
    "sim/Server.cpp": '#include "Receipt.h"\n#include "sim/faults/Plan.h"\n',
    "sim/faults/Plan.h": "",
    "sim/launch/Launcher.h": '#include "platform/Clock.h"\n',
    "include/tillbridge/control.h": "",
    "tests/Helper.h": "",
}

# Each case: the files it plants over the clean tree and what the check must say (nothing: the
# tree holds).
CASES = [
    ("bare include of another folder's header",
     {"src/runner/Run.cpp": '#include "Receipt.h"\n'},
     ["src/runner/Run.cpp:1: Receipt.h is found only through an include directory "
      "(sim/Receipt.h or src/reply/Receipt.h)"]),
    ("bare include inside sim of another sim folder",
     {"sim/Server.cpp": '#include "Plan.h"\n'},
     ["sim/Server.cpp:1: Plan.h is found only through an include directory (sim/faults/Plan.h)"]),
    ("part of a path that only an include directory completes",
     {"src/runner/Run.cpp": '#include "launch/Launcher.h"\n'},
     ["launch/Launcher.h is found only through an include directory (sim/launch/Launcher.h)"]),
    ("arrow up, closing a circle", {"src/platform/Clock.cpp": '#include "reply/Receipt.h"\n'},
     ["src/platform/Clock.cpp:1: platform -> reply runs against the layers",
      "a circle of includes: "]),
    ("arrow up in angle brackets", {"src/platform/Clock.cpp": '#include <reply/Receipt.h>\n'},
     ["platform -> reply runs against the layers", "a circle of includes: "]),
    ("runner into the simulator's core", {"src/runner/Run.cpp": '#include "sim/Receipt.h"\n'},
     ["src/runner/Run.cpp:1: runner -> sim runs against the layers"]),
    ("header outside the layers", {"src/app/App.cpp": '#include "tests/Helper.h"\n'},
     ["src/app/App.cpp:1: tests/Helper.h lies outside the layers"]),
    ("runner's format layer reaching up into the runner",
     {"src/runner/format/Writer.h": '#include "runner/Run.h"\n', "src/runner/Run.h": ""},
     ["src/runner/format/Writer.h:1: runner/format -> runner runs against the layers"]),
    ("folder the layers do not know", {"src/extra/Extra.h": ""},
     ["src/extra/Extra.h: folder 'extra' has no place in the layers"]),
    ("clean tree", {}, []),
]


def run_checker(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckLayersTest(unittest.TestCase):
    def test_cases(self):
        for name, planted, said in CASES:
            with self.subTest(name):
                code, output = run_checker({**CLEAN, **planted})
                self.assertEqual(code, 1 if said else 0, output)
                for text in said:
                    self.assertIn(text, output)
                self.assertIn(f"check_layers: {len(said)} problem(s)", output)


if __name__ == "__main__":
    unittest.main()
