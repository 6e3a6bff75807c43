"""The helper's command line and its one-object JSON answer."""

import json
import unittest

from qv_core import main
from qv_core.errors import HelperError

SONG = """<html><head><title>A – B Lyrics | Genius Lyrics</title></head>
<body><div data-lyrics-container="true">line 1<br>行 2</div></body></html>"""


class RunTest(unittest.TestCase):
    def run_helper(self, args, url, fetched=SONG):
        calls = []

        def fake_fetch(address, belongs):
            calls.append(address)
            if isinstance(fetched, Exception):
                raise fetched
            return fetched

        code, text = main.run(args, {"QV_URL": url}, fake_fetch)
        return code, text, calls

    def test_success_prints_one_object(self):
        code, text, calls = self.run_helper(["download", "genius"], "https://genius.com/a-b-lyrics")
        self.assertEqual(code, 0)
        self.assertEqual(json.loads(text), {"title": "B", "artist": "A", "lyrics": "line 1\n行 2"})
        self.assertIn("行 2", text)  # UTF-8, not escaped
        self.assertEqual(calls, ["https://genius.com/a-b-lyrics"])

    def test_failures_print_a_message_and_exit_non_zero(self):
        rows = [
            (["download", "genius"], "file:///etc/passwd", SONG, "URLが不正です。"),
            (["download", "joysound"], "https://genius.com/a-b-lyrics", SONG, "URLが不正です。"),
            (["download", "genius"], "https://genius.com/x", HelperError("ページを取得できませんでした（HTTP 404）。"),
             "ページを取得できませんでした（HTTP 404）。"),
            (["download", "genius"], "https://genius.com/x", ZeroDivisionError(), "ZeroDivisionError"),
            (["download", "utanet"], "https://genius.com/x", SONG, "utanet"),
            (["fetch", "genius"], "https://genius.com/x", SONG, "使い方"),
            ([], "https://genius.com/x", SONG, "使い方"),
        ]
        for args, url, fetched, message in rows:
            with self.subTest(args=args, url=url):
                code, text, calls = self.run_helper(args, url, fetched)
                self.assertNotEqual(code, 0)
                self.assertIn(message, text)
                with self.assertRaises(ValueError):
                    json.loads(text)
        # A refused address is never fetched.
        self.assertEqual(self.run_helper(["download", "genius"], "file:///x")[2], [])


if __name__ == "__main__":
    unittest.main()
