#!/usr/bin/env bash
# F12 in a level writes the picture on screen as a PNG into screenshots/ of
# the game's folder (run from the build tree), named by the time, with a
# trace line naming it; the file has the window's size and matches a
# screenshot taken from outside. In a window resized to another shape it
# holds what the window shows, bars included.
source "$(dirname "$0")/menulib.sh"
start_display
make_menu_game_dir
start_menu
TRACE="$GAME_DIR/tracegame.txt"

click_at 0.15 0.35   # main page: the new-game page
click_at 0.15 0.35   # new-game page: start
wait_until "level 1 is created" 'grep -q "END - Creating Level (done in" "$TRACE" 2>/dev/null' 60
point_at 0.5 0.5
sleep 3
click_at 0.5 0.5     # the banner goes
sleep 1.2
hold_key Escape      # paused: the picture holds still
sleep 1

# saved_shots: the screenshot files, one a line.
saved_shots() { ls "$GAME_DIR/screenshots" 2>/dev/null | grep -E '^hollowmarch-[0-9]{8}-[0-9]{6}(-[0-9]+)?\.png$'; }
# take_shot: F12, then waits for the next file and its trace line; SAVED is its path.
take_shot() {
  local count
  count="$(saved_shots | wc -l)"
  xdotool windowactivate --sync "$GAME_WINDOW" >/dev/null 2>&1
  xdotool key F12
  wait_until "a screenshot is saved" '[ "$(saved_shots | wc -l)" -gt "$count" ]'
  SAVED="$GAME_DIR/screenshots/$(saved_shots | sort | tail -n 1)"
  wait_until "the trace names the file" 'grep -qxF "Screenshot saved: $SAVED" "$GAME_DIR/trace.txt"'
}
# matches_outside FILE: FILE has the window's size and looks like a shot of
# the window taken from outside (cells of the whole picture).
matches_outside() {
  local size
  size="$(client_size "$GAME_WINDOW")"
  [ "$(identify -format '%wx%h' "$1")" = "$size" ] || fail "the screenshot is $(identify -format '%wx%h' "$1"), the window $size"
  shot "$E2E_TMP/outside.png"
  less_than "$(region_max_distance "$1" "$E2E_TMP/outside.png" 0 0 1 1 16 12)" 0.03
}

take_shot
matches_outside "$SAVED" || fail "the screenshot differs from the window's picture"
# The comparison tells pictures apart: turned upside down it fails.
convert "$SAVED" -flip "$E2E_TMP/flipped.png"
! matches_outside "$E2E_TMP/flipped.png" || fail "the check cannot tell the picture from its mirror image"
first="$SAVED"

xdotool windowsize "$GAME_WINDOW" 1000 600 >/dev/null 2>&1
wait_until "the window is 1000x600" '[ "$(client_size "$GAME_WINDOW")" = "1000x600" ]'
sleep 1
take_shot
[ "$SAVED" != "$first" ] || fail "the second screenshot replaced the first"
matches_outside "$SAVED" || fail "the screenshot of the resized window differs from what it shows"
bars_black "$SAVED" 100 0 800 600 || fail "the resized window's screenshot has no black bars"

wmctrl -ic "$GAME_WINDOW"
wait_exit "$GAME_PID"
[ "$EXIT_CODE" = 0 ] || fail "game exited with $EXIT_CODE"
echo "PASS"
