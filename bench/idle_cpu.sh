#!/usr/bin/env bash
# Processor use of the game resting on its main menu: runs the real game
# under Xvfb (windowed, 800 x 600 unless a resolution index 0-4 is given),
# waits for the main menu, leaves the pointer still for a moment and then
# reads the process's user + system time from /proc/<pid>/stat over SECONDS
# seconds (default 10), for the whole process and for its main thread alone
# (the rest is Mesa's software rasteriser). Prints the figures only; it
# judges nothing.
#   bench/idle_cpu.sh [SECONDS] [RESOLUTION-INDEX]
# With another build folder: HM_BUILD_DIR=/path/to/build bench/idle_cpu.sh
# Mesa's LP_NUM_THREADS is left as given (the tests' limit does not apply).
given_threads="${LP_NUM_THREADS-}"
source "$(dirname "$0")/../tests/e2e/menulib.sh"
if [ -n "$given_threads" ]; then export LP_NUM_THREADS="$given_threads"; else unset LP_NUM_THREADS; fi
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
# cpu_ticks STATFILE: utime + stime (fields 14 and 15; the command name in
# field 2 is in parentheses and may hold spaces, so count from after it).
cpu_ticks() { sed 's/^.*) //' "$1" | awk '{ print $12 + $13 }'; }
threads() { awk '/^Threads:/ { print $2 }' "/proc/$1/status"; }
process="/proc/$GAME_PID/stat" main="/proc/$GAME_PID/task/$GAME_PID/stat"
p0="$(cpu_ticks "$process")"; m0="$(cpu_ticks "$main")"; w0="$(date +%s.%N)"
sleep "$span"
p1="$(cpu_ticks "$process")"; m1="$(cpu_ticks "$main")"; w1="$(date +%s.%N)"
awk -v p0="$p0" -v p1="$p1" -v m0="$m0" -v m1="$m1" -v w0="$w0" -v w1="$w1" -v hz="$ticks" \
    -v size="$size" -v n="$(threads "$GAME_PID")" -v lp="${LP_NUM_THREADS:-default}" 'BEGIN {
  wall = w1 - w0; cpu = (p1 - p0) / hz; own = (m1 - m0) / hz;
  printf "idle main menu, %s windowed, Mesa software rendering (LP_NUM_THREADS %s, %d threads)\n", size, lp, n;
  printf "process CPU over %.1f s: %.2f s = %.1f%% of one core\n", wall, cpu, 100 * cpu / wall;
  printf "main thread CPU:        %.2f s = %.1f%% of one core\n", own, 100 * own / wall }'
wmctrl -ic "$GAME_WINDOW"
wait_exit "$GAME_PID"
