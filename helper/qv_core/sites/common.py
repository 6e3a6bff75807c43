"""What the site readers share: which hosts belong to a site, and title and artist from the page."""

from qv_core import fetch
from qv_core.errors import HelperError
from qv_core.markup import meta_content, title_text

NOT_FOUND = "歌詞が見つかりませんでした。"


class Site:
    def __init__(self, domain):
        self.domain = domain

    def belongs(self, host):
        return host == self.domain or host.endswith("." + self.domain)

    def check_url(self, url):
        fetch.check_address(url, self.belongs)


def title_and_artist(root, split_title):
    """(title, artist) from og:title, else from the page title, each read by split_title."""
    names = split_title(meta_content(root, "og:title")) or split_title(title_text(root))
    if not names:
        raise HelperError("曲名とアーティスト名が見つかりませんでした。")
    return names
