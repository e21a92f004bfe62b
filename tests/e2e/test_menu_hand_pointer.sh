#!/usr/bin/env bash
# The hand pointer follows the mouse: with the pointer at A the hand picture
# is drawn with its tip at A (x - 0.02 to x + 0.08, y to y + 0.12) and the
# screen around B shows the menu picture alone; after moving to B it is the
# other way round.
source "$(dirname "$0")/menulib.sh"
start_display
make_menu_game_dir
start_menu
[ -f "$DATA_DIR/hand.bmp" ] || fail "no Data/hand.bmp in the game folder"

main_page_sprites
compose_sprites "$E2E_TMP/menu.png" 800 600 "${MAIN_SPRITES[@]}"
ax=0.60 ay=0.30 bx=0.80 by=0.60
compose_sprites "$E2E_TMP/hand-a.png" 800 600 "${MAIN_SPRITES[@]}" "$(hand_sprite $ax $ay)"
compose_sprites "$E2E_TMP/hand-b.png" 800 600 "${MAIN_SPRITES[@]}" "$(hand_sprite $bx $by)"

# around X Y: the rectangle checked for a hand at (X, Y), a little larger
# than the hand's.
around() { awk -v x="$1" -v y="$2" 'BEGIN { printf "%.3f %.3f %.3f %.3f", x - 0.04, y - 0.02, x + 0.10, y + 0.14 }'; }
# matches SHOT EXPECTED X Y: the area around (X, Y) looks like EXPECTED there
# (7 x 8 cells of 16 x 12 pixels).
matches() {
  # shellcheck disable=SC2046
  less_than "$(region_max_distance "$1" "$2" $(around "$3" "$4") 7 8)" 0.08
}
# The hand is visible against the picture: without it the areas differ.
# shellcheck disable=SC2046
less_than 0.15 "$(region_max_distance "$E2E_TMP/hand-a.png" "$E2E_TMP/menu.png" $(around $ax $ay) 7 8)" \
  || fail "the hand picture does not stand out at A"

hand_at() {  # X Y OTHER-X OTHER-Y EXPECTED
  shot "$E2E_TMP/shot.png"
  matches "$E2E_TMP/shot.png" "$5" "$1" "$2" && matches "$E2E_TMP/shot.png" "$E2E_TMP/menu.png" "$3" "$4"
}

point_at $ax $ay
poll_until "the hand is drawn at A only" 'hand_at $ax $ay $bx $by "$E2E_TMP/hand-a.png"'
cp "$E2E_TMP/shot.png" "$E2E_TMP/at-a.png"
point_at $bx $by
poll_until "the hand is drawn at B only" 'hand_at $bx $by $ax $ay "$E2E_TMP/hand-b.png"'
# The same area differs between the two screenshots.
# shellcheck disable=SC2046
moved="$(region_max_distance "$E2E_TMP/at-a.png" "$E2E_TMP/shot.png" $(around $ax $ay) 7 8)"
less_than 0.15 "$moved" || fail "the area at A hardly changed when the pointer left it ($moved)"

wmctrl -ic "$GAME_WINDOW"
wait_exit "$GAME_PID"
[ "$EXIT_CODE" = 0 ] || fail "game exited with $EXIT_CODE"
echo "PASS"
