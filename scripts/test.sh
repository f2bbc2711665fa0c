#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and runs every test twice: in a normal build and in a build
# with AddressSanitizer and UndefinedBehaviorSanitizer; runs the protocol core's tests built for
# Windows under wine; then runs every fuzz target briefly (P7_FUZZ_SECONDS each, default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# A compiler cache, when the machine has one, shortens a build of what an earlier build compiled
# (paths taken relative to this checkout, so another clone of the same sources hits too).
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$PWD
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure --timeout 300 -j"$jobs"
}

echo "== tests =="
run_suite build

# The Debian package, made from the normal build just finished.
echo "== package =="
bash scripts/check-package.sh build

# The protocol core and its tests, built for Windows and run under wine.
echo "== protocol core on Windows (wine) =="
bash scripts/windows-core.sh build-windows

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
run_suite build-asan -DP7_SANITIZE=ON -DP7_BUILD_BENCH=OFF
echo "== fuzz targets, ${P7_FUZZ_SECONDS:-30} s each =="
bash scripts/fuzz.sh "${P7_FUZZ_SECONDS:-30}"
