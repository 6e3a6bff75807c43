#!/bin/sh
# Switches Quavero's cooperation with the music player on or off.
# Usage: quavero-cooperation.sh on|off
here=$(readlink -f "$0")
case "${1-}" in
  on) enabled=true ;;
  off) enabled=false ;;
  *) exec "${here%/*}/quavero-call.sh" --usage "$0 on|off" "$0 on|off" ;;
esac
"${here%/*}/quavero-call.sh" SetCooperation boolean:$enabled >/dev/null
