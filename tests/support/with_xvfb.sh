#!/usr/bin/env bash
# Runs a command on an Xvfb screen of its own and stops the server afterwards.
# Usage: with_xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND...
# The server picks a free display number itself (-displayfd) and reports it once it accepts
# connections, so runs side by side never land on one display; choosing a number first and
# starting the server after (xvfb-run -a) lets two runs pick the same one, and the loser's
# programs then cannot open the display. -noreset: by default the server resets whenever its
# last client leaves (the accessibility bus launcher, done with the root window, is often the
# first and only one), and a program connecting during the reset is turned away.
set -uo pipefail
screen=$1; shift
dir=$(mktemp -d)
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 "$screen" -dpi 96 -nolisten tcp -noreset 3>"$dir/display" >"$dir/server.log" 2>&1 &
server=$!
cleanup() { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
# Reading ends when the server writes its number, or with nothing when it dies first.
read -r number <"$dir/display" || true
if [ -z "${number:-}" ]; then
  echo "with_xvfb: Xvfb did not start:" >&2
  cat "$dir/server.log" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
