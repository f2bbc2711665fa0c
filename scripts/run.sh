#!/usr/bin/env bash
# Installs what is missing, builds, and starts p7config.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
if [ -x build/bin/p7config ]; then
  exec build/bin/p7config "$@"
fi
echo "Built: $(cd build/bin && ls | tr '\n' ' ')"
echo "The p7config window is not there yet; the engine is driven from p7ctl and p7sim in build/bin."
