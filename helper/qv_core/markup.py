"""A small element tree built with the standard HTML parser, enough to find elements by tag or
attribute and to read their text with line breaks where the page breaks lines."""

import re
from html.parser import HTMLParser

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source",
        "track", "wbr"}
BLOCK = {"address", "article", "aside", "blockquote", "dd", "div", "dl", "dt", "figure", "footer", "h1",
         "h2", "h3", "h4", "h5", "h6", "header", "li", "main", "nav", "ol", "p", "pre", "section", "table",
         "tr", "ul"}
HIDDEN = {"script", "style", "template", "noscript"}

# White space that a browser collapses; U+3000 and no-break spaces are text.
_BLANKS = re.compile(r"[ \t\r\n\f]+")


def squash(text):
    """One line: runs of collapsible white space made one blank, none at either end."""
    return _BLANKS.sub(" ", text).strip(" ")


class Element:
    def __init__(self, tag, attrs, parent=None):
        self.tag = tag
        self.attrs = {name: (value if value is not None else "") for name, value in attrs}
        self.children = []
        self.parent = parent

    def get(self, name, default=""):
        return self.attrs.get(name, default)

    def classes(self):
        return self.get("class").split()

    def iter(self):
        yield self
        for child in self.children:
            if isinstance(child, Element):
                yield from child.iter()

    def find_all(self, match):
        return [e for e in self.iter() if match(e)]

    def find(self, match):
        for e in self.iter():
            if match(e):
                return e
        return None

    def raw_text(self):
        """Every text inside, scripts included, without any line breaks added."""
        return "".join(c if isinstance(c, str) else c.raw_text() for c in self.children)

    def text(self, skip=lambda e: False):
        """The visible text as a browser lays it out: white space collapsed (not inside <pre>), <br>
        and the edges of block elements end lines (a block edge never makes an empty line), blanks at
        line ends dropped; elements for which skip(e) holds are left out."""
        writer = _Writer()
        self._text(writer, skip, self.tag == "pre")
        return "\n".join(line.strip(" ") for line in "".join(writer.parts).split("\n"))

    def _text(self, writer, skip, pre):
        for child in self.children:
            if isinstance(child, str):
                writer.data(child if pre else _BLANKS.sub(" ", child))
            elif child.tag == "br":
                writer.newline()
            elif child.tag in HIDDEN or skip(child):
                continue
            else:
                block = child.tag in BLOCK
                if block:
                    writer.block_edge()
                child._text(writer, skip, pre or child.tag == "pre")
                if block:
                    writer.block_edge()


class _Writer:
    def __init__(self):
        self.parts = []
        self.line_has_text = False

    def data(self, text):
        if not text:
            return
        self.parts.append(text)
        last_line = text.rsplit("\n", 1)[-1]
        if "\n" in text:
            self.line_has_text = bool(last_line.strip(" "))
        elif last_line.strip(" "):
            self.line_has_text = True

    def newline(self):
        self.parts.append("\n")
        self.line_has_text = False

    def block_edge(self):
        if self.line_has_text:
            self.newline()


class _Builder(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Element("#document", [])
        self.open = [self.root]

    def handle_starttag(self, tag, attrs):
        element = Element(tag, attrs, self.open[-1])
        self.open[-1].children.append(element)
        if tag not in VOID:
            self.open.append(element)

    def handle_startendtag(self, tag, attrs):
        self.open[-1].children.append(Element(tag, attrs, self.open[-1]))

    def handle_endtag(self, tag):
        # Close up to the nearest open element of that name; a stray end tag is ignored.
        for i in range(len(self.open) - 1, 0, -1):
            if self.open[i].tag == tag:
                del self.open[i:]
                return

    def handle_data(self, data):
        self.open[-1].children.append(data)


def parse(text):
    builder = _Builder()
    builder.feed(text)
    builder.close()
    return builder.root


def clean_lines(text):
    """Blank lines at both ends removed, no more than one empty line in a row, no-break spaces made
    plain blanks, blanks at line ends removed."""
    lines = [line.replace("\u00a0", " ").rstrip() for line in text.replace("\r\n", "\n").split("\n")]
    out = []
    for line in lines:
        if not line and (not out or not out[-1]):
            continue
        out.append(line)
    while out and not out[-1]:
        out.pop()
    return "\n".join(out)


def meta_content(root, key):
    """The content of <meta property=key> or <meta name=key>; "" when absent."""
    found = root.find(lambda e: e.tag == "meta" and key in (e.get("property"), e.get("name")))
    return found.get("content") if found else ""


def title_text(root):
    found = root.find(lambda e: e.tag == "title")
    return squash(found.raw_text()) if found else ""
