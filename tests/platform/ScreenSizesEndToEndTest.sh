#!/usr/bin/env bash
# The program on desktops of other sizes, each on an X server of its own
# without a window manager (as the README's Xvfb route runs it): the window
# takes the desktop's size, the main menu's buttons show inside it, and
# left Alt + Return leaves full screen for a 1024 x 768 window and comes
# back. On the large desktop, clicks then go Play, the campaign map's
# options, graphics, 4:3 and OK: the picture becomes 1024 x 768 and the
# options come back at that size; 16:10 and OK bring back 1024 x 640.
# SCREEN_SIZES names the desktops to run (ctest runs each as a test of
# its own, side by side).
# usage: ScreenSizesEndToEndTest.sh VARDELLO DEMO_DIR
set -u

exe=$1
demo=$2
if [ -n "${SCREEN_SIZE:-}" ]; then
  read -r W H <<<"${SCREEN_SIZE/x/ }"
else
  for command in xdotool xwininfo import; do
    command -v "$command" >/dev/null || { echo "FAIL: $command is missing (bash scripts/install-deps)"; exit 1; }
  done
  status=0
  out=$(mktemp)
  for size in ${SCREEN_SIZES:-1920x1080 800x600}; do
    # One run again when the leak checker's tracer failed at exit: the
    # check did not happen, nothing was found wrong.
    for attempt in 1 2; do
      SCREEN_SIZE=$size bash "$(dirname "$0")/../support/OwnDisplay.sh" --screen "${size}x24" bash "$0" "$@" 2>&1 | tee "$out"
      [ "${PIPESTATUS[0]}" -eq 0 ] && break
      if [ "$attempt" -eq 1 ] && [ "$(grep -c '^FAIL' "$out")" -eq 1 ] &&
         grep -q "ended with status" "$out" && grep -q "LeakSanitizer has encountered a fatal error" "$out"; then
        echo "NOTE: the leak checker's tracer failed at exit; running $size again"
        continue
      fi
      status=1
      break
    done
  done
  rm -f "$out"
  exit $status
fi

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_DATA_HOME=$work/xdg SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true
cd "$demo" || exit 1

failures=0
fail() {
  echo "FAIL ($W x $H): $*"
  failures=$((failures + 1))
}

window_geometry() {
  xwininfo -root -tree | sed -n 's/.*"Vardello: Ashes of the Pass".* \([0-9]*x[0-9]*+-*[0-9]*+-*[0-9]*\) .*/\1/p' | head -1
}

# Waits up to half a minute for the window to take the geometry $1 (a
# loaded machine can take seconds to carry out a mode change); prints the
# last geometry seen.
geometry_becomes() {
  local geometry
  for _ in $(seq 1 60); do
    geometry=$(window_geometry)
    [ "$geometry" = "$1" ] && break
    sleep 0.5
  done
  echo "$geometry"
}

# Brightest grey (0 to 1) of the 40 x 10 screen pixels around a main-menu
# button's middle, given in the menu's 640 x 480 design space: the picture
# is 1024 x PH (640 unless the aspect changed), its menus centred, shown
# letterboxed in a window of size WW x WH at (WX, WY).
PH=640
button_brightness() {
  local box
  box=$(awk -v x="$1" -v y="$2" -v W="$WW" -v H="$WH" -v X="$WX" -v Y="$WY" -v PH="$PH" 'BEGIN {
    s = W / 1024; if (H / PH < s) s = H / PH
    ox = X + (W - 1024 * s) / 2; oy = Y + (H - PH * s) / 2
    printf "40x10+%d+%d", ox + (x + 192) * s - 20, oy + (y + (PH - 480) / 2) * s - 5 }')
  import -window root -crop "$box" +repage -colorspace Gray -format "%[fx:maxima]" info: 2>/dev/null
}

# Brightest grey of the screen's columns $1 to $1 + 9, all rows.
column_brightness() {
  import -window root -crop "10x${H}+$1+0" +repage -colorspace Gray -format "%[fx:maxima]" info: 2>/dev/null
}

