#!/usr/bin/env bash
# A data.cfg with resolution index 7 opens the dialog with no entry chosen;
# OK then stores -1 and keeps the 640 x 480 window.
source "$(dirname "$0")/lib.sh"
start_display
make_game_dir
cfg="$GAME_DIR/data.cfg"
head -c 213 /dev/zero >"$cfg"
printf '\007' | dd of="$cfg" bs=1 seek=193 conv=notrunc status=none
[ "$(int_at "$cfg" 193)" = 7 ] || fail "could not prepare data.cfg"

# Enter presses OK even while the resolution list has the focus.
start_with_choices Tab Tab Return
game="$WINDOW_ID"
wait_until "the client area is 640x480" '[ "$(client_size "$game")" = "640x480" ]'
wmctrl -ic "$game"
wait_exit "$GAME_PID"
[ "$EXIT_CODE" = 0 ] || fail "game exited with $EXIT_CODE"
[ "$(int_at "$cfg" 193)" = -1 ] || fail "resolution index is $(int_at "$cfg" 193), expected -1"
[ "$(int_at "$cfg" 209)" = 1 ] || fail "start level 0 was not replaced by 1"
echo "PASS"
