#!/bin/sh
# Prints the title, the artist, the lyrics, or the whole text Quavero shows (the default).
# Usage: quavero-lyrics.sh [title|artist|lyrics|all]
here=$(readlink -f "$0")
case "${1-all}" in
  title) flags="boolean:true boolean:false boolean:false" ;;
  artist) flags="boolean:false boolean:true boolean:false" ;;
  lyrics) flags="boolean:false boolean:false boolean:true" ;;
  all) flags="boolean:false boolean:false boolean:false" ;;
  *) exec "${here%/*}/quavero-call.sh" --usage "$0 [title|artist|lyrics|all]" "$0 [title|artist|lyrics|all]" ;;
esac
# $flags is one of the fixed lists above, split into its words on purpose.
# shellcheck disable=SC2086
reply=$("${here%/*}/quavero-call.sh" GetLyricsText $flags boolean:false) || exit $?
printf '%s\n' "${reply#   }"
