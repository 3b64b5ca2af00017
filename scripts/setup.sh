#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package the project needs. Safe to run again: apt skips what is there.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev sqlite3
  libgtkmm-3.0-dev libgtk-3-dev libcairomm-1.0-dev libpangomm-1.4-dev libfontconfig-dev
  nlohmann-json3-dev libstemmer-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-hosny-amiri fonts-dejavu-core
  xvfb xauth xdotool imagemagick x11-utils
  dbus-x11 at-spi2-core libatspi2.0-dev adwaita-icon-theme gnome-icon-theme hicolor-icon-theme librsvg2-common
  language-pack-gnome-ar-base locales
  curl ca-certificates unzip zip jq
  desktop-file-utils appstream dpkg-dev file
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  # Optional packages may be absent from the archive; install what exists.
  avail=()
  for p in "${missing[@]}"; do
    if apt-cache show "$p" >/dev/null 2>&1; then avail+=("$p"); else echo "setup: package $p not in the archive, skipped" >&2; fi
  done
  [ ${#avail[@]} -gt 0 ] && $SUDO apt-get install -y -qq --no-install-recommends "${avail[@]}"
fi
echo "setup: packages ready"
