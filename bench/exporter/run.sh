#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/exporter/run.sh [BUILD_DIR] [MODULES] [ROUNDS]: the cost of one scrape of MODULES simulated
# modules (default 1000: the demo's five with boxes fresh from the factory, p7sim demo --boxes,
# on loopback: nothing leaves the machine) through "p7ctl exporter" (/probe?range= the demo's
# subnet), against a plain "p7ctl --json search" of the same modules, ROUNDS times each (default
# 5), both with the same answer wait. Per round: wall time, CPU time of the process doing the
# work (the exporter's, from /proc; p7ctl's whole run, start-up included), datagrams sent and
# received, modules found. Exit status 1 when a round does not find every module.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
modules=${2:-1000}
rounds=${3:-5}
wait_ms=1000
cmake --build "$build" -j2 --target p7ctl p7sim >/dev/null
p7ctl=$build/bin/p7ctl
p7sim=$build/bin/p7sim
for tool in jq curl python3; do command -v $tool >/dev/null || { echo "bench/exporter needs $tool" >&2; exit 2; }; done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export P7_DEMO_FILE=$work/demo.json XDG_DATA_HOME=$work/data
"$p7sim" demo --boxes $((modules - 5)) > "$work/demo.line" 2>/dev/null &
pids+=($!)
for _ in $(seq 200); do [ -s "$work/demo.line" ] && break; sleep 0.05; done
[ -s "$work/demo.line" ] || { echo "p7sim demo did not start" >&2; exit 1; }
prefix=$(jq -r .pcAddress "$work/demo.line" | cut -d. -f1-3)
ctl() { "$p7ctl" --demo --config-dir "$work" "$@"; }
# CPU seconds a process has used, to the nanosecond (the clock ticks of /proc/PID/stat are 10 ms).
cpu_of() { awk '{print $1 / 1e9}' "/proc/$1/schedstat"; }
now() { date +%s.%N; }
metric() { curl -sf "http://127.0.0.1:$port/metrics" | awk -v m="$1" '$1==m{print $2}'; }

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$p7ctl" --demo --config-dir "$work" --wait $wait_ms exporter --listen "127.0.0.1:$port" 2> "$work/exporter.err" &
exporter=$!
pids+=($exporter)
for _ in $(seq 100); do grep -q listening "$work/exporter.err" 2>/dev/null && break; sleep 0.05; done
cat "$work/exporter.err" >&2
curl -sf --max-time 60 "http://127.0.0.1:$port/probe?range=$prefix.0/24" >/dev/null  # the bindings made once

# The datagrams of a plain search, counted once in its data-stream log (not timed: the log costs).
"$p7ctl" --demo --config-dir "$work" --json --hex --wait $wait_ms search > /dev/null 2> "$work/hex"
ctl_sent=$(grep -c '] → \[' "$work/hex"); ctl_received=$(grep -c '] ← \[' "$work/hex")

status=0
echo "| round | what | wall | CPU | datagrams sent | received | modules |"
echo "|---|---|---|---|---|---|---|"
for r in $(seq "$rounds"); do
  cpu0=$(cpu_of $exporter); sent0=$(metric p7_exporter_datagrams_sent_total); recv0=$(metric p7_exporter_datagrams_received_total)
  t0=$(now)
  curl -sf --max-time 60 -H 'X-Prometheus-Scrape-Timeout-Seconds: 30' "http://127.0.0.1:$port/probe?range=$prefix.0/24" > "$work/page"
  t1=$(now)
  cpu1=$(cpu_of $exporter); sent1=$(metric p7_exporter_datagrams_sent_total); recv1=$(metric p7_exporter_datagrams_received_total)
  found=$(grep -c '^p7_module_up{' "$work/page")
  [ "$found" -eq "$modules" ] || status=1
  printf '| %d | exporter scrape | %.3f s | %.1f ms | %d | %d | %d |\n' "$r" "$(echo "$t1 - $t0" | bc -l)" \
    "$(echo "($cpu1 - $cpu0) * 1000" | bc -l)" $((sent1 - sent0)) $((recv1 - recv0)) "$found"

  # Wall and CPU time of the whole p7ctl run (getrusage of the child, to the microsecond).
  read -r wall cpu < <(python3 -c '
import resource, subprocess, sys, time
t = time.monotonic()
subprocess.run(sys.argv[3:], stdout=open(sys.argv[1], "w"), stderr=open(sys.argv[2], "w"))
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print(time.monotonic() - t, (r.ru_utime + r.ru_stime) * 1000)' "$work/search.json" "$work/hex" \
    "$p7ctl" --demo --config-dir "$work" --json --wait $wait_ms search)
  found=$(jq length "$work/search.json")
  [ "$found" -eq "$modules" ] || status=1
  printf '| %d | p7ctl --json search | %.3f s | %.1f ms | %s | %s | %d |\n' "$r" "$wall" "$cpu" "$ctl_sent" "$ctl_received" "$found"
done
echo "exporter: resident $(metric process_resident_memory_bytes) bytes, open descriptors $(metric process_open_fds)"
exit $status
