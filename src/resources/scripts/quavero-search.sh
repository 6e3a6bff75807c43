#!/bin/sh
# Starts a keyword search in Quavero's search window; give at least one keyword.
# Usage: quavero-search.sh TITLE [ARTIST [LYRICS [TV-PROGRAMME]]]   (an empty argument leaves it out)
here=$(readlink -f "$0")
if [ $# -lt 1 ] || [ $# -gt 4 ]; then
  exec "${here%/*}/quavero-call.sh" --usage "$0 タイトル [アーティスト [歌詞 [番組名]]]" \
    "$0 TITLE [ARTIST [LYRICS [TV-PROGRAMME]]]"
fi
"${here%/*}/quavero-call.sh" Search string:"$1" string:"${2-}" string:"${3-}" string:"${4-}" >/dev/null
