#!/usr/bin/env bash
# bench/window/run.sh [BUILD_DIR] [PART...]: the main window's three benchmarks, offscreen.
#   logs   100,000 received datagrams into the data-stream log, next to a bare QPlainTextEdit
#   list   20,000 modules answering one search in the network lab (needs root; nothing leaves
#          the lab's namespaces), every reply a row of the window's list
#   start  exec to first paint and RSS of p7config, next to a minimal Qt Widgets window
# No part named: all three. Exit status 1 when a part misses its target.
# P7_BENCH_MODULES (default 20000) sets the modules of the list part.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
case $build in /*) ;; *) build=$PWD/$build ;; esac
shift || true
parts=("$@")
[ ${#parts[@]} -eq 0 ] && parts=(logs list start)
modules=${P7_BENCH_MODULES:-20000}

# Inside the lab's PC namespace (the list part re-enters this script there).
if [ "${parts[0]}" = "--in-lab" ]; then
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
  "$build/bin/window_list_bench" --expect "$modules" --state "$work/m1.json" --state "$work/m2.json"
  exit
fi

# A desktop session keeps the runtime folder in memory; give the programs one when there is none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d /dev/shm/p7bench-XXXXXX 2>/dev/null || mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi

status=0
for part in "${parts[@]}"; do
  echo "== window benchmark: $part =="
  case $part in
    logs)
      cmake --build "$build" -j2 --target window_log_bench >/dev/null
      "$build/bin/window_log_bench" || status=1
      ;;
    list)
      cmake --build "$build" -j2 --target p7sim window_list_bench >/dev/null
      bash "$root/tests/lab/with-lab.sh" bash "$here/run.sh" "$build" --in-lab || status=1
      ;;
    start)
      cmake --build "$build" -j2 --target window_start_bench >/dev/null
      "$build/bin/window_start_bench" || status=1
      ;;
    *)
      echo "run.sh: unknown part '$part' (logs, list or start)" >&2
      exit 2
      ;;
  esac
done
exit $status
