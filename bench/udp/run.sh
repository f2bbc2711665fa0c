#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/udp/run.sh [BUILD_DIR] [MODULES]: builds p7sim and the search benchmark, then, in the
# network lab, plays MODULES simulated modules (default 1000: half XB on m1, half XC on m2) and
# runs five searches from the lab PC. Needs root (network namespaces); nothing leaves the lab.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/bench/common/lab.sh"
build=${1:-$root/build}
modules=${2:-1000}
case $build in /*) ;; *) build=$PWD/$build ;; esac

if [ "${P7_LAB_PREFIX:-}" = "" ]; then
  bench_build "$build" p7sim udp_search_bench
  exec bash "$root/tests/lab/with-lab.sh" bash "$here/run.sh" "$build" "$modules"
fi

# Inside the lab's PC namespace from here on.
bench_scratch
half=$((modules / 2))
bench_modules "$build" "$half" "$((modules - half))"
echo "p7sim: $half XB modules on m1 (10.77.1.0/24), $((modules - half)) XC modules on m2 (10.77.2.0/24)"
"$build/bin/udp_search_bench" --expect "$modules" --state "$work/m1.json" --state "$work/m2.json"
