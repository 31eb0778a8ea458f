#!/usr/bin/env bash
# scripts/provision_db.sh in a scratch directory: it makes the table where there is no file
# or an empty one, and leaves any other file byte for byte as it was.
# Usage: provision_test.sh <source dir>
set -uo pipefail
top=$1
provision="$top/scripts/provision_db.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

columns() { sqlite3 "$1" "select group_concat(name, ',') from pragma_table_info('cmd')"; }

check_makes_table() {  # $1: what the directory holds before
  local dir=$work/$1
  mkdir -p "$dir"
  (cd "$dir" && bash "$provision") || fail "$1: the script failed"
  [ "$(columns "$dir/httpcmd.db3")" = "cmdname,cmdurl,cmdpostdata,cmdtype" ] || fail "$1: no table cmd with its four columns"
  [ "$(sqlite3 "$dir/httpcmd.db3" "select count(*) from cmd")" = 0 ] || fail "$1: the new table is not empty"
  # The table takes a row the way the program writes one.
  sqlite3 "$dir/httpcmd.db3" "insert into cmd values ('n', 'http://h/', '', '0')" || fail "$1: the table takes no row"
}

check_leaves_alone() {  # $1: name; the file is already in $work/$1/httpcmd.db3
  local dir=$work/$1 before
  before=$(sha256sum "$dir/httpcmd.db3")
  (cd "$dir" && bash "$provision") || fail "$1: the script failed"
  [ "$(sha256sum "$dir/httpcmd.db3")" = "$before" ] || fail "$1: the existing file was changed"
}

check_makes_table no-file

mkdir -p "$work/empty-file" && : > "$work/empty-file/httpcmd.db3"
check_makes_table empty-file

mkdir -p "$work/with-rows"
sqlite3 "$work/with-rows/httpcmd.db3" "create table cmd (cmdname, cmdurl, cmdpostdata, cmdtype);
  insert into cmd values ('kept', 'http://h/kept', 'k=1', '0')"
check_leaves_alone with-rows
[ "$(sqlite3 "$work/with-rows/httpcmd.db3" "select cmdname from cmd")" = kept ] || fail "with-rows: the row is gone"

mkdir -p "$work/other-database"
sqlite3 "$work/other-database/httpcmd.db3" "create table notes (text)"
check_leaves_alone other-database

mkdir -p "$work/not-a-database" && echo "some text" > "$work/not-a-database/httpcmd.db3"
check_leaves_alone not-a-database

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "provisioning: all cases passed"
