#!/usr/bin/env bash
# The window on desktops: each check on a screen of its own, on its own accessibility bus.
# Usage: desktop_test.sh <source dir> <program>
set -uo pipefail
top=$1
program=$2
check=$top/tests/app/desktop_window_test.py
failures=0
run() {  # $1: screen, $2: with a window manager (wm) or not (-), then the check's arguments
  local screen=$1 wm=$2; shift 2
  XDG_RUNTIME_DIR=$(mktemp -d) bash "$top/tests/support/with_xvfb.sh" "${screen}x24" dbus-run-session -- \
    bash "$top/tests/app/with_wm.sh" "$wm" /usr/bin/python3 "$check" "$program" "$@" 2> >(grep -v -E "dbus-daemon|SpiRegistry" >&2) \
    || { echo "FAIL: $* on $screen ($wm)"; failures=$((failures + 1)); }
}
run 1600x1000 - names
run 1366x768 metacity fit
# Twice the pixels: the same work area in GTK's units, the window opens at twice the size.
GDK_SCALE=2 run 2732x1536 metacity fit
for theme in Adwaita Adwaita:dark HighContrast; do run 1600x1000 - theme "$theme"; done
[ "$failures" -eq 0 ] || exit 1
echo "desktop: all checks passed"
