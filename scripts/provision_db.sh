#!/usr/bin/env bash
# Gives the current directory the command file Tolmira reads and writes: ./httpcmd.db3 with
# its table, made from res/httpcmd.sql. Tolmira never makes the table itself, and when it
# starts without the file it leaves an empty one behind; so a missing or empty file is made
# anew, and a file that holds anything is left exactly as it is.
set -euo pipefail
schema=$(cd "$(dirname "$0")/.." && pwd)/res/httpcmd.sql
if [ -s httpcmd.db3 ]; then exit 0; fi
sqlite3 httpcmd.db3 < "$schema"
