#!/usr/bin/env bash
# Cancel, Escape and the dialog's close box each end the game with exit code
# 0 before any game window exists, and nothing is saved.
source "$(dirname "$0")/lib.sh"
start_display
make_game_dir

for way in cancel-button escape close-box; do
  start_game
  wait_window "Hollowmarch Video Settings"
  dialog="$WINDOW_ID"
  case "$way" in
    cancel-button) press_keys "$dialog" Tab space ;;  # focus OK -> Cancel, press it
    escape) press_keys "$dialog" Escape ;;
    close-box) wmctrl -ic "$dialog" ;;
  esac
  wait_exit "$GAME_PID"
  [ "$EXIT_CODE" = 0 ] || fail "$way: game exited with $EXIT_CODE"
  [ "$(count_game_windows)" = 0 ] || fail "$way: a game window exists"
  [ -e "$GAME_DIR/data.cfg" ] && fail "$way: data.cfg was written"
  echo "$way: ok"
done
echo "PASS"
