#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/fleet/run.sh [BUILD_DIR] [BOXES] [RESTART_MS] [PARALLEL]: a box fresh from the factory commissioned
# in one "p7ctl apply": BOXES simulated XB modules (default 100) that all answer from the demo's
# factory address with the factory login (p7sim demo --boxes, on loopback: nothing leaves the
# machine). The file gives each its own address and name by MAC, a new login, the serial fields
# of one profile and the demo's firmware, upgraded PARALLEL at once after the canary (default 1:
# the demo's one boot loader serves one transfer at a time). Prints the run's time against its
# floor, what must wait (below); checks every module as the file says (read back at its new address by the apply itself, and
# in the simulator's state), then applies the same file again: nothing may change or be written.
# Exit status 1 when a module is not as the file says, the second apply writes, or the run
# takes more than 1.3 times its floor.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
boxes=${2:-100}
restart_ms=${3:-300}
parallel=${4:-1}
wait_ms=300
pacing_ms=5  # one datagram per binding every 5 ms
ack_delay_ms=3  # the demo's boot loader acknowledges each 512-byte block after 3 ms
write_step_ms=500  # between the blocks of one write
cmake --build "$build" -j2 --target p7ctl p7sim loop_lag_probe >/dev/null
p7ctl=$build/bin/p7ctl
p7sim=$build/bin/p7sim
command -v jq >/dev/null || { echo "bench/fleet needs jq" >&2; exit 2; }

work=$(mktemp -d)
# What the programs keep (the change history, the settings and kept logins, the demo file, the
# simulator's state) goes to $data: in a folder of P7_FLEET_DATA_IN when set (bench/fleet/loaded.sh
# puts it on a small filesystem that fills up), else beside the run's own files.
data=$work
[ -n "${P7_FLEET_DATA_IN:-}" ] && data=$(mktemp -d -p "$P7_FLEET_DATA_IN")
sim=""
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  if [ -n "${KEEP:-}" ]; then
    echo "kept $work" >&2
    [ "$data" != "$work" ] && echo "kept data $data" >&2
  else
    rm -rf "$work" "$data"
  fi
  return 0
}
trap cleanup EXIT
export P7_DEMO_FILE=$data/demo.json XDG_DATA_HOME=$data/data XDG_CONFIG_HOME=$data/config
"$p7sim" demo --boxes "$boxes" --restart-ms "$restart_ms" --state "$data/state.json" > "$work/demo.line" &
sim=$!
for _ in $(seq 400); do [ -s "$work/demo.line" ] && [ -f "$data/state.json" ] && break; sleep 0.05; done
[ -s "$work/demo.line" ] || { echo "p7sim demo did not start" >&2; exit 1; }

prefix=$(jq -r .pcAddress "$work/demo.line" | cut -d. -f1-3)
fw_file=$(jq -r .firmwareFile "$work/demo.line")
fw_version=$(jq -r .firmwareVersion "$work/demo.line")
fw_sha=$(sha256sum "$fw_file" | cut -d' ' -f1)
fw_bytes=$(stat -c %s "$fw_file")
# The boxes: every module on the factory address. Box i gets host 100 + i and the name Box-i.
jq -r '.modules[] | select(.note | test("fresh")) | .mac | gsub(" "; "")' "$work/demo.line" > "$work/macs"
n=$(wc -l < "$work/macs")
[ "$n" -le 150 ] || { echo "at most 150 boxes (hosts .100 to .249)" >&2; exit 2; }
jq -n --rawfile macs "$work/macs" --arg prefix "$prefix" --arg file "$fw_file" --arg sha "$fw_sha" \
  --argjson version "$fw_version" '
  {shared: {Username: "ops", Password: "Pl7x42", BaudRate: 57600, DataBits: 8, Parity: 1, StopBits: 1,
            PackTime: 20, PackLen: 512, firmware: {version: $version, file: $file, sha256: $sha}},
   modules: ($macs | split("\n") | map(select(length > 0)) | to_entries
             | map({key: .value, value: {StaticIP: "\($prefix).\(100 + .key)", ModName: "Box-\(.key + 1)"}})
             | from_entries)}' > "$work/desired.json"

writes() {
  jq '[.modules[].counts | .baseWrites, .portWrites, .cloudWrites, .restarts, .endWrites, .factoryResets] | add' \
    "$data/state.json"
}
touch "$data/apply1.start"  # for loaded.sh: the apply begins
start=$(date +%s%N)
apply1_rc=0
# The probe notes the event loop's longest busy spell (a 10 ms timer's lateness); p7ctl stays as built.
P7_LOOP_LAG_OUT=$work/lag LD_PRELOAD=$build/bin/loop_lag_probe.so \
  "$p7ctl" --demo --wait "$wait_ms" --json apply --parallel "$parallel" "$work/desired.json" > "$work/apply1.json" \
  2> "$work/apply1.err" || apply1_rc=$?
end=$(date +%s%N)
touch "$data/apply1.end"
wall_ms=$(( (end - start) / 1000000 ))
if jq -e .error "$work/apply1.json" >/dev/null; then
  jq -r .error "$work/apply1.json" >&2
  exit 1
fi

