#!/usr/bin/env python3
"""How many folder boundaries of src/ the road of one bus QueueDownload crosses before the lyrics are in
the track: counted on the program itself, from a record of its own calls.

    bench/road_crossings.py              # builds build-road/ and counts, three runs
    bench/road_crossings.py --walk       # also prints each crossing, in the order it was first made
    bench/road_crossings.py --no-build --runs 5

The program is built into build-road/ (RelWithDebInfo) with QV_ROAD_TRACE: every function of src/ is
compiled with -finstrument-functions (Qt's headers and the generated code left out), and
bench/road/CallTrace.cpp records each call and return, on every thread, from the first call of
QVXService::QueueDownload to the first return of trackfile::TagLibLyricsStore::Write, the moment the
lyrics are in the track. bench/road_bench plays the road: the program started in a temporary home on a
private bus, a player playing a song whose file lies in that home, a user whose downloads go into the
playing track without a question, and a page queued over the bus once the program has settled. Nothing
else is asked of the program meanwhile, so what it runs then is the road.

The record is read back as call trees, one per thread and event: a call that the event loop delivers (all
that comes through App::notify: the bus call, a timer, a queued call, a socket's or a child's news, the
events a nested wait serves) starts a tree; a direct call, a virtual call and a signal's direct delivery
belong to the tree of the function that made them. A crossing is a call from a function of one folder
(src/X, src/ui/X) into a function of another; each pair of caller and callee counts once, however often
it is made (a parser calls the same helper for every line). The debug log (util/DebugLog), which serves
every floor, is no boundary. Two counts are given: every crossing, and those between the program's parts,
which leave out calls into the helpers of the two lowest floors (util, platform) and a value's
construction, copy, comparison and destruction (a record handed along is no step of the road).
"""
import argparse
import collections
import os
import re
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TREE = os.path.join(ROOT, "build-road")
FROM = "QVXService::QueueDownload(QString const&)"
TO = "trackfile::TagLibLyricsStore::Write(QString const&, QString const&, trackfile::FileIdentity const&)"
# Calls under it come from the event loop.
DELIVERY = "App::notify(QObject*, QEvent*)"
EVERY_FLOOR = ("util/DebugLog",)
# The two lowest floors' helpers, which every floor calls.
HELPERS = ("util", "platform")


def build():
    args = ["cmake", "-S", ROOT, "-B", TREE, "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DQV_BUILD_TESTS=OFF",
            "-DQV_BUILD_BENCH=ON", "-DQV_ROAD_TRACE=ON"]
    if subprocess.run(["which", "ninja"], capture_output=True).returncode == 0:
        args += ["-G", "Ninja"]
    if not os.path.exists(os.path.join(TREE, "CMakeCache.txt")):
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    jobs = os.environ.get("QV_BUILD_JOBS", str(os.cpu_count()))
    subprocess.run(["cmake", "--build", TREE, "--parallel", jobs, "--target", "quavero", "road_bench"], check=True)


def mangled(program, wanted):
    """The linker's names of the functions named `wanted` (demangled)."""
    plain = subprocess.run(["nm", program], capture_output=True, text=True, check=True).stdout.splitlines()
    names = [line.split()[-1] for line in plain if len(line.split()) == 3]
    demangled = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True,
                               check=True).stdout.splitlines()
    found = {}
    for name, readable in zip(names, demangled):
        if readable in wanted:
            found[readable] = name
    missing = [w for w in wanted if w not in found]
    if missing:
        sys.exit("not in the program: " + ", ".join(missing))
    return found


