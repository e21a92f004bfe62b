#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit, component and
# end-to-end (under Xvfb) in the normal build, then the unit and component
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# playing end-to-end test once more with the game itself built with them.
# The fuzz targets are replayed over their seeds and kept regression inputs
# as ordinary tests in both builds; fuzzing itself is fuzz/run.sh.
set -euo pipefail
cd "$(dirname "$0")"
source tools/ensure-packages.sh
hm_ensure_packages tools/packages.txt

jobs="$(nproc)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DHM_SANITIZE=ON -DHM_BUILD_ASSETS=OFF -DHM_E2E=OFF >/dev/null
cmake --build build-asan -j"$jobs"
# The game alone under the sanitizers, playing the normal build's pack.
cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHM_SANITIZE=ON -DHM_BUILD_ASSETS=OFF -DHM_E2E=OFF >/dev/null
cmake --build build-san -j"$jobs" --target hollowmarch
mkdir -p build-san/game
for folder in Data Sounds; do ln -sfn "$PWD/build/game/$folder" "build-san/game/$folder"; done

status=0
(cd build && ctest --output-on-failure -j"$jobs") || status=1

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# The pack tests run the whole asset builder; they check content, which the
# normal build has already done, and under the sanitizers they take minutes.
(cd build-asan && ctest --output-on-failure -L unit -E '^(LevelPackTest|MediaPack)\.' -j"$jobs") || status=1
# Menu, a level, the next level: any sanitizer report ends the game with a
# non-zero exit code, which the test checks.
echo "test_level_play.sh with the game under ASan and UBSan"
HM_BUILD_DIR="$PWD/build-san" HM_SOURCE_DIR="$PWD" bash tests/e2e/test_level_play.sh || status=1

if [ $status -ne 0 ]; then echo "test.sh: FAILED"; else echo "test.sh: all tests passed"; fi
exit $status
