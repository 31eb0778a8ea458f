#!/usr/bin/env bash
# Sets up the machine, builds the program (only the program: not the tests or benchmarks),
# provides ./httpcmd.db3 where the program starts when it is missing or empty, and starts
# Tolmira in the current directory (under Xvfb when there is no display).
set -euo pipefail
here=$(pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
# Configure once, for Ninja, whose check of an unchanged tree takes a fraction of a second;
# afterwards the build itself notices a changed CMakeLists.txt and configures again.
if [ ! -f "$top/build/CMakeCache.txt" ]; then
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
  cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
fi
cmake --build "$top/build" -j"$(nproc)" --target tolmira
cd "$here"
bash "$top/scripts/provision_db.sh"
program=$top/build/app/tolmira
if [ -n "${DISPLAY:-}" ]; then exec "$program"; fi
exec xvfb-run -a -s "-screen 0 1600x1000x24 -dpi 96" "$program"
