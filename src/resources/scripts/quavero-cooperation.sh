#!/bin/sh
# Switches Quavero's cooperation with the music player on or off.
# Usage: quavero-cooperation.sh on|off
case "${1-}" in
  on) enabled=true ;;
  off) enabled=false ;;
  *) echo "usage: $0 on|off" >&2; exit 2 ;;
esac
here=$(readlink -f "$0")
"${here%/*}/quavero-call.sh" SetCooperation boolean:$enabled >/dev/null
