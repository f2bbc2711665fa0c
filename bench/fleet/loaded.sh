#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/fleet/loaded.sh [--cpu] [--disk-full AT[:HOLD]] [--disk-mib MIB] [--runs N] [--log DIR]
#                       [-- RUN_SH_ARGS...]
# bench/fleet/run.sh run N times (default 1) beside a load, to show every box ends as the file
# says on a busy machine and when the disk fills up:
#   --cpu            every core kept busy the whole time (stress-ng --cpu 0, one worker a core)
#   --disk-full AT   what the programs keep (the change history, the settings and kept logins,
#                    the demo file, the simulator's state) on a tmpfs of MIB MiB (default 16) in a mount namespace of its
#                    own, filled up AT seconds after the first apply begins, for HOLD seconds
#                    (default 5), then emptied again
#   --log DIR        each run's output and folder (the applies' JSON, the state) kept in DIR/run-I
# Everything stays on loopback, as run.sh does; the mount namespace ends with the script, and its
# tmpfs with it. Needs root for --disk-full. Prints a summary line per run; exit status 1 when a
# box was left behind (not as the file says, or not "changed" then "unchanged") in any run. The
# time against the floor is printed but not judged: a loaded machine is not the floor's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cpu=0
fill_at=""
fill_hold=5
disk_mib=16
runs=1
log=""
while [ $# -gt 0 ]; do
  case $1 in
    --cpu) cpu=1 ;;
    --disk-full) shift; fill_at=${1%%:*}; [[ $1 == *:* ]] && fill_hold=${1#*:} ;;
    --disk-mib) shift; disk_mib=$1 ;;
    --runs) shift; runs=$1 ;;
    --log) shift; log=$1 ;;
    --) shift; break ;;
    *) echo "usage: $0 [--cpu] [--disk-full AT[:HOLD]] [--disk-mib MIB] [--runs N] [--log DIR] [-- RUN_SH_ARGS...]" >&2
       exit 2 ;;
  esac
  shift
done
[ -n "$log" ] && mkdir -p "$log" && log=$(cd "$log" && pwd)

if [ -n "$fill_at" ] && [ -z "${P7_FLEET_IN_NS:-}" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "--disk-full needs root (a tmpfs in a mount namespace)" >&2; exit 2; }
  command -v unshare >/dev/null || { echo "--disk-full needs unshare (util-linux)" >&2; exit 2; }
  args=(--disk-full "$fill_at:$fill_hold" --disk-mib "$disk_mib" --runs "$runs")
  [ "$cpu" -eq 1 ] && args+=(--cpu)
  [ -n "$log" ] && args+=(--log "$log")
  # Mounts made in the namespace are seen by no one else and go when it ends.
  P7_FLEET_IN_NS=1 exec unshare --mount --propagation private "$0" "${args[@]}" -- "$@"
fi

stress=""
mnt=""
filler=""
cleanup() {
  [ -n "$filler" ] && kill "$filler" 2>/dev/null && wait "$filler" 2>/dev/null
  [ -n "$stress" ] && kill "$stress" 2>/dev/null && wait "$stress" 2>/dev/null
  if [ -n "$mnt" ]; then
    umount "$mnt" 2>/dev/null || true
    rmdir "$mnt" 2>/dev/null || true
  fi
  return 0
}
trap cleanup EXIT

# Built before any load starts (run.sh builds too, then finds nothing to do).
build=${1:-$here/../../build}
cmake --build "$build" -j2 --target p7ctl p7sim >/dev/null

if [ "$cpu" -eq 1 ]; then
  command -v stress-ng >/dev/null || { echo "--cpu needs stress-ng (apt-get install stress-ng)" >&2; exit 2; }
  stress-ng --cpu 0 --quiet &
  stress=$!
fi
if [ -n "$fill_at" ]; then
  mnt=$(mktemp -d /tmp/p7fleet-disk.XXXXXX)
  mount -t tmpfs -o size="${disk_mib}m",mode=0755 p7fleet "$mnt"
fi

# Waits for the run's first apply to begin, then fills the tmpfs for a while and empties it.
fill_disk() {
  local start=""
  for _ in $(seq 1200); do
    start=$(find "$mnt" -maxdepth 2 -name apply1.start 2>/dev/null | head -1)
    [ -n "$start" ] && break
    sleep 0.1
  done
  [ -n "$start" ] || return 0
  sleep "$fill_at"
  # Until the filesystem refuses: dd ends with "No space left on device".
  dd if=/dev/zero of="$mnt/filler" bs=64k 2>/dev/null || true
  echo "disk full at $(date -u +%T) ($(df -k --output=avail "$mnt" | tail -1 | tr -d ' ') KiB left), for ${fill_hold} s"
  sleep "$fill_hold"
  rm -f "$mnt/filler"
  echo "disk emptied at $(date -u +%T)"
}

status=0
for i in $(seq "$runs"); do
  out=$(mktemp)
  echo "run $i of $runs: $(date -u +%T), load $(cut -d' ' -f1-3 /proc/loadavg)"
  if [ -n "$mnt" ]; then
    fill_disk > "$out.fill" &
    filler=$!
  fi
  rc=0
  KEEP=1 P7_FLEET_DATA_IN=$mnt bash "$here/run.sh" "$@" > "$out" 2>&1 || rc=$?
  if [ -n "$filler" ]; then
    wait "$filler" || true
    filler=""
    cat "$out.fill"
  fi
  cat "$out"
  work=$(sed -n 's/^kept \(\/.*\)/\1/p' "$out" | tail -1)
  data=$(sed -n 's/^kept data //p' "$out" | tail -1)
  if [ -n "$log" ]; then
    mkdir -p "$log/run-$i"
    cp "$out" "$log/run-$i/output.txt"
    [ -f "$out.fill" ] && cp "$out.fill" "$log/run-$i/fill.txt"
    [ -n "$work" ] && [ -d "$work" ] && cp -r "$work" "$log/run-$i/folder"
    [ -n "$data" ] && [ -d "$data" ] && cp -r "$data" "$log/run-$i/data"
  fi
  rm -rf ${work:+"$work"} ${data:+"$data"}
  left=$(grep -c '^left behind:' "$out" || true)
  as_file=$(sed -n 's/^boxes [0-9]*: [0-9]* changed, \([0-9]*\) as the file says.*/\1/p' "$out")
  boxes=$(sed -n 's/^boxes \([0-9]*\):.*/\1/p' "$out")
  apply=$(sed -n 's/^apply: \([0-9]*\) ms.*/\1/p' "$out")
  second=$(sed -n 's/^second apply: //p' "$out")
  echo "summary run $i: ${as_file:-?} of ${boxes:-?} as the file says; apply ${apply:-?} ms; second apply: ${second:-?}; left behind: $left; run.sh exit $rc"
  if [ -z "$boxes" ] || [ "$left" -gt 0 ] || [ "${as_file:-0}" != "$boxes" ]; then status=1; fi
  rm -f "$out" "$out.fill"
done
exit "$status"
