"""Extraction of the helper's sites from saved pages."""

import os
import unittest

from qv_core import fetch
from qv_core.errors import HelperError
from qv_core.sites import genius, joysound

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "helper")


def page(name, charset=None):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return fetch.decode(f.read(), charset)


class GeniusTest(unittest.TestCase):
    def test_song_page(self):
        result = genius.extract(page("genius_song.html", "utf-8"))
        self.assertEqual(set(result), {"title", "artist", "lyrics"})
        self.assertEqual(result["title"], "Lanterns (Live)")
        self.assertEqual(result["artist"], "Pale Harbor & The Tides")
        self.assertEqual(result["lyrics"], "\n".join([
            "[Verse 1]",
            "We hung our lanterns",
            "on the harbour wall",
            "and waited for the boats & the \"night\"",
            "",
            "[Chorus]",
            "Lanterns, lanterns \u2014 burning low",
            "[Verse 2]",
            "Salt on the windows",
            "light on the sea",
        ]))

    def test_page_without_lyrics_is_an_error(self):
        with self.assertRaises(HelperError) as caught:
            genius.extract(page("genius_no_lyrics.html"))
        self.assertEqual(str(caught.exception), genius.NOT_FOUND)

    def test_title_forms(self):
        rows = [
            ("A – B Lyrics | Genius Lyrics", ("B", "A")),
            ("A\u00a0–\u00a0B - Remix Lyrics", ("B - Remix", "A")),
            ("Only A Title", None),
        ]
        for text, expected in rows:
            with self.subTest(text=text):
                self.assertEqual(genius.split_title(text), expected)


class JoysoundTest(unittest.TestCase):
    def test_song_page(self):
        result = joysound.extract(page("joysound_song.html"))
        self.assertEqual(result["title"], "春の坂道")
        self.assertEqual(result["artist"], "架空楽団")
        self.assertEqual(result["credit"], "作詞\u3000山田　花子\n作曲\u3000佐藤 一郎")
        self.assertEqual(result["lyrics"],
                         "さくら 舞う 坂道を\nふたりで 歩いた\n「また あした」と & 手を振った\n春の 夕暮れ")

    def test_old_page_in_shift_jis(self):
        result = joysound.extract(page("joysound_old_cp932.html"))
        self.assertEqual((result["title"], result["artist"]), ("夏の終わり", "架空楽団"))
        self.assertEqual(result["credit"], "作詞\u3000山田 花子\n作曲\u3000佐藤 一郎\n編曲\u3000鈴木 三郎")
        self.assertEqual(result["lyrics"], "夏の 終わりの 花火\nソーダ水 ～ 表示①")

    def test_page_without_lyrics_is_an_error(self):
        with self.assertRaises(HelperError):
            joysound.extract("<html><title>曲／歌手-カラオケ・歌詞検索｜JOYSOUND.com</title><body></body></html>")


class AddressTest(unittest.TestCase):
    def test_site_addresses(self):
        rows = [
            (genius, "https://genius.com/Pale-harbor-lanterns-lyrics", True),
            (genius, "http://GENIUS.com/x-lyrics", True),
            (genius, "https://genius.com.evil.example/x-lyrics", False),
            (genius, "https://notgenius.com/x-lyrics", False),
            (genius, "file:///etc/passwd", False),
            (genius, "ftp://genius.com/x", False),
            (genius, "", False),
            (joysound, "https://www.joysound.com/web/search/song/12345", True),
            (joysound, "http://joysound.com/ex/search/karaoke/_selSongNo_1_songwords.htm", True),
            (joysound, "https://genius.com/x-lyrics", False),
            (joysound, "https://[::1", False),
        ]
        for site, url, ok in rows:
            with self.subTest(url=url):
                if ok:
                    site.check_url(url)
                else:
                    with self.assertRaises(HelperError):
                        site.check_url(url)


if __name__ == "__main__":
    unittest.main()
