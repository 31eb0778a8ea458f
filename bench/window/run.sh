#!/bin/bash
# The window benchmarks: start-up, memory of all processes, a 200 MB POST body, and Run with
# an accessibility client listening, each beside its reference. Builds what it needs in
# ./build, then runs under Xvfb with a D-Bus session of its own.
#   bash bench/window/run.sh [startup|memory|post|a11y|all] [--reps N] [--page-mb N] [--trial-env NAME=VALUE]
# (--page-mb: the size of the accessibility case's page, 1 MB by default)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD_DIR:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j2 --target tolmira window_bench >/dev/null
export XDG_RUNTIME_DIR=$(mktemp -d)
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
bash tests/support/with_xvfb.sh 1600x1000x24 \
  dbus-run-session -- "$build/bench/window/window_bench" "$@"