# The simulator's state is what is judged: once its folder takes data again (a full disk is
# emptied), it has rewritten any state it could not write within its retry (200 ms).
state_current() {
  for _ in $(seq 600); do
    if (echo probe > "$data/.probe") 2>/dev/null; then
      rm -f "$data/.probe"
      sleep 0.5
      return 0
    fi
    rm -f "$data/.probe"
    sleep 0.2
  done
  echo "the simulator's folder takes no data: its state may be old" >&2
}
state_current
cp "$data/state.json" "$work/state1.json"  # as the first apply left the simulated modules
changed=$(jq '[(.modules // [])[] | select(.result == "changed")] | length' "$work/apply1.json")
# Every box as the file says, in the simulator: its new address, its name, the new firmware.
as_file=$(jq --arg prefix "$prefix" --argjson version "$fw_version" --rawfile macs "$work/macs" '
  ($macs | split("\n") | map(select(length > 0))) as $order
  | [.modules[] | (.mac | gsub("[ :]"; "")) as $m | ($order | index($m)) as $i | select($i != null)
     | select(.answersFrom == "\($prefix).\(100 + $i)" and .version == $version)] | length' "$work/state1.json")
# The floor, what must wait: the boxes share the factory address, so each one's write step and
# verdict come one after another; the restart of the last; the upgrades in waves (the canary,
# then PARALLEL at once), each one module's transfer at the boot loader's acknowledgement delay
# plus its wake and BOOTP (a datagram each way, paced); the answer wait of the two searches (the
# first and the one that finds the new addresses). Everything else can run beside these.
upgrades=$(jq '[.modules[] | select(.version == '"$fw_version"')] | length' "$work/state1.json")
blocks=$(( fw_bytes / 512 + 1 ))
assign_floor=$(( n * (write_step_ms + pacing_ms) ))
restart_floor=$restart_ms
waves=$(( upgrades > 0 ? 1 + (upgrades - 1 + parallel - 1) / parallel : 0 ))
upgrade_floor=$(( waves * (blocks * ack_delay_ms + 2 * pacing_ms) ))
search_floor=$(( 2 * wait_ms ))
floor=$(( assign_floor + restart_floor + upgrade_floor + search_floor ))

before=$(writes)
start=$(date +%s%N)
apply2_rc=0
"$p7ctl" --demo --wait "$wait_ms" --json apply "$work/desired.json" > "$work/apply2.json" \
  2> "$work/apply2.err" || apply2_rc=$?
end=$(date +%s%N)
again_ms=$(( (end - start) / 1000000 ))
state_current
unchanged=$(jq '[(.modules // [])[] | select(.result == "unchanged")] | length' "$work/apply2.json")
second_writes=$(( $(writes) - before ))

ratio=$(awk -v w="$wall_ms" -v f="$floor" 'BEGIN { printf "%.2f", w / f }')
printf 'boxes %d: %d changed, %d as the file says (address, firmware)\n' "$n" "$changed" "$as_file"
printf 'apply: %d ms; floor %d ms (%d assignments %d ms, last restart %d ms, %d upgrades in %d waves of %d %d ms, searches %d ms); ratio %s\n' \
  "$wall_ms" "$floor" "$n" "$assign_floor" "$restart_floor" "$upgrades" "$waves" "$parallel" "$upgrade_floor" \
  "$search_floor" "$ratio"
printf 'second apply: %d ms, %d unchanged, %d writes\n' "$again_ms" "$unchanged" "$second_writes"
printf 'exit status: first apply %d, second apply %d\n' "$apply1_rc" "$apply2_rc"
lag=$(cat "$work/lag" 2>/dev/null || echo "longest_ms=unknown over_100ms=unknown")
printf 'event loop of the first apply: %s\n' "$lag"
# Each box not as the file says in the simulator (after either apply), or not "changed" then
# "unchanged": what each apply said of it.
jq -r --arg prefix "$prefix" --argjson version "$fw_version" --rawfile macs "$work/macs" \
  --slurpfile a1 "$work/apply1.json" --slurpfile a2 "$work/apply2.json" --slurpfile s1 "$work/state1.json" '
  def said($a; $m): [($a[0].modules // [])[] | select((.mac | gsub("[ :]"; "")) == $m)] | first
    | if . == null then "absent" else "\(.result) (exit \(.exit))\(if .error then ": " + .error else "" end)\(if .history_error then "; " + .history_error else "" end)" end;
  ($macs | split("\n") | map(select(length > 0))) as $order
  | .modules[] | (.mac | gsub("[ :]"; "")) as $m | ($order | index($m)) as $i | select($i != null)
  | def asFile: .answersFrom == "\($prefix).\(100 + $i)" and .version == $version;
    (.mac) as $mac | ([$s1[0].modules[] | select(.mac == $mac)] | first) as $was
  | said($a1; $m) as $first | said($a2; $m) as $second
  | select(($was | asFile | not) or (asFile | not) or ($first | startswith("changed") | not)
           or ($second | startswith("unchanged") | not))
  | "left behind: \(.mac) after the first apply at \($was.answersFrom), version \($was.version); now at \(.answersFrom), version \(.version); first apply: \($first); second apply: \($second)"' \
  "$data/state.json"
# What the first apply said beyond its progress (the first 20 lines).
grep -v -e ': written and read back at ' -e ': upgrade started at ' "$work/apply1.err" \
  | sed 's/^/first apply (stderr): /' | head -20 || true
ok=1
[ "$changed" -eq "$n" ] && [ "$as_file" -eq "$n" ] || { echo "FAIL: not every box as the file says" >&2; ok=0; }
[ "$unchanged" -eq "$n" ] && [ "$second_writes" -eq 0 ] || { echo "FAIL: the second apply changed or wrote" >&2; ok=0; }
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.3) }' || { echo "FAIL: over 1.3 times the floor" >&2; ok=0; }
longest=$(sed -n 's/.*longest_ms=\([0-9.]*\).*/\1/p' <<<"$lag")
[ -n "$longest" ] && awk -v l="$longest" 'BEGIN { exit !(l <= 100) }' \
  || { echo "FAIL: the event loop was busy over 100 ms at once (or not measured)" >&2; ok=0; }
[ "$ok" -eq 1 ]
