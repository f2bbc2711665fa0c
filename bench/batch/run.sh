#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/batch/run.sh [BUILD_DIR]: the many-module commands in the network lab. 1000 simulated XB
# modules on m1, each answering from its own address (10.77.64.1 up, a /22 the PC reaches on
# eth1): a restart of all through a ModuleBatch, then a profile (read, base and port blocks) put
# on 200; then 5 modules in one boot loader on m1 (10.77.1.31-35), upgraded with a 1 MiB image,
# one module alone and then all five. Needs root (network namespaces); nothing leaves the lab.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/bench/common/lab.sh"
build=${1:-$root/build}
case $build in /*) ;; *) build=$PWD/$build ;; esac

if [ "${P7_LAB_PREFIX:-}" = "" ]; then
  bench_build "$build" p7sim batch_bench
  exec bash "$root/tests/lab/with-lab.sh" bash "$here/run.sh" "$build"
fi

# Inside the lab's PC namespace from here on.
bench_scratch
m1="$P7_LAB_PREFIX-m1"
modules=1000
# The modules' addresses on m1, and the PC's way to them (replies to it come from them).
python3 - "$modules" > "$work/addresses" <<'PY'
import ipaddress, sys
first = ipaddress.ip_address("10.77.64.1")
for i in range(int(sys.argv[1])):
    print(f"addr add {first + i}/22 dev eth0")
PY
ip -n "$m1" -batch "$work/addresses"
ip route add 10.77.64.0/22 dev eth1

ip netns exec "$m1" "$build/bin/p7sim" udp --generate "$modules" --kind XB --first-ip 10.77.64.1 \
  --first-mac 02:00:00:01:00:00 --own-addresses --state "$work/m1.json" &
pids+=($!)
for _ in $(seq 100); do [ -f "$work/m1.json" ] && break; sleep 0.1; done
[ -f "$work/m1.json" ] || { echo "run.sh: the simulated modules did not start" >&2; exit 1; }

status=0
[ -z "${BATCH_ONLY_UPGRADE:-}" ] && { "$build/bin/batch_bench" restart "$modules" || status=1; }
# The same under the results window, as the window's menu will run it.
[ -z "${BATCH_ONLY_UPGRADE:-}" ] && { QT_QPA_PLATFORM=offscreen "$build/bin/batch_bench" restart "$modules" --window || status=1; }
[ -n "${BATCH_ONLY_RESTART:-}" ] && exit $status
[ -z "${BATCH_ONLY_UPGRADE:-}" ] && { "$build/bin/batch_bench" profile 200 || status=1; }
kill "${pids[@]}" 2>/dev/null || true

# The upgrade: one boot loader playing five modules, each answering from its own address.
head -c $((1024 * 1024)) /dev/urandom > "$work/firmware.bin"
{ printf 'XB02'; cat "$work/firmware.bin"; } > "$work/image.bin"
pairs=() macs=()
for i in 1 2 3 4 5; do
  ip -n "$m1" addr add "10.77.1.3$i/24" dev eth0
  pairs+=("10.77.1.3$i=02004C1122F$i")
  macs+=(--mac "02004C1122F$i")
done
ip netns exec "$m1" "$build/bin/p7sim" boot "${macs[@]}" --rearm --own-addresses --tag-from "$work/image.bin" \
  --out "$work/received.bin" --linger 0 > "$work/boot.log" &
pids+=($!)
for _ in $(seq 100); do grep -q ready "$work/boot.log" 2>/dev/null && break; sleep 0.05; done
"$build/bin/batch_bench" upgrade "$work/image.bin" "${pairs[@]}" || status=1
cmp -s "$work/received.bin" "$work/firmware.bin" || { echo "run.sh: the last module's image differs" >&2; status=1; }
exit $status
