#!/usr/bin/env bash
# bench/flood/run.sh [BUILD_DIR] [JUNK] [RATE]: in the network lab, 1000 simulated modules (500 XB
# on m1, 500 XC on m2) answer repeated searches while four lab hosts (m1, m2, m3, m12) send JUNK
# datagrams in all (default 200000) of random length and content to the PC's two bindings, RATE
# per second each (default 5000). P7_FLOOD_ARGS=--no-log leaves out the data-stream log lines
# the bench makes of every datagram. Needs root (network namespaces); nothing leaves the lab.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
junk=${2:-200000}
rate=${3:-5000}
case $build in /*) ;; *) build=$PWD/$build ;; esac

if [ -z "${P7_LAB_PREFIX:-}" ]; then
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j2 --target p7sim flood_bench >/dev/null
  exec bash "$root/tests/lab/with-lab.sh" bash "$here/run.sh" "$build" "$junk" "$rate"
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
ip netns exec "$P7_LAB_PREFIX-m1" "$build/bin/p7sim" udp --generate 500 --kind XB \
  --first-ip 10.77.1.100 --first-mac 02:00:00:01:00:00 --state "$work/m1.json" &
pids+=($!)
ip netns exec "$P7_LAB_PREFIX-m2" "$build/bin/p7sim" udp --generate 500 --kind XC \
  --first-ip 10.77.2.100 --first-mac 02:00:00:02:00:00 --state "$work/m2.json" &
pids+=($!)
for _ in $(seq 100); do
  [ -f "$work/m1.json" ] && [ -f "$work/m2.json" ] && break
  sleep 0.1
done
"$build/bin/flood_bench" --expect 1000 --junk "$junk" --rate "$rate" --p7sim "$build/bin/p7sim" ${P7_FLOOD_ARGS:-}
