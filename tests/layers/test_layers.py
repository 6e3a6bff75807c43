"""Which folder of src/ may include which.

A folder includes its own files and the floors below it, never a floor above: a window reaches a
lower floor's interface (SearchWindowLink, SearchWindowHost, MenuHandler, the preferences' change
notice) and registers itself there. Floors, top to bottom; folders on one floor may include each other.
A new folder gets its floor here first.
"""

import os
import re
import unittest

FLOORS = [
    ["app"],
    ["diagnostics", "signin", "sound"],
    ["ui/main"],
    ["ui/search"],
    ["ui/prefs", "ui/welcome", "update"],
    ["ui/menus"],
    ["search", "download"],
    ["player", "net"],
    ["trackfile", "controls"],
    ["prefs"],
    ["sites"],
    ["util"],
    ["platform", "resources"],
]

# The debug log serves every floor, the lowest too.
EVERY_FLOOR = {"util/DebugLog.h"}

# Includes that still reach up, each with why it stays. The list only shrinks: an entry that no
# longer occurs fails the test too, so that it is struck off.
KNOWN = {
    # The result list's contextual menus are built from its selection.
    "ui/menus/modContextualMenu.cpp -> ui/search/ResultBox.h",
    # OK in the preferences clears the main window's never-show tick of the search recommendation.
    "ui/prefs/winPrefs_bindings.cpp -> ui/main/winMain.h",
    # Message dialogs read the preferences and name the player as they are shown.
    "util/modMsg.cpp -> prefs/modPrefs.h",
    "util/modMsg_dialogs.cpp -> prefs/modPrefs.h",
    "util/modMsg_dialogs.cpp -> player/modiTunes.h",
}

SRC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path):
    parts = path.split("/")
    if len(parts) < 2:
        return None
    return "/".join(parts[:2]) if parts[0] == "ui" and len(parts) > 2 else parts[0]


def upward_includes():
    floor = {name: depth for depth, names in enumerate(FLOORS) for name in names}
    found, homeless = set(), set()
    for top, _, files in os.walk(SRC):
        for name in files:
            rel = os.path.relpath(os.path.join(top, name), SRC).replace(os.sep, "/")
            here = folder_of(rel)
            if here is None:
                continue
            if here not in floor:
                homeless.add(here)
                continue
            with open(os.path.join(top, name), encoding="utf-8", errors="replace") as f:
                for target in INCLUDE.findall(f.read()):
                    there = folder_of(target)
                    if target not in EVERY_FLOOR and there in floor and floor[there] < floor[here]:
                        found.add(f"{rel} -> {target}")
    return found, homeless


class LayeringTest(unittest.TestCase):
    def test_no_folder_includes_one_above_it(self):
        self.assertTrue(os.path.isdir(os.path.join(SRC, "app")), SRC)
        found, homeless = upward_includes()
        self.assertEqual(set(), homeless, "folders without a floor")
        self.assertEqual(set(), found - KNOWN, "includes that reach a floor above")
        self.assertEqual(set(), KNOWN - found, "listed includes that no longer occur")


if __name__ == "__main__":
    unittest.main()
