#!/bin/sh
# Prints "true" when the lyrics Quavero shows are complete, else "false".
# Usage: quavero-ready.sh
here=$(readlink -f "$0")
reply=$("${here%/*}/quavero-call.sh" IsLyricsReady) || exit $?
printf '%s\n' "${reply##* }"
