#!/usr/bin/env bash
# A window can be resized and maximised; the picture keeps the size chosen
# in the dialog and its shape, scaled into the window between black bars:
# at 640 x 480 in a 1000 x 600 window it is 800 x 600 with bars of 100
# columns, and the pointer still hits what it points at; maximised it fills
# the larger window the same way; at 1024 x 768 in a 900 x 800 window it is
# 900 x 675 with bars above and below. On a desktop scaled twice the window
# opens at twice the chosen size.
source "$(dirname "$0")/menulib.sh"
start_display

# window_at FX FY: the pointer at fractions of the shown picture.
window_at() {
  xdotool mousemove --window "$GAME_WINDOW" "$(awk -v f="$1" -v o="$SX" -v s="$SW" 'BEGIN { printf "%d", o + f * s }')" \
    "$(awk -v f="$2" -v o="$SY" -v s="$SH" 'BEGIN { printf "%d", o + f * s }')" >/dev/null 2>&1 \
    || fail "could not move the pointer"
}
picture_like() {
  shown_shot "$GAME_WINDOW" "$E2E_TMP/picture.png" "$SX" "$SY" "$SW" "$SH"
  less_than "$(region_max_distance "$E2E_TMP/picture.png" "$1" "$2" "$3" "$4" "$5" "$6" "$7")" "$8"
}
# resized_to W H: resizes the window's client area and checks the picture in it.
resized_to() {
  WANTED="${1}x$2"
  xdotool windowsize "$GAME_WINDOW" "$1" "$2" >/dev/null 2>&1
  wait_until "the window is $WANTED" '[ "$(client_size "$GAME_WINDOW")" = "$WANTED" ]'
  scaled_picture_shown
}
# scaled_picture_shown: the main page fills the letterbox of the window's
# present size, and the bars are black.
scaled_picture_shown() {
  local size
  size="$(client_size "$GAME_WINDOW")"
  read -r SX SY SW SH < <(letterbox "$PW" "$PH" "${size%x*}" "${size#*x}")
  compose_sprites "$E2E_TMP/menu.png" "$SW" "$SH" "${MAIN_SPRITES[@]}"
  poll_until "the main menu fills ${SW}x$SH+$SX+$SY of the ${size} window" \
    'picture_like "$E2E_TMP/menu.png" 0.55 0.05 0.95 0.95 8 8 0.06 && bars_black "$PICTURE_SHOT" "$SX" "$SY" "$SW" "$SH"' 30
}
open_menu() {  # RES WIDTH HEIGHT [WINDOW-SIZE]
  make_menu_game_dir full=0 res="$1"
  PW="$2" PH="$3" WANTED="${4:-${2}x$3}"
  main_page_sprites
  start_game
  wait_window "Hollowmarch Video Settings"
  press_keys "$WINDOW_ID" Return
  wait_game_window
  GAME_WINDOW="$WINDOW_ID"
  wait_until "the window opens at $WANTED" '[ "$(client_size "$GAME_WINDOW")" = "$WANTED" ]'
  read -r SX SY SW SH < <(letterbox "$PW" "$PH" "${WANTED%x*}" "${WANTED#*x}")
  window_at 0.40 0.05
  compose_sprites "$E2E_TMP/menu.png" "$SW" "$SH" "${MAIN_SPRITES[@]}"
  poll_until "the main menu is on screen" 'picture_like "$E2E_TMP/menu.png" 0.55 0.05 0.95 0.95 8 8 0.06' 90
}
close_game() {
  wmctrl -ic "$GAME_WINDOW"
  wait_exit "$GAME_PID"
  [ "$EXIT_CODE" = 0 ] || fail "game exited with $EXIT_CODE"
}

open_menu 2 640 480
resized_to 1000 600
[ "$SX $SY $SW $SH" = "100 0 800 600" ] || fail "letterbox of 640x480 in 1000x600 is $SX $SY $SW $SH"
lit=("${MAIN_SPRITES[@]}")
lit[3]="$DATA_DIR/menu-options2.bmp -0.005 0.395 0.305 0.505"
compose_sprites "$E2E_TMP/lit.png" "$SW" "$SH" "${lit[@]}"
window_at 0.03 0.46
poll_until "the options item is lit" 'picture_like "$E2E_TMP/lit.png" 0.12 0.40 0.28 0.50 4 2 0.06' 20
# On the bar left of the picture the pointer is at the picture's left edge:
# the hand is drawn there, inside the picture.
compose_sprites "$E2E_TMP/hand-edge.png" "$SW" "$SH" "${MAIN_SPRITES[@]}" "$(hand_sprite 0.0 0.60)"
xdotool mousemove --window "$GAME_WINDOW" 40 "$(awk -v s="$SH" 'BEGIN { printf "%d", 0.60 * s }')"
poll_until "the hand is at the picture's left edge" 'picture_like "$E2E_TMP/hand-edge.png" 0.0 0.58 0.10 0.74 5 8 0.08' 20
bars_black "$PICTURE_SHOT" "$SX" "$SY" "$SW" "$SH" || fail "the hand was drawn over a bar"

wmctrl -ir "$GAME_WINDOW" -b add,maximized_vert,maximized_horz
wait_until "the window is maximised" '[ "$(client_size "$GAME_WINDOW")" != "1000x600" ]'
sleep 0.5
scaled_picture_shown
close_game
[ "$(byte_at "$GAME_DIR/data.cfg" 0)" = 0 ] || fail "the window became full screen in data.cfg"

open_menu 4 1024 768
resized_to 900 800
[ "$SX $SY $SW $SH" = "0 62 900 675" ] || fail "letterbox of 1024x768 in 900x800 is $SX $SY $SW $SH"
close_game

# A desktop that shows everything twice as large (GTK's scale, as a HiDPI
# desktop sets it): the 640 x 480 window opens at 1280 x 960, the picture
# scaled to fill it.
export GDK_SCALE=2
open_menu 2 640 480 1280x960
unset GDK_SCALE
close_game
echo "PASS"
