#!/bin/bash
# The OpenGL device on a virtual display with a window manager (so that
# minimising really iconifies): clears, texel-exact quads, combiners,
# stencil wrap, culling and depth, and the loss / reset cycle.
set -u
BUILD=${HM_BUILD_DIR:-build}
PROGRAM="$BUILD/bin/gldevice_check"
[ -x "$PROGRAM" ] || { echo "missing $PROGRAM"; exit 1; }

work=$(mktemp -d)
# Xvfb picks a free display itself and writes its number to fd 3, so
# parallel tests never race for the same one.
# -noreset: otherwise the server resets when its last client leaves, and a
# client connecting during the reset (the window manager) is refused.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

for _ in $(seq 1 300); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
display=":$(head -n1 "$work/display")"
for _ in $(seq 1 100); do
  DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
DISPLAY="$display" openbox --sm-disable >"$work/wm.log" 2>&1 &
wm=$!
wm_up=""
for _ in $(seq 1 300); do
  DISPLAY="$display" wmctrl -m >/dev/null 2>&1 && { wm_up=1; break; }
  sleep 0.1
done
[ -n "$wm_up" ] || { echo "the window manager did not start"; cat "$work/wm.log"; exit 1; }

DISPLAY="$display" SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 "$PROGRAM"
status=$?
exit $status
