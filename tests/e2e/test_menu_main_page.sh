#!/usr/bin/env bash
# After the intro the main menu is on screen: the background picture on the
# right, the panel, the five items, the logo and the maker link on the left,
# each where its rectangle puts it and the right way up (compared cell by
# cell with the same pictures composed by ImageMagick). Hovering "options"
# swaps it for its lit picture; hovering "how to play" fades in the eight
# help pictures over the background picture.
source "$(dirname "$0")/menulib.sh"
start_display
make_menu_game_dir
start_menu

# The hand pointer rests at (0.40, 0.05): cells it touches are left out.
main_page_sprites
compose_sprites "$E2E_TMP/expected.png" 800 600 "${MAIN_SPRITES[@]}"
compose_sprites "$E2E_TMP/flipped.png" 800 600 "${MAIN_SPRITES[@]}"
convert "$E2E_TMP/flipped.png" -flip "$E2E_TMP/flipped.png"
shot "$E2E_TMP/main.png"

# 16 x 12 cells of 50 x 50 pixels; the hand covers x 0.38-0.48, y 0.05-0.17,
# that is columns 6 and 7 of rows 0 to 3.
in_hand() { [ "$1" -ge 6 ] && [ "$1" -le 7 ] && [ "$2" -le 3 ]; }
bad=0 checked=0
while read -r col row dist; do
  in_hand "$col" "$row" && continue
  checked=$((checked + 1))
  if ! less_than "$dist" 0.06; then
    echo "cell $col,$row (x $((col * 50)), y $((row * 50))) differs by $dist" >&2
    bad=$((bad + 1))
  fi
done < <(grid_distances "$E2E_TMP/main.png" "$E2E_TMP/expected.png" 16 12)
[ "$checked" -ge 180 ] || fail "only $checked cells compared"
[ "$bad" = 0 ] || fail "$bad cells of the main page differ from the composed pictures"

# The comparison tells pictures apart: upside down, most cells would differ.
flipped_bad="$(grid_distances "$E2E_TMP/main.png" "$E2E_TMP/flipped.png" 16 12 | awk '$3 >= 0.06' | wc -l)"
[ "$flipped_bad" -ge 60 ] || fail "the check cannot tell the page from its mirror image ($flipped_bad cells)"

# Hover "options" (main row 1) at its left end, so that the hand (x up to
# 0.11) leaves the right part of the item free.
point_at 0.03 0.46
lit=("${MAIN_SPRITES[@]}")
lit[3]="$DATA_DIR/menu-options2.bmp -0.005 0.395 0.305 0.505"
compose_sprites "$E2E_TMP/lit.png" 800 600 "${lit[@]}"
# The two pictures differ there, so the check below means something.
apart="$(region_max_distance "$E2E_TMP/lit.png" "$E2E_TMP/expected.png" 0.12 0.40 0.28 0.50 4 2)"
less_than 0.08 "$apart" || fail "lit and normal options pictures look alike ($apart)"
options_lit() {
  shot "$E2E_TMP/hover.png"
  less_than "$(region_max_distance "$E2E_TMP/hover.png" "$E2E_TMP/lit.png" 0.12 0.40 0.28 0.50 4 2)" 0.06
}
poll_until "the options item is lit" options_lit
# The other items stay as they were.
others="$(region_max_distance "$E2E_TMP/hover.png" "$E2E_TMP/expected.png" 0.12 0.30 0.28 0.40 4 2)"
less_than "$others" 0.06 || fail "the start item changed while options is hovered ($others)"

# "How to play" (main row 3), again at its left end: the lit item and the
# eight help pictures, fully faded in after half a second.
point_at 0.03 0.66
help=("${MAIN_SPRITES[@]}")
help[5]="$DATA_DIR/menu-how2.bmp -0.005 0.595 0.305 0.705"
help+=("$DATA_DIR/clickleft.bmp 0.42 0.1 0.67 0.35" "$DATA_DIR/clickright.bmp 0.72 0.05 0.97 0.28"
  "$DATA_DIR/help1.bmp 0.35 0.32 0.75 0.43" "$DATA_DIR/help2.bmp 0.6 0 0.99 0.11"
  "$DATA_DIR/help3-1.bmp 0.33 0.45 0.68 0.65" "$DATA_DIR/help3-2.bmp 0.68 0.45 1.03 0.65"
  "$DATA_DIR/powerups.png 0.7 0.7 0.9 0.95" "$DATA_DIR/powerupshelp.png 0.6 0.8 0.99 0.86")
compose_sprites "$E2E_TMP/help.png" 800 600 "${help[@]}"
# Right of the panel, where the help pictures lie (12 x 12 cells of about
# 36 x 50 pixels); they change it.
apart="$(region_max_distance "$E2E_TMP/help.png" "$E2E_TMP/expected.png" 0.46 0 1 1 12 12)"
less_than 0.15 "$apart" || fail "the help pictures hardly change the screen ($apart)"
help_shown() {
  shot "$E2E_TMP/help-shot.png"
  less_than "$(region_max_distance "$E2E_TMP/help-shot.png" "$E2E_TMP/help.png" 0.46 0 1 1 12 12)" 0.06 &&
    less_than "$(region_max_distance "$E2E_TMP/help-shot.png" "$E2E_TMP/help.png" 0.12 0.60 0.28 0.70 4 2)" 0.06
}
poll_until "the help pictures are shown" help_shown

wmctrl -ic "$GAME_WINDOW"
wait_exit "$GAME_PID"
[ "$EXIT_CODE" = 0 ] || fail "game exited with $EXIT_CODE"
echo "PASS"
