#!/bin/sh
# Prints the version of the running Quavero as a number (2.554 for 2.5.5.4).
# Usage: quavero-version.sh
here=$(readlink -f "$0")
reply=$("${here%/*}/quavero-call.sh" GetVersion) || exit $?
printf '%s\n' "${reply##* }"
