#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages needed to build, run and test Zelvor Vote.
# Idempotent: apt-get is only called when a package is missing.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  libgtk-3-dev libgtkmm-3.0-dev libwebkit2gtk-4.1-dev libmd4c-html0-dev libmd4c-dev
  libssl-dev libcurl4-openssl-dev libyaml-dev nlohmann-json3-dev libicu-dev zlib1g-dev libdeflate-dev
  libglib2.0-dev libcpp-httplib-dev libx11-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev clang
  xvfb xauth dbus dbus-x11 at-spi2-core python3-dogtail python3-pyatspi python3-gi
  python3-cryptography python3-yaml python3-xlib imagemagick
  fonts-dejavu-core openssl ca-certificates
  desktop-file-utils appstream lintian dpkg-dev librsvg2-bin file fakeroot
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
