#!/usr/bin/env bash
# Full screen (the default) covers the screen at the desktop's own mode;
# Alt+Enter switches to a window and back, each time saved in data.cfg and
# restoring the device; losing and regaining the focus in full screen
# restores it too. Leaving full screen gives the window its last windowed
# size back, also one set by hand. A windowed game reports minimising and restoring through
# WM_SIZE in trace.txt.
source "$(dirname "$0")/lib.sh"
start_display
make_game_dir

start_with_choices Return
game="$WINDOW_ID"
trace="$GAME_DIR/trace.txt"
is_full() { xprop -id "$game" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; }
wait_until "the window is full screen" is_full
# The desktop keeps its mode: the window covers the whole screen.
wait_until "the window covers the screen" '[ "$(client_size "$game")" = "1280x1024" ]'
[ "$(xdpyinfo | awk '/dimensions:/ {print $2}')" = "1280x1024" ] || fail "the screen's mode changed"
wait_until "the first frames run" 'grep -q "WM_SETFOCUS" "$trace"'

# Alt+Enter: a window of the chosen size, kept in data.cfg at once; again:
# full screen. Each switch runs the restore of the device's objects.
restores() { grep -c "^End restoring render surfaces$" "$trace"; }
# alt_enter WORD: Alt+Enter until trace.txt says "SWITCH TO WORD". A key sent
# while the game's window is still taking the focus at start-up can reach no
# one; once the switch is traced, it is not pressed again.
alt_enter() {
  local seen try i
  seen="$(grep -c "SWITCH TO $1" "$trace")"
  for try in 1 2 3; do
    press_keys "$game" alt+Return
    for i in $(seq 50); do
      [ "$(grep -c "SWITCH TO $1" "$trace")" -gt "$seen" ] && return 0
      sleep 0.2
    done
  done
  fail "Alt+Enter never switched to $1"
}
before="$(restores)"
alt_enter WINDOW
wait_until "Alt+Enter makes a window" '! is_full && [ "$(client_size "$game")" = "640x480" ]'
wait_until "the window is kept in data.cfg" '[ "$(byte_at "$GAME_DIR/data.cfg" 0)" = 0 ]'
wait_until "the switch restores the device" '[ "$(restores)" -gt "$before" ]'
# The window manager's restore of the frame it saw before full screen can
# land late; the window still has its size once that is over.
sleep 2.5
[ "$(client_size "$game")" = "640x480" ] || fail "the window lost its size after leaving full screen: $(client_size "$game")"
# A window the player sized by hand comes back at that size.
xdotool windowsize "$game" 800 600
wait_until "the window is resized by hand" '[ "$(client_size "$game")" = "800x600" ]'
before="$(restores)"
alt_enter "FULL SCREEN"
wait_until "Alt+Enter makes it full screen again" 'is_full && [ "$(client_size "$game")" = "1280x1024" ]'
wait_until "full screen is kept in data.cfg" '[ "$(byte_at "$GAME_DIR/data.cfg" 0)" = 1 ]'
wait_until "the switch restores the device" '[ "$(restores)" -gt "$before" ]'

# Losing the focus in full screen stops the frames; regaining it restores
# the device and the picture is drawn again.
xdotool windowminimize "$game" || fail "could not minimise"
wait_until "the focus loss is traced" 'tail -n 5 "$trace" | grep -q "WM_KILLFOCUS\|FOCUS LOST - FULL SCREEN\|WM_SIZE MINIMISED"'
before="$(restores)"
wmctrl -ia "$game"
wait_until "the device is restored after the focus comes back" '[ "$(restores)" -gt "$before" ]'
wait_until "the picture is back" \
  '[ "$(import -window root -crop 640x480+320+272 +repage -format "%[fx:mean]" info: 2>/dev/null | cut -c1-4)" != "0" ]'
alt_enter WINDOW
wait_until "the window comes back at the size given by hand" '! is_full && [ "$(client_size "$game")" = "800x600" ]'
sleep 2.5
[ "$(client_size "$game")" = "800x600" ] || fail "the window lost its size after leaving full screen: $(client_size "$game")"
wmctrl -ic "$game"
wait_exit "$GAME_PID"
[ "$EXIT_CODE" = 0 ] || fail "game started in full screen exited with $EXIT_CODE"
[ "$(byte_at "$GAME_DIR/data.cfg" 0)" = 0 ] || fail "the window was not kept in data.cfg"

# Windowed, as data.cfg now says (the dialog offers what it holds):
# minimise, then bring it back.
start_with_choices Return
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
