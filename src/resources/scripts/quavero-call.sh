#!/bin/sh
# Calls one method of Quavero's D-Bus interface and prints the reply as dbus-send prints it; the other
# scripts go through it. When Quavero is not running, the bus starts it. Until its start-up has ended
# (it may be waiting for you to accept its terms of use or to finish its tutorial) Quavero answers
# NotStarted; the call is then made again every half second, for up to QUAVERO_WAIT seconds (120 when
# not set), and is carried out once Quavero has started. If it has not started by then, or it ends
# first, nothing is done and the script says why. Whatever it says, it says in the user's language
# (Japanese or English); the bus's own words for a failure it cannot name follow on a line of their own.
# Usage: quavero-call.sh METHOD [ARGUMENT...]   (arguments as dbus-send takes them: string:"text" ...)
# The other scripts show their own usage line through it: quavero-call.sh --usage JAPANESE ENGLISH.

# $1: the message in Japanese, $2: in English; the user's language chooses.
say() {
  case ${LANGUAGE:-${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}} in
    ja*) echo "$1" >&2 ;;
    *) echo "$2" >&2 ;;
  esac
}
if [ "${1-}" = --usage ]; then
  say "使い方: ${2-}" "usage: ${3-}"
  exit 2
fi
[ $# -ge 1 ] || { say "使い方: $0 メソッド [引数...]" "usage: $0 METHOD [ARGUMENT...]"; exit 2; }
method=$1
shift
wait=${QUAVERO_WAIT:-120}
case $wait in '' | *[!0-9]*) wait=120 ;; esac

ended() {
  say "Quaveroが起動を終える前に終了したため、何も行いませんでした。" \
    "Quavero ended before it had finished starting, so nothing was done."
  exit 1
}
# Why the call failed, from dbus-send's report of it ("Error NAME: TEXT").
failed() {
  name=${1#Error }
  name=${name%%:*}
  case $name in
    app.quavero.Quavero1.Error.NoAddress)
      say "ダウンロードする歌詞ページのアドレスが指定されていません。" "No address was given." ;;
    app.quavero.Quavero1.Error.BadAddress)
      say "受け付けられるのは、http または https で始まる32KB以下のアドレスだけです。" \
        "Only http and https addresses of at most 32 KB are accepted." ;;
    app.quavero.Quavero1.Error.NoKeywords)
      say "検索キーワードが指定されていません。" "No search keywords were given." ;;
    app.quavero.Quavero1.Error.LyricsNotReady)
      say "歌詞の準備ができていません。" "The lyrics are not ready."
      # After a failed download Quavero names the page and why: "The download of PAGE failed: CAUSE".
      detail=${1#*: }
      case $detail in
        "The download of "*" failed"*)
          page=${detail#The download of }
          page=${page%% failed*}
          cause=${detail#* failed}
          cause=${cause#.}
          cause=${cause#: }
          say "${page} のダウンロードに失敗しました。${cause}" "The download of ${page} failed. ${cause}" ;;
      esac ;;
    app.quavero.Quavero1.Error.NotAvailable)
      say "検索ウィンドウを利用できません。" "The search window is not available." ;;
    app.quavero.Quavero1.Error.QueueNotAvailable)
      say "ダウンロードの順番待ちを利用できません。" "The download queue is not available." ;;
    app.quavero.Quavero1.Error.Failed)
      say "Quaveroで問題が発生したため、要求を実行できませんでした。" "The request failed." ;;
    app.quavero.Quavero1.Error.*)
      say "Quaveroはこの要求に対応していません。" "The request is not implemented." ;;
    org.freedesktop.DBus.Error.ServiceUnknown | org.freedesktop.DBus.Error.Spawn.*)
      say "Quaveroを起動できなかったため、何も行いませんでした。" "Quavero could not be started, so nothing was done."
      echo "$1" >&2 ;;
    org.freedesktop.DBus.Error.NoReply | org.freedesktop.DBus.Error.Timeout)
      say "Quaveroから応答がありませんでした。" "Quavero did not answer."
      echo "$1" >&2 ;;
    *)
      say "Quaveroに要求を送れませんでした。" "The request could not be sent to Quavero."
      echo "$1" >&2 ;;
  esac
}

dest=app.quavero.Quavero
end=
while :; do
  # The reply goes out as it comes; what dbus-send says of a failure is kept.
  { errors=$(dbus-send --session --print-reply=literal --dest="$dest" /app/quavero/Quavero \
    "app.quavero.Quavero1.$method" "$@" 2>&1 1>&3 3>&-); } 3>&1 && exit 0
  status=$?
  case $errors in
    *app.quavero.Quavero1.Error.NotStarted*) ;;
    *)
      # The Quavero that was starting has gone (its terms of use declined, its tutorial left). While it
      # ends, its object goes before its connection does.
      if [ "$dest" != app.quavero.Quavero ]; then
        case $errors in
          *org.freedesktop.DBus.Error.ServiceUnknown* | *org.freedesktop.DBus.Error.UnknownObject*) ended ;;
        esac
      fi
      failed "$errors"
      exit "$status"
      ;;
  esac
  # From now on the very process that is starting is asked, by its unique name: the bus starts no
  # second Quavero for the call if this one ends.
  if [ -z "$end" ]; then
    end=$(($(date +%s) + wait))
    owner=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.GetNameOwner string:app.quavero.Quavero 2>/dev/null) || ended
    dest=${owner##* }
  fi
  if [ "$(date +%s)" -ge "$end" ]; then
    reason=${errors#*app.quavero.Quavero1.Error.NotStarted: }
    say "Quaveroの起動が${wait}秒以内に終わらなかったため、何も行いませんでした。${reason}" \
      "Quavero had not finished starting after $wait seconds, so nothing was done. $reason"
    exit 1
  fi
  sleep 0.5
done
