#!/usr/bin/env bash
# The high-score page (main row 2) draws the five entries of data.cfg, each
# name at x 0.015 and its score at x 0.2 in the row at y 0.43 + 0.07 i; read
# back with tesseract. The same rows of the main page hold none of them.
source "$(dirname "$0")/menulib.sh"
command -v tesseract >/dev/null || fail "tesseract is not installed (package tesseract-ocr)"
start_display
make_menu_game_dir
start_menu

names=(Ysel Bremo Kelvaro Oru Tamb)
scores=(500 300 200 150 100)

# read_text SHOT X1 Y1 X2 Y2: one line of light text read back: the light
# pixels made black on white and enlarged for the OCR.
read_text() {
  convert "$1" -crop "$(rect_geometry "$1" "$2" "$3" "$4" "$5")" +repage \
    -colorspace gray -threshold 75% -negate -resize 300% "$E2E_TMP/line.png"
  tesseract "$E2E_TMP/line.png" - --psm 7 2>/dev/null | tr -d '[:space:]'
}
row_top() { awk -v i="$1" 'BEGIN { printf "%.3f", 0.42 + 0.07 * i }'; }
row_bottom() { awk -v i="$1" 'BEGIN { printf "%.3f", 0.48 + 0.07 * i }'; }

# table_shown SHOT: every row reads as its name and score.
table_shown() {
  local i
  for ((i = 0; i < 5; i++)); do
    [ "$(read_text "$1" 0.005 "$(row_top $i)" 0.185 "$(row_bottom $i)")" = "${names[$i]}" ] || return 1
    [ "$(read_text "$1" 0.19 "$(row_top $i)" 0.27 "$(row_bottom $i)")" = "${scores[$i]}" ] || return 1
  done
}

# The main page: its items are no score table.
point_at 0.70 0.20
shot "$E2E_TMP/main.png"
for ((i = 0; i < 5; i++)); do
  text="$(read_text "$E2E_TMP/main.png" 0.005 "$(row_top $i)" 0.185 "$(row_bottom $i)")"
  for name in "${names[@]}"; do
    [ "$text" = "$name" ] && fail "the main page shows \"$name\" in row $i"
  done
done

click_at 0.15 0.55
point_at 0.70 0.20
poll_until "the high-score table is drawn" 'shot "$E2E_TMP/scores.png"; table_shown "$E2E_TMP/scores.png"'

# Back (x 0.09 to 0.23, y 0.85 to 0.95) returns to the main page: the table
# is gone again.
click_at 0.16 0.90
point_at 0.70 0.20
poll_until "the table is gone" \
  'shot "$E2E_TMP/back.png"; [ "$(read_text "$E2E_TMP/back.png" 0.005 "$(row_top 0)" 0.185 "$(row_bottom 0)")" != Ysel ]'

wmctrl -ic "$GAME_WINDOW"
wait_exit "$GAME_PID"
[ "$EXIT_CODE" = 0 ] || fail "game exited with $EXIT_CODE"
echo "PASS"
