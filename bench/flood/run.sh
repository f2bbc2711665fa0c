#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/flood/run.sh [BUILD_DIR] [JUNK] [RATE]: in the network lab, 1000 simulated modules (500 XB
# on m1, 500 XC on m2) answer repeated searches while four lab hosts (m1, m2, m3, m12) send JUNK
# datagrams in all (default 200000) of random length and content to the PC's two bindings, RATE
# per second each (default 5000). P7_FLOOD_ARGS=--no-log leaves out the data-stream log lines
# the bench makes of every datagram. Needs root (network namespaces); nothing leaves the lab.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/bench/common/lab.sh"
build=${1:-$root/build}
junk=${2:-200000}
rate=${3:-5000}
case $build in /*) ;; *) build=$PWD/$build ;; esac

if [ -z "${P7_LAB_PREFIX:-}" ]; then
  bench_build "$build" p7sim flood_bench
  exec bash "$root/tests/lab/with-lab.sh" bash "$here/run.sh" "$build" "$junk" "$rate"
fi

# Inside the lab's PC namespace from here on.
bench_scratch
bench_modules "$build" 500 500
"$build/bin/flood_bench" --expect 1000 --junk "$junk" --rate "$rate" --p7sim "$build/bin/p7sim" ${P7_FLOOD_ARGS:-}
