#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/window/run.sh [BUILD_DIR] [PART...]: the main window's three benchmarks, offscreen.
#   logs   100,000 received datagrams into the data-stream log, next to a bare QPlainTextEdit
#   list   20,000 modules answering one search in the network lab (needs root; nothing leaves
#          the lab's namespaces), every reply a row of the window's list
#   start  exec to first paint and RSS of p7config, next to a minimal Qt Widgets window
# No part named: all three. Exit status 1 when a part misses its target.
# P7_BENCH_MODULES (default 20000) sets the modules of the list part, P7_BENCH_ROUNDS (default 3)
# its searches of each kind.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/bench/common/lab.sh"
build=${1:-$root/build}
case $build in /*) ;; *) build=$PWD/$build ;; esac
shift || true
parts=("$@")
[ ${#parts[@]} -eq 0 ] && parts=(logs list start)
modules=${P7_BENCH_MODULES:-20000}
rounds=${P7_BENCH_ROUNDS:-3}

# Inside the lab's PC namespace (the list part re-enters this script there).
if [ "${parts[0]}" = "--in-lab" ]; then
  bench_scratch
  half=$((modules / 2))
  bench_modules "$build" "$half" "$((modules - half))"
  echo "p7sim: $half XB modules on m1 (10.77.1.0/24), $((modules - half)) XC modules on m2 (10.77.2.0/24)"
  "$build/bin/window_list_bench" --expect "$modules" --rounds "$rounds" --state "$work/m1.json" --state "$work/m2.json"
  exit
fi

# A desktop session keeps the runtime folder in memory; give the programs one when there is none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d /dev/shm/p7bench-XXXXXX 2>/dev/null || mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

status=0
for part in "${parts[@]}"; do
  echo "== window benchmark: $part =="
  case $part in
    logs)
      bench_build "$build" window_log_bench
      "$build/bin/window_log_bench" || status=1
      ;;
    list)
      bench_build "$build" p7sim window_list_bench
      bash "$root/tests/lab/with-lab.sh" bash "$here/run.sh" "$build" --in-lab || status=1
      ;;
    start)
      bench_build "$build" window_start_bench
      "$build/bin/window_start_bench" || status=1
      ;;
    *)
      echo "run.sh: unknown part '$part' (logs, list or start)" >&2
      exit 2
      ;;
  esac
done
exit $status
