"""Which folder of src/ may include which, and no circle of includes inside a folder.

A folder includes its own files and the floors below it, never a floor above: a window reaches a
lower floor's interface (SearchWindowLink, SearchWindowHost, MenuHandler, the preferences' change
notice, the message boxes' host) and registers itself there. Floors, top to bottom; folders on one floor may include each other.
A new folder gets its floor here first. The rooms of ui/ and trackfile/ are folders of their own; the
rest of the program reaches trackfile's rooms through its face alone.

Inside a folder, a module is its header and its units (Name.h, Name.cpp, Name_part.cpp): when a file
of one module includes another's header and a file of that one, however far round, includes the
first's, the two stand on each other and neither can be read, tested or moved alone. The piece both
need goes into a lower header of its own.
"""

import os
import re
import tempfile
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
    ["trackfile/settle"],
    ["trackfile/tags"],
    ["trackfile/journal"],
    ["trackfile", "controls"],
    ["prefs"],
    ["sites"],
    ["util"],
    ["platform", "resources"],
]

# Folders of rooms: each room (ui/main, trackfile/tags) is a folder of its own with its own floor, so that
# an include between rooms that reaches up, and so every circle between them, is caught.
ROOMED = {"ui", "trackfile"}

# A folder whose rooms stand behind one face: the rest of src/ includes that header alone.
FACES = {"trackfile": "trackfile/TrackFile.h"}

# The debug log serves every floor, the lowest too: an include of it neither reaches up nor closes a circle.
EVERY_FLOOR = {"util/DebugLog.h"}

# Includes that still reach up, each with why it stays. The list only shrinks: an entry that no
# longer occurs fails the test too, so that it is struck off.
KNOWN = {
    # The result list's contextual menus are built from its selection.
    "ui/menus/modContextualMenu.cpp -> ui/search/ResultBox.h",
    # OK in the preferences clears the main window's never-show tick of the search recommendation.
    "ui/prefs/winPrefs_bindings.cpp -> ui/main/winMain.h",
}

# Circles inside a folder that still stand, each with why, as "folder: its modules". The list only
# shrinks, as the one above: an entry that no longer occurs fails the test.
KNOWN_CIRCLES = {
    # The message boxes fall back on the Qt presenter, which implements their presenter interface.
    "util: QtMessagePresenter, modMsg",
    # The window builds its controls from the layout table; the builder puts each on the window's pages.
    "ui/prefs: PrefsLayout, winPrefs",
    # The search window closes and fills its keyword filter window, which filters the search window's list.
    "ui/search: winIncrementalSearch, winSearch",
    # The main window registers its search-window host and shows the floating lyrics; both reach back
    # to the main window's one instance.
    "ui/main: MainSearchHost, winFloatingLyrics, winMain",
    # The start-up and the quit claim and let go of the bus service, which hands its events to the program.
    "app: App, QVXService",
    # The player bridge owns its poll timer and its permission window, and writes where LyricsTarget
    # decides; each of them asks the bridge for the player's state.
    "player: LyricsTarget, iTunesInfoUpdater, modiTunes, winAutomationPermission",
}

SRC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path):
    parts = path.split("/")
    if len(parts) < 2:
        return None
    return "/".join(parts[:2]) if parts[0] in ROOMED and len(parts) > 2 else parts[0]


def includes(root):
    """(file, what it includes) for every file of root's folders, paths relative to root."""
    for top, _, files in os.walk(root):
        for name in files:
            rel = os.path.relpath(os.path.join(top, name), root).replace(os.sep, "/")
            if folder_of(rel) is None:
                continue
            with open(os.path.join(top, name), encoding="utf-8", errors="replace") as f:
                yield rel, INCLUDE.findall(f.read())


def upward_includes(root=SRC):
    floor = {name: depth for depth, names in enumerate(FLOORS) for name in names}
    found, homeless = set(), set()
    for rel, targets in includes(root):
        here = folder_of(rel)
        if here not in floor:
            homeless.add(here)
            continue
        for target in targets:
            there = folder_of(target)
            if target not in EVERY_FLOOR and there in floor and floor[there] < floor[here]:
                found.add(f"{rel} -> {target}")
    return found, homeless


def module_of(path):
    """(folder, module) of a C++ file: Name.h and Name_part.cpp are Name's; a .inc is a table of its own."""
    folder, _, name = path.rpartition("/")
    stem, _, ext = name.partition(".")
    if ext not in ("h", "cpp", "inc"):
        return None
    return folder, stem.split("_")[0] if ext != "inc" else stem


