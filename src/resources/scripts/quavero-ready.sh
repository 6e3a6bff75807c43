#!/bin/sh
# Prints "true" when the lyrics Quavero shows are complete, else "false".
# Usage: quavero-ready.sh
reply=$(dbus-send --session --print-reply=literal --dest=app.quavero.Quavero /app/quavero/Quavero \
  app.quavero.Quavero1.IsLyricsReady) || exit $?
printf '%s\n' "${reply##* }"
