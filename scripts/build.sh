#!/usr/bin/env bash
# Configures and builds one build tree: build.sh DIR [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
# Ninja for a new tree, as the run command makes it; a tree keeps the generator it was made with.
generator=()
if [ ! -f "$dir/CMakeCache.txt" ]; then generator=(-G Ninja); fi
cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
# The progress lines are dropped; the build's own status (pipefail) decides, whatever grep finds.
cmake --build "$dir" -j"$(nproc)" 2>&1 | { grep -v -E '^\[ *[0-9]+(%|/[0-9]+)\]|^-- ' || true; }
