#!/usr/bin/env python3
"""Every figure of the speed and memory aims, in one command, on the build `./scripts/run` makes
(RelWithDebInfo, -O2): each figure is the median of several runs (--runs, at least 3) with its spread
(the lowest and highest run), the program side by side with its floor in the same run.

    bench/figures.py                 # a quiet machine
    bench/figures.py --busy          # the same while the machine also compiles the project beside it
    bench/figures.py --runs 5 --only readers,queue

It builds the program (build/, measured) and the benchmarks (build-bench/, the same flags) first,
unless --no-build; --build DIR measures the program and benchmarks of another tree of the same layout
(an older checkout's, say). The tables are printed and written to --out (default
build-bench/figures-quiet.md or figures-busy.md).

Tables:
  readers   the search engines' result-page readers against plain Python str+re (search_floor.py) and
            the lyrics-page readers against a Python doing the same cuts (parsers_floor.py)
  queue     searches and downloads to the lyrics shown against bare curls (queue_bench)
  first     the first search of a new program, sent at its first answer, 0.1 s and 1.5 s later
  startup   start to the first call answered, against a bare Qt window (startup_bench)
  idle      CPU share and wake-ups of the idle program (idle_cpu.sh)
  memory    resident memory one second after start, against a bare Qt window (startup_bench), and the
            program's peaks and resident memory around ten searches with a 3 MB result page, with
            references in its rows and without (queue_bench)
  writes    whole writes into a large track (--track-mb) with one link and two, the tag growing and
            fitting, on this disk and on disks that clone (XFS, btrfs), each round beside its floor made
            just before and after it (the synced copies the write makes, by cp), what was read and written,
            and each write alone in the bench's process (track_write_bench)

The Python floors run under /usr/bin/python3, the interpreter scripts/setup installs (QV_FLOOR_PYTHON
names another); the heading says which. Every table gives the floor's own time beside the ratio, and the heading gives what a process start
costs on the machine (one `true` started from a shell): floors that start processes (curl) weigh that
much more on a machine where it is dear, and the program starts fewer of them.
"""
import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FLOOR = os.path.join(ROOT, "bench", "floor")
# The Python floors run under the system's interpreter, the one scripts/setup installs (Debian's python3,
# built with its optimisations), not whichever python3 comes first on PATH: another build of Python (a
# version manager's, say) runs the same floor at another speed. QV_FLOOR_PYTHON names another one.
FLOOR_PYTHON = os.environ.get("QV_FLOOR_PYTHON") or next(
    (p for p in ("/usr/bin/python3",) if os.access(p, os.X_OK)), sys.executable)


def spread(values, fmt="%.2f"):
    """The median and the lowest and highest value, as one cell."""
    if not values:
        return "-"
    return (fmt + " (" + fmt + "-" + fmt + ")") % (statistics.median(values), min(values), max(values))


def run(command, env=None, timeout=900):
    full = dict(os.environ, **(env or {}))
    return subprocess.run(command, check=True, capture_output=True, text=True, env=full, timeout=timeout,
                          cwd=ROOT).stdout


def bench_json(binary, filter_, env=None, extra=()):
    out = run([binary, "--benchmark_filter=" + filter_, "--benchmark_format=json", *extra], env=env)
    return json.loads(out)["benchmarks"]


class Busy:
    """The project compiled beside the figures, over and over, from a scratch tree without the compiler
    cache, as a user's machine that also builds."""

    def __init__(self, enabled):
        self.enabled, self.process, self.folder = enabled, None, None

    def __enter__(self):
        if not self.enabled:
            return self
        self.folder = tempfile.mkdtemp(prefix="qv-busy-")
        script = ('cmake -S "$0" -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_TESTS=ON >/dev/null && '
                  'while true; do cmake --build "$1" --parallel "$(nproc)" >/dev/null 2>&1; '
                  'cmake --build "$1" --target clean >/dev/null 2>&1; done')
        self.process = subprocess.Popen(["bash", "-c", script, ROOT, self.folder + "/build"],
                                        env=dict(os.environ, CCACHE_DISABLE="1"), start_new_session=True,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(20)  # the compilers are running by then
        return self

    def __exit__(self, *exc):
        if self.process:
            os.killpg(self.process.pid, signal.SIGTERM)
            self.process.wait()
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)


