#!/bin/bash
# The folded scene renderer against the reference passes on one level: with
# shadows on and off, at 1024 x 768 and 640 x 480, one frame of each path
# (bench_level --compare), under a private Xvfb. At most 0.5 % of the pixels
# may differ by more than 3 levels in a channel, and the folded frame drawn
# through its kept picture must match the same frame drawn whole (at most
# 0.05 % of the pixels apart). HM_PICTURE_DIR keeps the
# pictures for looking at.
set -u
level=${1:?usage: scene_pictures.sh LEVEL}
BUILD=${HM_BUILD_DIR:-build}
PROGRAM="$BUILD/bin/bench_level"
[ -x "$PROGRAM" ] || { echo "missing $PROGRAM"; exit 1; }

work=$(mktemp -d)
# Xvfb picks a free display itself and writes its number to fd 3, so
# parallel tests never race for the same one.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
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
export DISPLAY=":$(head -n1 "$work/display")"

keep=${HM_PICTURE_DIR:-$work}
mkdir -p "$keep"
status=0
for size in 1024x768 640x480; do
  for shadows in 0 1; do
    name="level${level}-${size}-shadows${shadows}"
    if ! "$PROGRAM" --level "$level" --shadows "$shadows" --width "${size%x*}" --height "${size#*x}" \
        --frames 2 --compare "$keep/$name" >"$work/$name.txt" 2>&1; then
      echo "FAIL $name:"
      cat "$work/$name.txt"
      status=1
    else
      echo "ok $name: $(grep -E "differing_fraction|kept_differing_pixels|^regions" "$work/$name.txt" | tr "\n" " ")"
    fi
  done
done
exit $status
