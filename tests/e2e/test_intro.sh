#!/usr/bin/env bash
# The intro: after OK in the dialog (800 x 600, windowed) the two intro
# pictures fade in side by side, the left one from "Data\introscreen1.png",
# the right one from "Data\introscreen2.png", each stretched over its half of
# the window the right way up; after the fade-out they are gone. The renderer
# logs its initialisation and the texture manager its two pictures;
# minimising and restoring the window re-creates the device's buffers.
source "$(dirname "$0")/lib.sh"
start_display
make_game_dir

# Two pictures of four coloured quadrants each (no pure blue: it is the
# transparent colour).
mkdir -p "$GAME_DIR/Data"
quadrants() {  # OUT TL TR BL BR
  convert -size 64x64 "xc:$2" -size 64x64 "xc:$3" +append \
    \( -size 64x64 "xc:$4" -size 64x64 "xc:$5" +append \) -append "PNG32:$1"
}
quadrants "$GAME_DIR/Data/introscreen1.png" '#FF0000' '#00FF00' '#2080FF' '#FFFFFF'
quadrants "$GAME_DIR/Data/introscreen2.png" '#FFFF00' '#FF00FF' '#00FFFF' '#FF8000'

start_with_choices Tab Tab Down Tab space Return
game="$WINDOW_ID"
wait_until "the client area is 800x600" '[ "$(client_size "$game")" = "800x600" ]'

# Sample points: the quadrant centres of each half of the client area.
points=(100,150 300,150 100,450 300,450 500,150 700,150 500,450 700,450)
# The same colours as red,green,blue.
expected=(255,0,0 0,255,0 32,128,255 255,255,255 255,255,0 255,0,255 0,255,255 255,128,0)

# pixels SHOT: "R G B" per sample point, one line each.
pixels() {
  local p format=""
  for p in "${points[@]}"; do
    format+="%[fx:int(255*p{${p}}.r)] %[fx:int(255*p{${p}}.g)] %[fx:int(255*p{${p}}.b)]\n"
  done
  convert "$1" -format "$format" info:
}

# shown SHOT: prints the smallest intensity (0..100) at which every sample
# shows its picture colour (displayed = intensity * colour over black), or
# -1 when some sample shows a different colour.
shown() {
  pixels "$1" | awk -v want="${expected[*]}" '
    BEGIN { n = split(want, hex, " "); low = 100 }
    {
      i++; split(hex[i], e, ",")
      m = 0; for (c = 1; c <= 3; c++) if (e[c] > m) { m = e[c]; top = c }
      a = $top / m
      for (c = 1; c <= 3; c++) if ((a * e[c] - $c) > 28 || ($c - a * e[c]) > 28) bad = 1
      if (100 * a < low) low = int(100 * a)
    }
    END { print (bad ? -1 : low) }'
}

# The intro lasts about 2.5 s: take screenshots in a burst, judge them after.
for ((i = 0; i < 30; i++)); do
  import -window "$game" "$E2E_TMP/shot$i.png" 2>/dev/null
done
# The brightest screenshot that shows both pictures correctly.
best=-1
for ((i = 0; i < 30; i++)); do
  [ -f "$E2E_TMP/shot$i.png" ] || continue
  level="$(shown "$E2E_TMP/shot$i.png")"
  if [ "$level" -gt "$best" ]; then best="$level"; cp "$E2E_TMP/shot$i.png" "$E2E_TMP/best.png"; fi
done
[ "$best" -ge 60 ] || { [ -f "$E2E_TMP/best.png" ] && pixels "$E2E_TMP/best.png" >&2; fail "the intro pictures never showed at 60% or more (best $best)"; }

# After the fade-out the pictures are gone (the intro removes its sprites;
# the main menu takes their place): no sample shows its intro colour any more.
sleep 3
import -window "$game" "$E2E_TMP/after.png" || fail "no screenshot after the intro"
after="$(shown "$E2E_TMP/after.png")"
[ "$after" -lt 20 ] || { pixels "$E2E_TMP/after.png" >&2; fail "after the intro the pictures still show ($after%)"; }

trace="$GAME_DIR/trace.txt"
grep -qx "= Resolution: 800 x 600 (Windowed)" "$trace" || fail "no resolution line"
grep -qx "= Direct3D device created. Surface format: ZBuffer-24, Stencil-8." "$trace" || fail "no ZBuffer-24, Stencil-8 line"
[ "$(grep -c -- " - Supported\.$" "$trace")" = 18 ] || fail "not every stencil probe is supported"
textures="$GAME_DIR/trace-textures.txt"
grep -qx '\* Creating Texture from file: Data\\introscreen1.png -> OK.' "$textures" || fail "introscreen1 not loaded"
grep -qx '\* Creating Texture from file: Data\\introscreen2.png -> OK.' "$textures" || fail "introscreen2 not loaded"

# Minimising loses the device; restoring runs the release-and-restore path once.
xdotool windowminimize --sync "$game" || fail "could not minimise the window"
wait_until "the window is iconic" 'xprop -id "$game" WM_STATE | grep -q Iconic' 10
wmctrl -ia "$game"
wait_until "the surfaces are restored" 'grep -qx "End restoring render surfaces" "$trace"' 15
[ "$(grep -cx "Begin restoring render surfaces" "$trace")" = 1 ] || fail "restore ran more than once"
grep -qx "VorelViewDXTextured1: Restored VertexBuffer ok." "$trace" || fail "the textured views' buffer was not restored"
grep -q "Failed to begin render after restore\|Failed to reset D3D Device" "$trace" && fail "the restore failed"

wmctrl -ic "$game"
wait_exit "$GAME_PID"
[ "$EXIT_CODE" = 0 ] || fail "game exited with $EXIT_CODE"
echo "PASS (brightest intro frame at ${best}%)"
