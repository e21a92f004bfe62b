#!/usr/bin/env bash
# Quick presses at the slowest setting (1024 x 768 with shadows, a few frames
# a second on the software renderer) are not lost: a 40 ms tap of Escape
# pauses the level, five 40 ms left clicks each throw a piece of food (the
# food counter changes after every one), a quick click right after a burst
# of pointer moves is not held up behind them, and a last 40 ms Escape pauses
# again. Level 11 on Easy (the meadow, twelve ants, about a minute of play)
# lasts long enough for all of it.
# The waits between presses are generous: the game drops steps longer than
# half a second, so its clock can fall behind the wall's on a loaded machine.
source "$(dirname "$0")/menulib.sh"
start_display
make_menu_game_dir res=4 shadows=1 highest=11 last=11 difficulty=0
start_menu 1024x768
TRACE="$GAME_DIR/tracegame.txt"

click_at 0.15 0.35   # main page: the new-game page
click_at 0.15 0.35   # new-game page: start
wait_until "level 11 is created" 'grep -q "END - Creating Level (done in" "$TRACE" 2>/dev/null' 90
grep -q "	\* Level: 11" "$TRACE" || fail "the level created is not level 11"

# The food counter's place (top centre) holds still while nothing is thrown.
COUNTER="0.485 0.015 0.56 0.075 12 4"
counter_changed() {
  shot "$E2E_TMP/after.png"
  # shellcheck disable=SC2086
  less_than 0.05 "$(region_max_distance "$E2E_TMP/before.png" "$E2E_TMP/after.png" $COUNTER)"
}

# The loading picture fades out, then the banner slides in and pulses; a
# click during the pulse sends it away, and once the level is in play a
# click throws. Clicks until one throws: from then on the level runs,
# whatever the machine's load made of the game's clock.
compose_sprites "$E2E_TMP/loading-expected.png" 1024 768 "$DATA_DIR/antloading1.png 0 0 1 1"
loading_gone() {
  shot "$E2E_TMP/loading.png"
  ! less_than "$(region_max_distance "$E2E_TMP/loading.png" "$E2E_TMP/loading-expected.png" 0.1 0.3 0.9 0.9 8 6)" 0.3
}
quick_click() { xdotool mousedown 1; sleep 0.04; xdotool mouseup 1; }
click_throws() {
  shot "$E2E_TMP/before.png"
  quick_click
  sleep 1.5
  counter_changed || return 1
  # Still afterwards: the change was a throw, not the end of a fade.
  cp "$E2E_TMP/after.png" "$E2E_TMP/before.png"
  sleep 1
  ! counter_changed
}
point_at 0.5 0.5
poll_until "the loading picture has faded out" loading_gone 60
poll_until "a click throws once the level is in play" click_throws 60

# Five 40 ms clicks, first, and the click after many moves: a level lasts
# some 40 s of play (less wall time, the faster the machine draws), and the
# pause below stops its clock, so the throws come while the ants are still
# coming.
for click in 1 2 3 4 5; do
  # The next piece can be thrown half a second of play after the last; a
  # click before that is taken but throws nothing, so the wait leaves room
  # for a game clock that a loaded machine has slowed.
  sleep 1
  shot "$E2E_TMP/before.png"
  quick_click
  poll_until "the food counter changes after quick click $click" counter_changed 8
done

# A hand moving the mouse for a while sends many moves, one frame each if
# they were kept apart (60 frames: 15 s and more at a few frames a second).
sleep 1
for i in $(seq 0 59); do point_at "0.$((40 + i % 20))" "0.$((55 + i % 10))"; done
shot "$E2E_TMP/before.png"
quick_click
poll_until "the food counter changes after a click that follows 60 pointer moves" counter_changed 10

# A 40 ms Escape: the pause picture covers the middle of the screen.
compose_sprites "$E2E_TMP/pause-expected.png" 1024 768 "$DATA_DIR/menu-paused.png 0.2 0.35 0.8 0.65"
paused() {
  shot "$E2E_TMP/paused.png"
  less_than "$(region_max_distance "$E2E_TMP/paused.png" "$E2E_TMP/pause-expected.png" 0.25 0.4 0.75 0.6 10 4)" 0.12
}
point_at 0.5 0.85    # the hand off the pause picture
tap_escape() {
  xdotool windowactivate --sync "$GAME_WINDOW" >/dev/null 2>&1
  xdotool keydown Escape; sleep 0.04; xdotool keyup Escape
}
tap_escape
poll_until "a 40 ms Escape pauses the level" paused 8
# A click resumes, once a second has passed since the pause.
sleep 1.2
resumed() {
  xdotool mousedown 1; sleep 0.3; xdotool mouseup 1; sleep 0.5
  ! paused
}
poll_until "a click resumes the level" resumed 15

point_at 0.5 0.85
sleep 1
tap_escape
poll_until "a second 40 ms Escape pauses the level" paused 8

wmctrl -ic "$GAME_WINDOW"
wait_exit "$GAME_PID"
[ "$EXIT_CODE" = 0 ] || fail "game exited with $EXIT_CODE"
echo "PASS"
