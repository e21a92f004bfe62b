#!/usr/bin/env bash
# Helpers of the front-end menu tests, on top of lib.sh: a prepared data.cfg,
# starting the game to its main menu, pointer and button actions in
# fractions of the client area, and image measurements with ImageMagick.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

DATA_DIR=""   # set by make_menu_game_dir

# Mesa's software rasteriser would take a thread per processor for every
# game; tests run side by side, so each game gets the processors ctest gave it.
export LP_NUM_THREADS="${LP_NUM_THREADS:-1}"

# write_cfg FILE [field=value ...]: writes a 213-byte settings file with the
# game's defaults, windowed, 800 x 600, overridden by the given fields
# (full, sound, music, res, highest, difficulty, last, shadows).
write_cfg() {
  local file="$1"; shift
  local full=0 sound=10 music=10 res=3 highest=1 difficulty=1 last=1 shadows=0 kv
  for kv in "$@"; do
    case "$kv" in
      full=*) full="${kv#*=}" ;; sound=*) sound="${kv#*=}" ;;
      music=*) music="${kv#*=}" ;; res=*) res="${kv#*=}" ;;
      highest=*) highest="${kv#*=}" ;; difficulty=*) difficulty="${kv#*=}" ;;
      last=*) last="${kv#*=}" ;; shadows=*) shadows="${kv#*=}" ;;
      *) fail "write_cfg: unknown field $kv" ;;
    esac
  done
  local names=(Ysel Bremo Kelvaro Oru Tamb) scores=(500 300 200 150 100) i
  {
    cfg_byte "$full"
    for ((i = 0; i < 5; i++)); do cfg_int $((14 + i)); cfg_int 65535; done
    for ((i = 0; i < 5; i++)); do cfg_int "${scores[$i]}"; cfg_text "${names[$i]}" 25; done
    cfg_int "$sound"; cfg_byte 0; cfg_byte "$shadows"; cfg_byte 0
    cfg_int "$res"; cfg_int "$music"; cfg_int "$highest"; cfg_int "$difficulty"; cfg_int "$last"
  } >"$file"
  [ "$(stat -c %s "$file")" = 213 ] || fail "write_cfg made $(stat -c %s "$file") bytes"
}
cfg_byte() { printf "\\x$(printf %02x "$1")"; }
cfg_int() {
  local v=$(( $1 & 0xFFFFFFFF ))
  printf "\\x$(printf %02x $((v & 255)))\\x$(printf %02x $(((v >> 8) & 255)))\\x$(printf %02x $(((v >> 16) & 255)))\\x$(printf %02x $(((v >> 24) & 255)))"
}
cfg_text() {
  local text="$1" size="$2"
  printf '%s' "$text"
  head -c $((size - ${#text})) /dev/zero
}

# A fresh game folder with a prepared data.cfg (arguments as write_cfg).
make_menu_game_dir() {
  make_game_dir
  DATA_DIR="$GAME_DIR/Data"
  [ -f "$DATA_DIR/intro1.jpg" ] || fail "the game folder has no Data/intro1.jpg (asset pack not built?)"
  write_cfg "$GAME_DIR/data.cfg" "$@"
}

# Client area size of GAME_WINDOW, as CLIENT_W and CLIENT_H.
read_client_size() {
  local size
  size="$(client_size "$GAME_WINDOW")"
  CLIENT_W="${size%x*}"; CLIENT_H="${size#*x}"
}

# px FRACTION: pixels across the client area; py FRACTION: down it.
px() { awk -v f="$1" -v w="$CLIENT_W" 'BEGIN { printf "%d", f * w + 0.5 }'; }
py() { awk -v f="$1" -v h="$CLIENT_H" 'BEGIN { printf "%d", f * h + 0.5 }'; }

# point_at X Y: moves the pointer to fractions (X, Y) of the client area.
point_at() {
  xdotool mousemove --window "$GAME_WINDOW" "$(px "$1")" "$(py "$2")" >/dev/null 2>&1 \
    || fail "could not move the pointer"
}

# click_at X Y: moves there, lets the game see the pointer over the item,
# then holds the left button as a person does (the game would see a quicker
# click too; holding longer activates nothing twice).
click_at() {
  point_at "$1" "$2"
  sleep 0.3
  xdotool mousedown 1; sleep 0.5; xdotool mouseup 1
  # The menu accepts the next activation only after the button has been up
  # for a while; leave it that time.
  sleep 0.6
}

# hold_key KEY: a real key press held across several frames, but released
# before the menu's 0.5 s key gate could let it act twice.
hold_key() {
  xdotool windowactivate --sync "$GAME_WINDOW" >/dev/null 2>&1
  xdotool keydown "$1"; sleep 0.35; xdotool keyup "$1"
}

# shot FILE: a screenshot of the game window's client area.
shot() { import -window "$GAME_WINDOW" "$1" 2>/dev/null || fail "screenshot failed"; }

# region_mean FILE X1 Y1 X2 Y2: "r g b" mean (0..1) of a rectangle given in
# fractions of the image.
region_mean() {
  convert "$1" -crop "$(rect_geometry "$1" "$2" "$3" "$4" "$5")" +repage \
    -format '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]' info:
}

# rect_geometry FILE X1 Y1 X2 Y2: an ImageMagick crop geometry.
rect_geometry() {
  local size
  size="$(identify -format '%w %h' "$1")"
  awk -v s="$size" -v x1="$2" -v y1="$3" -v x2="$4" -v y2="$5" 'BEGIN {
    split(s, d, " ");
    l = int(x1 * d[1] + 0.5); t = int(y1 * d[2] + 0.5);
    r = int(x2 * d[1] + 0.5); b = int(y2 * d[2] + 0.5);
    printf "%dx%d+%d+%d", r - l, b - t, l, t }'
}

# colour_distance "r g b" "r g b": the largest channel difference.
colour_distance() {
  awk -v a="$1" -v b="$2" 'BEGIN { split(a, p, " "); split(b, q, " "); m = 0;
    for (i = 1; i <= 3; i++) { d = p[i] - q[i]; if (d < 0) d = -d; if (d > m) m = d }
    printf "%.4f", m }'
}

# less_than A B: true when the number A is below B.
less_than() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# region_difference A B X1 Y1 X2 Y2: mean absolute difference (0..1) of two
# same-sized images over a rectangle in fractions.
region_difference() {
  local geo
  geo="$(rect_geometry "$1" "$3" "$4" "$5" "$6")"
  convert \( "$1" -crop "$geo" +repage \) \( "$2" -crop "$geo" +repage \) \
    -compose difference -composite -colorspace gray -format '%[fx:mean]' info:
}

# The main menu is up when the right part of the screen shows the menu's
# background picture (its sky above, its meadow below): wait for it with
# screenshots.
MENU_CELLS=("0.55 0.05 0.95 0.45" "0.55 0.55 0.95 0.95")
MENU_CELL_MEANS=()
menu_picture_shown() {
  local file="$E2E_TMP/poll.png" i got
  if [ ${#MENU_CELL_MEANS[@]} = 0 ]; then
    # shellcheck disable=SC2086
    for i in "${!MENU_CELLS[@]}"; do MENU_CELL_MEANS[$i]="$(expected_picture_mean ${MENU_CELLS[$i]})"; done
  fi
  shot "$file"
  for i in "${!MENU_CELLS[@]}"; do
    # shellcheck disable=SC2086
    got="$(region_mean "$file" ${MENU_CELLS[$i]})"
    less_than "$(colour_distance "${MENU_CELL_MEANS[$i]}" "$got")" 0.05 || return 1
  done
}

# expected_picture_mean X1 Y1 X2 Y2: mean colour that "Data\intro1.jpg",
# stretched over (0.25, 0) - (1.01, 1.0) of the screen, has in a screen
# rectangle.
expected_picture_mean() {
  expected_sprite_mean "$DATA_DIR/intro1.jpg" 0.25 0 1.01 1.0 "$@"
}

# expected_sprite_mean IMAGE SX1 SY1 SX2 SY2 X1 Y1 X2 Y2: the mean colour of
# the part of IMAGE that a sprite stretched over (SX1, SY1) - (SX2, SY2)
# shows inside the screen rectangle (X1, Y1) - (X2, Y2).
expected_sprite_mean() {
  local image="$1" size geo
  size="$(identify -format '%w %h' "$image")"
  geo="$(awk -v s="$size" -v sx1="$2" -v sy1="$3" -v sx2="$4" -v sy2="$5" \
    -v x1="$6" -v y1="$7" -v x2="$8" -v y2="$9" 'BEGIN {
    split(s, d, " ");
    l = int((x1 - sx1) / (sx2 - sx1) * d[1] + 0.5); r = int((x2 - sx1) / (sx2 - sx1) * d[1] + 0.5);
    t = int((y1 - sy1) / (sy2 - sy1) * d[2] + 0.5); b = int((y2 - sy1) / (sy2 - sy1) * d[2] + 0.5);
    printf "%dx%d+%d+%d", r - l, b - t, l, t }')"
  convert "$image" -crop "$geo" +repage -format '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]' info:
}

# start_menu [SIZE]: starts the game in GAME_DIR, presses OK in the video
# dialog and waits for the main menu in a client area of SIZE (800x600 unless
# given, as data.cfg chose it); GAME_WINDOW is the game's window.
start_menu() {
  local size="${1:-800x600}"
  start_game
  wait_window "Hollowmarch Video Settings"
  press_keys "$WINDOW_ID" Return
  wait_game_window
  GAME_WINDOW="$WINDOW_ID"
  wait_until "the client area is $size" '[ "$(client_size "$GAME_WINDOW")" = "$size" ]'
  read_client_size
  # Keep the hand pointer off the picture while waiting for it.
  point_at 0.40 0.05
  poll_until "the main menu's picture is on screen" menu_picture_shown 90
}

# compose_sprites OUT WIDTH HEIGHT "FILE X1 Y1 X2 Y2" ...: draws pictures the
# way the overlay does (stretched over rectangles in screen fractions, pure
# blue transparent, later ones over earlier ones) on a black screen.
compose_sprites() {
  local out="$1" w="$2" h="$3"; shift 3
  local args=() sprite file geo
  for sprite in "$@"; do
    read -r file geo < <(awk -v w="$w" -v h="$h" -v s="$sprite" 'BEGIN {
      split(s, a, " ");
      l = int(a[2] * w + 0.5); t = int(a[3] * h + 0.5);
      r = int(a[4] * w + 0.5); b = int(a[5] * h + 0.5);
      printf "%s %dx%d!%+d%+d\n", a[1], r - l, b - t, l, t }')
    args+=( \( "$file" -alpha set -transparent '#0000FF' -resize "${geo%%[+-]*}" \) -geometry "${geo#*!}" -composite )
  done
  convert -size "${w}x${h}" xc:black "${args[@]}" -alpha off "$out"
}

# grid_distances A B COLS ROWS: for each cell of a COLS x ROWS grid over two
# images, "COL ROW DISTANCE" with the largest channel difference (0..1) of
# the cells' mean colours.
grid_distances() {
  paste -d ' ' <(grid_means "$1" "$3" "$4") <(grid_means "$2" "$3" "$4") | awk '{
    m = 0; for (i = 3; i <= 5; i++) { d = $i - $(i + 5); if (d < 0) d = -d; if (d > m) m = d }
    printf "%d %d %.4f\n", $1, $2, m }'
}
# grid_means IMAGE COLS ROWS: "COL ROW R G B" (0..1) per cell.
grid_means() {
  convert "$1" -alpha off -scale "$2x$3!" -depth 16 txt:- | awk -F'[ ,:()]+' '
    /^[0-9]/ { printf "%d %d %.5f %.5f %.5f\n", $1, $2, $3 / 65535, $4 / 65535, $5 / 65535 }'
}

# The pictures of the main page in drawing order, as compose_sprites takes
# them: the background picture, the panel, the five items (drawn half a
# percent right of their rectangles), the logo and the maker link.
main_page_sprites() {
  local d="$DATA_DIR"
  MAIN_SPRITES=(
    "$d/intro1.jpg 0.25 0 1.01 1.0" "$d/menuback1.png -0.01 -0.01 0.46 1.1"
    "$d/menu-start.bmp 0.005 0.3 0.295 0.4" "$d/menu-options.bmp 0.005 0.4 0.295 0.5"
    "$d/menu-high.bmp 0.005 0.5 0.295 0.6" "$d/menu-how.bmp 0.005 0.6 0.295 0.7"
    "$d/menu-quit.bmp 0.005 0.8 0.295 0.9" "$d/logo1.png 0 0 0.36 0.25"
    "$d/menu-quillbrook.bmp 0.01 0.91 0.26 0.97")
}

# hand_sprite X Y: the hand pointer's picture for the pointer at (X, Y).
hand_sprite() {
  awk -v d="$DATA_DIR" -v x="$1" -v y="$2" \
    'BEGIN { printf "%s/hand.bmp %.4f %.4f %.4f %.4f", d, x - 0.02, y, x + 0.08, y + 0.12 }'
}

# crop_fraction IN OUT X1 Y1 X2 Y2: the rectangle (in fractions) of IN.
crop_fraction() {
  convert "$1" -crop "$(rect_geometry "$1" "$3" "$4" "$5" "$6")" +repage "$2"
}

# region_max_distance A B X1 Y1 X2 Y2 COLS ROWS: the largest cell distance
# (grid_distances) between two same-sized images over a rectangle.
region_max_distance() {
  crop_fraction "$1" "$E2E_TMP/region-a.png" "$3" "$4" "$5" "$6"
  crop_fraction "$2" "$E2E_TMP/region-b.png" "$3" "$4" "$5" "$6"
  grid_distances "$E2E_TMP/region-a.png" "$E2E_TMP/region-b.png" "$7" "$8" |
    awk 'BEGIN { m = 0 } $3 > m { m = $3 } END { printf "%.4f", m }'
}

# poll_until DESCRIPTION COMMAND [SECONDS]: like wait_until, for checks that
# take screenshots: they run a few times a second only, so that many tests
# at once leave the processors to the games.
poll_until() {
  local what="$1" cmd="$2" limit="${3:-60}" end=$((SECONDS + ${3:-60}))
  while ((SECONDS < end)); do
    if eval "$cmd"; then return 0; fi
    sleep 0.4
  done
  fail "timed out after ${limit}s waiting until $what"
}

# letterbox PW PH WW WH: "X Y W H", where a PW x PH picture is shown in a
# WW x WH window: the largest centred rectangle of its shape.
letterbox() {
  awk -v pw="$1" -v ph="$2" -v ww="$3" -v wh="$4" 'BEGIN {
    x = 0; y = 0; w = ww; h = wh;
    if (ww * ph > wh * pw) { w = int((wh * pw + int(ph / 2)) / ph); x = int((ww - w) / 2) }
    else if (ww * ph < wh * pw) { h = int((ww * ph + int(pw / 2)) / pw); y = int((wh - h) / 2) }
    printf "%d %d %d %d", x, y, w, h }'
}

