#!/usr/bin/env bash
# What the running program costs while nobody uses it: CPU time (share of one core) and wake-ups per
# second (voluntary context switches of all its threads: each time a thread sleeps again after waking)
# over a quiet period, after start-up has settled. The program runs as a user who has accepted the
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

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
switches() { cat /proc/"$pid"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'; }
hz=$(getconf CLK_TCK)
t0=$(ticks) s0=$(switches) w0=$(date +%s.%N)
sleep "$seconds"
t1=$(ticks) s1=$(switches) w1=$(date +%s.%N)
awk -v t="$((t1 - t0))" -v s="$((s1 - s0))" -v hz="$hz" -v w0="$w0" -v w1="$w1" -v p="$program" 'BEGIN {
  wall = w1 - w0
  printf "%s idle over %.0f s: CPU %.3f %% of a core, %.2f wake-ups/s\n", p, wall, 100 * t / hz / wall, s / wall
}'
