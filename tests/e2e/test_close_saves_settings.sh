#!/usr/bin/env bash
# Closing the window leaves a 213-byte data.cfg holding the dialog's choices,
# and the next start shows them again.
source "$(dirname "$0")/lib.sh"
start_display
make_game_dir
cfg="$GAME_DIR/data.cfg"

# "400 x 300" (Up from 640 x 480), full screen off, antialiasing and shadows on.
start_with_choices Tab Tab Up Tab space Tab space Tab space Return
game="$WINDOW_ID"
wait_until "the client area is 400x300" '[ "$(client_size "$game")" = "400x300" ]'
wmctrl -ic "$game"
wait_exit "$GAME_PID"
[ "$EXIT_CODE" = 0 ] || fail "game exited with $EXIT_CODE"
[ -f "$cfg" ] || fail "no data.cfg after closing"
[ "$(stat -c %s "$cfg")" = 213 ] || fail "data.cfg has $(stat -c %s "$cfg") bytes"
[ "$(byte_at "$cfg" 0)" = 0 ] || fail "full screen byte is $(byte_at "$cfg" 0)"
[ "$(byte_at "$cfg" 191)" = 1 ] || fail "shadows byte is $(byte_at "$cfg" 191)"
[ "$(byte_at "$cfg" 192)" = 1 ] || fail "antialias byte is $(byte_at "$cfg" 192)"
[ "$(int_at "$cfg" 193)" = 1 ] || fail "resolution index is $(int_at "$cfg" 193)"
[ "$(int_at "$cfg" 186)" = 10 ] || fail "sound volume is $(int_at "$cfg" 186)"
[ "$(int_at "$cfg" 209)" = 1 ] || fail "last start level is $(int_at "$cfg" 209)"
[ -e "$GAME_DIR/data.cfg.tmp" ] && fail "the temporary file was left behind"
grep -qx "Trace File Created." "$GAME_DIR/tracegame.txt" || fail "tracegame.txt has no banner"

# The next run starts from the saved choices: OK alone gives 400 x 300 windowed.
start_with_choices Return
game="$WINDOW_ID"
wait_until "the client area is 400x300 again" '[ "$(client_size "$game")" = "400x300" ]'
wmctrl -ic "$game"
wait_exit "$GAME_PID"
[ "$EXIT_CODE" = 0 ] || fail "second run exited with $EXIT_CODE"
[ "$(int_at "$cfg" 193)" = 1 ] || fail "second run changed the resolution index"
echo "PASS"
