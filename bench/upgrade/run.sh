#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/upgrade/run.sh [BUILD_DIR] [ROUNDS]: time to serve a 4 MiB image to curl in the network
# lab, the upgrade engine against Debian's tftpd-hpa, same bytes, same command, same link.
# Needs root (network namespaces). Builds what it needs first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/bench/common/lab.sh"
build=${1:-$root/build}
rounds=${2:-5}

if [ -z "${P7_LAB_PREFIX:-}" ]; then
  bench_build "$build" upgrade_bench_serve
  command -v in.tftpd >/dev/null || { echo "run.sh: tftpd-hpa is missing (scripts/setup.sh installs it)" >&2; exit 1; }
  exec "$root/tests/lab/with-lab.sh" "$0" "$build" "$rounds"
fi

# From here on: inside the PC's namespace of a fresh lab.
serve=$build/bin/upgrade_bench_serve
work=$(mktemp -d)
chmod 755 "$work"   # tftpd-hpa drops to its own user
tftpd_pid=""
cleanup() { [ -n "$tftpd_pid" ] && kill "$tftpd_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

mkdir "$work/tftp"
chmod 755 "$work/tftp"
head -c $((4 * 1024 * 1024)) /dev/urandom > "$work/tftp/firmware.bin"
{ printf 'XB02'; cat "$work/tftp/firmware.bin"; } > "$work/image.bin"
chmod 644 "$work/tftp/firmware.bin" "$work/image.bin"

ours=() theirs=()
for ((i = 1; i <= rounds; i++)); do
  coproc SERVE { exec "$serve" 10.77.1.1 10.77.1.10 "02 00 4C 11 22 33" "$work/image.bin"; }
  read -r line <&"${SERVE[0]}"
  [ "$line" = ready ] || { echo "run.sh: the engine did not start" >&2; exit 1; }
  ours+=("$(bench_fetch "$work/ours.bin" "$work/tftp/firmware.bin")")
  read -r verdict <&"${SERVE[0]}" || true
  wait "$SERVE_PID" || { echo "run.sh: the engine reported: $verdict" >&2; exit 1; }

  in.tftpd --foreground --secure --address 10.77.1.1:69 "$work/tftp" &
  tftpd_pid=$!
  for _ in $(seq 50); do ss -uln | grep -q '10.77.1.1:69 ' && break; sleep 0.05; done
  theirs+=("$(bench_fetch "$work/theirs.bin" "$work/tftp/firmware.bin")")
  kill "$tftpd_pid"; wait "$tftpd_pid" 2>/dev/null || true; tftpd_pid=""
  echo "round $i: engine ${ours[-1]} ms ($verdict), tftpd-hpa ${theirs[-1]} ms"
done

m_ours=$(bench_median "${ours[@]}")
m_theirs=$(bench_median "${theirs[@]}")
ratio=$(awk -v a="$m_ours" -v b="$m_theirs" 'BEGIN {printf "%.2f", a / b}')
echo "4 MiB to curl, median of $rounds: engine $m_ours ms, tftpd-hpa $m_theirs ms, ratio $ratio (target <= 1.20)"
awk -v r="$ratio" 'BEGIN {exit !(r <= 1.2)}'
