#!/usr/bin/env bash
# The launcher starts the first word of launch.dat, with its own current
# directory as the working directory and no further arguments, and exits 0;
# without a usable launch.dat it exits 0 and starts nothing.
source "$(dirname "$0")/lib.sh"
start_display
make_game_dir
[ -x "$LAUNCHER_BIN" ] || fail "no launcher at $LAUNCHER_BIN"
cp "$LAUNCHER_BIN" "$GAME_DIR/launcher"

# A stand-in program that records how it was started.
cat >"$GAME_DIR/record.sh" <<'SCRIPT'
#!/bin/sh
echo "args=$#" >started.tmp
echo "cwd=$(pwd)" >>started.tmp
mv started.tmp started.txt
SCRIPT
chmod +x "$GAME_DIR/record.sh"
printf '  \t\nrecord.sh further words\nsecond line\n' >"$GAME_DIR/launch.dat"
(cd "$GAME_DIR" && ./launcher) || fail "launcher exited with $?"
wait_until "the program has started" '[ -f "$GAME_DIR/started.txt" ]'
grep -qx "args=0" "$GAME_DIR/started.txt" || fail "arguments were passed on: $(cat "$GAME_DIR/started.txt")"
grep -qx "cwd=$GAME_DIR" "$GAME_DIR/started.txt" || fail "wrong working directory: $(cat "$GAME_DIR/started.txt")"

# Missing and empty launch.dat.
rm -f "$GAME_DIR/launch.dat"
(cd "$GAME_DIR" && ./launcher) || fail "launcher without launch.dat exited with $?"
: >"$GAME_DIR/launch.dat"
(cd "$GAME_DIR" && ./launcher) || fail "launcher with an empty launch.dat exited with $?"
# A program that cannot be started is not reported.
echo "no-such-program" >"$GAME_DIR/launch.dat"
(cd "$GAME_DIR" && ./launcher) || fail "launcher with a missing program exited with $?"

# The real game, started from another folder's launcher run in GAME_DIR.
echo "hollowmarch" >"$GAME_DIR/launch.dat"
(cd "$GAME_DIR" && ./launcher) || fail "launcher exited with $?"
wait_window "Hollowmarch Video Settings"
dialog="$WINDOW_ID"
game_pid="$(xdotool getwindowpid "$dialog")"
[ -n "$game_pid" ] || fail "no process id for the dialog"
track "$game_pid"
[ "$(readlink "/proc/$game_pid/cwd")" = "$GAME_DIR" ] || fail "game runs in $(readlink "/proc/$game_pid/cwd")"
press_keys "$dialog" Escape
wait_until "the game has ended" '! kill -0 "$game_pid" 2>/dev/null'
echo "PASS"
