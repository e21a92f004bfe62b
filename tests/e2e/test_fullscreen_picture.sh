#!/usr/bin/env bash
# Full screen keeps the desktop's mode: at 640 x 480 and at 1024 x 768 the
# window covers the whole 1280 x 1024 screen and the picture is scaled to
# 1280 x 960 between black bars of 32 rows. The pointer, put on the screen
# over an item, lights that item; the hand is drawn where the pointer is,
# and at the picture's top edge while the pointer is on the bar above it.
source "$(dirname "$0")/menulib.sh"
start_display
read -r SX SY SW SH < <(letterbox 4 3 1280 1024)
[ "$SX $SY $SW $SH" = "0 32 1280 960" ] || fail "letterbox gives $SX $SY $SW $SH"

# screen_at FX FY: moves the pointer to fractions of the shown picture, in
# screen pixels.
screen_at() {
  xdotool mousemove "$(awk -v f="$1" -v o="$SX" -v s="$SW" 'BEGIN { printf "%d", o + f * s }')" \
    "$(awk -v f="$2" -v o="$SY" -v s="$SH" 'BEGIN { printf "%d", o + f * s }')" >/dev/null 2>&1 \
    || fail "could not move the pointer"
}
# picture_like EXPECTED X1 Y1 X2 Y2 COLS ROWS LIMIT: a shot of the screen's
# picture looks like EXPECTED (composed at its size) over the rectangle.
picture_like() {
  shown_shot root "$E2E_TMP/picture.png" "$SX" "$SY" "$SW" "$SH"
  less_than "$(region_max_distance "$E2E_TMP/picture.png" "$1" "$2" "$3" "$4" "$5" "$6" "$7")" "$8"
}

for res in 2 4; do
  make_menu_game_dir full=1 res=$res
  main_page_sprites
  start_game
  wait_window "Hollowmarch Video Settings"
  press_keys "$WINDOW_ID" Return
  wait_game_window
  GAME_WINDOW="$WINDOW_ID"
  wait_until "the window covers the screen" '[ "$(client_size "$GAME_WINDOW")" = "1280x1024" ]'
  screen_at 0.40 0.05
  compose_sprites "$E2E_TMP/menu.png" "$SW" "$SH" "${MAIN_SPRITES[@]}"
  poll_until "the main menu fills the picture's place (resolution $res)" \
    'picture_like "$E2E_TMP/menu.png" 0.55 0.05 0.95 0.95 8 8 0.06' 90
  bars_black "$PICTURE_SHOT" "$SX" "$SY" "$SW" "$SH" || fail "the bars beside the picture are not black (resolution $res)"
  # The picture really fills the rectangle: its top and bottom rows are not black.
  less_than 0.1 "$(convert "$E2E_TMP/picture.png" -crop "${SW}x2+0+0" +repage -format '%[fx:mean]' info:)" \
    || fail "the picture's top rows are black"
  less_than 0.1 "$(convert "$E2E_TMP/picture.png" -crop "${SW}x2+0+$((SH - 2))" +repage -format '%[fx:mean]' info:)" \
    || fail "the picture's bottom rows are black"

  # Hover "options" at its left end: it lights, "start" does not.
  lit=("${MAIN_SPRITES[@]}")
  lit[3]="$DATA_DIR/menu-options2.bmp -0.005 0.395 0.305 0.505"
  compose_sprites "$E2E_TMP/lit.png" "$SW" "$SH" "${lit[@]}"
  screen_at 0.03 0.46
  poll_until "the options item is lit (resolution $res)" 'picture_like "$E2E_TMP/lit.png" 0.12 0.40 0.28 0.50 4 2 0.06' 20
  less_than "$(region_max_distance "$E2E_TMP/picture.png" "$E2E_TMP/menu.png" 0.12 0.30 0.28 0.40 4 2)" 0.06 \
    || fail "the start item changed while options is hovered"

  # The hand where the pointer is, and on the picture's edge above a bar.
  compose_sprites "$E2E_TMP/hand.png" "$SW" "$SH" "${MAIN_SPRITES[@]}" "$(hand_sprite 0.70 0.30)"
  screen_at 0.70 0.30
  poll_until "the hand is drawn where the pointer is" 'picture_like "$E2E_TMP/hand.png" 0.66 0.28 0.80 0.44 7 8 0.08' 20
  compose_sprites "$E2E_TMP/hand-edge.png" "$SW" "$SH" "${MAIN_SPRITES[@]}" "$(hand_sprite 0.80 0.0)"
  xdotool mousemove 1024 10
  # (The top rows are left out: the background's texture filtering blends
  # in its other edge there.)
  poll_until "the hand stays on the picture's edge" 'picture_like "$E2E_TMP/hand-edge.png" 0.76 0.02 0.90 0.14 7 6 0.08' 20
  bars_black "$PICTURE_SHOT" "$SX" "$SY" "$SW" "$SH" || fail "the hand was drawn over a bar"

  wmctrl -ic "$GAME_WINDOW"
  wait_exit "$GAME_PID"
  [ "$EXIT_CODE" = 0 ] || fail "game exited with $EXIT_CODE"
  [ "$(byte_at "$GAME_DIR/data.cfg" 0)" = 1 ] || fail "full screen was not kept in data.cfg"
done
echo "PASS"