def process_start_ms(runs, starts=50):
    """What one process started from a shell costs here: a shell starting `true` `starts` times, less the
    same shell running the built-in `:` as often, per start; the median of the runs and their spread."""
    def timed(command):
        begin = time.perf_counter()
        subprocess.run(["sh", "-c", "i=0; while [ $i -lt %d ]; do %s; i=$((i+1)); done" % (starts, command)],
                       check=True)
        return time.perf_counter() - begin
    per_start = []
    for _ in range(runs):
        per_start.append((timed("/bin/true") - timed(":")) * 1000 / starts)
    return per_start


def readers_table(tree, runs):
    """Each run: the program's mean per page (Google Benchmark) and then the floor's, alternately."""
    rows = []
    cases = [("search_bench", "BM_EnginePage/", "search_floor.py",
              ["utamap", "utanet", "english", "kashiget", "mirelune", "websearch"], "search result page"),
             ("bench_sites", "", "parsers_floor.py", ["utanet", "unknown_sjis", "unknown_euc"], "lyrics page")]
    names = {"utanet": "UtaNetPage", "unknown_sjis": "UnknownShiftJIS", "unknown_euc": "UnknownGuessedEUC"}
    for binary, prefix, floor, pages, kind in cases:
        exe = os.path.join(tree, "bench", binary)
        with tempfile.TemporaryDirectory() as folder:
            run([exe, "--dump-pages=" + folder])
            program = {p: [] for p in pages}
            floor_us = {p: [] for p in pages}
            for _ in range(runs):
                pattern = "^(%s)$" % "|".join(prefix + (names.get(p, p) if not prefix else p) for p in pages)
                for b in bench_json(exe, pattern, extra=["--benchmark_min_time=0.3"]):
                    name = b["name"][len(prefix):]
                    page = next(p for p in pages if (names.get(p, p) if not prefix else p) == name)
                    program[page].append(b["real_time"] * {"ms": 1000, "us": 1, "ns": 0.001}[b["time_unit"]])
                out = run([FLOOR_PYTHON, os.path.join(FLOOR, floor), folder, "--iterations", "40", *pages])
                for line in out.splitlines():
                    page, us = line.split()
                    floor_us[page].append(float(us))
        for p in pages:
            ratios = [f / a for a, f in zip(program[p], floor_us[p])]
            rows.append((kind + " " + p, spread(program[p], "%.0f"), spread(floor_us[p], "%.0f"),
                         spread(ratios, "%.1f")))
    return ("| reader | program us | floor (Python) us | floor / program (x faster) |\n|---|---|---|---|\n" +
            "".join("| %s | %s | %s | %s |\n" % r for r in rows) +
            "\nThe web-search answer's floor reads its JSON with Python's json module, which is written in C: "
            "its figure is shown for comparison, and no aim is set for it.\n")


PROGRAM = None  # the program measured: build/quavero, the one `./scripts/run` starts, unless --build


def program_env(tree):
    return {"QT_QPA_PLATFORM": "offscreen", "QV_BENCH_PROGRAM": PROGRAM}


def queue_table(tree, runs, rounds):
    cases = [("search", "search (1 hit) to winner shown"), ("search_1000_hits", "search, 1,000 hits (300 KB)"),
             ("search_10000_hits", "search, 10,000 hits (3 MB)"),
             ("search_10000_hits_english", "search, English site, 10,000 hits with references (3 MB, ISO-8859-1)"),
             ("search_10000_hits_english_first", "the same, the program's first search of it"),
             ("search_10000_hits_english_second", "the same, its second"),
             ("search_10000_hits_english_tenth", "the same, its tenth"),
             ("two_documents", "two-document download"), ("one_document", "one-document download")]
    figures = {}
    for _ in range(runs):
        b = bench_json(os.path.join(tree, "bench", "queue_bench"), "ProgramAgainstBareCurls",
                       env=dict(program_env(tree), QV_BENCH_ROUNDS=str(rounds)))[0]
        for key, value in b.items():
            if isinstance(value, (int, float)):
                figures.setdefault(key, []).append(value)
    rows = "".join("| %s | %s | %s | %s |\n" % (label, spread(figures.get(k + "_ms", []), "%.1f"),
                                                 spread(figures.get(k + "_bare_curls_ms", []), "%.1f"),
                                                 spread(figures.get(k + "_x_bare", []), "%.2f"))
                   for k, label in cases)
    return ("%d runs of %d alternating rounds; each run's figure is its median round\n\n" % (runs, rounds) +
            "| case | program ms | bare curls ms | program / curls |\n|---|---|---|---|\n" + rows +
            "| resident memory after the first round | %s MB | | |\n" % spread(figures.get("rss_after_first_round_MB", []),
                                                                         "%.1f"))


