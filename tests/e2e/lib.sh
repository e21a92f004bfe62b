#!/usr/bin/env bash
# Shared set-up of the end-to-end tests: a private X display (Xvfb + openbox),
# a fresh copy of the game folder, and helpers that wait with timeouts.
# Source it; everything it starts is stopped on exit, even on failure.
set -uo pipefail
# xdotool reads UTF-8 window names only in a UTF-8 locale.
export LC_ALL=C.UTF-8

HM_BUILD_DIR="${HM_BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build}"
GAME_BIN="$HM_BUILD_DIR/bin/hollowmarch"
LAUNCHER_BIN="$HM_BUILD_DIR/bin/launcher"
E2E_TIMEOUT="${E2E_TIMEOUT:-30}"

e2e_pids=()
E2E_TMP="$(mktemp -d /tmp/hm-e2e-XXXXXX)"

e2e_cleanup() {
  local pid
  for ((i=${#e2e_pids[@]}-1; i>=0; i--)); do
    pid="${e2e_pids[$i]}"
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -n "${GAME_DIR:-}" ] && [ -f "$GAME_DIR/trace.txt" ]; then
    echo "--- trace.txt:" >&2; tail -n 20 "$GAME_DIR/trace.txt" >&2
  fi
  [ -f "$E2E_TMP/game.log" ] && { echo "--- game output:" >&2; tail -n 20 "$E2E_TMP/game.log" >&2; }
  [ -s "$E2E_TMP/openbox.log" ] && { echo "--- openbox:" >&2; tail -n 10 "$E2E_TMP/openbox.log" >&2; }
  echo "--- DISPLAY=${DISPLAY:-}" >&2
  [ -s "$E2E_TMP/xvfb.log" ] && { echo "--- Xvfb:" >&2; tail -n 10 "$E2E_TMP/xvfb.log" >&2; }
  exit 1
}

# Remembers a process to stop at exit.
track() { e2e_pids+=("$1"); }

# Starts Xvfb on a free display, and openbox on it. Display numbers are
# drawn from a wide range and a server that could not own every socket of its
# display (another X server, perhaps of another container, holds one) is
# dropped, so a test never talks to someone else's server.
start_display() {
  local attempt t n xpid ready
  for ((attempt = 0; attempt < 20; attempt++)); do
    n=$((1000 + (RANDOM * 32768 + RANDOM) % 29000))
    : >"$E2E_TMP/display"
    Xvfb ":$n" -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset 5>"$E2E_TMP/display" >"$E2E_TMP/xvfb.log" 2>&1 &
    xpid=$!
    ready=""
    for ((t = 0; t < E2E_TIMEOUT * 10; t++)); do
      # read succeeds only once the whole line (number and newline) is there.
      if read -r ready 2>/dev/null <"$E2E_TMP/display" && [ -n "$ready" ]; then break; fi
      ready=""
      kill -0 "$xpid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -n "$ready" ] && ! grep -q "already running\|already active" "$E2E_TMP/xvfb.log"; then
      track "$xpid"
      export DISPLAY=":$n"
      break
    fi
    kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null
  done
  [ -n "${DISPLAY:-}" ] || { cat "$E2E_TMP/xvfb.log" >&2; fail "could not start Xvfb"; }
  wait_until "the X server answers" 'xdpyinfo >/dev/null 2>&1'
  # -noreset: without it the server resets whenever its last client leaves,
  # and a client connecting during the reset is refused.
  # Each test has its own runtime folder, so single-instance locks never meet.
  export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  export SDL_AUDIODRIVER=dummy
  export LIBGL_ALWAYS_SOFTWARE=1
  # Mesa's software rasteriser starts a thread per core for every game; with
  # many tests in parallel each draws with as many threads as processors
  # ctest gave it (tests/CMakeLists.txt), one when run by hand.
  export LP_NUM_THREADS="${LP_NUM_THREADS:-1}"
  export NO_AT_BRIDGE=1
  openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
  track $!
  wait_until "the window manager is running" 'wmctrl -m >/dev/null 2>&1'
}

# A fresh copy of the game's folder with the real binary in it.
make_game_dir() {
  [ -x "$GAME_BIN" ] || fail "no game binary at $GAME_BIN"
  GAME_DIR="$E2E_TMP/game"
  mkdir -p "$GAME_DIR"
  if [ -d "$HM_BUILD_DIR/game" ]; then
    cp -rL "$HM_BUILD_DIR/game/." "$GAME_DIR/" 2>/dev/null || true
  fi
  rm -f "$GAME_DIR/hollowmarch" "$GAME_DIR/data.cfg" "$GAME_DIR"/trace*.txt
  cp "$GAME_BIN" "$GAME_DIR/hollowmarch"
  echo "hollowmarch" >"$GAME_DIR/launch.dat"
}

# wait_until DESCRIPTION COMMAND [SECONDS]: polls COMMAND until it succeeds.
wait_until() {
  local what="$1" cmd="$2" limit="${3:-$E2E_TIMEOUT}" t
  for ((t = 0; t < limit * 10; t++)); do
    if eval "$cmd"; then return 0; fi
    sleep 0.1
  done
  fail "timed out after ${limit}s waiting until $what"
}

# Starts the game in GAME_DIR; GAME_PID is its process id.
start_game() {
  (cd "$GAME_DIR" && exec ./hollowmarch) >>"$E2E_TMP/game.log" 2>&1 &
  GAME_PID=$!
  track "$GAME_PID"
}

# wait_window NAME [SECONDS]: sets WINDOW_ID to the first visible window
# named exactly NAME.
wait_window() {
  local name="$1" limit="${2:-$E2E_TIMEOUT}"
  # Polling, not --sync: a search that meets a vanishing window gives up.
  WINDOW_ID=""
  wait_until "a window \"$name\" is shown" \
    'WINDOW_ID="$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n 1)"; [ -n "$WINDOW_ID" ]' "$limit"
}

# wait_game_window [SECONDS]: sets WINDOW_ID to the game's visible main
# window (found by its X11 class; SDL's UTF-8 WM_NAME escapes name searches).
wait_game_window() {
  local limit="${1:-$E2E_TIMEOUT}"
  WINDOW_ID=""
  wait_until "the game window is shown" 'WINDOW_ID="$(game_window_ids | head -n 1)"; [ -n "$WINDOW_ID" ]' "$limit"
}

# game_window_ids: the game's visible main windows, one a line. The video
# dialog's window has the game's class too (GTK names it after the program),
# and may still be shown just after its OK: it is passed over by its title,
# and so is a window gone before its title could be read.
game_window_ids() {
  local id title
  for id in $(xdotool search --onlyvisible --class '^HOLLOWMARCH$' 2>/dev/null); do
    title="$(xprop -id "$id" _NET_WM_NAME 2>/dev/null)" || continue
    case "$title" in *'"Hollowmarch Video Settings"'*) continue ;; esac
    echo "$id"
  done
}

count_game_windows() { game_window_ids | wc -l; }

window_title() {
  xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
}

# wait_exit PID [SECONDS]: waits for PID to end; sets EXIT_CODE.
wait_exit() {
  local pid="$1" limit="${2:-$E2E_TIMEOUT}" t
  for ((t = 0; t < limit * 10; t++)); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" 2>/dev/null
      EXIT_CODE=$?
      return 0
    fi
    sleep 0.1
  done
  fail "process $pid did not end within ${limit}s"
}

# press_keys WINDOW KEY...: real key events (GTK ignores synthetic ones sent
# to a window) after WINDOW has been activated and holds the focus.
press_keys() {
  local window="$1"; shift
  wait_until "window $window is active" \
    "xdotool windowactivate --sync $window >/dev/null 2>&1 && [ \"\$(xdotool getactivewindow 2>/dev/null)\" = $window ]" 10
  xdotool key --delay 80 "$@"
}

# byte_at FILE OFFSET: the unsigned byte at OFFSET.
byte_at() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }
# int_at FILE OFFSET: the 32-bit little-endian signed integer at OFFSET.
int_at() { od -An -td4 --endian=little -j "$2" -N4 "$1" | tr -d ' '; }

# Opens the dialog, gives it KEYS, and waits for the game window (WINDOW_ID).
start_with_choices() {
  start_game
  wait_window "Hollowmarch Video Settings"
  press_keys "$WINDOW_ID" "$@"
  wait_game_window
}

# client_size WINDOW: "WIDTHxHEIGHT" of the window's client area.
client_size() {
  xwininfo -id "$1" | awk '/^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print w "x" h}'
}

count_windows() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l
}
