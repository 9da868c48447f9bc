#!/usr/bin/env bash
# The program end to end on the demo data folder:
#  - a boot word skips the menu and starts its edition (the last word wins),
#    in the language remembered in "language.dat";
#  - without a sound device it says so once and plays on;
#  - in the menu, a click on a language flag and then on "exit" ends the
#    process with status 0, starts no edition and remembers the language;
#    the demo folder's pictures and start-up sound all load.
# usage: BootEndToEndTest.sh VARDELLO DEMO_DIR
# Runs on an X server of its own (OwnDisplay.sh), so that its mouse moves reach
# no other test's window; xdotool moves and clicks the mouse.
set -u

if [ -z "${BOOT_END_TO_END_SERVER:-}" ]; then
  export BOOT_END_TO_END_SERVER=1
  exec bash "$(dirname "$0")/../support/OwnDisplay.sh" bash "$0" "$@"
fi

exe=$1
demo=$2
command -v xdotool >/dev/null || { echo "FAIL: xdotool is missing (bash scripts/install-deps)"; exit 1; }

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# No Mesa shader cache: its thread ends at exit, which the leak checker's
# scan does not take well (see tests/support/ShellStart.cpp).
export XDG_DATA_HOME=$work/xdg SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true
prefs=$XDG_DATA_HOME/Zarhollow/Vardello
cd "$demo" || exit 1

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Runs the program with boot words until its edition has started, then asks
# it to close (SDL turns SIGTERM into a quit request, as closing the window
# does); it must then end by itself, with status 0. A run whose leak check
# could not happen at exit (the checker's tracer failed; nothing was found
# wrong) runs once more, as in ScreenSizesEndToEndTest.sh.
run_words() {
  local attempt before=$failures
  for attempt in 1 2; do
    run_words_once "$@"
    [ "$status" -eq 0 ] && return 0
    # Only when the tracer's failure was the run's one fault.
    if [ "$attempt" -eq 1 ] && [ "$failures" -eq "$before" ] &&
       grep -q "edition" "$work/words.log" && tracer_failed "$work/words.log"; then
      echo "NOTE: the leak checker's tracer failed at exit; running '$*' again:"
      grep -a "Tracer caught\|LeakSanitizer" "$work/words.log"
      continue
    fi
    fail "'$*' ended with status $status"
    # The errors first: a long log is cut short where it is shown.
    echo "$out" | grep -a "ERROR\|SUMMARY\|Sanitizer\|cannot" | head -20
    echo "$out" | grep -v "^    #" | head -60
    show_server_log
    return 0
  done
}

# The X server's own log (OwnDisplay.sh deletes it at the end), when the
# game could not reach the server: it tells each client's coming and going.
show_server_log() {
  grep -q "No display could be opened\|Cannot start SDL" "$work/words.log" "$work/menu.log" 2>/dev/null || return 0
  echo "--- the X server's log ($DISPLAY):"
  tail -40 "${OWN_DISPLAY_LOG:-/dev/null}"
}

# The leak checker's tracer failed, and the sanitizers reported nothing else.
tracer_failed() {
  grep -q "LeakSanitizer has encountered a fatal error" "$1" && ! grep -q "^SUMMARY:" "$1"
}

# One run: its status and output in `status` and `out`.
run_words_once() {
  "$exe" "$@" > "$work/words.log" 2>&1 &
  local run=$!
  for _ in $(seq 1 600); do
    grep -q "edition" "$work/words.log" && break
    kill -0 "$run" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$run" 2>/dev/null
  for _ in $(seq 1 600); do
    kill -0 "$run" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$run" 2>/dev/null; then
    kill -KILL "$run" 2>/dev/null
    fail "'$*' did not end when asked to close"
  fi
  wait "$run"
  status=$?
  out=$(cat "$work/words.log")
}

# Game language French (index 1, code 2), demo language Spanish (index 3, code 6).
mkdir -p "$prefs"
printf '\001\001\003' > "$prefs/language.dat"
for case in "demo:2:6" "ashen:1:2" "demo ashen:1:2" "ashen demo:2:6"; do
  IFS=: read -r words mode language <<<"$case"
  # shellcheck disable=SC2086
  run_words $words
  grep -q "edition $mode, language $language\." <<<"$out" || fail "'$words' did not start edition $mode in language $language"
done
[ "$(od -An -tx1 "$prefs/language.dat" | tr -d ' \n')" = "010103" ] || fail "boot words rewrote the language file"

# No sound device: one warning naming the reason, and the game plays on.
export SDL_AUDIODRIVER=vardello_no_such_driver
run_words demo
export SDL_AUDIODRIVER=dummy
grep -q "edition 2," <<<"$out" || fail "without a sound device the game did not start"
[ "$(grep -c "no sound device: sound is off (.*vardello_no_such_driver" <<<"$out")" -eq 1 ] ||
  fail "without a sound device: not the one warning: $(grep -i "sound\|audio" <<<"$out" | head -5)"

# The menu: move by relative motion only, as the game reads it. Its clicks
# are timed by the wall clock, so on a machine too loaded to draw the menu's
# frames in time the run is tried once more at a third of the pace.
menu_run() {
  local pace=$1 before=$failures
  rm -f "$prefs/language.dat"
  "$exe" > "$work/menu.log" 2>&1 &
  pid=$!
  local shown=
  for _ in $(seq 1 600); do
    grep -q "Showing the boot menu" "$work/menu.log" && { shown=1; break; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  step() { sleep "$(awk -v s="$1" -v p="$pace" 'BEGIN { print s * p }')"; }
  if [ -z "$shown" ]; then
    fail "the boot menu did not show"
  else
    # Each step waits for a few menu frames: a click counts where the cursor
    # is when the next frame is drawn. A loaded machine (sanitizers, parallel
    # tests) can take a second a frame while the menu starts.
    step 3
    xdotool mousemove 300 300
    step 1
    # Into the top-left corner of the 1920 x 1080 canvas, which clamps.
    xdotool mousemove_relative -- -3000 -3000
    step 1
    # Game language German: the flag at (228, 478).
    xdotool mousemove_relative -- 250 500
    step 2
    xdotool click 1
    step 1.5
    # The exit button's middle (its picture is 300 x 90 at (506, 956)).
    xdotool mousemove_relative -- 406 500
    step 1
    xdotool click 1
  fi
  for _ in $(seq 1 $((300 * pace))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    fail "the exit button did not end the program"
  else
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || fail "the exit button ended the program with status $status"
  fi
  pid=
  grep -q "edition" "$work/menu.log" && fail "the exit button started the game"
  grep -q "Start-up sound" "$work/menu.log" && fail "the demo folder's start-up sound did not load"
  grep -q "Boot menu: picture" "$work/menu.log" && fail "a boot-menu picture of the demo folder did not load"
  if [ "$(od -An -tx1 "$prefs/language.dat" 2>/dev/null | tr -d ' \n')" != "010200" ]; then
    fail "the chosen language was not remembered: $(od -An -tx1 "$prefs/language.dat" 2>&1)"
  fi
  [ "$failures" -eq "$before" ]
}
menu_failures=$failures
if ! menu_run 1; then
  echo "the menu run failed at the normal pace; once more at a third of it:"
  tail -20 "$work/menu.log"
  failures=$menu_failures
  menu_run 3
fi
[ "$failures" -eq 0 ] || { tail -20 "$work/menu.log"; show_server_log; exit 1; }
echo "boot end to end: all passed"
