#!/usr/bin/env bash
# The pictures of the game shown at the top of the README, at 1024 x 768,
# made from a build (run it after one; re-run it whenever the look changes):
#
#   tools/screenshots.sh [OUT]        # OUT defaults to docs/screenshots
#
# menu.png       the main menu, as the real game shows it under Xvfb
# levelL.png     the first level of each scene (L = 1 3 5 7 9) in play with
#                shadows, drawn by bench_level from the same run every time
# throw.png      level 1 in the real game: food thrown on the ants' paths,
#                taken when an ant picks a piece up and its popup rises
# outcome.png    the outcome screen of level 1, in the real game
#
# The pictures are cut to 48 colours so that each stays small in the
# repository. HM_BUILD_DIR names another build folder.
source "$(dirname "$0")/../tests/e2e/menulib.sh"

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="${1:-$ROOT/docs/screenshots}"
BENCH="$HM_BUILD_DIR/bin/bench_level"
[ -x "$BENCH" ] || fail "no $BENCH: build first"
mkdir -p "$OUT"
# The game below gets the display's processors to itself once the pictures
# of the levels are done; Mesa may use a few threads for each.
export LP_NUM_THREADS=4

small_png() { convert "ppm:$1" +dither -colors 48 -define png:compression-level=9 "$2" || fail "cannot write $2"; }

start_display

# The levels, drawn side by side as bench_level draws them (the same frames
# every run).
pids=()
for level in 1 3 5 7 9; do
  "$BENCH" --level "$level" --frames 40 --shadows 1 --width 1024 --height 768 --effects 0 \
    --picture "$E2E_TMP/level$level.ppm" >"$E2E_TMP/level$level.txt" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || fail "bench_level failed: $(cat "$E2E_TMP"/*.txt | tail -n 5)"; done
for level in 1 3 5 7 9; do small_png "$E2E_TMP/level$level.ppm" "$OUT/level$level.png"; done

# The real game at 1024 x 768 with shadows on (the settings file's shadow
# byte follows the sound volume and a reserved byte).
make_menu_game_dir res=4
printf '\x01' | dd of="$GAME_DIR/data.cfg" bs=1 seek=191 conv=notrunc status=none
start_game
wait_window "Hollowmarch Video Settings"
press_keys "$WINDOW_ID" Return
wait_game_window
GAME_WINDOW="$WINDOW_ID"
wait_until "the client area is 1024x768" '[ "$(client_size "$GAME_WINDOW")" = "1024x768" ]'
read_client_size
point_at 0.40 0.05
poll_until "the main menu's picture is on screen" menu_picture_shown 90
point_at 0.30 0.62
sleep 1
shot "$E2E_TMP/menu.png"
convert "$E2E_TMP/menu.png" ppm:"$E2E_TMP/menu.ppm" && small_png "$E2E_TMP/menu.ppm" "$OUT/menu.png"

# A new game at level 1; the banner goes with a click; O meets the
# requirements and T runs the level five times faster to its outcome.
TRACE="$GAME_DIR/tracegame.txt"
click_at 0.15 0.35
click_at 0.15 0.35
wait_until "level 1 is created" 'grep -q "END - Creating Level (done in" "$TRACE" 2>/dev/null' 60
point_at 0.5 0.5
sleep 3
click_at 0.5 0.5
sleep 1.5

# Food on the paths level 1's ants walk; the shot that shows the score
# changed (top right) holds the popup of the piece just picked up.
shot "$E2E_TMP/score-before.png"
score_changed() {
  shot "$E2E_TMP/throw.png"
  less_than 0.05 "$(region_max_distance "$E2E_TMP/score-before.png" "$E2E_TMP/throw.png" 0.88 0.0 1.0 0.1 8 4)"
}
scored=""
for spot in "0.30 0.43" "0.47 0.52" "0.62 0.42" "0.90 0.60" "0.20 0.33" "0.90 0.80"; do
  # shellcheck disable=SC2086
  click_at $spot
  if score_changed; then scored=1; break; fi
done
point_at 0.97 0.97
[ -n "$scored" ] || poll_until "an ant picks up food and scores" score_changed 120
convert "$E2E_TMP/throw.png" ppm:"$E2E_TMP/throw.ppm" && small_png "$E2E_TMP/throw.ppm" "$OUT/throw.png"

compose_sprites "$E2E_TMP/ok-expected.png" 1024 768 "$DATA_DIR/ok.bmp 0.4 0.6 0.6 0.75"
outcome_won() {
  shot "$E2E_TMP/outcome.png"
  less_than "$(region_max_distance "$E2E_TMP/outcome.png" "$E2E_TMP/ok-expected.png" 0.43 0.64 0.57 0.71 4 2)" 0.1
}
xdotool windowactivate --sync "$GAME_WINDOW" >/dev/null 2>&1
point_at 0.97 0.97
xdotool keydown o keydown t
poll_until "the outcome screen says well done" outcome_won 240
xdotool keyup t keyup o
# The wasted-food line and the bonus follow a second later.
sleep 2
point_at 0.86 0.8
shot "$E2E_TMP/outcome.png"
convert "$E2E_TMP/outcome.png" ppm:"$E2E_TMP/outcome.ppm" && small_png "$E2E_TMP/outcome.ppm" "$OUT/outcome.png"
wmctrl -ic "$GAME_WINDOW"
wait_exit "$GAME_PID"
ls -l "$OUT"/*.png
