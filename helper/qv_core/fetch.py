"""Fetching one page: http and https only, redirects bounded and kept on the site, a time limit and a
size limit, the proxy taken from the environment (http_proxy, https_proxy, no_proxy)."""

import os
import re
import socket
import time
import urllib.error
import urllib.parse
import urllib.request

from qv_core.errors import HelperError, ProxyAuthError

# The program hands its network policy over in the environment; these stand in when it does not
# (the helper run by hand).
_DEFAULTS = {"QV_USER_AGENT": ("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_12_3) AppleWebKit/602.4.8 "
                               "(KHTML, like Gecko) Version/10.0.3 Safari/602.4.8"),
             "QV_MAX_BYTES": "16777216", "QV_MAX_REDIRECTS": "10", "QV_CONNECT_TIME": "15",
             "QV_TIME_LIMIT": "30", "QV_SCHEMES": "http,https"}
_READ_SIZE = 65536


class Policy:
    """User agent, size, redirect and time limits and schemes, as the program set them."""

    def __init__(self, environ=None):
        environ = os.environ if environ is None else environ
        value = lambda name: environ.get(name) or _DEFAULTS[name]
        number = lambda name: _positive(value(name), int(_DEFAULTS[name]))
        self.user_agent = value("QV_USER_AGENT")
        self.max_bytes = number("QV_MAX_BYTES")
        self.max_redirects = number("QV_MAX_REDIRECTS")
        self.connect_time = number("QV_CONNECT_TIME")
        self.time_limit = number("QV_TIME_LIMIT")
        self.schemes = tuple(s.strip().lower() for s in value("QV_SCHEMES").split(",") if s.strip())

    def too_large(self):
        return "受信したデータが %d MB を超えたため、ダウンロードを中止しました。" % (self.max_bytes // (1024 * 1024))


def _positive(text, default):
    try:
        number = int(text)
    except ValueError:
        return default
    return number if number > 0 else default


BAD_URL = "URLが不正です。"
PROXY_AUTH = "プロキシサーバがユーザ名とパスワードを求めています（407）。"


def check_address(url, belongs, schemes=("http", "https")):
    """Raises HelperError unless url is an address of an allowed scheme whose host belongs(host)."""
    try:
        parts = urllib.parse.urlsplit(url)
        host = parts.hostname or ""
    except ValueError:
        raise HelperError(BAD_URL) from None
    if parts.scheme.lower() not in schemes or not host or not belongs(host.lower()):
        raise HelperError(BAD_URL)


class _Redirects(urllib.request.HTTPRedirectHandler):
    def __init__(self, belongs, policy):
        super().__init__()
        self._belongs = belongs
        self._schemes = policy.schemes
        self.max_redirections = policy.max_redirects

    def http_error_302(self, req, fp, code, msg, headers):
        # Checked before urllib looks at the target itself, so every refusal reads the same.
        target = headers.get("location") or headers.get("uri")
        if target:
            try:
                check_address(urllib.parse.urljoin(req.full_url, target), self._belongs, self._schemes)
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


def fetch_text(url, belongs, policy=None):
    """The page at url as text; every address on the way must satisfy belongs(host)."""
    policy = policy or Policy()
    check_address(url, belongs, policy.schemes)
    opener = urllib.request.build_opener(urllib.request.ProxyHandler(), _Redirects(belongs, policy))
    request = urllib.request.Request(url, headers={"User-Agent": policy.user_agent})
    deadline = time.monotonic() + policy.time_limit
    try:
        with opener.open(request, timeout=policy.connect_time) as response:
            body = _read_bounded(response, policy, deadline)
            charset = response.headers.get_content_charset()
    except urllib.error.HTTPError as error:
        error.close()
        if error.code == 407:
            raise ProxyAuthError(PROXY_AUTH) from None
        raise HelperError("ページを取得できませんでした（HTTP %d）。" % error.code) from None
    except (socket.timeout, TimeoutError):
        raise HelperError("サイトから応答がありませんでした。") from None
    except urllib.error.URLError as error:
        reason = error.reason
        if isinstance(reason, (socket.timeout, TimeoutError)):
            raise HelperError("サイトから応答がありませんでした。") from None
        if isinstance(reason, HelperError):
            raise reason from None
        if _tunnel_needs_credentials(reason):
            raise ProxyAuthError(PROXY_AUTH) from None
        raise HelperError("サイトに接続できませんでした（%s）。" % _short(reason)) from None
    except (OSError, ValueError) as error:
        raise HelperError("サイトに接続できませんでした（%s）。" % _short(error)) from None
    return decode(body, charset)


def _read_bounded(response, policy, deadline):
    """The body as it comes, ended at the size limit or the deadline, whichever comes first."""
    parts, size = [], 0
    while True:
        if time.monotonic() > deadline:
            raise TimeoutError()
        part = response.read1(_READ_SIZE) if hasattr(response, "read1") else response.read(_READ_SIZE)
        if not part:
            return b"".join(parts)
        size += len(part)
        if size > policy.max_bytes:
            raise HelperError(policy.too_large())
        parts.append(part)


def _tunnel_needs_credentials(reason):
    # An https page through the proxy: http.client reports the refused tunnel as an OSError.
    return isinstance(reason, OSError) and "Tunnel connection failed: 407" in str(reason)


def _short(reason):
    if isinstance(reason, OSError) and reason.strerror:
        return reason.strerror
    return type(reason).__name__
