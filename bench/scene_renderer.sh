#!/bin/bash
# The scene renderer against its reference passes and the Irrlicht peer, in
# one run: level 1 at 1024 x 768 on Mesa's software rasteriser, shadows off
# and on, K frames each (default 100). Prints one table row per case; the
# peer draws the level's file with the camera and lights bench_level reports.
#   bench/scene_renderer.sh [K]     (from the source folder, after a build)
# HM_CORES picks the processors (taskset's list, default 2-14); with two of
# them, HM_CORES=0,1 LP_NUM_THREADS=2 is a two-core machine.
set -eu
frames=${1:-100}
build=${HM_BUILD_DIR:-build}
cores=${HM_CORES:-2-14}
run() { taskset -c "$cores" xvfb-run -a -s "-screen 0 1280x1024x24" "$@" 2>/dev/null; }
field() { awk -v k="$1" '$1 == k { print $2 }'; }

printf "%-22s %8s %8s %14s %15s\n" case shadows fps thread_cpu_ms process_cpu_ms
view=""
for shadows in 0 1; do
  for path in folded reference; do
    flag=""
    [ "$path" = reference ] && flag=--reference
    out=$(run "$build/bin/bench_level" --level 1 --frames "$frames" --shadows "$shadows" $flag)
    printf "%-22s %8s %8s %14s %15s\n" "hollowmarch $path" "$shadows" "$(echo "$out" | field fps)" \
      "$(echo "$out" | field thread_cpu_ms_per_frame)" "$(echo "$out" | field process_cpu_ms_per_frame)"
    [ -z "$view" ] && view="--camera $(echo "$out" | field camera_position) --look $(echo "$out" | field camera_look) \
--up $(echo "$out" | field camera_up) $(echo "$out" | awk '$1 ~ /^light[0-9]+$/ { printf "--light %s ", $2 }')"
  done
  if [ -x "$build/bin/peer_irrlicht" ]; then
    # shellcheck disable=SC2086
    out=$(cd "$build/game" && run ../bin/peer_irrlicht Data/lev01meadow.3ds --frames "$frames" --shadows "$shadows" $view)
    printf "%-22s %8s %8s %14s %15s\n" "irrlicht 1.8" "$shadows" "$(echo "$out" | field fps)" \
      "$(echo "$out" | field thread_cpu_ms_per_frame)" "$(echo "$out" | field process_cpu_ms_per_frame)"
  fi
done