def circles(root=SRC):
    """Each circle of modules inside a folder, as "folder: its modules", with the includes that close it."""
    edges = {}  # module -> {module it includes: [the includes]}
    for rel, targets in includes(root):
        here = module_of(rel)
        for target in targets:
            there = module_of(target)
            if here and there and there[0] == here[0] and there != here and target not in EVERY_FLOOR:
                edges.setdefault(here, {}).setdefault(there, []).append(f"{rel} includes {target}")
    # Tarjan's strongly connected components: a component of more than one module is a circle.
    index, low, stack, on_stack, found = {}, {}, [], set(), {}

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in edges.get(v, {}):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            ring = set()
            while True:
                w = stack.pop()
                on_stack.discard(w)
                ring.add(w)
                if w == v:
                    break
            if len(ring) > 1:
                name = f"{v[0]}: " + ", ".join(sorted(m for _, m in ring))
                found[name] = sorted(why for a in ring for b, whys in edges.get(a, {}).items() if b in ring for why in whys)

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return found


def told(found, names):
    return "\n".join(f"{name}\n" + "".join(f"    {why}\n" for why in found[name]) for name in sorted(names))


class LayeringTest(unittest.TestCase):
    def test_no_folder_includes_one_above_it(self):
        self.assertTrue(os.path.isdir(os.path.join(SRC, "app")), SRC)
        found, homeless = upward_includes()
        self.assertEqual(set(), homeless, "folders without a floor")
        self.assertEqual(set(), found - KNOWN, "includes that reach a floor above")
        self.assertEqual(set(), KNOWN - found, "listed includes that no longer occur")

    def test_only_the_face_is_included_from_outside(self):
        found = set()
        for rel, targets in includes(SRC):
            for folder, face in FACES.items():
                if rel.startswith(folder + "/"):
                    continue
                found |= {f"{rel} -> {t}" for t in targets if t.startswith(folder + "/") and t != face}
        self.assertEqual(set(), found, "includes behind a face")

    def test_no_circle_of_includes_inside_a_folder(self):
        found = circles()
        new = set(found) - KNOWN_CIRCLES
        if new:
            self.fail("circles of includes inside a folder (move the piece both need into a lower header):\n"
                      + told(found, new))
        self.assertEqual(set(), KNOWN_CIRCLES - set(found), "listed circles that no longer occur")


class CircleCheckTest(unittest.TestCase):
    """The circle check on small trees: what it must find, and what it must leave alone."""

    CASES = [
        ("a header and the other's unit",
         {"search/A.h": ["search/B.h"], "search/B.cpp": ["search/A.h"]},
         {"search: A, B": ["search/A.h includes search/B.h", "search/B.cpp includes search/A.h"]}),
        ("a unit of a split module",
         {"net/A.h": [], "net/A_part.cpp": ["net/B.h"], "net/B.h": ["net/A.h"]},
         {"net: A, B": ["net/A_part.cpp includes net/B.h", "net/B.h includes net/A.h"]}),
        ("three round, one hanging off",
         {"util/A.cpp": ["util/B.h"], "util/B.cpp": ["util/C.h"], "util/C.cpp": ["util/A.h", "util/D.h"],
          "util/D.cpp": []},
         {"util: A, B, C": ["util/A.cpp includes util/B.h", "util/B.cpp includes util/C.h",
                            "util/C.cpp includes util/A.h"]}),
        ("a chain, a module's own header, an include table",
         {"util/A.cpp": ["util/A.h", "util/B.h"], "util/A_part.cpp": ["util/A.h"], "util/B.cpp": ["util/B_keys.inc"],
          "util/B_keys.inc": [], "util/C.h": ["util/B_keys.inc"], "util/B.h": ["util/C.h"]},
         {}),
        ("two folders, each on the other",
         {"search/A.cpp": ["download/B.h"], "download/B.cpp": ["search/A.h"]}, {}),
        ("the debug log and what it logs",
         {"util/DebugLog.cpp": ["util/modVersion.h"], "util/modVersion.cpp": ["util/DebugLog.h"]}, {}),
    ]

    def test_circles_in_small_trees(self):
        for what, files, expected in self.CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                write_tree(root, files)
                self.assertEqual(expected, circles(root))

    def test_a_circle_between_rooms_reaches_up(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {"trackfile/journal/A.cpp": ["trackfile/tags/B.h", "trackfile/TrackFile.h"],
                              "trackfile/tags/B.cpp": ["trackfile/journal/A.h"], "trackfile/TrackFile.h": []})
            self.assertEqual(({"trackfile/journal/A.cpp -> trackfile/tags/B.h"}, set()), upward_includes(root))


def write_tree(root, files):
    for path, targets in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w", encoding="utf-8") as f:
            f.write("#pragma once\n" + "".join(f'#include "{t}"\n' for t in targets) + "#include <QString>\n")


if __name__ == "__main__":
    unittest.main()