def read_trace(path):
    with open(path, "rb") as f:
        data = f.read()
    base = struct.unpack_from("<Q", data, 0)[0]
    events = [struct.unpack_from("<QQQQ", data, 8 + 32 * i) for i in range((len(data) - 8) // 32)]
    return base, [e for e in events if e[0]]


def resolve(program, base, addresses):
    """Each address: (function name, folder of src/ it lives in, or None)."""
    addresses = sorted(addresses)
    out = subprocess.run(["addr2line", "-f", "-C", "-e", program] + ["%x" % (a - base) for a in addresses],
                         capture_output=True, text=True, check=True).stdout.splitlines()
    table = {}
    for i, address in enumerate(addresses):
        name, place = out[2 * i], out[2 * i + 1]
        path = os.path.normpath(place.split(":")[0])
        rel = os.path.relpath(path, os.path.join(ROOT, "src")) if path.startswith(os.path.join(ROOT, "src")) else None
        folder = None
        if rel:
            parts = rel.split("/")
            folder = "/".join(parts[:2]) if parts[0] == "ui" and len(parts) > 2 else parts[0]
            if any(rel.startswith(p) for p in EVERY_FLOOR):
                folder = "*"
        table[address] = (name, folder, rel)
    return table


def trees(events, names):
    """The call trees: each with its thread, its root and its calls (caller, callee) in order."""
    stacks = collections.defaultdict(list)  # per thread: (function, its tree; none for a delivery)
    forest = []
    for fn, _site, thread, kind in events:
        stack = stacks[thread]
        if kind == 0:
            if names[fn][0] == DELIVERY:
                stack.append((fn, None))
                continue
            top, tree = stack[-1] if stack else (None, None)
            if tree is None:
                tree = {"thread": thread, "root": fn, "calls": [], "functions": {fn}}
                forest.append(tree)
            else:
                tree["calls"].append((top, fn))
                tree["functions"].add(fn)
            stack.append((fn, tree))
        else:
            # A return whose call came before the record began (the bus call's dispatch) matches nothing.
            depth = next((d for d in range(len(stack) - 1, -1, -1) if stack[d][0] == fn), None)
            if depth is not None:
                del stack[depth:]
    return forest


def value_member(name):
    """A constructor, destructor, assignment or comparison: a value made, copied, compared or let go."""
    plain = name.split("(")[0]
    parts = plain.split("::")
    return "~" in plain or "operator=" in plain or (len(parts) >= 2 and parts[-1] == parts[-2].split("<")[0])


def crossings(forest, names):
    """The pairs of caller and callee in different folders, in the order first made, and how many calls
    crossed in all."""
    seen, every = {}, 0
    for tree in forest:
        for caller, callee in tree["calls"]:
            a, b = names[caller][1], names[callee][1]
            if a is None or b is None or "*" in (a, b) or a == b:
                continue
            every += 1
            seen.setdefault((caller, callee), None)
    return list(seen), every


def between_parts(pairs, names):
    return [(c, d) for c, d in pairs
            if names[c][1] not in HELPERS and names[d][1] not in HELPERS and not value_member(names[d][0])]


def one_run(program, symbols, keep=None, record=None):
    """The call trees of one road, and the functions' names."""
    with tempfile.TemporaryDirectory() as folder:
        trace = record or keep or os.path.join(folder, "road.trace")
        if not record:
            if os.path.exists(trace):
                os.remove(trace)
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QV_BENCH_PROGRAM=program, QV_BENCH_ROAD_TRACE=trace,
                       QV_BENCH_ROAD_FROM=symbols[FROM], QV_BENCH_ROAD_TO=symbols[TO])
            subprocess.run([os.path.join(TREE, "bench", "road_bench")], env=env, check=True,
                           stdout=subprocess.DEVNULL)
        if not os.path.exists(trace):
            sys.exit("the program wrote no record: the lyrics never reached the track")
        base, events = read_trace(trace)
    names = resolve(program, base, {e[0] for e in events})
    return trees(events, names), names, len(events) // 2


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--walk", action="store_true", help="print the crossings of the first run")
    parser.add_argument("--trees", action="store_true", help="print the call trees of the first run")
    parser.add_argument("--keep", help="keep the first run's record in this file")
    parser.add_argument("--record", help="count on a record kept before (with --keep) instead of running")
    parser.add_argument("--program", help="another traced build of the program (an older one, say)")
    args = parser.parse_args()
    if not args.no_build and not args.record and not args.program:
        build()
    program = os.path.abspath(args.program) if args.program else os.path.join(TREE, "quavero")
    symbols = mangled(program, [FROM, TO])
    counts = []
    for run in range(1 if args.record else args.runs):
        forest, names, calls = one_run(program, symbols, args.keep if run == 0 else None, args.record)
        pairs, every = crossings(forest, names)
        parts = between_parts(pairs, names)
        counts.append((len(pairs), len(parts)))
        if run > 0:
            print("run %d: %d crossings, %d between the program's parts" % (run + 1, len(pairs), len(parts)))
            continue
        if args.trees:
            for tree in forest:
                across = sum(1 for c, d in tree["calls"] if names[c][1] != names[d][1])
                print("thread %d  %-10s %s (%d calls, %d across)" % (tree["thread"], names[tree["root"]][1],
                                                                   names[tree["root"]][0][:90], len(tree["calls"]),
                                                                   across))
        if args.walk:
            for caller, callee in pairs:
                mark = "*" if (caller, callee) in parts else " "
                print("%s %-10s -> %-10s %s -> %s" % (mark, names[caller][1], names[callee][1],
                                                       names[caller][0][:70], names[callee][0][:70]))
        folders = collections.Counter((names[c][1], names[d][1]) for c, d in pairs)
        print("folder pairs (%d): %s" % (len(folders), ", ".join("%s->%s %d" % (a, b, n)
                                                                  for (a, b), n in sorted(folders.items()))))
        print("run 1: %d calls recorded in %d call trees, %d of them across" % (calls, len(forest), every))
        print("run 1: %d crossings, %d between the program's parts" % (len(pairs), len(parts)))
    for label, i in (("crossings", 0), ("between the program's parts", 1)):
        values = sorted(c[i] for c in counts)
        print("%s: median %d (%d-%d) of %d runs" % (label, values[len(values) // 2], values[0], values[-1],
                                                     len(values)))


if __name__ == "__main__":
    main()
