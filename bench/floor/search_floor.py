#!/usr/bin/env python3
"""The floor for search_bench's engine pages: each engine's result page read in plain Python (str methods
and re), the same cuts the program makes, on the very pages the benchmark reads (written by
`search_bench --dump-pages=DIR`): the page decoded, the hits' table cut out, every row cut into its
fields, tags removed, references decoded and addresses made absolute.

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


def between(text, start, end):
    """The text after start up to end, or to the text's end (letter case ignored); empty without start."""
    low = text.lower()
    i = low.find(start.lower())
    if i < 0:
        return ""
    i += len(start)
    j = low.find(end.lower(), i)
    return text[i:j] if j >= 0 else text[i:]


def cut_at(text, end):
    j = text.lower().find(end.lower())
    return text[:j] if j >= 0 else text


def resolve(origin, base, location):
    if location.lower().startswith(("http://", "https://")):
        return location
    if location.startswith("/") and not location.startswith("//"):
        return origin + location
    return urljoin(base, location)


def clean(text):
    return html.unescape(TAGS.sub("", text))


UTAMAP_ROW = re.compile(re.escape("</tr><tr bgColor=#ffffff>"), re.I)
UTAMAP_TD = re.compile("<td ", re.I)
UTAMAP_HREF = re.compile(r'<a href="(.*?)">', re.I | re.S)
UTAMAP_A = re.compile("<a href", re.I)
UTAMAP_NEXT = re.compile(r"次の (\d\d?) 件に続く")


def utamap(page):
    text = page.decode("cp932" if b"charset=shift_jis" in page.lower() else "utf-8", "replace")
    if "歌詞" not in text and "うたまっぷ" not in text:
        text = page.decode("euc_jp", "replace")
    parts = UTAMAP_ROW.split(text, 1)
    part = cut_at(parts[1], "</table>") if len(parts) > 1 else ""
    if not part or "全 0 件" in part:
        return []
    hits = []
    for row in UTAMAP_ROW.split(part):
        m = UTAMAP_HREF.search(row)
        url = resolve("http://www.utamap.com", "http://www.utamap.com/", m.group(1) if m else "")

        def cell(s):
            return html.unescape(between(s, ">", "<"))
        a = UTAMAP_A.split(row, 1)
        title = cell(cut_at(a[1], "</a>")) if len(a) > 1 else ""
        tds = UTAMAP_TD.split(row)
        cells = [cell(cut_at(tds[n], "</td>")) if n < len(tds) else "" for n in range(2, 7)]
        hits.append((url, title, *cells))
    has_next = UTAMAP_NEXT.search(text) is not None
    return hits, has_next


UTANET_TABLE = re.compile(r'<tbody class="songlist-table-body">(.*?)</tbody>', re.I | re.S)
UTANET_SONG = re.compile(r'<a href="/song/(.*?)/"', re.I | re.S)
UTANET_TR = re.compile("</tr>", re.I)
UTANET_TD = re.compile("</td>", re.I)


def utanet(page):
    text = page.decode("utf-8", "replace")
    if not text or "該当する歌詞" in text:
        return []
    text = text.replace("\t", "").replace("\r", "").replace("\n", "")
    m = UTANET_TABLE.search(text)
    hits = []
    for row in UTANET_TR.split(m.group(1) if m else "")[:-1]:
        cells = UTANET_TD.split(row) + [""] * 6
        song = UTANET_SONG.search(row)
        hits.append(("https://www.uta-net.com/song/" + (song.group(1) if song else ""),
                     clean(cut_at(cells[0], "</span>")), clean(cells[1]), clean(cells[2]), clean(cells[3]),
                     clean(cells[5])))
    return hits


ENGLISH_TABLE = re.compile(re.escape('<table cellpadding=2 cellspacing=0 border=0 width="100%">') + "(.*?)" +
                           re.escape('</table></td><td width="160">'), re.I | re.S)
ENGLISH_ROW = re.compile(re.escape("<br></td></tr>"), re.I)
ENGLISH_NONE = re.compile("No songs in our database matched", re.I)
ENGLISH_MORE = re.compile("More Songs &gt;&gt;&gt;", re.I)


def english(page):
    text = page.decode("latin-1")
    if ENGLISH_NONE.search(text):
        return []
    m = ENGLISH_TABLE.search(text)
    table = m.group(1) if m else ""
    table = html.unescape(table.replace("\t", "").replace("\r", "").replace("\n", "").replace("\x92", "'"))
    hits = []
    for row in ENGLISH_ROW.split(table)[:-1]:
        href = UTAMAP_HREF.search(row)
        hits.append((resolve("http://lyrics.astraweb.com", "http://lyrics.astraweb.com/", href.group(1) if href else ""),
                     TAGS.sub("", between(row, "<b>", "</b>")).strip(),
                     TAGS.sub("", between(row, "Artist:", "</a>")).strip(),
                     "Album: " + TAGS.sub("", between(row, "Album:", "</tr>")).strip()))
    return hits, ENGLISH_MORE.search(text) is not None


KASHIGET_BLOCK = re.compile(r'<div id="search-result">(.*?)</ul>', re.I | re.S)
KASHIGET_PIECE = re.compile("</li><li>", re.I)
KASHIGET_CREDIT = re.compile("<em></em></p>", re.I)


def kashiget(page):
    text = page.decode("utf-8", "replace")
    if "残念ながらお探しの歌詞は見つかりませんでした" in text:
        return []
    m = KASHIGET_BLOCK.search(text)
    block = (m.group(1) if m else "").replace("\t", "").replace("\r", "").replace("\n", "")
    hits = []
    for piece in KASHIGET_PIECE.split(block) if block else []:
        writer = composer = ""
        for credit in KASHIGET_CREDIT.split(between(piece, '<div class="by">', "</div>")):
            label = clean(between(credit, "<span>", "</span>")).replace("：", "", 1)
            name = clean(between(credit, "<em>", "</em>"))
            if label == "作詞":
                writer = name
            elif label == "作曲":
                composer = name
        hits.append((resolve("http://www.kget.jp", "http://www.kget.jp/",
                             between(piece, '<a class="lyric-anchor" href="', '">')),
                     clean(between(piece, '<h2 class="title">', "</h2>")),
                     clean(between(piece, '<p class="artist">', "</p>")),
                     clean(between(between(piece, '<div class="begin">', "</div>"), "<strong>", "</strong>")),
                     writer, composer))
    return hits, "次のページ" in text


MIRELUNE_TAGS = ("TITLE", "URL", "WRITER", "COMPOSER", "LYRICS", "ANIME", "ARTIST")
MIRELUNE_RECORD = re.compile(re.escape("<!-- Result -->"), re.I)


def mirelune(page):
    hits = []
    for record in MIRELUNE_RECORD.split(page.decode("utf-8", "replace"))[:-1]:
        fields = {name: between(record, "<%s>" % name, "</%s>" % name) for name in MIRELUNE_TAGS}
        fields["ARTIST"] = between(fields["ARTIST"], "歌：", "／")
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
