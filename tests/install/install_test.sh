#!/usr/bin/env bash
# `cmake --install` into a scratch prefix: the installed tree, the desktop entry, the metainfo;
# then the installed launcher, started in an empty data home from another directory, makes
# the command file with its table there, and a Save through the real window lands in it.
# Usage: install_test.sh <source dir> <build dir>   (needs a display, as the window tests do)
set -uo pipefail
top=$1
build=$2
work=$(mktemp -d)
program_pid=
cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null; wait "$program_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
id=org.tolmira.Tolmira
prefix=$work/prefix

# Polls for a condition the program brings about, up to a bound: $1 seconds, then the command.
wait_until() {
  local limit=$(( $1 * 10 )); shift
  for ((i = 0; i < limit; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install failed"; exit 1; }

# The tree: exactly these files.
expected="bin/tolmira
libexec/tolmira/tolmira
share/applications/$id.desktop
share/metainfo/$id.metainfo.xml
share/tolmira/httpcmd.sql"
for size in 16 22 24 32 48 64 128; do expected+=$'\n'"share/icons/hicolor/${size}x${size}/apps/$id.png"; done
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
[ "$actual" = "$(sort <<<"$expected")" ] || fail "installed tree differs:"$'\n'"$(diff <(sort <<<"$expected") <(echo "$actual"))"
for f in bin/tolmira libexec/tolmira/tolmira; do [ -x "$prefix/$f" ] || fail "$f is not executable"; done
cmp -s "$top/res/httpcmd.sql" "$prefix/share/tolmira/httpcmd.sql" || fail "the installed schema differs from res/httpcmd.sql"
for size in 16 22 24 32 48 64 128; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  file "$icon" | grep -q "PNG image data, $size x $size," || fail "icon ${size}x${size}: $(file -b "$icon")"
done

# The desktop entry: valid, starting the launcher on PATH, with the installed icon's name.
entry=$prefix/share/applications/$id.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate"
[ "$(sed -n 's/^Exec=//p' "$entry")" = tolmira ] || fail "Exec is not the launcher's name"
[ "$(sed -n 's/^Icon=//p' "$entry")" = "$id" ] || fail "Icon is not $id"

# The metainfo: valid by itself and together with the desktop entry it names.
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli validate-tree"

# A launcher that cannot make its directory says why and starts nothing.
: > "$work/a-file"
message=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$work/a-file" LANG=C.UTF-8 "$prefix/bin/tolmira" 2>&1)
status=$?
[ "$status" -ne 0 ] || fail "the launcher succeeded with a file where its directory goes"
grep -q "无法创建目录 $work/a-file/tolmira" <<<"$message" || fail "the launcher's failure said: $message"

# The launcher in an empty data home, started from elsewhere, on its own accessibility bus.
export XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$work/elsewhere" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
data=$XDG_DATA_HOME/tolmira
# Only a file that is there and not empty is opened: the sqlite3 shell makes a missing one.
has_table() { [ -s "$data/httpcmd.db3" ] && [ "$(sqlite3 "$data/httpcmd.db3" "select count(*) from pragma_table_info('cmd')" 2>/dev/null)" = 4 ]; }
# The name as typed; the URL is whatever the URL box held, which start-up may still be filling.
saved_row() { [ "$(sqlite3 "$data/httpcmd.db3" "select cmdname || ' ' || cmdtype from cmd" 2>/dev/null)" = "installed-save 0" ]; }
run_in_session() {
  (cd "$work/elsewhere" && exec "$prefix/bin/tolmira" 2>"$work/program.log") &
  program_pid=$!
  wait_until 30 has_table || { fail "no command file with its table in $data: $(ls -la "$data" 2>&1; cat "$work/program.log")"; return; }
  [ ! -e "$work/elsewhere/httpcmd.db3" ] || fail "a command file appeared in the starting directory"
  /usr/bin/python3 "$top/tests/install/save_in_window.py" installed-save || { fail "saving through the window: $(cat "$work/program.log")"; return; }
  wait_until 30 saved_row || fail "the Save did not land in $data/httpcmd.db3: $(sqlite3 "$data/httpcmd.db3" 'select * from cmd' 2>&1; cat "$work/program.log"; /usr/bin/python3 "$top/tests/support/atspi_app.py" 2>&1)"
}
export -f run_in_session wait_until has_table saved_row fail
export top work prefix data
# The session bus carries the accessibility bus that the window and the driver meet on.
dbus-run-session -- bash -c 'failures=0; run_in_session; kill $program_pid; wait $program_pid 2>/dev/null; exit $failures' 2> >(grep -v "fd limit" >&2)
[ $? -eq 0 ] || failures=$((failures + 1))

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "install: all checks passed"
