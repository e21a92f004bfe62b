#!/usr/bin/env bash
# Quick presses at the slowest setting (1024 x 768 with shadows, a few frames
# a second on the software renderer) are not lost: five 40 ms left clicks
# each throw a piece of food (the food counter changes after every one), a
# quick click right after a burst of pointer moves is not held up behind
# them, and a 40 ms tap of Escape pauses the level. The waits between
# presses are generous: the game drops steps longer than half a second, so
# its clock can fall behind the wall's on a loaded machine.
source "$(dirname "$0")/menulib.sh"
start_display
make_menu_game_dir res=4 shadows=1
start_menu 1024x768
TRACE="$GAME_DIR/tracegame.txt"

click_at 0.15 0.35   # main page: the new-game page
click_at 0.15 0.35   # new-game page: start
wait_until "level 1 is created" 'grep -q "END - Creating Level (done in" "$TRACE" 2>/dev/null' 90
point_at 0.5 0.5
sleep 4
click_at 0.5 0.5     # the banner goes
sleep 2

# The food counter's place (top centre) holds still while nothing is thrown.
COUNTER="0.485 0.015 0.56 0.075 12 4"
counter_changed() {
  shot "$E2E_TMP/after.png"
  # shellcheck disable=SC2086
  less_than 0.05 "$(region_max_distance "$E2E_TMP/before.png" "$E2E_TMP/after.png" $COUNTER)"
}
point_at 0.5 0.6
for click in 1 2 3 4 5; do
  shot "$E2E_TMP/before.png"
  xdotool mousedown 1; sleep 0.04; xdotool mouseup 1
  poll_until "the food counter changes after quick click $click" counter_changed 8
  # The next piece can be thrown half a second of play after this one.
  sleep 1.5
done

# A hand moving the mouse for a while sends many moves, one frame each if
# they were kept apart.
for i in $(seq 0 59); do point_at "0.$((40 + i % 20))" "0.$((55 + i % 10))"; done
shot "$E2E_TMP/before.png"
xdotool mousedown 1; sleep 0.04; xdotool mouseup 1
poll_until "the food counter changes after a click that follows 60 pointer moves" counter_changed 8

# A 40 ms Escape: the pause picture covers the middle of the screen.
compose_sprites "$E2E_TMP/pause-expected.png" 1024 768 "$DATA_DIR/menu-paused.png 0.2 0.35 0.8 0.65"
paused() {
  shot "$E2E_TMP/paused.png"
  less_than "$(region_max_distance "$E2E_TMP/paused.png" "$E2E_TMP/pause-expected.png" 0.25 0.4 0.75 0.6 10 4)" 0.12
}
sleep 2     # pausing waits a second after the last pause or level action
xdotool windowactivate --sync "$GAME_WINDOW" >/dev/null 2>&1
xdotool keydown Escape; sleep 0.04; xdotool keyup Escape
poll_until "a 40 ms Escape pauses the level" paused 8

wmctrl -ic "$GAME_WINDOW"
wait_exit "$GAME_PID"
[ "$EXIT_CODE" = 0 ] || fail "game exited with $EXIT_CODE"
echo "PASS"
