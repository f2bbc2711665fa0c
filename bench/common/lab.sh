# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmarks' run scripts, which set $root (the source tree) first.

# bench_build BUILD TARGET...: configures BUILD when it has no cache yet, then builds the targets.
bench_build() {
  local build=$1
  shift
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j2 --target "$@" >/dev/null
}

# bench_scratch: a scratch folder $work and a list $pids of background processes, both gone at
# exit.
bench_scratch() {
  work=$(mktemp -d)
  pids=()
  trap bench_cleanup EXIT
}
bench_cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

# bench_modules BUILD XB XC: inside the lab, XB simulated XB modules on m1 (10.77.1.100 up) and
# XC simulated XC modules on m2 (10.77.2.100 up), answering until exit; their state files are
# $work/m1.json and $work/m2.json. Needs bench_scratch first.
bench_modules() {
  local build=$1 xb=$2 xc=$3
  ip netns exec "$P7_LAB_PREFIX-m1" "$build/bin/p7sim" udp --generate "$xb" --kind XB \
    --first-ip 10.77.1.100 --first-mac 02:00:00:01:00:00 --state "$work/m1.json" &
  pids+=($!)
  ip netns exec "$P7_LAB_PREFIX-m2" "$build/bin/p7sim" udp --generate "$xc" --kind XC \
    --first-ip 10.77.2.100 --first-mac 02:00:00:02:00:00 --state "$work/m2.json" &
  pids+=($!)
  for _ in $(seq 100); do
    [ -f "$work/m1.json" ] && [ -f "$work/m2.json" ] && return 0
    sleep 0.1
  done
  echo "bench: the simulated modules did not start" >&2
  return 1
}

# bench_fetch OUT EXPECTED: inside the lab, m1 fetches firmware.bin from the PC (10.77.1.1) by
# TFTP with curl, from the module's transfer port, into OUT; prints the wall time in
# milliseconds, and fails when the bytes differ from the file EXPECTED.
bench_fetch() {
  local out=$1 expected=$2 start end
  rm -f "$out"
  start=$(date +%s%N)
  ip netns exec "$P7_LAB_PREFIX-m1" curl --silent --show-error --tftp-no-options --local-port 13633 \
    --output "$out" tftp://10.77.1.1/firmware.bin
  end=$(date +%s%N)
  cmp -s "$out" "$expected" || { echo "bench: downloaded bytes differ" >&2; return 1; }
  echo $(((end - start) / 1000000))
}

# bench_median NUMBER...: the median (the upper one of an even count).
bench_median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
