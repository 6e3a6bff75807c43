#!/bin/sh
# Hands a lyrics-page address (http or https) to Quavero, which queues it for download.
# Usage: quavero-download.sh ADDRESS
here=$(readlink -f "$0")
[ $# -eq 1 ] || exec "${here%/*}/quavero-call.sh" --usage "$0 アドレス" "$0 ADDRESS"
"${here%/*}/quavero-call.sh" QueueDownload string:"$1" >/dev/null
