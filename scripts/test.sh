#!/usr/bin/env bash
# Sets up the machine, builds, and runs the whole test suite once, under AddressSanitizer and
# UndefinedBehaviorSanitizer (window tests under Xvfb); the plain build only has to build the
# program and the benchmarks. Ends with a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
bash scripts/setup.sh
bash scripts/build.sh build-asan -DTOLMIRA_SANITIZE=ON -DTOLMIRA_GUI=ON -DTOLMIRA_BENCH=OFF
bash scripts/build.sh build -DTOLMIRA_TESTS=OFF
run_gui() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else bash "$top/tests/support/with_xvfb.sh" 1600x1000x24 "$@"; fi
}
export UBSAN_OPTIONS=print_stacktrace=1:suppressions=$PWD/scripts/ubsan.supp
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 ctest --output-on-failure -L headless -j2)
# GTK and WebKit keep caches for the life of the process: no leak report for the window tests.
# One window test at a time: they share the display and time real double-clicks.
(cd build-asan && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 run_gui ctest --output-on-failure -LE headless -j1)
unset UBSAN_OPTIONS
bash scripts/fuzz.sh 20
