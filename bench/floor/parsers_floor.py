#!/usr/bin/env python3
"""The floor for bench_sites' UtaNetPage, UnknownShiftJIS and UnknownGuessedEUC: the same cuts made in
plain Python (str methods and re), on the very pages the benchmark parses (written by
`bench_sites --dump-pages=DIR`).

Usage: bench/floor/parsers_floor.py DIR [utanet|unknown_sjis|unknown_euc ...] [--iterations N] [--print]
Prints one line per page: the mean time of one parse over N parses (default 200), in microseconds.
"""
import html
import re
import sys
import time

# Searched in the page's bytes, as the program does: only the fields are decoded, not the whole page.
UTANET_TITLE = re.compile(rb"<h2(.*?)>(.+?)</h2>", re.I)
UTANET_LINKS = {prop: re.compile(rb'<a href="([^"\r\n]+)"\s+itemprop="%s">(.+?)</a>' % prop.encode(), re.I)
                for prop in ("byArtist", "lyricist", "composer")}
# "<.+?>" with the dot taking line ends: any one character, then up to the first ">".
TAGS = re.compile(r"<!--.*?-->|<.[^>]*>", re.S)


def utanet(page):
    m = UTANET_TITLE.search(page)
    title = html.unescape(m.group(2).decode("utf-8", "replace")) if m else ""
    credit = {}
    for prop, pattern in UTANET_LINKS.items():
        m = pattern.search(page)
        credit[prop] = TAGS.sub("", html.unescape(m.group(2).decode("utf-8", "replace"))) if m else ""
    return title, credit


CHARSET = re.compile(rb"""<META\s+(name|http-equiv)=['"]Content-Type['"]\s+content=['"]text/html;\s*charset=(.*?)['"]\s*/?\s*>""",
                     re.I)
TITLE = re.compile(r"<TITLE>(.+)</TITLE>", re.I)
BLOCKS = [re.compile(p, re.I | re.S) for p in (r"<HEAD>.+?</HEAD>", r"<SCRIPT.+?</SCRIPT>", r"<STYLE.+?</STYLE>")]
BREAKS = re.compile(r"<BR>|<BR />|</div>|</blockquote>|</P>", re.I)


def decoded(page):
    """The page as text, in the encoding it declares or, failing that, the first one its bytes are
    valid in (the way a Python program would tell), decoded once."""
    m = CHARSET.search(page)
    name = m.group(2).decode("latin-1").lower() if m else ""
    if name in ("shift_jis", "shiftjis") or "sjis" in name:
        return page.decode("cp932", "replace")
    if name in ("euc-jp", "euc_jp") or "euc" in name:
        return page.decode("euc_jp", "replace")
    if name in ("utf-8", "utf8"):
        return page.decode("utf-8", "replace")
    for candidate in ("utf-8", "cp932", "euc_jp"):
        try:
            return page.decode(candidate)
        except UnicodeDecodeError:
            pass
    return page.decode("cp932", "replace")


def unknown(page):
    text = decoded(page)
    m = TITLE.search(text)
    title = html.unescape(m.group(1)).strip() if m else ""
    body = text
    for block in BLOCKS:
        body = block.sub("", body)
    body = body.replace("\r\n", "\n").replace("\r", "\n")
    body = TAGS.sub("", BREAKS.sub("\n", body))
    body = body.replace("\t", " ").replace("  ", "")
    for _ in range(3):
        body = body.replace("\n\n\n", "\n")
    for _ in range(2):
        body = body.replace("\n \n", "\n")
    return title, html.unescape(body).replace("\xa0", " ").strip()  # the program reads &nbsp; as a blank


PARSERS = {"utanet": utanet, "unknown_sjis": unknown, "unknown_euc": unknown}


def main(argv, parsers=None):
    """Times each named parser (all by default) on its page in the folder; the floors share this."""
    parsers = parsers or PARSERS
    iterations, show, names, folder = 200, False, [], None
    args = iter(argv)
    for arg in args:
        if arg == "--iterations":
            iterations = int(next(args))
        elif arg == "--print":
            show = True
        elif folder is None:
            folder = arg
        else:
            names.append(arg)
    for name in names or list(parsers):
        with open("%s/%s.html" % (folder, name), "rb") as f:
            page = f.read()
        parse = parsers[name]
        if show:
            print(name, repr(parse(page))[:400])
        start = time.perf_counter()
        for _ in range(iterations):
            parse(page)
        print("%s %.1f" % (name, (time.perf_counter() - start) / iterations * 1e6))


if __name__ == "__main__":
    main(sys.argv[1:])
