#!/usr/bin/env bash
# The options page sets the sound volume: "options" opens it with all five
# sound pips lit (volume 10); clicking the third target sets 4 (two pips
# lit); "back" saves data.cfg and returns to the main page, whose quit item
# ends the game with exit code 0 and the new volume in data.cfg.
source "$(dirname "$0")/menulib.sh"
start_display
make_menu_game_dir sound=10 music=8
cfg="$GAME_DIR/data.cfg"
start_menu

d="$DATA_DIR"
page_sprites=("$d/intro1.jpg 0.25 0 1.01 1.0" "$d/menuback1.png -0.01 -0.01 0.46 1.1"
  "$d/menu-sound.bmp 0.01 0.3 0.3 0.4")

# The page with all five sound pips on, and with all five off.
pip_rect() { awk -v i="$1" 'BEGIN { printf "%.3f 0.42 %.3f 0.48", 0.08 + 0.025 * i, 0.105 + 0.025 * i }'; }
on_sprites=() off_sprites=()
for ((i = 0; i < 5; i++)); do
  on_sprites+=("$d/menu-one.bmp $(pip_rect $i)")
  off_sprites+=("$d/menu-one2.bmp $(pip_rect $i)")
done
compose_sprites "$E2E_TMP/pips-on.png" 800 600 "${page_sprites[@]}" "${on_sprites[@]}"
compose_sprites "$E2E_TMP/pips-off.png" 800 600 "${page_sprites[@]}" "${off_sprites[@]}"

on_means=() off_means=()
for ((i = 0; i < 5; i++)); do
  # shellcheck disable=SC2046
  on_means[$i]="$(region_mean "$E2E_TMP/pips-on.png" $(pip_rect $i))"
  # shellcheck disable=SC2046
  off_means[$i]="$(region_mean "$E2E_TMP/pips-off.png" $(pip_rect $i))"
done

# pips_lit SHOT: how many of the five sound pips show the "on" picture, or
# "?" when a pip looks like neither picture.
pips_lit() {
  local i lit=0 got
  for ((i = 0; i < 5; i++)); do
    # shellcheck disable=SC2046
    got="$(region_mean "$1" $(pip_rect $i))"
    if less_than "$(colour_distance "$got" "${on_means[$i]}")" 0.06; then lit=$((lit + 1))
    elif ! less_than "$(colour_distance "$got" "${off_means[$i]}")" 0.06; then echo "?"; return; fi
  done
  echo "$lit"
}
# The two pip pictures must be told apart for the count to mean anything.
less_than 0.2 "$(colour_distance "${on_means[0]}" "${off_means[0]}")" || fail "the pip pictures look alike"

compose_sprites "$E2E_TMP/options.png" 800 600 "${page_sprites[@]}"
options_page_shown() {
  shot "$E2E_TMP/page.png"
  less_than "$(region_max_distance "$E2E_TMP/page.png" "$E2E_TMP/options.png" 0.01 0.3 0.3 0.4 4 2)" 0.06
}

# Main row 1 opens the options page.
click_at 0.15 0.45
point_at 0.70 0.20
poll_until "the options page is shown" options_page_shown
# The hand may still cover the pips for a frame or two.
poll_until "volume 10 shows five lit pips" '[ "$(shot "$E2E_TMP/page.png"; pips_lit "$E2E_TMP/page.png")" = 5 ]'

# Target k = 2 of the sound row (x 0.105 to 0.13) sets the volume to 4.
click_at 0.1175 0.45
point_at 0.70 0.20
poll_until "two sound pips are lit" '[ "$(shot "$E2E_TMP/page.png"; pips_lit "$E2E_TMP/page.png")" = 2 ]'

# Back saves data.cfg and shows the main page again.
click_at 0.16 0.77
wait_until "data.cfg holds sound volume 4" '[ "$(int_at "$cfg" 186)" = 4 ]'
main_page_sprites
compose_sprites "$E2E_TMP/main.png" 800 600 "${MAIN_SPRITES[@]}"
poll_until "the main page is back" \
  'shot "$E2E_TMP/page.png"; less_than "$(region_max_distance "$E2E_TMP/page.png" "$E2E_TMP/main.png" 0.01 0.3 0.3 0.4 4 2)" 0.06'

# Main row 5 quits.
click_at 0.15 0.85
wait_exit "$GAME_PID"
[ "$EXIT_CODE" = 0 ] || fail "game exited with $EXIT_CODE"
[ "$(stat -c %s "$cfg")" = 213 ] || fail "data.cfg has $(stat -c %s "$cfg") bytes"
[ "$(int_at "$cfg" 186)" = 4 ] || fail "sound volume in data.cfg is $(int_at "$cfg" 186)"
[ "$(int_at "$cfg" 197)" = 8 ] || fail "music volume in data.cfg is $(int_at "$cfg" 197)"
[ "$(int_at "$cfg" 193)" = 3 ] || fail "resolution index in data.cfg is $(int_at "$cfg" 193)"
[ "$(byte_at "$cfg" 0)" = 0 ] || fail "full-screen byte in data.cfg is $(byte_at "$cfg" 0)"
echo "PASS"