# shown_shot SOURCE FILE X Y W H: a screenshot of SOURCE (a window id or
# root) cut to the rectangle the picture is shown in (PICTURE_SHOT is the
# whole, uncut shot).
PICTURE_SHOT=""
shown_shot() {
  PICTURE_SHOT="$E2E_TMP/whole-$(basename "$2")"
  import -window "$1" "$PICTURE_SHOT" 2>/dev/null || fail "screenshot failed"
  convert "$PICTURE_SHOT" -crop "${5}x${6}+${3}+${4}" +repage "$2"
}

# bars_black SHOT X Y W H: every part of SHOT outside the rectangle is black
# (a mean below 0.02 in each channel).
bars_black() {
  local shot="$1" x="$2" y="$3" w="$4" h="$5" size sw sh geo mean
  size="$(identify -format '%w %h' "$shot")"; sw="${size% *}"; sh="${size#* }"
  for geo in "${x}x${sh}+0+0" "$((sw - x - w))x${sh}+$((x + w))+0" "${sw}x${y}+0+0" "${sw}x$((sh - y - h))+0+$((y + h))"; do
    case "$geo" in 0x*|*x0+*) continue ;; esac
    mean="$(convert "$shot" -crop "$geo" +repage -format '%[fx:max(mean.r,max(mean.g,mean.b))]' info:)"
    less_than "$mean" 0.02 || return 1
  done
}
