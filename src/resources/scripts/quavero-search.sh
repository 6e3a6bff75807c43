#!/bin/sh
# Starts a keyword search in Quavero's search window; give at least one keyword.
# Usage: quavero-search.sh TITLE [ARTIST [LYRICS [TV-PROGRAMME]]]   (an empty argument leaves it out)
if [ $# -lt 1 ] || [ $# -gt 4 ]; then
  echo "usage: $0 TITLE [ARTIST [LYRICS [TV-PROGRAMME]]]" >&2
  exit 2
fi
here=$(readlink -f "$0")
"${here%/*}/quavero-call.sh" Search string:"$1" string:"${2-}" string:"${3-}" string:"${4-}" >/dev/null
