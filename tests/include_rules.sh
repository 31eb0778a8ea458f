#!/usr/bin/env bash
# Which folder may include which system headers:
#   GTK, GDK, GLib, Cairo, Pango  platform/gtk, platform/webkit, platform/testing
#   WebKit and JavaScriptCore     platform/webkit, platform/testing
#   iconv                         platform/text
# and the browser host's own test (tests/platform/webkit) and the benchmarks (bench/), which
# drive views and windows directly and are never part of the program.
#   include_rules.sh ROOT       checks the tree at ROOT; prints every breach, fails on any
#   include_rules.sh --self-test ROOT
#                               also shows that a breach of each rule is caught
set -uo pipefail

gtk='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(gtk|gdk|gdk-pixbuf|glib|gio|gobject|cairo|pango)[/.-]'
webkit='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(webkit2|webkit|jsc|JavaScriptCore)/'
iconv='^[[:space:]]*#[[:space:]]*include[[:space:]]*<iconv\.h>'

# check ROOT: prints "file: line" for each breach; returns 1 when there is one.
check() {
    local root=$1 breaches=0 scanned=0 file rel
    while IFS= read -r -d '' file; do
        rel=${file#"$root"/}
        scanned=$((scanned + 1))
        case $rel in
            platform/gtk/* | platform/webkit/* | platform/testing/* | tests/platform/webkit/* | bench/*) ;;
            *) if grep -HnE "$gtk" "$file"; then breaches=$((breaches + 1)); fi ;;
        esac
        case $rel in
            platform/webkit/* | platform/testing/* | tests/platform/webkit/* | bench/*) ;;
            *) if grep -HnE "$webkit" "$file"; then breaches=$((breaches + 1)); fi ;;
        esac
        case $rel in
            platform/text/*) ;;
            *) if grep -HnE "$iconv" "$file"; then breaches=$((breaches + 1)); fi ;;
        esac
    done < <(find "$root" \( -path "$root/build*" -o -path "$root/.git" \) -prune -o \
                  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.cc' \) -print0)
    if [ "$scanned" -eq 0 ]; then
        echo "no sources under $root" >&2
        return 1
    fi
    [ "$breaches" -eq 0 ]
}

self_test() {
    local dir status=0
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' RETURN
    mkdir -p "$dir/app" "$dir/platform/gtk" "$dir/platform/webkit" "$dir/platform/text" "$dir/platform/framework"
    printf '#include <gtk/gtk.h>\n#include <webkit2/webkit2.h>\n' > "$dir/platform/webkit/host.cpp"
    printf '#include <iconv.h>\n' > "$dir/platform/text/pages.cpp"
    if ! check "$dir" >/dev/null; then
        echo "self-test: allowed includes were refused" >&2
        status=1
    fi
    local -a breaches=(
        'app/a.cpp:#include <gtk/gtk.h>'
        'platform/framework/b.h:#  include <glib-object.h>'
        'platform/gtk/c.cpp:#include <webkit2/webkit2.h>'
        'app/d.cpp:#include <jsc/jsc.h>'
        'platform/gtk/e.cpp:#include <iconv.h>'
    )
    local each file text
    for each in "${breaches[@]}"; do
        file=${each%%:*}
        text=${each#*:}
        printf '%s\n' "$text" > "$dir/$file"
        if check "$dir" >/dev/null; then
            echo "self-test: not caught: $file: $text" >&2
            status=1
        fi
        rm "$dir/$file"
    done
    return $status
}

if [ "${1:-}" = "--self-test" ]; then
    self_test || exit 1
    shift
fi
check "${1:?usage: include_rules.sh [--self-test] ROOT}"
