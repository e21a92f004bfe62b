#!/usr/bin/env bash
# Processor use of the game resting on its main menu: runs the real game
# under Xvfb (windowed, 800 x 600 unless a resolution index 0-4 is given),
# waits for the main menu, leaves the pointer still for a moment and then
# reads the process's user + system time from /proc/<pid>/stat over SECONDS
# seconds (default 10). Prints the figures only; it judges nothing.
#   bench/idle_cpu.sh [SECONDS] [RESOLUTION-INDEX]
# With another build folder: HM_BUILD_DIR=/path/to/build bench/idle_cpu.sh
source "$(dirname "$0")/../tests/e2e/menulib.sh"
span="${1:-10}"
res="${2:-3}"
sizes=(320x200 400x300 640x480 800x600 1024x768)
size="${sizes[$res]:-}"
[ -n "$size" ] || fail "resolution index $res is not 0-4"

start_display
make_menu_game_dir res="$res"
start_game
wait_window "Hollowmarch Video Settings"
press_keys "$WINDOW_ID" Return
wait_game_window
GAME_WINDOW="$WINDOW_ID"
wait_until "the client area is $size" '[ "$(client_size "$GAME_WINDOW")" = "$size" ]'
read_client_size
point_at 0.70 0.20
poll_until "the main menu is on screen" menu_picture_shown 90
sleep 2

ticks="$(getconf CLK_TCK)"
# cpu_ticks PID: utime + stime (fields 14 and 15; the command name in field
# 2 is in parentheses and may hold spaces, so count from after it).
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
threads() { awk '/^Threads:/ { print $2 }' "/proc/$1/status"; }
t0="$(cpu_ticks "$GAME_PID")"; w0="$(date +%s.%N)"
sleep "$span"
t1="$(cpu_ticks "$GAME_PID")"; w1="$(date +%s.%N)"
awk -v t0="$t0" -v t1="$t1" -v w0="$w0" -v w1="$w1" -v hz="$ticks" -v size="$size" -v n="$(threads "$GAME_PID")" 'BEGIN {
  cpu = (t1 - t0) / hz; wall = w1 - w0;
  printf "idle main menu, %s windowed, Mesa software rendering (%d threads)\n", size, n;
  printf "CPU time over %.1f s: %.2f s = %.1f%% of one core\n", wall, cpu, 100 * cpu / wall }'
wmctrl -ic "$GAME_WINDOW"
wait_exit "$GAME_PID"
