#!/usr/bin/env bash
# A second copy started while one runs exits 0 without a dialog, brings the
# first copy's (minimised) window back, and leaves exactly one game window.
source "$(dirname "$0")/lib.sh"
start_display
make_game_dir

start_with_choices Tab Tab Down Tab space Return
first="$WINDOW_ID"
first_pid="$GAME_PID"
# Minimised only once the first frames run, as the full-screen test does:
# the game shows its window after making it, so a window minimised before
# that (a loaded machine gets there) comes back by itself.
trace="$GAME_DIR/trace.txt"
wait_until "the first frames run" '[ "$(client_size "$first")" = "800x600" ] && grep -q "WM_SETFOCUS" "$trace"'
xdotool windowminimize --sync "$first" || fail "could not minimise the window"
wait_until "the window is minimised" 'xwininfo -id "$first" | grep -q "IsUnMapped"'

start_game
second_pid="$GAME_PID"
wait_exit "$second_pid"
[ "$EXIT_CODE" = 0 ] || fail "second copy exited with $EXIT_CODE"
[ "$(count_windows "Hollowmarch Video Settings")" = 0 ] || fail "the second copy showed the dialog"
wait_until "the first window is shown again" 'xwininfo -id "$first" | grep -q "IsViewable"'
[ "$(count_game_windows)" = 1 ] || fail "$(count_game_windows) game windows"
kill -0 "$first_pid" 2>/dev/null || fail "the first copy ended"

wmctrl -ic "$first"
wait_exit "$first_pid"
[ "$EXIT_CODE" = 0 ] || fail "first copy exited with $EXIT_CODE"
echo "PASS"
