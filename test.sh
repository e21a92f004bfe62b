#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit, component,
# end-to-end (under Xvfb) and the pack's plays in the normal build; then, in
# one tree built with AddressSanitizer and UndefinedBehaviorSanitizer, the
# unit and component tests again, the first ten levels of a campaign in one
# process with leak checks, and the playing end-to-end test with the game
# itself built with them (both over the normal build's pack).
# The fuzz targets are replayed over their seeds and kept regression inputs
# as ordinary tests in both builds; fuzzing itself is fuzz/run.sh.
# ctest runs as many tests side by side as there are processors (nproc:
# taskset and cgroups count); each test says how many it takes.
set -euo pipefail
cd "$(dirname "$0")"
source tools/ensure-packages.sh
hm_ensure_packages tools/packages.txt

jobs="$(nproc)"
# Optimised, with line tables only (-g1): enough for the stacks of a crash
# or a profile, at half the compile time of full debug information. The
# other command configures the same tree with the same flags.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
cmake --build build -j"$jobs"
# The sanitizer tree: optimised (-O1, as the sanitizers suggest), as the game
# under them must play a level in time, with assertions on and line tables
# for the reports' stacks; no benchmarks. Its pack is the normal build's
# (tests/CMakeLists.txt links it in).
cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DHM_SANITIZE=ON -DHM_BUILD_ASSETS=OFF -DHM_E2E=OFF -DHM_BENCH=OFF \
  -DHM_PACK_DIR="$PWD/build/game" >/dev/null
cmake --build build-san -j"$jobs"

status=0
(cd build && ctest --output-on-failure -j"$jobs") || status=1

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# The pack tests run the whole asset builder; they check content, which the
# normal build has already done, and under the sanitizers they take minutes.
# So do the steady-play allocation rows drawn by the reference passes (about
# a minute each): they count allocations, which the normal build has done,
# and the sanitizers still play the undrawn and folded rows.
(cd build-san && ctest --output-on-failure \
  -E '^(LevelPackTest|MediaPack)\.|SteadyPlayAllocationTest\..*/ReferencePasses' -j"$jobs") || status=1

if [ $status -ne 0 ]; then echo "test.sh: FAILED"; else echo "test.sh: all tests passed"; fi
exit $status
