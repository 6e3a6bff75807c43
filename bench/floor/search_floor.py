#!/usr/bin/env python3
"""The floor for search_bench's engine pages: each engine's result page read in plain Python (str methods
and re), the same cuts the program makes, on the very pages the benchmark reads (written by
`search_bench --dump-pages=DIR`): the page decoded, the hits' table cut out, every row cut into its
fields, tags removed, references decoded and addresses made absolute. As a lean Python program does it:
the letter case of the page (or of the table) is folded once, the markers are found there and the
original is sliced at the same places.

Usage: bench/floor/search_floor.py DIR [utamap|utanet|english|kashiget|mirelune|websearch ...]
       [--iterations N] [--print]
Prints one line per page: the mean time of one read over N reads (default 200), in microseconds.
"""
import html
import json
import re
import sys
from urllib.parse import urljoin

from parsers_floor import main

TAGS = re.compile(r"<!--.*?-->|<.+?>", re.S)


def fold(text):
    """The text in lower case, once for the whole page, positions kept: markers are found here and the
    original is sliced at the same places."""
    low = text.lower()
    # A few letters grow when lowered (U+0130); then only those stay as they are.
    return low if len(low) == len(text) else "".join(c if len(c.lower()) != 1 else c.lower() for c in text)


def cutter(text, low):
    """between(lo, hi, start, end): the text after start up to end, or to hi, within text[lo:hi]; empty
    without start. The markers are given in lower case and found in low."""
    def between(lo, hi, start, end):
        i = low.find(start, lo, hi)
        if i < 0:
            return ""
        i += len(start)
        j = low.find(end, i, hi)
        return text[i:j if j >= 0 else hi]
    return between


def pieces(low, lo, hi, sep):
    """The bounds of the fields of low[lo:hi] cut at sep, in order."""
    out = []
    at = low.find(sep, lo, hi)
    while at >= 0:
        out.append((lo, at))
        lo = at + len(sep)
        at = low.find(sep, lo, hi)
    out.append((lo, hi))
    return out


def resolve(origin, base, location):
    if location.lower().startswith(("http://", "https://")):
        return location
    if location.startswith("/") and not location.startswith("//"):
        return origin + location
    return urljoin(base, location)


def clean(text):
    return html.unescape(TAGS.sub("", text))


UTAMAP_ROW = "</tr><tr bgcolor=#ffffff>"
UTAMAP_NEXT = re.compile(r"次の (\d\d?) 件に続く")


def utamap(page):
    text = page.decode("cp932" if b"charset=shift_jis" in page.lower() else "utf-8", "replace")
    if "歌詞" not in text and "うたまっぷ" not in text:
        text = page.decode("euc_jp", "replace")
    low = fold(text)
    first = low.find(UTAMAP_ROW)
    lo = first + len(UTAMAP_ROW) if first >= 0 else len(text)
    hi = low.find("</table>", lo)
    hi = hi if hi >= 0 else len(text)
    if lo == hi or text.find("全 0 件", lo, hi) >= 0:
        return []
    find, unescape = low.find, html.unescape

    def cell(lo, hi, end):
        """The text between the first ">" and "<" of text[lo:hi] cut at end: empty when that ">" closes end."""
        i = find(">", lo, hi)
        if i < 0 or (i + 1 - len(end) >= lo and low.startswith(end, i + 1 - len(end))):
            return ""
        j = find("<", i + 1, hi)
        return unescape(text[i + 1:j if j >= 0 else hi])
    hits = []
    for lo, hi in pieces(low, lo, hi, UTAMAP_ROW):
        href = find('<a href="', lo, hi)
        close = find('">', href + 9, hi) if href >= 0 else -1
        url = resolve("http://www.utamap.com", "http://www.utamap.com/", text[href + 9:close] if close >= 0 else "")
        a = find("<a href", lo, hi)
        title = cell(a + 7, hi, "</a>") if a >= 0 else ""
        cells = []
        td = find("<td ", lo, hi)
        td = find("<td ", td + 4, hi) if td >= 0 else -1
        for _ in range(5):
            if td < 0:
                cells.append("")
                continue
            next_td = find("<td ", td + 4, hi)
            cells.append(cell(td + 4, next_td if next_td >= 0 else hi, "</td>"))
            td = next_td
        hits.append((url, title, *cells))
    has_next = UTAMAP_NEXT.search(text) is not None
    return hits, has_next


UTANET_TABLE = '<tbody class="songlist-table-body">'
UTANET_SONG = re.compile(r'<a href="/song/(.*?)/"', re.I | re.S)


def utanet(page):
    text = page.decode("utf-8", "replace")
    if not text or "該当する歌詞" in text:
        return []
    text = text.replace("\t", "").replace("\r", "").replace("\n", "")
    low = fold(text)
    start = low.find(UTANET_TABLE)
    end = low.find("</tbody>", start + len(UTANET_TABLE)) if start >= 0 else -1
    hits = []
    if end < 0:
        return hits
    for lo, hi in pieces(low, start + len(UTANET_TABLE), end, "</tr>")[:-1]:
        cells = [text[a:b] for a, b in pieces(low, lo, hi, "</td>")] + [""] * 6
        song = UTANET_SONG.search(text, lo, hi)
        span = cells[0].lower().find("</span>")
        hits.append(("https://www.uta-net.com/song/" + (song.group(1) if song else ""),
                     clean(cells[0][:span] if span >= 0 else cells[0]), clean(cells[1]), clean(cells[2]),
                     clean(cells[3]), clean(cells[5])))
    return hits


