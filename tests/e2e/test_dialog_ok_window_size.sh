#!/usr/bin/env bash
# OK with "800 x 600" and full screen unchecked opens a captioned window whose
# client area is exactly 800 x 600, titled "Hollowmarch", class HOLLOWMARCH.
source "$(dirname "$0")/lib.sh"
start_display
make_game_dir

start_game
wait_window "Hollowmarch Video Settings"
dialog="$WINDOW_ID"
size="$(client_size "$dialog")"
[ "$size" = "393x197" ] || fail "dialog client area is $size, expected 393x197 (262 x 121 dialog units)"
# Focus starts on OK; Tab Tab reaches the resolution list, Down picks
# "800 x 600" (from the default 640 x 480), Tab + space unchecks full screen.
press_keys "$dialog" Tab Tab Down Tab space Return
wait_game_window
game="$WINDOW_ID"

wait_until "the client area is 800x600" '[ "$(client_size "$game")" = "800x600" ]'
[ "$(window_title "$game")" = "Hollowmarch" ] || fail "window title is \"$(window_title "$game")\""
xprop -id "$game" WM_CLASS | grep -q '"HOLLOWMARCH", "HOLLOWMARCH"' || fail "WM_CLASS is $(xprop -id "$game" WM_CLASS)"
xprop -id "$game" _NET_WM_STATE | grep -q FULLSCREEN && fail "window is full screen"
# Captioned: the window manager gives it a title bar.
top="$(xprop -id "$game" _NET_FRAME_EXTENTS | sed -n 's/.*= *[0-9]*, *[0-9]*, *\([0-9]*\),.*/\1/p')"
[ -n "$top" ] && [ "$top" -gt 0 ] || fail "window has no caption (frame extents: $(xprop -id "$game" _NET_FRAME_EXTENTS))"
[ "$(count_windows "Hollowmarch Video Settings")" = 0 ] || fail "the dialog is still shown"

wmctrl -ic "$game"
wait_exit "$GAME_PID"
[ "$EXIT_CODE" = 0 ] || fail "game exited with $EXIT_CODE"
echo "PASS"
