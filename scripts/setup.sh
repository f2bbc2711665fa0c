#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages p7config needs to build, run and test, when any is missing.
# Idempotent, and silent when everything is already there.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-serialport-dev
  qt6-translations-l10n
  libsodium-dev
  libgtest-dev libgmock-dev
  fonts-wqy-microhei xvfb xauth
  iproute2 curl tftpd-hpa
  clang-14 libclang-rt-14-dev
)
# Desktop files and the Debian package: icon sizes, man pages, validators, dpkg-shlibdeps and
# dpkg-buildflags (the hardening flags of the release build).
packages+=(librsvg2-bin help2man desktop-file-utils appstream dpkg-dev file)
# The package's checks (scripts/check-package.sh): lintian, and hardening-check from devscripts.
packages+=(lintian devscripts)
# The protocol core for Windows (scripts/windows-core.sh): mingw-w64, GoogleTest's sources to
# build it with, and wine (Debian 12's wine needs wine64 beside it on amd64) to run the tests.
packages+=(g++-mingw-w64-x86-64-posix googletest wine wine64)
# The Ansible collection's test (tests/ansible): Debian's ansible-core, jq to read the simulator's state.
packages+=(ansible-core jq)
# The exporter's test (tests/exporter): Debian's Prometheus, with promtool.
packages+=(prometheus)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
# tftpd-hpa is only a benchmark peer: keep its service from starting on its own.
$sudo mkdir -p /usr/sbin
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $sudo tee /usr/sbin/policy-rc.d >/dev/null
  $sudo chmod +x /usr/sbin/policy-rc.d
  trap '$sudo rm -f /usr/sbin/policy-rc.d' EXIT
fi
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
