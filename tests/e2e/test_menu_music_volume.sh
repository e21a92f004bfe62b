#!/usr/bin/env bash
# The music row of the options page changes the volume of the music that is
# playing, at once: with both volumes 0 in data.cfg the output (SDL's disk
# audio driver) is silent; the music row's last target (volume 10) makes the
# menu music audible, its min target (volume 0) silences it again.
source "$(dirname "$0")/menulib.sh"
start_display
make_menu_game_dir sound=0 music=0
audio="$E2E_TMP/audio.raw"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio"
start_menu
[ -f "$audio" ] || fail "the game opened no disk audio output"

audio_size() { stat -c %s "$audio"; }
# nonzero_between FROM TO: bytes other than 0 between two offsets.
nonzero_between() { tail -c +"$(($1 + 1))" "$audio" | head -c "$(($2 - $1))" | tr -d '\000' | wc -c; }
half_second=88200   # 44100 frames of 4 bytes a second
# wait_output BYTES: until BYTES more have been written; END is the new size.
wait_output() {
  local from
  from="$(audio_size)"
  wait_until "the audio output goes on" "[ \"\$(audio_size)\" -ge $((from + $1)) ]"
  END="$(audio_size)"
}

wait_output "$half_second"
[ "$(nonzero_between 0 "$END")" = 0 ] || fail "sound at music volume 0"

click_at 0.15 0.45
point_at 0.70 0.20
compose_sprites "$E2E_TMP/options.png" 800 600 "$DATA_DIR/intro1.jpg 0.25 0 1.01 1.0" \
  "$DATA_DIR/menuback1.png -0.01 -0.01 0.46 1.1" "$DATA_DIR/menu-music.bmp 0.01 0.5 0.3 0.6"
poll_until "the options page is shown" \
  'shot "$E2E_TMP/page.png"; less_than "$(region_max_distance "$E2E_TMP/page.png" "$E2E_TMP/options.png" 0.01 0.5 0.3 0.6 4 2)" 0.06'

# Music target k = 5 (x 0.18 to 0.205, y 0.62 to 0.68): volume 10.
click_at 0.1925 0.65
loud_from="$(audio_size)"
wait_until "the music is heard" '[ "$(nonzero_between "$loud_from" "$(audio_size)")" -gt 50000 ]'
# And it goes on: the next half second is music too, not a single sound.
wait_output "$half_second"
start=$((END - half_second))
loud="$(nonzero_between "$start" "$END")"
[ "$loud" -gt 40000 ] || fail "only $loud non-zero bytes in half a second of music at volume 10"

# The min target's right end (x 0.055 to 0.08): volume 0 again.
click_at 0.0675 0.65
quiet_from="$(audio_size)"
# Silence within a second (what was mixed before the click may still come).
wait_until "the music falls silent" \
  'wait_output "$half_second"; [ "$(nonzero_between $((END - half_second)) "$END")" = 0 ]' 60
[ "$(audio_size)" -gt "$quiet_from" ] || fail "no output after the min target"

click_at 0.16 0.77
wait_until "data.cfg holds music volume 0" '[ "$(int_at "$GAME_DIR/data.cfg" 197)" = 0 ]'
wmctrl -ic "$GAME_WINDOW"
wait_exit "$GAME_PID"
[ "$EXIT_CODE" = 0 ] || fail "game exited with $EXIT_CODE"
echo "PASS"