def first_table(tree, runs):
    rows = []
    for delay in (0, 100, 1500):
        figures = {}
        for _ in range(runs):
            b = bench_json(os.path.join(tree, "bench", "queue_bench"), "FirstSearch",
                           env=dict(program_env(tree), QV_BENCH_FIRST_DELAY_MS=str(delay)))[0]
            for key in ("first_search_ms", "first_search_bare_curls_ms", "first_search_x_bare", "first_search_cpu_ms",
                        "later_search_cpu_ms"):
                figures.setdefault(key, []).append(b[key])
        label = "at the first answer" if delay == 0 else "%.1f s after the first answer" % (delay / 1000)
        rows.append((label, spread(figures["first_search_ms"], "%.1f"), spread(figures["first_search_bare_curls_ms"], "%.1f"),
                     spread(figures["first_search_x_bare"], "%.2f"), spread(figures["first_search_cpu_ms"], "%.1f"),
                     spread(figures["later_search_cpu_ms"], "%.1f")))
    return ("a new program each run; CPU: the program's own, all threads\n\n"
            "| first search sent | program ms | bare curls ms | program / curls | its CPU ms | a later search's CPU ms |\n"
            "|---|---|---|---|---|---|\n" + "".join("| %s | %s | %s | %s | %s | %s |\n" % r for r in rows))


def idle_table(tree, runs, seconds):
    cpu, wakes = [], []
    for _ in range(runs):
        out = run([os.path.join(ROOT, "bench", "idle_cpu.sh"), PROGRAM, str(seconds)])
        words = out.split("CPU ")[1].split()
        cpu.append(float(words[0]))
        wakes.append(float(out.split("core, ")[1].split()[0]))
    return ("%d s each run\n\n| idle | share of one core %% | wake-ups/s |\n|---|---|---|\n| program | %s | %s |\n"
            % (seconds, spread(cpu, "%.4f"), spread(wakes, "%.2f")))


def startup_table(tree, runs, rounds):
    figures = {}
    for _ in range(runs):
        b = bench_json(os.path.join(tree, "bench", "startup_bench"), "StartUpToFirstCallAnswered",
                       env=dict(program_env(tree), QV_BENCH_ROUNDS=str(rounds)))[0]
        for key in ("program_answered_ms", "floor_answered_ms", "program_answered_x_floor"):
            figures.setdefault(key, []).append(b[key])
    return ("%d runs of %d alternating rounds; each run's figure is its median round\n\n"
            "| start to first call answered | program ms | bare Qt window ms | program / floor |\n|---|---|---|---|\n"
            "| | %s | %s | %s |\n" % (runs, rounds, spread(figures["program_answered_ms"], "%.1f"),
                                      spread(figures["floor_answered_ms"], "%.1f"),
                                      spread(figures["program_answered_x_floor"], "%.2f")))


def memory_table(tree, runs):
    program, floor = [], []
    for _ in range(runs):
        b = bench_json(os.path.join(tree, "bench", "startup_bench"), "StartUpToFirstCallAnswered",
                       env=dict(program_env(tree), QV_BENCH_ROUNDS="1"))[0]
        program.append(b["program_rss_MB"])
        floor.append(b["floor_rss_MB"])
    big = {}
    keys = ("rss_before_MB", "peak_MB", "peak_after_second_MB", "peak_after_tenth_MB", "sampled_peak_after_tenth_MB",
            "rss_after_MB", "rss_idle_MB", "search_ms", "second_search_ms", "tenth_search_ms")
    for _ in range(runs):
        for b in bench_json(os.path.join(tree, "bench", "queue_bench"), "BigPageMemory", env=program_env(tree)):
            references = b["name"].split("references:")[1].split("/")[0] == "1"
            for key in keys:
                big.setdefault((references, key), []).append(b[key])
    rows = "".join("| %s | %s |\n" % (label, " | ".join(spread(big.get((references, key), []), "%.1f") for key in keys))
                   for references, label in ((False, "without references"), (True, "with references")))
    return ("| resident memory 1 s after start | program MiB | bare Qt window MiB |\n|---|---|---|\n| | %s | %s |\n\n"
            % (spread(program, "%.1f"), spread(floor, "%.1f")) +
            "a new program each run and page, ten searches of the English site a second apart, each with a 3 MB "
            "result page (10,000 hits); peaks are VmHWM since the start, once that search's lyrics are shown, and "
            "the highest resident memory read every 2 ms through the ten searches (VmHWM is brought up to date "
            "only now and then, so memory handed back between can leave it behind); the highest run of that "
            "is the figure for every start; resident memory 3 s and 8 s after the tenth, the second once the "
            "program has gone a while without a search\n\n"
            "| page | before the searches MiB | peak, first MiB | peak, second MiB | peak, tenth MiB | highest read, "
            "ten searches MiB | 3 s after MiB | 8 s after MiB | first search ms | second ms | tenth ms |\n"
            "|---|---|---|---|---|---|---|---|---|---|---|\n" + rows)