# A left click at a point of the 640 x 480 design space. The game reads
# relative motion only, in screen pixels (the "mousefactor 1" word): into
# the top-left corner, where the pointer clamps, then to the point. Each
# step waits for a few menu frames, as a click counts where the pointer is
# when a frame is drawn.
click_at() {
  xdotool mousemove_relative -- -3000 -3000
  sleep 1
  xdotool mousemove_relative -- $(($1 + 192)) $(($2 + (PH - 480) / 2))
  sleep 1.5
  xdotool click 1
  sleep 2
}

# Waits up to a minute for the captions of two buttons (design x 543, rows
# $1 and $2; the main menu's Play and Quit by default) to show.
buttons_show() {
  for _ in $(seq 1 60); do
    local play quit
    play=$(button_brightness 543 "${1:-312}")
    quit=$(button_brightness 543 "${2:-452}")
    awk -v a="${play:-0}" -v b="${quit:-0}" 'BEGIN { exit !(a > 0.6 && b > 0.6) }' && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 1
  done
  return 1
}

"$exe" ashen mousefactor 1 > "$work/game.log" 2>&1 &
pid=$!
WX=0 WY=0 WW=$W WH=$H
if ! buttons_show; then
  fail "the main menu's buttons are not inside the window (window $(window_geometry))"
else
  geometry=$(geometry_becomes "${W}x${H}+0+0")
  [ "$geometry" = "${W}x${H}+0+0" ] || fail "the full-screen window is $geometry"
  # Left Alt + Return, to the focused window: a window of 1024 x 768 in
  # the middle, the menu fitted to it; then full screen again.
  xdotool search --name "Vardello: Ashes of the Pass" windowfocus --sync
  toggle() {
    xdotool keydown Alt_L
    sleep 0.3
    xdotool key Return
    sleep 0.3
    xdotool keyup Alt_L
  }
  toggle
  expected="1024x768+$(((W - 1024) / 2))+$(((H - 768) / 2))"
  geometry=$(geometry_becomes "$expected")
  [ "$geometry" = "$expected" ] || fail "leaving full screen gave a window of $geometry, not $expected"
  WX=$(((W - 1024) / 2)) WY=$(((H - 768) / 2)) WW=1024 WH=768
  [ "$W" -ge 1024 ] && { buttons_show || fail "the menu's buttons are not inside the 1024 x 768 window"; }
  toggle
  geometry=$(geometry_becomes "${W}x${H}+0+0")
  [ "$geometry" = "${W}x${H}+0+0" ] || fail "full screen again gave a window of $geometry"
  WX=0 WY=0 WW=$W WH=$H
  buttons_show || fail "the main menu's buttons are not inside the window after full screen again"
  if [ "$W" -ge 1024 ]; then
    # The aspect through the graphics screen, by clicks: Play; the map's
    # options; graphics; 4:3 (its check plaque); OK.
    click_at 543 312
    sleep 3
    click_at 543 382
    click_at 543 347
    click_at 110 209
    click_at 543 417
    # The picture is now 1024 x 768: 4:3 leaves bars of a quarter of the
    # height's width on either side, and the hub's graphics and back
    # buttons show where that size puts them.
    PH=768
    sleep 3
    buttons_show 347 452 || fail "4:3: the options hub is not at 1024 x 768"
    bar=$(column_brightness $(((W - H * 4 / 3) / 2 - 20)))
    awk -v b="${bar:-1}" 'BEGIN { exit !(b < 0.05) }' || fail "4:3: the screen's side bars are not dark ($bar)"
    # Back to 16:10.
    click_at 543 347
    click_at 110 174
    click_at 543 417
    PH=640
    sleep 3
    buttons_show 347 452 || fail "16:10: the options hub is not at 1024 x 640"
  fi
fi
kill -TERM "$pid" 2>/dev/null
for _ in $(seq 1 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && { kill -KILL "$pid"; fail "the game did not end when asked to close"; }
wait "$pid"
status=$?
pid=
[ "$status" -eq 0 ] || fail "the game ended with status $status"
[ "$failures" -eq 0 ] || { tail -20 "$work/game.log"; exit 1; }
echo "screen size $W x $H: all passed"
