#!/usr/bin/env bash
# Runs a command under Debian's metacity on the current display ("metacity"), or as it is ("-").
# Usage: with_wm.sh metacity|- COMMAND...
set -uo pipefail
wm=$1; shift
if [ "$wm" = metacity ]; then
  metacity --replace >/dev/null 2>&1 &
  wm_pid=$!
  # The window manager is in charge once it announces itself on the root window.
  for ((i = 0; i < 100; i++)); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  TOLMIRA_WINDOW_MANAGER=metacity "$@"; status=$?
  kill "$wm_pid"; wait "$wm_pid" 2>/dev/null
  exit $status
fi
exec "$@"
