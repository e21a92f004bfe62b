#!/usr/bin/env bash
# A damaged game folder, as a person meets it: one file at a time is cut
# short or garbled in a fresh copy of the game folder (a scene, a model,
# levels.dat, a wave file, a picture); the game starts, a new game starts
# level 1, and each damage leaves its trace line while the game goes on: the
# level is created, the game still runs and closes with exit code 0, and
# data.cfg is byte for byte what it was.
source "$(dirname "$0")/menulib.sh"
start_display

# damage FILE HOW: HOW is "cut N" (keep the first N bytes) or "garble"
# (every byte after the first 16 replaced by noise from a fixed seed).
damage() {
  local file="$1" how="$2" size
  [ -f "$file" ] || fail "the game folder has no $file"
  size="$(stat -c %s "$file")"
  case "$how" in
    cut*) truncate -s "${how#cut }" "$file" ;;
    garble)
      cp "$file" "$E2E_TMP/orig"
      { head -c 16 "$E2E_TMP/orig"
        openssl enc -aes-128-ctr -nosalt -pass pass:hollowmarch -pbkdf2 </dev/zero 2>/dev/null | head -c $((size - 16))
      } >"$file" ;;
    *) fail "damage: unknown kind $how" ;;
  esac
}

# traced PATTERN: some trace file of the game holds a line matching PATTERN.
traced() { cat "$GAME_DIR"/trace*.txt 2>/dev/null | grep -q -- "$1"; }

# run_case FILE HOW PATTERN
run_case() {
  local file="$1" how="$2" pattern="$3"
  echo "--- $file: $how"
  rm -rf "$E2E_TMP/game" "$E2E_TMP/game.log"
  make_menu_game_dir
  cp "$GAME_DIR/data.cfg" "$E2E_TMP/data.cfg.before"
  damage "$GAME_DIR/$file" "$how"
  start_menu
  local trace="$GAME_DIR/tracegame.txt"
  click_at 0.15 0.35   # main page: the new-game page
  click_at 0.15 0.35   # new-game page: start
  wait_until "level 1 is created with $file damaged" \
    'grep -q "END - Creating Level (done in" "$trace" 2>/dev/null' 60
  wait_until "the damage of $file is traced ($pattern)" 'traced "$pattern"' 20
  # The level plays on for a while: the game neither crashed nor hangs.
  sleep 3
  kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended with $file damaged"
  shot "$E2E_TMP/playing.png"
  wmctrl -ic "$GAME_WINDOW"
  wait_exit "$GAME_PID"
  [ "$EXIT_CODE" = 0 ] || fail "the game exited with $EXIT_CODE with $file damaged"
  cmp -s "$E2E_TMP/data.cfg.before" "$GAME_DIR/data.cfg" || fail "data.cfg changed with $file damaged"
}

command -v openssl >/dev/null || fail "openssl is needed for the noise"
run_case Data/lev01meadow.3ds garble "could not be loaded"
run_case Data/ant1.3ds "cut 3000" "3ds: .*ant1.3ds"
run_case Data/levels.dat "cut 6" "levels.dat: "
run_case Sounds/hit.wav "cut 30" "Sound: .*hit.wav is shorter than its 44-byte header"
run_case Data/lv1grnd.bmp "cut 100" "Failed to create texture from file: .*lv1grnd.bmp"
echo "PASS"
