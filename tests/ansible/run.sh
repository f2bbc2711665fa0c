#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tests/ansible/run.sh P7CTL P7SIM: the p7.config collection under ansible-core against a demo of
# its own on loopback (nothing leaves the machine). Installs the collection from ansible/ into a
# scratch collections path, then runs facts, settings and firmware: in check mode they report
# the changes and send no write, --diff shows the field; applied, they write and upgrade one
# module; the same plays again report changed=0 and send no write.
# What the modules received is read from the simulator's state (counts of every command).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
p7ctl=$1
p7sim=$2

if ! command -v ansible-playbook >/dev/null || ! command -v ansible-galaxy >/dev/null || ! command -v jq >/dev/null; then
  echo "ansible-core or jq is not installed (bash scripts/setup.sh installs them)" >&2
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi

work=$(mktemp -d)
sim=""
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Everything the run writes stays in the scratch folder: the demo's description, p7ctl's change
# history, Ansible's own files.
export P7_DEMO_FILE=$work/demo.json XDG_DATA_HOME=$work/data HOME=$work/home
export ANSIBLE_COLLECTIONS_PATH=$work/collections ANSIBLE_LOCAL_TEMP=$work/ansible-tmp
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3
export ANSIBLE_LOCALHOST_WARNING=0 ANSIBLE_INVENTORY_UNPARSED_WARNING=0
mkdir -p "$HOME"

"$p7sim" demo --restart-ms 0 --state "$work/state.json" > "$work/demo.line" &
sim=$!
for _ in $(seq 200); do [ -s "$work/demo.line" ] && [ -f "$work/state.json" ] && break; sleep 0.05; done
[ -s "$work/demo.line" ] || { echo "run.sh: p7sim demo did not start" >&2; exit 1; }

ansible-galaxy collection install "$root/ansible" -p "$work/collections" > "$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; exit 1; }

# The demo's modules and image, from its description.
count=$(jq '.modules | length' "$work/demo.line")
xb=$(jq -r '.modules[] | select(.name == "Demo XB") | .mac | gsub(" "; "")' "$work/demo.line")
xc=$(jq -r '.modules[] | select(.name == "Demo XC") | .mac | gsub(" "; "")' "$work/demo.line")
fw_file=$(jq -r .firmwareFile "$work/demo.line")
fw_version=$(jq -r .firmwareVersion "$work/demo.line")
fw_sha256=$(sha256sum "$fw_file" | cut -d' ' -f1)
xb_spaced=$(echo "$xb" | sed 's/../& /g; s/ $//')

# Every write datagram the simulated modules took: blocks, restarts, end-writes, factory resets.
writes() {
  jq '[.modules[].counts | .baseWrites, .portWrites, .cloudWrites, .restarts, .endWrites, .factoryResets] | add' \
    "$work/state.json"
}
version_of() {
  jq --arg mac "$1" '.modules[] | select(.mac | gsub("[ :]"; "") | ascii_upcase == ($mac | ascii_upcase)) | .version' \
    "$work/state.json"
}

passes=0 failures=0
check() {  # check NAME CONDITION...
  local name=$1
  shift
  if "$@"; then
    echo "ok: $name"
    passes=$((passes + 1))
  else
    echo "FAILED: $name" >&2
    failures=$((failures + 1))
  fi
}
play() {  # play LOG PLAYBOOK ARGS...: runs it; its output in $work/LOG
  local log=$1 book=$2
  shift 2
  ansible-playbook -i localhost, "$here/$book" -e "p7ctl=$p7ctl" "$@" > "$work/$log" 2>&1 || {
    cat "$work/$log" >&2
    return 1
  }
}
changed_in() { grep -Eo 'changed=[0-9]+' "$work/$1" | tail -1 | cut -d= -f2; }

# One ansible-playbook run for each step (each costs seconds): first facts and the rest in check
# mode, then applied, then applied again (facts no more: the XB module has another login then).
args=(-e "expected_count=$count" -e "xb_mac='$xb_spaced'" -e "{\"line_macs\": [\"$xb\", \"$xc\"]}"
      -e new_password=pw42 -e "fw_mac=$xb" -e "fw_file=$fw_file" -e "fw_version=$fw_version" -e "fw_sha256=$fw_sha256")
# Once the settings play gave the XB module its new password, the firmware play logs in with it.
applied=(-e fw_password=pw42)

before=$(writes)
check "facts gathered, check mode runs" play check.log all.yml --check --diff "${args[@]}"
check "check mode reports the settings and the firmware" test "$(changed_in check.log)" = 2
check "--diff shows the field" grep -q BaudRate "$work/check.log"
check "--diff shows no password" bash -c "! grep -q pw42 '$work/check.log'"
check "check mode sends no write" test "$(writes)" = "$before"
check "check mode upgrades nothing" test "$(version_of "$xb")" != "$fw_version"

check "applied" play apply1.log apply.yml "${args[@]}" "${applied[@]}"
check "the first run changes the settings and the firmware" test "$(changed_in apply1.log)" = 2
after_first=$(writes)
check "the first run writes" test "$after_first" -gt "$before"
check "the module runs the new version" test "$(version_of "$xb")" = "$fw_version"

check "applied again" play apply2.log apply.yml "${args[@]}" "${applied[@]}"
check "the second run changes nothing" test "$(changed_in apply2.log)" = 0
check "the second run sends no write" test "$(writes)" = "$after_first"

check "the history has the writes and the upgrade" \
  test "$(grep -c '"operation":"write"\|"operation":"upgrade"' "$XDG_DATA_HOME/p7config/demo/history.jsonl")" = 3

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
