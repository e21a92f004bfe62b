#!/usr/bin/env bash
# Hovering a main-menu item plays the click sound "Sounds\menu1.wav". The
# game's audio goes to SDL's disk driver (16-bit stereo at 44.1 kHz written
# to a file as it plays); data.cfg sets the music volume to 0, so the menu
# music adds silence only: the file is silent until the pointer reaches an
# item, and then holds a short burst of sound, not music-long noise.
source "$(dirname "$0")/menulib.sh"
start_display
make_menu_game_dir sound=10 music=0
audio="$E2E_TMP/audio.raw"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio"
[ -s "$GAME_DIR/Sounds/menu1.wav" ] || fail "no Sounds/menu1.wav in the game folder"
start_menu
[ -f "$audio" ] || fail "the game opened no disk audio output"

# nonzero_bytes FROM: bytes other than 0 from offset FROM to the end.
nonzero_bytes() { tail -c +"$(($1 + 1))" "$audio" | tr -d '\000' | wc -c; }
audio_size() { stat -c %s "$audio"; }
# Half a second of output: 44100 frames of 4 bytes a second.
half_second=88200

# The menu music has been playing at volume 0 for a while: all silence.
start="$(audio_size)"
wait_until "the audio output goes on" '[ "$(audio_size)" -gt $((start + half_second)) ]'
before="$(audio_size)"
silent="$(head -c "$before" "$audio" | tr -d '\000' | wc -c)"
[ "$silent" = 0 ] || fail "$silent non-zero bytes before any item was hovered (music at volume 0?)"

# Main row 0 ("start").
point_at 0.15 0.35
wait_until "the click sound reaches the output" '[ "$(nonzero_bytes "$before")" -gt 1000 ]'
after="$(audio_size)"
wait_until "another half second is written" '[ "$(audio_size)" -gt $((after + half_second)) ]'
# One click is 0.05 s (about 8800 bytes at the output rate); music would fill
# everything.
loud="$(nonzero_bytes "$before")"
[ "$loud" -lt 30000 ] || fail "$loud non-zero bytes after one hover: more than a click"

wmctrl -ic "$GAME_WINDOW"
wait_exit "$GAME_PID"
[ "$EXIT_CODE" = 0 ] || fail "game exited with $EXIT_CODE"
echo "PASS ($loud non-zero bytes after the hover)"
