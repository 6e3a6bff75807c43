#!/bin/sh
# Hands a lyrics-page address (http or https) to Quavero, which queues it for download.
# Usage: quavero-download.sh ADDRESS
[ $# -eq 1 ] || { echo "usage: $0 ADDRESS" >&2; exit 2; }
here=$(readlink -f "$0")
"${here%/*}/quavero-call.sh" QueueDownload string:"$1" >/dev/null
