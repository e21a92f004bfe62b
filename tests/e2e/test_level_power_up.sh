#!/usr/bin/env bash
# A rock on a power-up, as a person throws it: level 4 has a path power-up;
# once it has appeared, a right click where it stands (levelcheck --aim says
# where an 800 x 600 throw comes down on it) starts the path display: the
# ants' paths light up in bright squares, which a screenshot before the throw
# does not have.
source "$(dirname "$0")/menulib.sh"
LEVELCHECK="$HM_BUILD_DIR/bin/levelcheck"
[ -x "$LEVELCHECK" ] || fail "no levelcheck at $LEVELCHECK"
start_display
make_menu_game_dir highest=4 last=4
read -r kind aim_x aim_y appear < <("$LEVELCHECK" --pack "$GAME_DIR" --aim 4 | grep '^power-up-paths')
[ "${kind:-}" = power-up-paths ] || fail "level 4 has no path power-up"
start_menu
TRACE="$GAME_DIR/tracegame.txt"
click_at 0.15 0.35   # main page: the new-game page
click_at 0.15 0.35   # new-game page: start (level 4)
wait_until "level 4 is created" 'grep -q "	\* Level: 4" "$TRACE" 2>/dev/null && grep -q "END - Creating Level" "$TRACE"' 60
sleep 3
click_at 0.5 0.5     # the banner goes
# The power-up appears at its time of the level's clock; leave it a margin.
sleep "$(awk -v a="$appear" 'BEGIN { printf "%.1f", a + 1.5 }')"

# Bright pixels in the field, the hand parked in the bottom right corner.
bright_fraction() {
  convert "$1" -crop "$(rect_geometry "$1" 0.05 0.15 0.85 0.85)" +repage -colorspace Gray \
    -threshold 88% -format "%[fx:mean]" info:
}
point_at 0.97 0.97
sleep 0.5
shot "$E2E_TMP/before.png"
before="$(bright_fraction "$E2E_TMP/before.png")"

point_at "$aim_x" "$aim_y"
sleep 0.3
xdotool mousedown 3; sleep 0.3; xdotool mouseup 3
point_at 0.97 0.97
sleep 0.6
# The squares fade in over a second and stay for ten more.
paths_lit() {
  shot "$E2E_TMP/after.png"
  after="$(bright_fraction "$E2E_TMP/after.png")"
  less_than "$(awk -v b="$before" 'BEGIN { print b + 0.004 }')" "$after"
}
poll_until "the ants' paths light up after the rock hits the power-up (bright before: $before)" paths_lit 8
kill -0 "$GAME_PID" 2>/dev/null || fail "the game is no longer running"
wmctrl -ic "$GAME_WINDOW"
wait_exit "$GAME_PID"
[ "$EXIT_CODE" = 0 ] || fail "game exited with $EXIT_CODE"
echo "PASS"
