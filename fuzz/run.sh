#!/usr/bin/env bash
# Fuzzes every loader in parallel for SECONDS and prints, per target, the
# executions and the findings (crash, leak, timeout and out-of-memory
# inputs). Builds the libFuzzer targets with clang (ASan + UBSan) into
# build-fuzz (or $HM_FUZZ_BUILD), makes the seeds (with the pack's small
# files when build/game exists) and keeps each target's corpus between runs
# in build-fuzz/corpus/<target>. A finding lands in
# build-fuzz/findings/<target>/; once fixed, it belongs in
# fuzz/regressions/<target>/, which the tests replay.
#
# A target may run as several processes sharing its corpus (a whole model or
# scene load per input is slow, and the quick loaders are meant to see ten
# times the inputs); the executions printed are the sum over its processes.
# HM_FUZZ_WORKERS overrides the counts (by default "reader3ds=4 lightmap=2
# bsp=2 archive=2 leveltables=2 image=2", the others 1).
# Usage: fuzz/run.sh SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:?usage: fuzz/run.sh SECONDS}"
build="${HM_FUZZ_BUILD:-$PWD/build-fuzz}"
targets=(reader3ds bsp lightmap settings archive wave leveltables image)
declare -A workers
for target in "${targets[@]}"; do workers[$target]=1; done
for pair in ${HM_FUZZ_WORKERS:-reader3ds=4 lightmap=2 bsp=2 archive=2 leveltables=2 image=2}; do workers[${pair%%=*}]=${pair#*=}; done

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHM_FUZZ=ON \
  -DHM_BUILD_ASSETS=OFF -DHM_E2E=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_seeds "${targets[@]/#/fuzz_}" >/dev/null

pack=""
[ -d build/game/Data ] && pack="$PWD/build/game"
ASAN_OPTIONS=detect_leaks=0 "$build/bin/fuzz_seeds" "$build/seeds" $pack >/dev/null

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
# The system libraries' own start-up allocations (fontconfig) are not ours.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export SDL_AUDIODRIVER=dummy
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/findings/$target" "$build/logs"
  rm -f "$build/logs/$target".*log
  inputs=("$build/corpus/$target" "$build/seeds/$target")
  [ -d "fuzz/regressions/$target" ] && inputs+=("fuzz/regressions/$target")
  for ((w = 1; w <= workers[$target]; ++w)); do
    # -rss_limit_mb: a loader that lets a small file take more is a finding.
    "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$target/" \
      "${inputs[@]}" \
      >"$build/logs/$target.$w.log" 2>&1 &
  done
done
wait || true

status=0
printf '%-12s %7s %14s %9s\n' target workers executions findings
for target in "${targets[@]}"; do
  runs=0
  for ((w = 1; w <= workers[$target]; ++w)); do
    count="$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$target.$w.log" | tail -1)"
    if [ -z "$count" ]; then runs="?"; break; fi
    runs=$((runs + count))
  done
  findings="$(find "$build/findings/$target" -type f | wc -l)"
  printf '%-12s %7s %14s %9s\n' "$target" "${workers[$target]}" "$runs" "$findings"
  [ "$findings" -eq 0 ] && [ "$runs" != "?" ] || status=1
done
echo "logs: $build/logs"
exit $status
