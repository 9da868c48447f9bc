#!/usr/bin/env bash
# The program on the demo data folder with DISPLAY naming an X server that
# is not there and no driver asked for: it stops at once, with a message
# that names the display, and a non-zero status, rather than playing on
# SDL's off-screen driver with no window. Where SDL_VIDEODRIVER asks for a
# driver, that driver stands: start-up goes on to make its window, and
# where the asked driver cannot open the display either, the game says so
# in as many error lines as without it.
# usage: NoDisplayEndToEndTest.sh VARDELLO DEMO_DIR
set -u

exe=$1
demo=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No Wayland socket to fall back to, nothing written to the user's folders.
mkdir -m 700 "$work/runtime"
export XDG_DATA_HOME=$work/xdg XDG_RUNTIME_DIR=$work/runtime SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
cd "$demo" || exit 1

# A display number no server holds: Xvfb -displayfd takes the lowest free
# ones, so one far above them stays free while this runs.
number=
for candidate in $(seq $((7000 + RANDOM % 1000)) 8999); do
  if [ ! -e "/tmp/.X11-unix/X$candidate" ] && [ ! -e "/tmp/.X$candidate-lock" ]; then
    number=$candidate
    break
  fi
done
[ -n "$number" ] || { echo "FAIL: no free display number"; exit 1; }
export DISPLAY=":$number"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A start-up that should end by itself within seconds (about one, sanitized;
# a display where nothing listens is not tried again); 25 on a loaded
# machine is a hang. Both runs stay within ctest's minute.
run() {
  local start=$SECONDS
  timeout -k 3 25 "$exe" "$@" >"$work/out.log" 2>&1
  status=$?
  elapsed=$((SECONDS - start))
}

message="No display could be opened (DISPLAY=\":$number\""

run
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  fail "with DISPLAY=:$number the game was still running after 25 s"
elif [ "$status" -eq 0 ]; then
  fail "with DISPLAY=:$number the game ended with status 0"
fi
grep -qF "$message" "$work/out.log" || fail "no message naming DISPLAY=:$number"
grep "ERROR" "$work/out.log" | grep -qF "no X server listens on \":$number\"" ||
  fail "no error telling that no X server listens on :$number"
grep -q "Creating window" "$work/out.log" && fail "start-up went on to make a window"
grep -q "^SUMMARY:" "$work/out.log" && fail "the sanitizers reported a fault"
echo "DISPLAY=:$number: status $status after ${elapsed} s"
[ "$failures" -eq 0 ] || cat "$work/out.log"
errors=$(grep -c "ERROR" "$work/out.log")

# The X11 driver asked for on the same missing display: SDL refuses it at
# its start, and nothing listens there to try again: as many error lines as
# the default driver gives, one of them naming the display.
before=$failures
SDL_VIDEODRIVER=x11 run
[ "$status" -ne 0 ] || fail "SDL_VIDEODRIVER=x11: the game ended with status 0"
x11_errors=$(grep -c "ERROR" "$work/out.log")
[ "$x11_errors" -eq "$errors" ] ||
  fail "SDL_VIDEODRIVER=x11: $x11_errors error lines, where the default driver gives $errors"
grep -F "ERROR" "$work/out.log" | grep -qF "DISPLAY=\":$number\"" ||
  fail "SDL_VIDEODRIVER=x11: no error names DISPLAY=:$number"
echo "SDL_VIDEODRIVER=x11: status $status, $x11_errors error lines (default driver: $errors)"
[ "$failures" -eq "$before" ] || cat "$work/out.log"

before=$failures
SDL_VIDEODRIVER=dummy run
grep -q "Creating window" "$work/out.log" || fail "SDL_VIDEODRIVER=dummy: start-up stopped before its window"
grep -qF "No display could be opened" "$work/out.log" && fail "SDL_VIDEODRIVER=dummy: the asked driver was refused"
echo "SDL_VIDEODRIVER=dummy: status $status after ${elapsed} s"
[ "$failures" -eq "$before" ] || cat "$work/out.log"

exit $((failures > 0))
