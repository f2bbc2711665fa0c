#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets with clang (build-fuzz/) and runs each in turn for SECONDS (default
# 30), starting from the committed seed corpus in fuzz/corpus/<target>/. New inputs go to
# build-fuzz/corpus/<target>/, findings to build-fuzz/findings/<target>/. Exit status 1 when any
# target found something.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. scripts/fuzz.sh 600, scripts/fuzz.sh 60 gbk
#   P7_FUZZ_BUILD_DIR=DIR                     another build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(datagram serial_chunk upgrade_packet gbk lang_file settings_file ctl_fields)

bash scripts/setup.sh
build=${P7_FUZZ_BUILD_DIR:-build-fuzz}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DP7_FUZZ=ON -DP7_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_all

declare -A max_len=([datagram]=600 [serial_chunk]=300 [upgrade_packet]=600 [gbk]=4096
                    [lang_file]=4096 [settings_file]=4096 [ctl_fields]=2048)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

failed=()
printf '%-16s %10s %8s %8s %7s %s\n' target execs cov ft corpus result
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  findings="$build/findings/$t"
  mkdir -p "$corpus" "$findings"
  log="$build/fuzz-$t.log"
  status=ok
  # The committed seeds run first (the regression inputs among them), then the search goes on.
  if ! "$build/bin/fuzz_$t" "$corpus" "fuzz/corpus/$t" -max_total_time="$seconds" \
      -max_len="${max_len[$t]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/" >"$log" 2>&1; then
    status="FOUND (see $log, $findings)"
    failed+=("$t")
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  size=$(ls "$corpus" | wc -l)
  printf '%-16s %10s %8s %8s %7s %s\n' "$t" "${execs:--}" "${cov:--}" "${ft:--}" "$size" "$status"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