ENGLISH_TABLE = '<table cellpadding=2 cellspacing=0 border=0 width="100%">'
ENGLISH_TABLE_END = '</table></td><td width="160">'
ENGLISH_ROW = "<br></td></tr>"


def english(page):
    text = page.decode("latin-1")
    low = text.lower()  # Latin-1 letters keep their length when lowered
    if low.find("no songs in our database matched") >= 0:
        return []
    start = low.find(ENGLISH_TABLE)
    end = low.find(ENGLISH_TABLE_END, start + len(ENGLISH_TABLE)) if start >= 0 else -1
    table = text[start + len(ENGLISH_TABLE):end] if end >= 0 else ""
    table = html.unescape(table.replace("\t", "").replace("\r", "").replace("\n", "").replace("\x92", "'"))
    tlow = fold(table)
    between, find, untag = cutter(table, tlow), tlow.find, TAGS.sub
    hits = []
    for lo, hi in pieces(tlow, 0, len(table), ENGLISH_ROW)[:-1]:
        href = find('<a href="', lo, hi)
        close = find('">', href + 9, hi) if href >= 0 else -1
        hits.append((resolve("http://lyrics.astraweb.com", "http://lyrics.astraweb.com/",
                             table[href + 9:close] if close >= 0 else ""),
                     untag("", between(lo, hi, "<b>", "</b>")).strip(),
                     untag("", between(lo, hi, "artist:", "</a>")).strip(),
                     "Album: " + untag("", between(lo, hi, "album:", "</tr>")).strip()))
    return hits, low.find("more songs &gt;&gt;&gt;") >= 0


KASHIGET_START = re.compile(re.escape('<div id="search-result">'), re.I)


def kashiget(page):
    text = page.decode("utf-8", "replace")
    if "残念ながらお探しの歌詞は見つかりませんでした" in text:
        return []
    # Only the block of hits is folded: its start is found by the regular expression.
    m = KASHIGET_START.search(text)
    end = fold(text).find("</ul>", m.end()) if m else -1
    block = text[m.end():end].replace("\t", "").replace("\r", "").replace("\n", "") if end >= 0 else ""
    low = fold(block)
    between, find = cutter(block, low), low.find
    hits = []
    for lo, hi in pieces(low, 0, len(block), "</li><li>") if block else []:
        writer = composer = ""
        by = find('<div class="by">', lo, hi)
        if by >= 0:
            by_end = find("</div>", by + 16, hi)
            for a, b in pieces(low, by + 16, by_end if by_end >= 0 else hi, "<em></em></p>"):
                label = clean(between(a, b, "<span>", "</span>")).replace("：", "", 1)
                if label == "作詞":
                    writer = clean(between(a, b, "<em>", "</em>"))
                elif label == "作曲":
                    composer = clean(between(a, b, "<em>", "</em>"))
        begin = find('<div class="begin">', lo, hi)
        begin_end = find("</div>", begin + 19, hi) if begin >= 0 else -1
        summary = between(begin + 19, begin_end if begin_end >= 0 else hi, "<strong>", "</strong>") if begin >= 0 else ""
        hits.append((resolve("http://www.kget.jp", "http://www.kget.jp/",
                             between(lo, hi, '<a class="lyric-anchor" href="', '">')),
                     clean(between(lo, hi, '<h2 class="title">', "</h2>")),
                     clean(between(lo, hi, '<p class="artist">', "</p>")), clean(summary), writer, composer))
    return hits, "次のページ" in text


MIRELUNE_TAGS = ("TITLE", "URL", "WRITER", "COMPOSER", "LYRICS", "ANIME", "ARTIST")
MIRELUNE_MARKERS = [(name, "<%s>" % name.lower(), "</%s>" % name.lower()) for name in MIRELUNE_TAGS]


def mirelune(page):
    text = page.decode("utf-8", "replace")
    low = fold(text)
    between = cutter(text, low)
    hits = []
    for lo, hi in pieces(low, 0, len(text), "<!-- result -->")[:-1]:
        fields = {name: between(lo, hi, start, end) for name, start, end in MIRELUNE_MARKERS}
        artist = fields["ARTIST"]
        at = artist.find("歌：")
        end = artist.find("／", at + 2) if at >= 0 else -1
        fields["ARTIST"] = artist[at + 2:end if end >= 0 else len(artist)] if at >= 0 else ""
        hits.append(fields)
    return hits


WEB_CALL = re.compile(r"^(.*?)\s*\(\s*(\{.+\})\s*\)\s*;\s*$", re.S)
WEB_SITES = ("www.uta-net.com", "genius.com", "www.utamap.com", "www.kget.jp", "www.kasi-time.com", "utaten.com")


def websearch(page):
    text = page.decode("utf-8", "replace").replace("\t", "").replace("\r", "").replace("\n", "")
    m = WEB_CALL.match(text)
    document = json.loads(m.group(2) if m else text)
    hits = []
    for result in document["results"]:
        url = result["unescapedUrl"]
        if url.split("/")[2] not in WEB_SITES:
            continue
        artist = html.unescape(html.unescape(TAGS.sub("", result["content"])))
        hits.append((html.unescape(html.unescape(result["titleNoFormatting"])), url, artist, TAGS.sub("", artist)))
    return hits


READERS = {"utamap": utamap, "utanet": utanet, "english": english, "kashiget": kashiget, "mirelune": mirelune,
           "websearch": websearch}


if __name__ == "__main__":
    main(sys.argv[1:], READERS)
