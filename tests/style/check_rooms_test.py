#!/usr/bin/python3
"""scripts/check-rooms.py over small trees of its own: each a git repository with an order of
rooms in docs/architecture.md and a few sources, the includes between them being the case."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "check-rooms.py")

ORDER = """# Rooms

<!-- the order of rooms, read by scripts/check-rooms.py -->
```
text        words
stream      the decoder
viewer/osd  the on-screen text
```
"""

# A tree every case starts from: each room's file includes only what comes before it.
BASE = {
    "text/words.h": "#pragma once\n",
    "text/words.cpp": '#include "text/words.h"\n',
    "stream/decoder.h": '#pragma once\n#include "text/words.h"\n',
    "stream/decoder.cpp": '#include "stream/decoder.h"\n#include <vector>\n',
    "viewer/osd/boxes.h": '#pragma once\n#include "stream/decoder.h"\n',
    "viewer/osd/boxes.cpp": '#include "viewer/osd/boxes.h"\n#include "boxes.h"\n',
    "tests/stream/decoder_test.cpp": '#include "viewer/osd/boxes.h"\n',
}

# name, files changed or added, the faults said (each a part of one line), in any order
CASES = [
    ("an ordered tree passes", {}, []),
    ("an include from a later room", {"stream/decoder.cpp": '#include "stream/decoder.h"\n#include "viewer/osd/boxes.h"\n'},
     ["stream/decoder.cpp:2: includes viewer/osd/boxes.h, from viewer/osd, which comes after stream",
      "an include circle between stream/decoder, viewer/osd/boxes"]),
    ("an include beside the file, from a later room", {"text/words.cpp": '#include "words.h"\n#include "../stream/decoder.h"\n'},
     ["text/words.cpp:2: includes stream/decoder.h, from stream, which comes after text",
      "an include circle between stream/decoder, text/words"]),
    ("a header and a source that include each other's",
     {"text/count.h": '#pragma once\n', "text/count.cpp": '#include "text/count.h"\n#include "text/words.h"\n',
      "text/words.h": '#pragma once\n#include "text/count.h"\n'},
     ["an include circle between text/count, text/words: text/count.cpp:2 -> text/words; text/words.h:2 -> text/count"]),
    ("a circle round three files of one room",
     {"text/a.h": '#include "text/b.h"\n', "text/b.h": '#include "text/c.h"\n', "text/c.h": "#pragma once\n",
      "text/c.cpp": '#include "text/c.h"\n#include "text/a.h"\n'},
     ["an include circle between text/a, text/b, text/c"]),
    ("a per-system source counts with its header",
     {"text/clock.h": "#pragma once\n", "text/linux/clock.cpp": '#include "text/clock.h"\n#include "text/words.h"\n',
      "text/words.cpp": '#include "text/words.h"\n#include "text/clock.h"\n'},
     ["an include circle between text/clock, text/words"]),
    ("a room including a test", {"stream/decoder.cpp": '#include "tests/stream/decoder_test.cpp"\n'},
     ["stream/decoder.cpp:1: includes tests/stream/decoder_test.cpp, which no room of the program may use"]),
    ("a file in no room of the order", {"viewer/window/presenter.cpp": '#include "viewer/osd/boxes.h"\n'},
     ["viewer/window/presenter.cpp: in no room of the order"]),
]


def run_on(files):
    with tempfile.TemporaryDirectory(prefix="morqa-rooms-") as top:
        for path, text in {**BASE, **files, "docs/architecture.md": ORDER}.items():
            os.makedirs(os.path.join(top, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(top, path), "w", encoding="utf-8") as out:
                out.write(text)
        subprocess.run(["git", "init", "-q", top], check=True)
        subprocess.run(["git", "-C", top, "add", "-A"], check=True)
        done = subprocess.run([sys.executable, SCRIPT, top], capture_output=True, text=True)
        return done.returncode, [line for line in done.stdout.splitlines() if line]


class CheckRoomsTest(unittest.TestCase):
    def test_cases(self):
        for name, files, faults in CASES:
            with self.subTest(name):
                status, lines = run_on(files)
                self.assertEqual(status, 1 if faults else 0, lines)
                self.assertEqual(len(lines), len(faults), lines)
                for fault in faults:
                    self.assertTrue(any(fault in line for line in lines), f"{fault!r} not in {lines}")

    def test_a_tree_without_an_order_is_refused(self):
        for page, said in (("# Rooms\n", "has no order of rooms"), (None, "no order of rooms to keep")):
            with self.subTest(said), tempfile.TemporaryDirectory(prefix="morqa-rooms-") as top:
                os.makedirs(os.path.join(top, "docs"))
                if page is not None:
                    with open(os.path.join(top, "docs", "architecture.md"), "w", encoding="utf-8") as out:
                        out.write(page)
                subprocess.run(["git", "init", "-q", top], check=True)
                done = subprocess.run([sys.executable, SCRIPT, top], capture_output=True, text=True)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assertIn(said, done.stderr)


if __name__ == "__main__":
    unittest.main()
