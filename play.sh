#!/usr/bin/env bash
# Installs what is missing, builds the game and its assets, and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source tools/ensure-packages.sh
hm_ensure_packages tools/packages.txt
# Optimised, with line tables only (-g1): enough for the stacks of a crash
# or a profile, at half the compile time of full debug information. The
# other command configures the same tree with the same flags.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
cmake --build build -j"$(nproc)"
cd build/game
exec ./hollowmarch
