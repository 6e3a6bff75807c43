"""Fetching through urllib against a local server: redirects stay on the site, errors are messages."""

import http.server
import os
import threading
import unittest

from qv_core import fetch
from qv_core.errors import HelperError


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        routes = {
            "/sjis": (200, {"Content-Type": "text/html"},
                      '<meta charset="Shift_JIS"><p>歌詞</p>'.encode("cp932")),
            "/to-file": (302, {"Location": "file:///etc/passwd"}, b""),
            "/to-other": (302, {"Location": "http://other.example/"}, b""),
            "/to-sjis": (301, {"Location": "/sjis"}, b""),
            "/missing": (404, {}, b"gone"),
            "/loop": (302, {"Location": "/loop"}, b""),
        }
        status, headers, body = routes.get(self.path, (404, {}, b""))
        self.send_response(status)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class FetchTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"):
            os.environ.pop(name, None)
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.base = "http://127.0.0.1:%d" % cls.server.server_address[1]

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def local(self, host):
        return host == "127.0.0.1"

    def test_page_decoded_from_its_meta_charset(self):
        self.assertIn("<p>歌詞</p>", fetch.fetch_text(self.base + "/to-sjis", self.local))

    def test_failures(self):
        rows = [
            ("/to-file", "URLが不正です。"),
            ("/to-other", "URLが不正です。"),
            ("/missing", "ページを取得できませんでした（HTTP 404）。"),
            ("/loop", "ページを取得できませんでした（HTTP 302）。"),
        ]
        for path, message in rows:
            with self.subTest(path=path):
                with self.assertRaises(HelperError) as caught:
                    fetch.fetch_text(self.base + path, self.local)
                self.assertEqual(str(caught.exception), message)

    def test_unreachable_site(self):
        with self.assertRaises(HelperError) as caught:
            fetch.fetch_text("http://127.0.0.1:1/", self.local)
        self.assertIn("サイトに接続できませんでした", str(caught.exception))


if __name__ == "__main__":
    unittest.main()
