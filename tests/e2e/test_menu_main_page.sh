#!/usr/bin/env bash
# After the intro the main menu is on screen: the background picture on the
# right, the panel, the five items, the logo and the maker link on the left,
# each where its rectangle puts it and the right way up (compared cell by
# cell with the same pictures composed by ImageMagick). Hovering "options"
# swaps it for its lit picture.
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

wmctrl -ic "$GAME_WINDOW"
wait_exit "$GAME_PID"
[ "$EXIT_CODE" = 0 ] || fail "game exited with $EXIT_CODE"
echo "PASS"
