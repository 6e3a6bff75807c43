#!/bin/sh
# Switches Quavero's cooperation with the music player on or off.
# Usage: quavero-cooperation.sh on|off
case "${1-}" in
  on) enabled=true ;;
  off) enabled=false ;;
  *) echo "usage: $0 on|off" >&2; exit 2 ;;
esac
dbus-send --session --print-reply=literal --dest=app.quavero.Quavero /app/quavero/Quavero \
  app.quavero.Quavero1.SetCooperation boolean:$enabled >/dev/null
