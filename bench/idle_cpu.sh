#!/usr/bin/env bash
# What the running program costs while nobody uses it: CPU time (share of one core, from the kernel's
# per-thread run time in nanoseconds) and wake-ups per second (voluntary context switches of all its
# threads: each time a thread sleeps again after waking) over a quiet period, after start-up has settled. The program runs as a user who has accepted the
# agreement and done the tutorial, on a private session bus, with the offscreen platform.
#
# Usage: bench/idle_cpu.sh [program] [seconds]     (defaults: build-bench/quavero, 30)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--inner" ]; then
  exec dbus-run-session -- "$0" --inner "${1:-build-bench/quavero}" "${2:-30}"
fi
program=$(realpath "$2")
seconds=$3

home=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT

# The version the program stores once its agreement was accepted (major*1000+minor*100+bug*10+stage).
read -r a b c d < <(sed -n 's/^project(Quavero VERSION \([0-9]*\)\.\([0-9]*\)\.\([0-9]*\)\.\([0-9]*\).*/\1 \2 \3 \4/p' CMakeLists.txt)
version=$((a * 1000 + b * 100 + c * 10 + d))
mkdir -p "$home/.config/Quavero/Quavero" "$home/run"
chmod 700 "$home/run"
printf '# Quavero 2.0 Preferences File\n\nsystem_environment\tLinux\nsystem_licence\tTrue\nsystem_version\t%s\nsystem_firstRun\tFalse\n' \
  "$version" >"$home/.config/Quavero/Quavero/preferences.quavero"

env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$home" XDG_RUNTIME_DIR="$home/run" \
  QT_QPA_PLATFORM=offscreen "$program" >/dev/null 2>&1 &
pid=$!

# Started when its name answers on the bus; then let the start-up's own work settle.
for _ in $(seq 1 600); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:app.quavero.Quavero 2>/dev/null | grep -q 'boolean true'; then
    break
  fi
  sleep 0.1
done
sleep 5

# Per thread: its id, its time on a CPU in ns and its voluntary switches. Threads are compared by id, so
# that a pool thread ending in the window (they end after 30 s without work) takes nothing away.
snapshot() {
  for task in /proc/"$pid"/task/*; do
    read -r ns _ <"$task/schedstat" 2>/dev/null || continue
    echo "${task##*/} $ns $(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status" 2>/dev/null)"
  done
}
before=$(snapshot) w0=$(date +%s.%N)
sleep "$seconds"
after=$(snapshot) w1=$(date +%s.%N)
awk -v w0="$w0" -v w1="$w1" -v p="$program" -v before="$before" 'BEGIN {
  n = split(before, lines, "\n")
  for (i = 1; i <= n; i++) { split(lines[i], f, " "); ns[f[1]] = f[2]; sw[f[1]] = f[3] }
}
{
  # A thread that began in the window counts from zero.
  cpu += $2 - ($1 in ns ? ns[$1] : 0)
  wakes += $3 - ($1 in sw ? sw[$1] : 0)
}
END {
  wall = w1 - w0
  printf "%s idle over %.0f s: CPU %.4f %% of a core, %.2f wake-ups/s\n", p, wall, 100 * cpu / 1e9 / wall, wakes / wall
}' <<<"$after"
