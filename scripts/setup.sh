#!/usr/bin/env bash
# Installs what Tolmira needs to build, run and test on Debian 12, and generates the
# locales the tests use. Quick when everything is already there.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev libsqlite3-dev
          sqlite3 libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth fonts-wqy-microhei
          locales nginx-light curl imagemagick dbus-x11 at-spi2-core fonts-liberation2
          appstream desktop-file-utils metacity dbus-daemon file python3-gi gir1.2-atspi-2.0
          gir1.2-gdkpixbuf-2.0 zlib1g-dev ccache clang-14 libclang-rt-14-dev)

# One query for all of them: a query per package costs seconds on a busy machine.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null | sed -n 's/ install ok installed$//p' || true)
declare -A have=()
while read -r p; do [ -n "$p" ] && have[$p]=1; done <<<"$installed"
missing=()
for p in "${packages[@]}"; do
  [ -n "${have[$p]:-}" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

need_gen=0
for loc in zh_CN.GBK zh_CN.UTF-8; do
  locale -a 2>/dev/null | grep -qix "$(echo "$loc" | sed 's/UTF-8/utf8/I;s/GBK/gbk/I')" || need_gen=1
done
if [ "$need_gen" = 1 ]; then
  for line in "zh_CN.GBK GBK" "zh_CN.UTF-8 UTF-8"; do
    grep -qx "$line" /etc/locale.gen 2>/dev/null || echo "$line" >> /etc/locale.gen
  done
  locale-gen >/dev/null
fi
