#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/flood/upgrade-junk.sh [BUILD_DIR] [ROUNDS]: in the network lab, the upgrade engine serves
# a 1 MiB image to a module in its boot loader (p7sim boot on m1, 10.77.1.10) while other hosts
# send stray BOOTP requests, TFTP read requests and acknowledgements and random datagrams to all
# of the engine's ports (9, 67, 69, 40300) and to the BOOTP broadcast: m3 from any port, m12 from
# the module's own transfer port 13633, m1 itself from other ports. Each round must end with the
# success verdict and the image received byte for byte, and no junk host may receive a datagram
# (the image goes to the target alone). Needs root; nothing leaves the lab.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/bench/common/lab.sh"
build=${1:-$root/build}
rounds=${2:-3}
junk=${P7_UPGRADE_JUNK:-20000}   # per junk host
case $build in /*) ;; *) build=$PWD/$build ;; esac

if [ -z "${P7_LAB_PREFIX:-}" ]; then
  bench_build "$build" p7sim upgrade_bench_serve
  exec bash "$root/tests/lab/with-lab.sh" bash "$here/upgrade-junk.sh" "$build" "$rounds"
fi

sim=$build/bin/p7sim
serve=$build/bin/upgrade_bench_serve
on() { local host=$1; shift; ip netns exec "$P7_LAB_PREFIX-$host" "$@"; }
bench_scratch

{ printf 'XB02'; head -c $((1024 * 1024)) /dev/urandom; } > "$work/image.bin"
tail -c +5 "$work/image.bin" > "$work/expected.bin"
mac="02 00 4C 11 22 33"
engine_ports=(--to 10.77.1.1:9 --to 10.77.1.1:67 --to 10.77.1.1:69 --to 10.77.1.1:40300 --to 255.255.255.255:67)
shapes=bootp,tftp-read,tftp-ack,random,known
failures=0
for ((i = 1; i <= rounds; i++)); do
  rm -f "$work/received.bin" "$work"/junk-*.json
  # The module listens first: the engine wakes it once, at the start.
  on m1 "$sim" boot --mac "${mac// /}" --tag-from "$work/image.bin" --out "$work/received.bin" \
    --linger 200 --timeout 60000 >"$work/boot.log" 2>&1 &
  boot_pid=$!
  for _ in $(seq 200); do grep -q '^ready' "$work/boot.log" 2>/dev/null && break; sleep 0.05; done
  "$serve" 10.77.1.1 10.77.1.10 "$mac" "$work/image.bin" >"$work/serve.out" 2>"$work/serve.err" &
  serve_pid=$!
  for _ in $(seq 200); do grep -q '^ready' "$work/serve.out" 2>/dev/null && break; sleep 0.05; done
  grep -q '^ready' "$work/serve.out" || { echo "upgrade-junk: the engine did not start" >&2; cat "$work/serve.err" >&2; exit 1; }
  start=$(date +%s%N)
  on m3 "$sim" junk "${engine_ports[@]}" --count "$junk" --rate 4000 --shape "$shapes" --seed "$i" \
    --state "$work/junk-m3.json" >/dev/null &
  pids+=($!)
  on m12 "$sim" junk "${engine_ports[@]}" --count "$junk" --rate 4000 --shape "$shapes" --seed "$((i + 100))" \
    --from-port 13633 --state "$work/junk-m12.json" >/dev/null &
  pids+=($!)
  on m1 "$sim" junk "${engine_ports[@]}" --count "$junk" --rate 4000 --shape bootp,random,known \
    --seed "$((i + 200))" --state "$work/junk-m1.json" >/dev/null &
  pids+=($!)
  wait "$boot_pid" 2>/dev/null || true
  wait "$serve_pid" 2>/dev/null || true
  verdict=$(tail -n 1 "$work/serve.out")
  end=$(date +%s%N)
  wait "${pids[@]}" 2>/dev/null || true
  pids=()
  same=no
  cmp -s "$work/received.bin" "$work/expected.bin" && same=yes
  sent=0 back=0
  for f in "$work"/junk-*.json; do
    s=$(sed -n 's/.*"sent": *\([0-9]*\).*/\1/p' "$f"); r=$(sed -n 's/.*"received": *\([0-9]*\).*/\1/p' "$f")
    sent=$((sent + ${s:-0})); back=$((back + ${r:-0}))
  done
  echo "round $i: $verdict; image byte-exact: $same; $(((end - start) / 1000000)) ms; junk sent $sent, datagrams the junk hosts got back: $back"
  if [ "${verdict%%,*}" != succeeded ] || [ "$same" != yes ] || [ "$back" != 0 ]; then
    failures=$((failures + 1))
    echo "  module: $(head -c 300 "$work/boot.log" | tr '\n' ' ')" >&2
    echo "  engine: $(tail -n 3 "$work/serve.err" | tr '\n' ' ')" >&2
  fi
done
[ "$failures" = 0 ] && echo "target met: every transfer byte-exact with its success verdict, nothing served to the junk hosts" \
  || { echo "TARGET MISSED in $failures of $rounds rounds"; exit 1; }
