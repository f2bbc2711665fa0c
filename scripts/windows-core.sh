#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the protocol core and its tests for Windows with mingw-w64 and runs the tests under
# wine. Only the core: Qt for Windows is not packaged here, so the layers above are not built.
# Usage: scripts/windows-core.sh [BUILD_DIR]   (default build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S cmake/windows-core -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

# Wine keeps its Windows folder in a prefix: one of our own under the build folder, created on
# the first run. No display (CI, root, ssh): wine needs none for a console program, and nothing
# may try to show a window or fetch Mono or Gecko.
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  if ! wineboot --init >"$build/wineboot.log" 2>&1; then
    cat "$build/wineboot.log" >&2
    echo "windows-core: wine could not create its prefix in $WINEPREFIX" >&2
    exit 1
  fi
  wineserver --wait
fi
wine "$build/bin/protocol_tests.exe" --gtest_brief=1
