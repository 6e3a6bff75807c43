"""Fetching through urllib against a local server: redirects stay on the site, errors are messages."""

import http.server
import os
import threading
import time
import unittest

from qv_core import fetch
from qv_core.errors import HelperError


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path in ("/endless", "/trickle"):
            return self.stream(0.05 if self.path == "/trickle" else 0)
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

    def stream(self, pause):
        self.send_response(200)
        self.end_headers()
        try:
            while True:
                self.wfile.write(b"<p>filler</p>" * (1 if pause else 4096))
                self.wfile.flush()
                time.sleep(pause)
        except OSError:
            pass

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

    def test_the_programs_policy_bounds_hostile_answers(self):
        policy = fetch.Policy({"QV_MAX_BYTES": str(1024 * 1024), "QV_TIME_LIMIT": "1", "QV_MAX_REDIRECTS": "3",
                               "QV_USER_AGENT": "agent/1"})
        rows = [
            ("/endless", "受信したデータが 1 MB を超えたため、ダウンロードを中止しました。"),
            ("/trickle", "サイトから応答がありませんでした。"),
            ("/loop", "ページを取得できませんでした（HTTP 302）。"),
        ]
        for path, message in rows:
            with self.subTest(path=path):
                started = time.monotonic()
                with self.assertRaises(HelperError) as caught:
                    fetch.fetch_text(self.base + path, self.local, policy)
                self.assertEqual(str(caught.exception), message)
                self.assertLess(time.monotonic() - started, 10)

    def test_the_policy_comes_from_the_environment_with_defaults(self):
        policy = fetch.Policy({"QV_MAX_BYTES": "oops", "QV_SCHEMES": "https", "QV_USER_AGENT": "agent/1"})
        self.assertEqual(policy.max_bytes, 16 * 1024 * 1024)
        self.assertEqual(policy.schemes, ("https",))
        self.assertEqual(policy.user_agent, "agent/1")
        with self.assertRaises(HelperError):
            fetch.fetch_text(self.base + "/sjis", self.local, policy)


if __name__ == "__main__":
    unittest.main()
