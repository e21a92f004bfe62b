#!/usr/bin/env bash
# Escape on the options page goes back to the main page and the game runs
# on; Escape on the main page quits: exit code 0 and data.cfg written again
# (it is removed before, so only the game's save can bring it back).
source "$(dirname "$0")/menulib.sh"
start_display
make_menu_game_dir sound=6
cfg="$GAME_DIR/data.cfg"
start_menu

d="$DATA_DIR"
compose_sprites "$E2E_TMP/options.png" 800 600 "$d/intro1.jpg 0.25 0 1.01 1.0" \
  "$d/menuback1.png -0.01 -0.01 0.46 1.1" "$d/menu-sound.bmp 0.01 0.3 0.3 0.4"
main_page_sprites
compose_sprites "$E2E_TMP/main.png" 800 600 "${MAIN_SPRITES[@]}"
# page_shown EXPECTED: the left column (x 0.01 to 0.3, y 0.3 to 0.4) shows
# what EXPECTED has there: "Sound" on the options page, "start" on the main.
page_shown() {
  shot "$E2E_TMP/page.png"
  less_than "$(region_max_distance "$E2E_TMP/page.png" "$1" 0.01 0.3 0.3 0.4 4 2)" 0.06
}

click_at 0.15 0.45
point_at 0.70 0.20
poll_until "the options page is shown" 'page_shown "$E2E_TMP/options.png"'
# The page change restarts the menu's key timer; let it run out.
sleep 1
hold_key Escape
poll_until "Escape on the options page shows the main page" 'page_shown "$E2E_TMP/main.png"'
kill -0 "$GAME_PID" 2>/dev/null || fail "Escape on the options page ended the game"

rm -f "$cfg"
sleep 1
hold_key Escape
wait_exit "$GAME_PID"
[ "$EXIT_CODE" = 0 ] || fail "game exited with $EXIT_CODE"
[ -f "$cfg" ] || fail "no data.cfg after Escape on the main page"
[ "$(stat -c %s "$cfg")" = 213 ] || fail "data.cfg has $(stat -c %s "$cfg") bytes"
[ "$(int_at "$cfg" 186)" = 6 ] || fail "sound volume in data.cfg is $(int_at "$cfg" 186)"
[ "$(int_at "$cfg" 193)" = 3 ] || fail "resolution index in data.cfg is $(int_at "$cfg" 193)"
echo "PASS"
