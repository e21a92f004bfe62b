#!/usr/bin/env bash
# Full screen (the default) gives a borderless full-screen window; a windowed
# game reports minimising and restoring through WM_SIZE in trace.txt.
source "$(dirname "$0")/lib.sh"
start_display
make_game_dir

start_with_choices Return
game="$WINDOW_ID"
wait_until "the window is full screen" 'xprop -id "$game" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN'
wmctrl -ic "$game"
wait_exit "$GAME_PID"
[ "$EXIT_CODE" = 0 ] || fail "full-screen game exited with $EXIT_CODE"
[ "$(byte_at "$GAME_DIR/data.cfg" 0)" = 1 ] || fail "full screen was not kept in data.cfg"

# Windowed: minimise, then bring it back.
start_with_choices Tab Tab Tab space Return
game="$WINDOW_ID"
trace="$GAME_DIR/trace.txt"
wait_until "the first frames run" '[ "$(client_size "$game")" = "640x480" ] && grep -q "WM_SETFOCUS" "$trace"'
xdotool windowminimize --sync "$game" || fail "could not minimise"
wait_until "the minimise is traced" 'grep -qx "   WM_SIZE MINIMISED" "$trace"'
lines="$(wc -l <"$trace")"
wmctrl -ia "$game"
wait_until "the restore is traced" 'tail -n +$((lines + 1)) "$trace" | grep -qx "   WM_SIZE RESTORED"'
wmctrl -ic "$game"
wait_exit "$GAME_PID"
[ "$EXIT_CODE" = 0 ] || fail "windowed game exited with $EXIT_CODE"
echo "PASS"