def writes_table(tree, runs, track_mb):
    """track_write_bench's whole writes, a round per run; it gives its own medians, spreads and loads."""
    out = run([os.path.join(tree, "bench", "track_write_bench")],
              env=dict(program_env(tree), QV_BENCH_ROUNDS=str(runs), QV_BENCH_TRACK_MB=str(track_mb),
                       QV_BENCH_CASES="whole write"), timeout=7200)
    return "```\n" + out.strip() + "\n```\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--busy", action="store_true", help="compile the project beside the figures")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--rounds", type=int, default=15, help="alternating rounds in each queue_bench run")
    parser.add_argument("--idle-seconds", type=int, default=30)
    parser.add_argument("--track-mb", type=int, default=294, help="the size of the track the writes table writes")
    parser.add_argument("--only", default="readers,queue,first,startup,idle,memory,writes")
    parser.add_argument("--build", help="a tree holding quavero and bench/ (default: build-bench)")
    parser.add_argument("--program", help="another build of the program to measure with this tree's benchmarks "
                                          "(an older one, say); the readers table measures this tree's code")
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--out")
    args = parser.parse_args()
    if args.runs < 3:
        parser.error("a figure is the median of at least three runs")
    if not args.no_build:
        subprocess.run([os.path.join(ROOT, "scripts", "build"), "--program"], check=True, cwd=ROOT)
        subprocess.run([os.path.join(ROOT, "scripts", "build"), "--bench"], check=True, cwd=ROOT)
    tree = os.path.abspath(args.build or os.path.join(ROOT, "build-bench"))
    global PROGRAM
    PROGRAM = os.path.abspath(args.program) if args.program else (
        os.path.join(tree, "quavero") if args.build else os.path.join(ROOT, "build", "quavero"))
    out = args.out or os.path.join(ROOT, "build-bench", "figures-%s.md" % ("busy" if args.busy else "quiet"))
    tables = {"readers": lambda: readers_table(tree, args.runs),
              "queue": lambda: queue_table(tree, args.runs, args.rounds),
              "first": lambda: first_table(tree, args.runs),
              "startup": lambda: startup_table(tree, args.runs, args.rounds),
              "idle": lambda: idle_table(tree, args.runs, args.idle_seconds),
              "memory": lambda: memory_table(tree, args.runs),
              "writes": lambda: writes_table(tree, args.runs, args.track_mb)}
    started = time.time()
    text = "# Figures: %s, %s, %d runs; load average %.1f at the start\n\n" % (
        "the project compiled beside them (--busy)" if args.busy else "no compile started beside them", PROGRAM,
        args.runs, os.getloadavg()[0])
    floor_python = run([FLOOR_PYTHON, "-c", "import html, json, re, urllib.parse, sys; print(sys.version.split()[0])"])
    text += "Python floors run under %s (Python %s)\n\n" % (FLOOR_PYTHON, floor_python.strip())
    with Busy(args.busy):
        starts = process_start_ms(args.runs)
        line = "one process started from a shell (`true`): %s ms\n" % spread(starts, "%.2f")
        text += line + "\n"
        print(line, flush=True)
        for name in args.only.split(","):
            load = os.getloadavg()[0]
            table = tables[name]()
            text += "## %s (load average %.1f at its start)\n\n%s\n" % (name, load, table)
            print("## %s\n\n%s" % (name, table), flush=True)
    text += "took %.0f s\n" % (time.time() - started)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w") as f:
        f.write(text)
    print("written to", out)


if __name__ == "__main__":
    main()
