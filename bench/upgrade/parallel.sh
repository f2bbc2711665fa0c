#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/upgrade/parallel.sh [BUILD_DIR] [MODULES] [ACK_DELAY_MS] [KIB]: MODULES modules (20)
# upgraded in the network lab at parallelism 1, 4 and 8 (a canary, then waves of N), each played
# by its own p7sim boot loader on m1 at its own address, waiting ACK_DELAY_MS (5) before each
# acknowledgement as a flash write does, with an image of KIB KiB (128). Prints the wall time,
# the PC's CPU time and the waves of each run; fails unless every module got the image byte for
# byte. Needs root (network namespaces). Builds what it needs first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/bench/common/lab.sh"
build=${1:-$root/build}
modules=${2:-20}
delay=${3:-5}
kib=${4:-128}

if [ -z "${P7_LAB_PREFIX:-}" ]; then
  bench_build "$build" upgrade_parallel_bench p7sim
  exec "$root/tests/lab/with-lab.sh" "$0" "$build" "$modules" "$delay" "$kib"
fi

# From here on: inside the PC's namespace of a fresh lab.
bench_scratch
m1="$P7_LAB_PREFIX-m1"
{ printf 'XB02'; head -c $((kib * 1024 + 100)) /dev/urandom; } > "$work/image.bin"
for ((n = 1; n <= modules; n++)); do
  ip -n "$m1" addr add "10.77.1.$((100 + n))/24" dev eth0
  mac=$(printf '02 00 4C 00 02 %02X' "$n")
  ip netns exec "$m1" "$build/bin/p7sim" boot --share-ports --own-addresses --rearm --mac "$mac" \
    --tag-from "$work/image.bin" --out "$work/received-$(printf %02d "$n").bin" --bootp-interval 200 \
    --linger 500 --ack-delay "$delay" > "$work/loader-$n.log" &
  pids+=($!)
done
for ((n = 1; n <= modules; n++)); do
  for _ in $(seq 100); do grep -q '^ready' "$work/loader-$n.log" 2>/dev/null && break; sleep 0.05; done
  grep -q '^ready' "$work/loader-$n.log" || { echo "parallel.sh: boot loader $n did not start" >&2; exit 1; }
done
echo "$modules modules, image $kib KiB + 100 bytes ($(((kib * 1024 + 100) / 512 + 1)) blocks), acknowledgement delay $delay ms"
"$build/bin/upgrade_parallel_bench" 10.77.1.1 101 "$modules" "$work/image.bin" "$work" 1 4 8
