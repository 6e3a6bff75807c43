"""Genius song pages: the lyrics are in the elements marked data-lyrics-container="true" (lines broken
with <br>; headings inside marked data-exclude-from-selection are not lyrics); title and artist come
from the page title "Artist – Title Lyrics | Genius Lyrics" (or og:title in the same form)."""

import re

from qv_core.errors import HelperError
from qv_core.markup import clean_lines, parse
from qv_core.sites.common import NOT_FOUND, Site, title_and_artist

_SITE = Site("genius.com")
belongs = _SITE.belongs
check_url = _SITE.check_url

_TITLE = re.compile(r"^(?P<artist>.+?)\s+[\u2013\u2014-]\s+(?P<title>.+?)(?:\s+Lyrics)?(?:\s*\|\s*Genius.*)?$")


def split_title(text):
    """(title, artist) of "Artist – Title Lyrics | Genius Lyrics"; None when the text has another form."""
    found = _TITLE.match(text.replace("\u00a0", " ").strip())
    if not found:
        return None
    return found.group("title").strip(), found.group("artist").strip()


def _excluded(element):
    return element.get("data-exclude-from-selection") == "true"


def extract(page):
    root = parse(page)
    containers = root.find_all(lambda e: e.get("data-lyrics-container") == "true")
    if not containers:  # the older layout
        containers = root.find_all(lambda e: e.tag == "div" and "lyrics" in e.classes())
    # Containers are cut wherever the page puts something between them, even mid-verse.
    lyrics = clean_lines("\n".join(c.text(skip=_excluded).strip("\n") for c in containers))
    if not lyrics:
        raise HelperError(NOT_FOUND)
    title, artist = title_and_artist(root, split_title)
    return {"title": title, "artist": artist, "lyrics": lyrics}
