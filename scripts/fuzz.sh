#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang and runs them.
#   scripts/fuzz.sh [SECONDS]                   every target SECONDS each (default 20)
#   scripts/fuzz.sh TARGET [SECONDS [LOCALE]]   one target, e.g. scripts/fuzz.sh percent_decode 36000;
#                                               SECONDS 0 runs until stopped
# Targets that convert text run under zh_CN.GBK and zh_CN.UTF-8, sharing their SECONDS, unless
# a LOCALE is given. New corpus entries, crash inputs and logs go to $TOLMIRA_FUZZ_DIR
# (default /tmp/tolmira-fuzz), outside the tree; the seeds in fuzz/corpus are only read.
# Exit status 1 when any target found something; its input is named in the summary.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${TOLMIRA_FUZZ_DIR:-/tmp/tolmira-fuzz}
all=(url_split response_read decompress percent_decode line_breaks codepage name_conversion command_store)
localized=" percent_decode line_breaks codepage name_conversion command_store "

if [[ $# -ge 1 && ! $1 =~ ^[0-9]+$ ]]; then
  targets=("$1"); seconds=${2:-0}; only_locale=${3:-}
else
  targets=("${all[@]}"); seconds=${1:-20}; only_locale=
fi

bash scripts/build.sh build-fuzz -DTOLMIRA_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
  ${TOLMIRA_FUZZ_CMAKE_ARGS:-}
mkdir -p "$out"/{corpus,crashes,logs}
out=$(cd "$out" && pwd)
seeds=$PWD/fuzz/corpus
set +o pipefail  # the summary's greps may find nothing

failed=0
for t in "${targets[@]}"; do
  bin=build-fuzz/fuzz/fuzz_$t
  [ -x "$bin" ] || { echo "no fuzz target $t (have: ${all[*]})" >&2; exit 2; }
  locales=(C.UTF-8)
  if [ -n "$only_locale" ]; then locales=("$only_locale")
  elif [[ $localized == *" $t "* ]]; then locales=(zh_CN.GBK zh_CN.UTF-8); fi
  share=$(( seconds / ${#locales[@]} )); [ "$seconds" -gt 0 ] && [ "$share" -lt 1 ] && share=1
  for loc in "${locales[@]}"; do
    tag=$t-${loc#zh_CN.}
    mkdir -p "$out/corpus/$t"
    log=$out/logs/$tag.log
    # -timeout: a hang in a reader is a finding too.
    if TOLMIRA_FUZZ_LOCALE=$loc "$bin" -max_total_time="$share" -timeout=25 -print_final_stats=1 \
         -artifact_prefix="$out/crashes/$tag-" "$out/corpus/$t" "$seeds/$t" >"$log" 2>&1; then
      result=clean
    else
      result="FOUND in $log, input $(grep -o "Test unit written to .*" "$log" | tail -1 | sed 's/Test unit written to //')"
      failed=1
    fi
    printf '%-28s %10s execs  %s  %s\n' "$tag" \
      "$(grep -o 'number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')" \
      "$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)" "$result"
  done
done
exit $failed
