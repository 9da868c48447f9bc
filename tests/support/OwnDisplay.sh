#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb, by default 1280 x 1024 x 24), so
# that windowed test programs run side by side without taking the focus or
# the mouse from each other. The server picks a free display number itself
# (-displayfd), so servers started at the same moment do not collide.
# The server's processor time goes to standard error at the end, after the
# command's own (scripts/test adds it to the program's).
# Usage: OwnDisplay.sh [--screen WIDTHxHEIGHTxDEPTH] COMMAND [ARGUMENTS...]
set -u
screen=1280x1024x24
if [ "${1:-}" = --screen ]; then
  screen=$2
  shift 2
fi
folder=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then
    server_cpu "$server"
    kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  fi
  rm -rf "$folder"
}
# The server's user and system time so far (fields 14 and 15 of its stat,
# in clock ticks).
server_cpu() {
  local stat ticks
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  ticks=$(getconf CLK_TCK)
  echo "${stat##*) }" | awk -v ticks="$ticks" '{ printf "==== X server: %.1f s CPU\n", ($12 + $13) / ticks }' >&2
}
trap cleanup EXIT

# Its log notes each client's coming and going (-audit 4): a client it
# hung up on before letting it in shows as "disconnected" with no
# "connected" before it.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -audit 4 3>"$folder/display" 2>"$folder/server.log" &
server=$!
# A loaded machine may take many seconds to start a server; only a server
# that exits, or a minute without a display, is a failure.
for _ in $(seq 1 1200); do
  [ -s "$folder/display" ] && grep -q . "$folder/display" && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
number=$(tr -dc 0-9 <"$folder/display")
if [ -z "$number" ]; then
  echo "OwnDisplay.sh: Xvfb did not start:" >&2
  cat "$folder/server.log" >&2
  exit 1
fi
export DISPLAY=":$number"
# The server's own messages, for a program that cannot reach it.
export OWN_DISPLAY_LOG=$folder/server.log
unset XAUTHORITY
# The software GL driver draws in the program's own thread: ctest runs the
# programs side by side, and the driver's drawing threads would only add
# hand-overs between them (about a twentieth of a played test's time).
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
"$@"
