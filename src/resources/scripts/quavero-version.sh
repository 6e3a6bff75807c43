#!/bin/sh
# Prints the version of the running Quavero as a number (2.554 for 2.5.5.4).
# Usage: quavero-version.sh
reply=$(dbus-send --session --print-reply=literal --dest=app.quavero.Quavero /app/quavero/Quavero \
  app.quavero.Quavero1.GetVersion) || exit $?
printf '%s\n' "${reply##* }"
