"""JOYSOUND song pages (both address forms of the site): title and artist from the page title
"Title／Artist-カラオケ・歌詞検索｜JOYSOUND.com" (or og:title), the credit from the lyricist,
composer and arranger entries (作詞, 作曲, 編曲, as label and value in a dt/dd pair or as
"作詞：name"), the lyrics from the element with the id "lyrics" (or the class "lyrics" or
"songwords"), lines broken with <br>."""

import re

from qv_core.errors import HelperError
from qv_core.markup import clean_lines, parse, squash
from qv_core.sites.common import NOT_FOUND, Site, title_and_artist

CREDIT_LABELS = ("作詞", "作曲", "編曲")
CREDIT_SEPARATOR = "\u3000"  # label, ideographic space, name: the credit line form of Japanese sites

_SITE = Site("joysound.com")
belongs = _SITE.belongs
check_url = _SITE.check_url

_SUFFIX = re.compile(r"\s*[-｜|]\s*(カラオケ|JOYSOUND).*$")


def split_title(text):
    """(title, artist) of "Title／Artist-カラオケ・歌詞検索｜JOYSOUND.com"; None for another form."""
    text = _SUFFIX.sub("", squash(text))
    title, slash, artist = text.rpartition("／")
    if not slash or not title.strip() or not artist.strip():
        return None
    return title.strip(), artist.strip()


_CREDIT_TEXT = re.compile(r"^(%s)\s*[：:]\s*(.+)$" % "|".join(CREDIT_LABELS))


def credit_lines(root):
    found = {}
    for dt in root.find_all(lambda e: e.tag == "dt"):
        label = squash(dt.text())
        if label in CREDIT_LABELS and label not in found:
            siblings = dt.parent.children
            following = siblings[siblings.index(dt) + 1:]
            dd = next((e for e in following if not isinstance(e, str) and e.tag == "dd"), None)
            if dd is not None and squash(dd.text()):
                found[label] = squash(dd.text())
    for element in root.iter():
        if element.tag in ("script", "style"):
            continue
        own = "".join(c for c in element.children if isinstance(c, str))
        match = _CREDIT_TEXT.match(squash(own))
        if match and match.group(1) not in found:
            found[match.group(1)] = match.group(2)
    return "\n".join(label + CREDIT_SEPARATOR + found[label] for label in CREDIT_LABELS if label in found)


def _lyrics_element(root):
    by_id = root.find(lambda e: e.get("id") == "lyrics")
    if by_id is not None:
        return by_id
    return root.find(lambda e: e.tag not in ("body", "html") and
                     any(c in ("lyrics", "songwords") for c in e.classes()))


def extract(page):
    root = parse(page)
    element = _lyrics_element(root)
    lyrics = clean_lines(element.text()) if element is not None else ""
    if not lyrics:
        raise HelperError(NOT_FOUND)
    title, artist = title_and_artist(root, split_title)
    return {"title": title, "artist": artist, "credit": credit_lines(root), "lyrics": lyrics}
