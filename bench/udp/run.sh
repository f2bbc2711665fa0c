#!/usr/bin/env bash
# bench/udp/run.sh [BUILD_DIR] [MODULES]: builds p7sim and the search benchmark, then, in the
# network lab, plays MODULES simulated modules (default 1000: half XB on m1, half XC on m2) and
# runs five searches from the lab PC. Needs root (network namespaces); nothing leaves the lab.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
modules=${2:-1000}
case $build in /*) ;; *) build=$PWD/$build ;; esac

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j2 --target p7sim udp_search_bench >/dev/null

if [ "${P7_LAB_PREFIX:-}" = "" ]; then
  exec bash "$root/tests/lab/with-lab.sh" bash "$here/run.sh" "$build" "$modules"
fi

# Inside the lab's PC namespace from here on.
work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
half=$((modules / 2))
ip netns exec "$P7_LAB_PREFIX-m1" "$build/bin/p7sim" udp --generate "$half" --kind XB \
  --first-ip 10.77.1.100 --first-mac 02:00:00:01:00:00 --state "$work/m1.json" &
pids+=($!)
ip netns exec "$P7_LAB_PREFIX-m2" "$build/bin/p7sim" udp --generate "$((modules - half))" --kind XC \
  --first-ip 10.77.2.100 --first-mac 02:00:00:02:00:00 --state "$work/m2.json" &
pids+=($!)
for _ in $(seq 100); do
  [ -f "$work/m1.json" ] && [ -f "$work/m2.json" ] && break
  sleep 0.1
done
echo "p7sim: $half XB modules on m1 (10.77.1.0/24), $((modules - half)) XC modules on m2 (10.77.2.0/24)"
"$build/bin/udp_search_bench" --expect "$modules" --state "$work/m1.json" --state "$work/m2.json"
