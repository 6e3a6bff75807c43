"""Fetching one page: http and https only, redirects bounded and kept on the site, a time limit and a
size limit, the proxy taken from the environment (http_proxy, https_proxy, no_proxy)."""

import re
import socket
import urllib.error
import urllib.parse
import urllib.request

from qv_core.errors import HelperError

USER_AGENT = ("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_12_3) AppleWebKit/602.4.8 "
              "(KHTML, like Gecko) Version/10.0.3 Safari/602.4.8")
TIME_LIMIT = 20  # seconds for each connection step; the program kills the helper later
MAX_BYTES = 8 * 1024 * 1024
MAX_REDIRECTS = 10

BAD_URL = "URLが不正です。"


def check_address(url, belongs):
    """Raises HelperError unless url is an http(s) address whose host belongs(host)."""
    try:
        parts = urllib.parse.urlsplit(url)
        host = parts.hostname or ""
    except ValueError:
        raise HelperError(BAD_URL) from None
    if parts.scheme.lower() not in ("http", "https") or not host or not belongs(host.lower()):
        raise HelperError(BAD_URL)


class _Redirects(urllib.request.HTTPRedirectHandler):
    max_redirections = MAX_REDIRECTS

    def __init__(self, belongs):
        super().__init__()
        self._belongs = belongs

    def http_error_302(self, req, fp, code, msg, headers):
        # Checked before urllib looks at the target itself, so every refusal reads the same.
        target = headers.get("location") or headers.get("uri")
        if target:
            try:
                check_address(urllib.parse.urljoin(req.full_url, target), self._belongs)
            except HelperError:
                fp.close()
                raise
        return super().http_error_302(req, fp, code, msg, headers)

    http_error_301 = http_error_303 = http_error_307 = http_error_308 = http_error_302


_META_CHARSET = re.compile(rb"""<meta[^>]+charset\s*=\s*["']?\s*([A-Za-z0-9_.:-]+)""", re.IGNORECASE)


# Japanese pages labelled Shift_JIS are written in its Windows form (circled digits, wave dash).
_WINDOWS_FORMS = {"shift_jis": "cp932", "shift-jis": "cp932", "sjis": "cp932", "x-sjis": "cp932",
                  "ms_kanji": "cp932", "windows-31j": "cp932"}


def decode(body, declared):
    """The page as text: the declared charset, else the one its meta tag names, else UTF-8."""
    names = [declared] if declared else []
    found = _META_CHARSET.search(body[:4096])
    if found:
        names.append(found.group(1).decode("ascii"))
    names = [_WINDOWS_FORMS.get(name.lower(), name) for name in names]
    for name in names + ["utf-8"]:
        try:
            return body.decode(name, errors="replace")
        except LookupError:
            continue
    return body.decode("utf-8", errors="replace")


def fetch_text(url, belongs):
    """The page at url as text; every address on the way must satisfy belongs(host)."""
    check_address(url, belongs)
    opener = urllib.request.build_opener(urllib.request.ProxyHandler(), _Redirects(belongs))
    request = urllib.request.Request(url, headers={"User-Agent": USER_AGENT})
    try:
        with opener.open(request, timeout=TIME_LIMIT) as response:
            body = response.read(MAX_BYTES + 1)
            charset = response.headers.get_content_charset()
    except urllib.error.HTTPError as error:
        raise HelperError("ページを取得できませんでした（HTTP %d）。" % error.code) from None
    except (socket.timeout, TimeoutError):
        raise HelperError("サイトから応答がありませんでした。") from None
    except urllib.error.URLError as error:
        reason = error.reason
        if isinstance(reason, (socket.timeout, TimeoutError)):
            raise HelperError("サイトから応答がありませんでした。") from None
        if isinstance(reason, HelperError):
            raise reason from None
        raise HelperError("サイトに接続できませんでした（%s）。" % _short(reason)) from None
    except (OSError, ValueError) as error:
        raise HelperError("サイトに接続できませんでした（%s）。" % _short(error)) from None
    if len(body) > MAX_BYTES:
        raise HelperError("ページが大きすぎます。")
    return decode(body, charset)


def _short(reason):
    if isinstance(reason, OSError) and reason.strerror:
        return reason.strerror
    return type(reason).__name__
