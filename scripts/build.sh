#!/usr/bin/env bash
# Configures and builds one build tree: build.sh DIR [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
# Ninja for a new tree, as the run command makes it; a tree keeps the generator it was made with.
generator=()
if [ ! -f "$dir/CMakeCache.txt" ]; then generator=(-G Ninja); fi
# A compiler cache makes a rebuild in a fresh clone quick; paths are taken from the tree's top,
# so clones in other folders share what is cached.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" "${generator[@]}" "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
# The progress lines are dropped; the build's own status (pipefail) decides, whatever grep finds.
cmake --build "$dir" -j"$(nproc)" 2>&1 | { grep -v -E '^\[ *[0-9]+(%|/[0-9]+)\]|^-- ' || true; }
