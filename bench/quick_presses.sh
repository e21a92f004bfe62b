#!/usr/bin/env bash
# How many quick presses the game sees at its slowest setting: runs the real
# game under Xvfb, windowed at 1024 x 768 with shadows (a few frames a second
# on the software renderer), starts level 1, then makes CLICKS left clicks of
# 40 ms (default 5), each on its own, and counts those after which the food
# counter changed; then TAPS taps of Escape of 40 ms (default 3), each on its
# own, and counts those that paused the level (a held click resumes it
# between taps). In between, it moves the pointer MOVES times in quick
# succession (default 60, as a hand moving the mouse for half a second
# does) and measures how long after the next quick click the food counter
# changes. The waits between presses are generous, since the game drops
# steps longer than half a second and its clock can fall behind the wall's
# on a loaded machine. Prints the figures only; it judges nothing.
#   bench/quick_presses.sh [CLICKS] [TAPS] [MOVES]
# With another build folder: HM_BUILD_DIR=/path/to/build bench/quick_presses.sh
source "$(dirname "$0")/../tests/e2e/menulib.sh"
clicks="${1:-5}"
taps="${2:-3}"
moves="${3:-60}"

start_display
make_menu_game_dir res=4 shadows=1
start_menu 1024x768
TRACE="$GAME_DIR/tracegame.txt"
click_at 0.15 0.35
click_at 0.15 0.35
wait_until "level 1 is created" 'grep -q "END - Creating Level (done in" "$TRACE" 2>/dev/null' 90
point_at 0.5 0.5
sleep 4
click_at 0.5 0.5
sleep 2

# counter_changed: the food counter differs from before.png; paused: the
# pause picture is up; within SECONDS CHECK: whether CHECK holds within
# SECONDS.
counter_changed() {
  shot "$E2E_TMP/after.png"
  less_than 0.05 "$(region_max_distance "$E2E_TMP/before.png" "$E2E_TMP/after.png" 0.485 0.015 0.56 0.075 12 4)"
}
compose_sprites "$E2E_TMP/pause-expected.png" 1024 768 "$DATA_DIR/menu-paused.png 0.2 0.35 0.8 0.65"
paused() {
  shot "$E2E_TMP/paused.png"
  less_than "$(region_max_distance "$E2E_TMP/paused.png" "$E2E_TMP/pause-expected.png" 0.25 0.4 0.75 0.6 10 4)" 0.12
}
within() {
  local end=$((SECONDS + $1))
  while ((SECONDS < end)); do
    if eval "$2"; then return 0; fi
    sleep 0.3
  done
  return 1
}

point_at 0.5 0.6
thrown=0
for ((i = 0; i < clicks; i++)); do
  shot "$E2E_TMP/before.png"
  xdotool mousedown 1; sleep 0.04; xdotool mouseup 1
  if within 4 counter_changed; then thrown=$((thrown + 1)); fi
  sleep 1.5
done

for ((i = 0; i < moves; i++)); do
  point_at "0.$((40 + i % 20))" "0.$((55 + i % 10))"
done
shot "$E2E_TMP/before.png"
start="$(date +%s.%N)"
xdotool mousedown 1; sleep 0.04; xdotool mouseup 1
if within 60 counter_changed; then
  click_after_moves="$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')"
else
  click_after_moves="none-within-60"
fi
sleep 1.5

xdotool windowactivate --sync "$GAME_WINDOW" >/dev/null 2>&1
seen=0
for ((i = 0; i < taps; i++)); do
  sleep 2
  xdotool keydown Escape; sleep 0.04; xdotool keyup Escape
  if within 4 paused; then
    seen=$((seen + 1))
    sleep 1.5
    # Clicks within a second of the pause are ignored: click until it goes.
    for ((r = 0; r < 10; r++)); do
      xdotool mousedown 1; sleep 0.5; xdotool mouseup 1
      within 2 '! paused' && break
    done
  fi
done

echo "quick_clicks $clicks"
echo "quick_clicks_thrown $thrown"
echo "click_after_${moves}_moves_seconds $click_after_moves"
echo "escape_taps $taps"
echo "escape_taps_paused $seen"
wmctrl -ic "$GAME_WINDOW"
wait_exit "$GAME_PID"
