#!/usr/bin/env bash
# Sets up the machine, builds, provides ./httpcmd.db3 where the program starts when it is
# missing or empty, and starts Tolmira in the current directory (under Xvfb when there is no display).
set -euo pipefail
here=$(pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh" "$top/build"
cd "$here"
bash "$top/scripts/provision_db.sh"
program=$top/build/app/tolmira
if [ -n "${DISPLAY:-}" ]; then exec "$program"; fi
exec xvfb-run -a -s "-screen 0 1600x1000x24 -dpi 96" "$program"
