#!/usr/bin/env python3
"""The page parsers against their floor, in alternating rounds of the same run: each round times the
program's parse (bench_sites, Google Benchmark's mean over its own iterations) and then the floor's
(parsers_floor.py, the mean over its iterations), and the medians of all rounds are compared.

Usage: bench/floor/parsers_rounds.py BENCH_SITES [--rounds N]   (default 15)
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

CASES = {"utanet": "UtaNetPage", "unknown_sjis": "UnknownShiftJIS", "unknown_euc": "UnknownGuessedEUC"}
FLOOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "parsers_floor.py")


def program_round(bench):
    out = subprocess.run([bench, "--benchmark_filter=^(%s)$" % "|".join(CASES.values()),
                          "--benchmark_format=json", "--benchmark_min_time=0.2"],
                         check=True, capture_output=True, text=True).stdout
    times = {b["name"]: b["real_time"] for b in json.loads(out)["benchmarks"]}  # microseconds
    return {page: times[name] for page, name in CASES.items()}


def floor_round(folder):
    out = subprocess.run([sys.executable, FLOOR, folder, "--iterations", "60", *CASES],
                         check=True, capture_output=True, text=True).stdout
    return {line.split()[0]: float(line.split()[1]) for line in out.splitlines()}


def main():
    bench, rounds = sys.argv[1], 15
    if "--rounds" in sys.argv:
        rounds = int(sys.argv[sys.argv.index("--rounds") + 1])
    with tempfile.TemporaryDirectory() as folder:
        print(subprocess.run([bench, "--dump-pages=" + folder], check=True, capture_output=True,
                             text=True).stdout[:2000])
        program, floor = {p: [] for p in CASES}, {p: [] for p in CASES}
        for _ in range(rounds):
            for p, t in program_round(bench).items():
                program[p].append(t)
            for p, t in floor_round(folder).items():
                floor[p].append(t)
    print("%-14s %12s %12s %8s   (medians of %d alternating rounds)" % ("page", "program us", "floor us", "floor/x", rounds))
    for p in CASES:
        a, b = statistics.median(program[p]), statistics.median(floor[p])
        print("%-14s %12.1f %12.1f %7.1fx" % (p, a, b, b / a))


if __name__ == "__main__":
    main()
