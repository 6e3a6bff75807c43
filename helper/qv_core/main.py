"""Command line: python3 -m qv_core.main download <site id>, the page address in QV_URL.

Success: exit code 0 and exactly one JSON object (UTF-8) on standard output. Failure: a short message
on standard output and a non-zero exit code; 3 when the proxy asked for a user name and password."""

import json
import os
import sys

from qv_core import fetch
from qv_core.errors import HelperError, ProxyAuthError
from qv_core.sites import SITES

EXIT_FAILED = 1
EXIT_USAGE = 2
EXIT_PROXY_AUTH = 3


def run(args, environ, fetch_page=fetch.fetch_text):
    """Returns (exit code, text for standard output)."""
    if len(args) != 2 or args[0] != "download":
        return EXIT_USAGE, "使い方: python3 -m qv_core.main download <サイトID>"
    site = SITES.get(args[1])
    if site is None:
        return EXIT_USAGE, "対応していないサイトです（%s）。" % args[1]
    try:
        url = environ.get("QV_URL", "")
        site.check_url(url)
        page = fetch_page(url, site.belongs)
        result = site.extract(page)
    except ProxyAuthError as error:
        return EXIT_PROXY_AUTH, str(error)
    except HelperError as error:
        return EXIT_FAILED, str(error)
    except Exception as error:  # a fault of the helper itself: say which, never a trace
        return EXIT_FAILED, "歌詞の取得中に予期しないエラーが発生しました（%s）。" % type(error).__name__
    return 0, json.dumps(result, ensure_ascii=False)


def main():
    code, text = run(sys.argv[1:], os.environ)
    sys.stdout.buffer.write(text.encode("utf-8"))
    sys.stdout.buffer.flush()
    return code


if __name__ == "__main__":
    sys.exit(main())
