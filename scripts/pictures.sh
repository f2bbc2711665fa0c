#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Pictures of every window of p7config in English and Chinese, as PNG files in OUT_DIR (default
# build/pictures): installs what is missing, builds p7pictures and p7sim, and runs it on the
# demo's simulated modules under a virtual X server (xvfb-run). Lists the files written.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/pictures}
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DP7_BUILD_PICTURES=ON >/dev/null
cmake --build build -j"$(nproc)" --target p7pictures p7sim
mkdir -p "$out"
# The X server's own display, not the user's; the windows are drawn with the program's font.
written=$(xvfb-run -a -s "-screen 0 1280x1024x24" env -u QT_QPA_PLATFORM \
  build/bin/p7pictures --sim build/bin/p7sim "$out")
echo "pictures written:"
while IFS= read -r file; do ls -l "$file"; done <<<"$written"
