#!/usr/bin/env bash
# scripts/lib.sh's start_session and stop_session, as .ci/run starts and
# stops the plain build, called by a shell without job control
# (CI's) and by one with it (a developer's, here set -m), both stopping at
# a failed command as .ci/run does, whose exit calls the stop: it ends
# every process of the session, those in process groups of their own as
# well (as ninja starts its compilers), and its waiter. A process left
# running is named, then ended by its id.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

failed=0
for control in "" "set -m"; do
  what=${control:-"no job control"}
  out=$folder/out
  bash -c "set -euo pipefail; $control"'
    source "$1/scripts/lib.sh"
    sid_file=$2/sid
    start_session "$sid_file" "$2/log" "set -m; sleep 300 & sleep 300 & wait"
    waiter=$!
    # The session and its two process groups up, within ten seconds.
    for _ in $(seq 200); do
      sid=$(cat "$sid_file")
      [ -n "$sid" ] && [ "$(pgrep -c -s "$sid")" -ge 3 ] && break
      sleep 0.05
    done
    echo "sid $sid"
    echo "up $(pgrep -c -s "$sid")"
    stop_session "$sid_file" "$waiter"
    echo stopped
    # Those not ended: an ended one may wait to be reaped.
    echo "left $(ps -s "$sid" -o stat=,pid= | awk "\$1 !~ /^Z/ { print \$2 }" | tr "\n" " ")"
    kill -0 "$waiter" 2>/dev/null && echo "waiter $waiter"
    exit 0' stop-test "$root" "$folder" >"$out" 2>"$folder/err"
  sid=$(sed -n 's/^sid //p' "$out")
  up=$(sed -n 's/^up //p' "$out")
  left=$(sed -n 's/^left //p' "$out" | xargs)
  if [ "${up:-0}" -lt 3 ]; then
    echo "FAILED ($what): the session did not start its processes: $(cat "$out" "$folder/err")"
    failed=1
  fi
  if ! grep -qx stopped "$out"; then
    echo "FAILED ($what): the caller did not go on after the stop: $(cat "$folder/err")"
    failed=1
  fi
  if [ -n "$left" ]; then
    echo "FAILED ($what): processes of session $sid left after the stop: $(ps -o pid=,args= -p "${left// /,}" | xargs)"
    kill -KILL $left 2>/dev/null
    failed=1
  fi
  if grep -q '^waiter ' "$out"; then
    echo "FAILED ($what): the session's waiter still runs after the stop"
    failed=1
  fi
  [ "$failed" -eq 0 ] && echo "ok ($what): $up processes of session $sid started, none left after the stop"
done

# The shell that started the session killed outright, as a CI stopped with
# SIGKILL is, which runs no trap: the session ends itself within seconds.
bash -c '
  source "$1/scripts/lib.sh"
  start_session "$2/sid" "$2/log" "set -m; sleep 300 & sleep 300 & wait"
  wait' killed-test "$root" "$folder" >/dev/null 2>&1 &
owner=$!
sid=
for _ in $(seq 200); do
  sid=$(cat "$folder/sid" 2>/dev/null)
  [ -n "$sid" ] && [ "$(pgrep -c -s "$sid")" -ge 3 ] && break
  sleep 0.05
done
if [ -z "$sid" ]; then
  echo "FAILED (starter killed): the session did not start"
  failed=1
else
  kill -KILL "$owner"
  wait "$owner" 2>/dev/null
  left=
  for _ in $(seq 100); do
    left=$(ps -s "$sid" -o stat=,pid= | awk '$1 !~ /^Z/ { print $2 }' | xargs)
    [ -z "$left" ] && break
    sleep 0.1
  done
  if [ -n "$left" ]; then
    echo "FAILED (starter killed): processes of session $sid left 10 s after: $(ps -o pid=,args= -p "${left// /,}" | xargs)"
    kill -KILL $left 2>/dev/null
    failed=1
  else
    echo "ok (starter killed): session $sid ended itself"
  fi
fi
exit "$failed"
