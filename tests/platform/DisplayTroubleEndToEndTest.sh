#!/usr/bin/env bash
# The program's start on an X server in trouble (tests/support/XServerFront.py
# stands before the test's own X server and plays the trouble):
#  - a server that hangs up on the first connections, as one does with those
#    it took while resetting, is tried again, and the game starts;
#  - without a sound device the game opens its display once: it does not
#    leave the server (which then resets) only to come back at once;
#  - a server that keeps refusing ends the start within seconds, with the
#    error naming what the server answered, a lying answer too.
# usage: DisplayTroubleEndToEndTest.sh VARDELLO DEMO_DIR
set -u

if [ -z "${DISPLAY_TROUBLE_SERVER:-}" ]; then
  export DISPLAY_TROUBLE_SERVER=1
  exec bash "$(dirname "$0")/../support/OwnDisplay.sh" bash "$0" "$@"
fi

exe=$1
demo=$2
front_script=$(cd "$(dirname "$0")/../support" && pwd)/XServerFront.py
work=$(mktemp -d)
front=
cleanup() {
  [ -n "$front" ] && kill "$front" 2>/dev/null && wait "$front" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/runtime"
export XDG_DATA_HOME=$work/xdg XDG_RUNTIME_DIR=$work/runtime MESA_SHADER_CACHE_DISABLE=true
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
cd "$demo" || exit 1

failures=0
fail() {
  echo "FAIL ($what): $*"
  failures=$((failures + 1))
}

# Starts the front in MODE [ARG]; its display in `shown`.
start_front() {
  : >"$work/front.log"
  coproc FRONT { exec python3 "$front_script" "$work/front.log" "$@"; }
  front=$FRONT_PID
  shown=
  read -r -t 30 shown <&"${FRONT[0]}"
  [ -n "$shown" ] || { fail "the front did not start"; return 1; }
}

stop_front() {
  kill "$front" 2>/dev/null
  wait "$front" 2>/dev/null
  front=
}

# Runs the game on the front's display until its edition starts or it ends
# by itself (a minute at most); then asks it to close. Its output in `out`,
# whether it reached its edition in `started`.
run_game() {
  DISPLAY=$shown "$exe" demo >"$work/game.log" 2>&1 &
  local game=$!
  started=
  for _ in $(seq 1 600); do
    grep -q "edition" "$work/game.log" && { started=1; break; }
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$game" 2>/dev/null
  for _ in $(seq 1 300); do
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$game" 2>/dev/null && fail "the game did not end"
  wait "$game"
  status=$?
  out=$(cat "$work/game.log")
}

show() {
  echo "--- the game's output:"
  grep -v "^    #" <<<"$out" | head -40
  echo "--- the front's log:"
  cat "$work/front.log"
}

check_common() {
  grep -q "^SUMMARY:" <<<"$out" && fail "the sanitizers reported a fault"
  grep -q "Creating window" <<<"$out" && [ -z "$started" ] && fail "start-up made a window but did not start"
}

# Hung up on twice: SDL's own connection, then the one that asks what the
# server answers. The game tries again and starts.
what="hung up on twice"
if start_front hangup 2; then
  SDL_AUDIODRIVER=dummy run_game
  stop_front
  [ -n "$started" ] || fail "the game did not start"
  grep -q "No display could be opened" <<<"$out" && fail "the game said no display could be opened"
  grep "No window on the display yet" <<<"$out" | grep -qF "closed it without answering" || fail "no line tells that the server closed the connection unanswered"
  [ "$(grep -c "hung up" "$work/front.log")" -eq 2 ] || fail "the front did not hang up twice"
  check_common
  echo "$what: started $([ -n "$started" ] && echo yes || echo no), $(grep -c "hung up" "$work/front.log") hang-ups"
  [ "$failures" -eq 0 ] || show
fi

# Without a sound device, on a server that turns new connections away for
# three seconds after its last client leaves.
what="no sound device, resetting server"
before=$failures
if start_front reset 3; then
  SDL_AUDIODRIVER=vardello_no_such_driver run_game
  stop_front
  [ -n "$started" ] || fail "the game did not start"
  grep -q "hung up" "$work/front.log" && fail "the game left the server and came back: $(head -3 "$work/front.log")"
  [ "$(grep -c "no sound device: sound is off" <<<"$out")" -eq 1 ] || fail "not one warning about the sound device"
  check_common
  echo "$what: started $([ -n "$started" ] && echo yes || echo no), $(grep -c "hung up" "$work/front.log") hang-ups"
  [ "$failures" -eq "$before" ] || show
fi

# Refusals: the start ends, non-zero, within seconds (a minute is a hang),
# and the error says what the server answered.
for row in "refuse|Maximum number of clients reached|Maximum number of clients reached" \
           "lie||too short"; do
  IFS='|' read -r mode argument said <<<"$row"
  what="$mode"
  before=$failures
  start_front "$mode" ${argument:+"$argument"} || continue
  start=$SECONDS
  SDL_AUDIODRIVER=dummy run_game
  elapsed=$((SECONDS - start))
  stop_front
  [ -z "$started" ] || fail "the game started"
  [ "$status" -ne 0 ] || fail "the game ended with status 0"
  grep -F "ERROR" <<<"$out" | grep -F "No display could be opened (DISPLAY=\"$shown\"" | grep -qF "\"$said" ||
    fail "no error naming $shown and the server's answer \"$said\""
  grep -q "refused" "$work/front.log" || fail "the front refused nothing"
  check_common
  echo "$what: status $status after ${elapsed} s, $(grep -c "refused" "$work/front.log") refusals"
  [ "$failures" -eq "$before" ] || show
done

[ "$failures" -eq 0 ] || exit 1
echo "display trouble end to end: all passed"
