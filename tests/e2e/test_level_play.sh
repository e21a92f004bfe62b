#!/usr/bin/env bash
# A new game as a person plays it: the new-game page's start fades into level
# 1, the banner goes with a click, the picture changes as the ants walk, a
# left click throws food (the food counter changes), Escape pauses (the
# pause picture) and a click resumes, and holding O then T wins the level:
# a click on the outcome screen brings the next level's loading picture and
# level 2 is created.
source "$(dirname "$0")/menulib.sh"
start_display
make_menu_game_dir
start_menu
TRACE="$GAME_DIR/tracegame.txt"

click_at 0.15 0.35   # main page: the new-game page
click_at 0.15 0.35   # new-game page: start
wait_until "level 1 is created" 'grep -q "END - Creating Level (done in" "$TRACE" 2>/dev/null' 60
grep -q "	\* Level: 1" "$TRACE" || fail "the level created is not level 1"

# The loading picture fades out (about 1.4 s) and the banner slides in and
# pulses; a click during the pulse dismisses it.
point_at 0.5 0.5
sleep 3
shot "$E2E_TMP/banner.png"
click_at 0.5 0.5
sleep 1.5

# The field: ants leave one by one and walk; two shots apart differ there.
field_changes() {
  shot "$E2E_TMP/field-a.png"; sleep 1.5; shot "$E2E_TMP/field-b.png"
  less_than 0.004 "$(region_max_distance "$E2E_TMP/field-a.png" "$E2E_TMP/field-b.png" 0.1 0.35 0.9 0.95 32 24)"
}
poll_until "the picture changes as the ants walk" field_changes 40

# A left click throws food: the food digits (top centre) change.
# Two throws in one hold can turn an 8 into a 6, which differs in one
# stroke only: the cells are small enough for one stroke to show.
# The counter's place holds still while nothing is thrown, so a change there
# is the throw's.
shot "$E2E_TMP/food-before.png"
sleep 1
shot "$E2E_TMP/food-still.png"
food_still="$(region_max_distance "$E2E_TMP/food-before.png" "$E2E_TMP/food-still.png" 0.485 0.015 0.56 0.075 12 4)"
less_than "$food_still" 0.05 || fail "the food counter's place changed with nothing thrown ($food_still)"
click_at 0.5 0.6
food_changed() {
  shot "$E2E_TMP/food-after.png"
  food_change="$(region_max_distance "$E2E_TMP/food-before.png" "$E2E_TMP/food-after.png" 0.485 0.015 0.56 0.075 12 4)"
  less_than 0.05 "$food_change"
}
poll_until "the food counter changes after a throw" food_changed 10

# Escape pauses: the pause picture covers the middle of the screen; a click
# (a second later, when the game accepts it) resumes.
sleep 1.2
hold_key Escape
sleep 0.5
shot "$E2E_TMP/paused.png"
compose_sprites "$E2E_TMP/pause-expected.png" 800 600 "$DATA_DIR/menu-paused.png 0.2 0.35 0.8 0.65"
paused_off="$(region_max_distance "$E2E_TMP/paused.png" "$E2E_TMP/pause-expected.png" 0.25 0.4 0.75 0.6 10 4)"
less_than "$paused_off" 0.12 || fail "the pause picture is not on screen ($paused_off)"
sleep 1.1
click_at 0.5 0.5
sleep 0.5
shot "$E2E_TMP/resumed.png"
resumed_off="$(region_max_distance "$E2E_TMP/resumed.png" "$E2E_TMP/pause-expected.png" 0.25 0.4 0.75 0.6 10 4)"
less_than 0.12 "$resumed_off" || fail "the pause picture is still up after the click ($resumed_off)"

# O meets the requirements; T runs the level five times faster until its
# outcome screen shows "Well done!" (the green button below the counts).
compose_sprites "$E2E_TMP/ok-expected.png" 800 600 "$DATA_DIR/ok.bmp 0.4 0.6 0.6 0.75"
outcome_won() {
  shot "$E2E_TMP/outcome.png"
  less_than "$(region_max_distance "$E2E_TMP/outcome.png" "$E2E_TMP/ok-expected.png" 0.43 0.64 0.57 0.71 4 2)" 0.1
}
xdotool windowactivate --sync "$GAME_WINDOW" >/dev/null 2>&1
point_at 0.97 0.97
xdotool keydown o keydown t
poll_until "the outcome screen says well done" outcome_won 150
xdotool keyup t keyup o
# A click on it (the game takes one a second after the last action) fades
# to the next level's loading picture.
sleep 1.2
compose_sprites "$E2E_TMP/loading-expected.png" 800 600 "$DATA_DIR/antloading1.png 0 0 1 1"
# The picture stands for about a second and a half: screenshots are taken
# one after another from the click on, and compared afterwards, so a busy
# machine cannot make the check look past it.
point_at 0.5 0.5
(for i in $(seq -w 1 30); do shot "$E2E_TMP/loading-$i.png"; done) &
capture=$!
xdotool mousedown 1; sleep 0.5; xdotool mouseup 1
wait "$capture"
seen=""
for file in "$E2E_TMP"/loading-*.png; do
  if less_than "$(region_max_distance "$file" "$E2E_TMP/loading-expected.png" 0.1 0.3 0.9 0.9 8 6)" 0.08; then
    seen="$file"; break
  fi
done
[ -n "$seen" ] || fail "no screenshot after the click shows the next level's loading picture"
wait_until "level 2 is created" '[ "$(grep -c "END - Creating Level (done in" "$TRACE")" -ge 2 ]' 60
grep -q "	\* Level: 2" "$TRACE" || fail "the next level created is not level 2"
kill -0 "$GAME_PID" 2>/dev/null || fail "the game is no longer running"
shot "$E2E_TMP/level2.png"
wmctrl -ic "$GAME_WINDOW"
wait_exit "$GAME_PID"
[ "$EXIT_CODE" = 0 ] || fail "game exited with $EXIT_CODE"
echo "PASS"
