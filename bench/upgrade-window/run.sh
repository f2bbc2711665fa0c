#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/upgrade-window/run.sh [BUILD_DIR] [ROUNDS]: time to serve a 4 MiB image to curl in the
# network lab from the upgrade window (offscreen, status line and progress bar painted as they
# change) against the engine alone in the same program, same bytes, same command, same link, in
# the same run. Also prints the CPU time each side used for the transfer (on a busy machine the
# wall times vary by a factor of two between rounds; the user CPU time varies far less).
# Needs root (network namespaces). Builds what it needs first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/bench/common/lab.sh"
build=${1:-$root/build}
rounds=${2:-7}

if [ -z "${P7_LAB_PREFIX:-}" ]; then
  bench_build "$build" upgrade_window_bench_serve
  exec "$root/tests/lab/with-lab.sh" "$0" "$build" "$rounds"
fi

# From here on: inside the PC's namespace of a fresh lab.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/xdg"
export XDG_RUNTIME_DIR=$work/xdg   # Qt wants one for the offscreen window

head -c $((4 * 1024 * 1024)) /dev/urandom > "$work/firmware.bin"
{ printf 'XB02'; cat "$work/firmware.bin"; } > "$work/image.bin"

# serve [--engine-only]: one attempt, fetched by curl; prints "MS|VERDICT".
serve() {
  local program=upgrade_window_bench_serve line verdict ms
  # The offscreen platform's notes on stderr are kept aside and shown only when a round fails.
  coproc SERVE { exec "$build/bin/$program" "$@" 10.77.1.1 10.77.1.10 "02 00 4C 11 22 33" "$work/image.bin" \
                   2>"$work/serve.err"; }
  read -r line <&"${SERVE[0]}" || true
  [ "$line" = ready ] || { cat "$work/serve.err" >&2; echo "run.sh: $program did not start" >&2; exit 1; }
  ms=$(bench_fetch "$work/out.bin" "$work/firmware.bin")
  read -r verdict <&"${SERVE[0]}" || true
  wait "$SERVE_PID" || { cat "$work/serve.err" >&2; echo "run.sh: $program reported: $verdict" >&2; exit 1; }
  echo "$ms|$verdict"
}

engine=() window=() engine_cpu=() window_cpu=()
for ((i = 1; i <= rounds; i++)); do
  # Alternate which goes first, so neither always meets a warmer cache.
  if ((i % 2)); then
    e=$(serve --engine-only); w=$(serve)
  else
    w=$(serve); e=$(serve --engine-only)
  fi
  engine+=("${e%%|*}") window+=("${w%%|*}")
  engine_cpu+=("$(sed -E 's/.*CPU user ([0-9]+) ms.*/\1/' <<<"$e")")
  window_cpu+=("$(sed -E 's/.*CPU user ([0-9]+) ms.*/\1/' <<<"$w")")
  echo "round $i: engine ${e%%|*} ms (${e#*|}), window ${w%%|*} ms (${w#*|})"
done

m_engine=$(bench_median "${engine[@]}")
m_window=$(bench_median "${window[@]}")
ratio=$(awk -v a="$m_window" -v b="$m_engine" 'BEGIN {printf "%.3f", a / b}')
echo "user CPU of the PC side, median: window $(bench_median "${window_cpu[@]}") ms, engine alone $(bench_median "${engine_cpu[@]}") ms"
echo "4 MiB to curl, median of $rounds: window $m_window ms, engine alone $m_engine ms, ratio $ratio (target <= 1.05)"
awk -v r="$ratio" 'BEGIN {exit !(r <= 1.05)}'
