#!/usr/bin/env python3
"""The floor for result_list_bench's BM_GradeAndList*: the same hits graded against a title and an
artist keyword by the same rules, then sorted once by rank text (arrival order within a rank), in plain
Python.

Usage: bench/grade_sort_reference.py [count ...]   (default 1000 10000 100000)
"""
import sys
import time

TITLE, ARTIST = "夜の歌 7", "青空楽団"
RANK_TEXT = {0: "E", 1: "D", 2: "C", 3: "B", 4: "A", 5: " ★ "}


def make_hits(count):
    return [{"title": "夜の歌 %d" % (i * 7919 % 1000),
             "artist": "青空楽団" if i % 3 == 0 else "青空楽団 %d" % (i % 50),
             "summary": "静かな夜に 歌が聞こえる %d" % i,
             "url": "https://lyrics.test/%d" % i} for i in range(count)]


def normal(text):
    return text.replace("\u301c", "\uff5e").casefold()


def related(a, b):
    return bool(a) and bool(b) and (a == b or a in b or b in a)


def grade(title, artist):
    """The title-and-artist rule of the program's grading (both keywords given, no bonus)."""
    kt, ka, ft, fa = normal(TITLE), normal(ARTIST), normal(title), normal(artist)
    title_equal, artist_equal = kt == ft, ka == fa
    title_related, artist_related = related(kt, ft), related(ka, fa)
    long_title = 3 * len(TITLE.encode()) < len(title.encode())
    if title_equal and artist_equal:
        return 5
    if title_equal and artist_related:
        return 4 if long_title else 5
    if title_equal:
        return 2 if long_title else 3
    if (ft.startswith(kt) or kt.startswith(ft)) and artist_equal:
        return 5
    if title_related and artist_equal:
        return 4
    if artist_equal:
        return 3
    if title_related and artist_related:
        return 3 if long_title else 4
    if title_related:
        return 2 if long_title else 3
    if artist_related:
        return 3
    return 2


def run(count):
    hits = make_hits(count)
    best = None
    for _ in range(3):
        start = time.perf_counter()
        rows = []
        for hit in hits:
            rank = grade(hit["title"], hit["artist"])
            rows.append((RANK_TEXT[rank], hit["title"], hit["artist"], hit["summary"], hit["url"]))
        rows.sort(key=lambda row: row[0])
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    print("python grade+sort %7d hits: %9.3f ms" % (count, best * 1000))


if __name__ == "__main__":
    for arg in sys.argv[1:] or ["1000", "10000", "100000"]:
        run(int(arg))
