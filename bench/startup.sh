#!/usr/bin/env bash
# Start-up timing of the real game under Xvfb: from the start of the process
# to the video settings dialog on screen, and from pressing OK to the game
# window shown at its chosen size (sized in the first loop pass, right before
# the first frame). Prints the median of RUNS runs (default 5) in ms.
#   bench/startup.sh [RUNS]
source "$(dirname "$0")/../tests/e2e/lib.sh"
runs="${1:-5}"
start_display
make_game_dir
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
dialog_times=(); frame_times=()
for ((r = 0; r < runs; r++)); do
  rm -f "$GAME_DIR/data.cfg"
  t0=$(now_ms)
  start_game
  until id="$(xdotool search --onlyvisible --name '^Hollowmarch Video Settings$' 2>/dev/null | head -n1)"; [ -n "$id" ]; do :; done
  t1=$(now_ms)
  press_keys "$id" Tab Tab Tab space   # windowed, so the size can be read
  t2=$(now_ms)
  xdotool key Return
  until g="$(xdotool search --onlyvisible --class '^HOLLOWMARCH$' 2>/dev/null | head -n1)" && [ -n "$g" ] &&
        [ "$(client_size "$g")" = "640x480" ]; do :; done
  t3=$(now_ms)
  dialog_times+=($((t1 - t0))); frame_times+=($((t3 - t2)))
  wmctrl -ic "$g"; wait_exit "$GAME_PID"
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "start -> dialog shown: median $(median "${dialog_times[@]}") ms (runs: ${dialog_times[*]})"
echo "OK -> first frame (window at its size): median $(median "${frame_times[@]}") ms (runs: ${frame_times[*]})"
