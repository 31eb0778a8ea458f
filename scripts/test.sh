#!/usr/bin/env bash
# Sets up the machine, builds, and runs the whole test suite: the headless tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then everything under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build-asan -DTOLMIRA_SANITIZE=ON -DTOLMIRA_GUI=OFF -DTOLMIRA_BENCH=OFF
bash scripts/build.sh build
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
(cd build-asan && ctest --output-on-failure -L headless -j2)
unset ASAN_OPTIONS UBSAN_OPTIONS
run_gui() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1600x1000x24 -dpi 96" "$@"; fi
}
cd build
# One window test at a time: they share the display and time real double-clicks.
run_gui ctest --output-on-failure -j1
