#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tests/ansible/run.sh P7CTL P7SIM: the p7.config collection under ansible-core against a demo of
# its own on loopback (nothing leaves the machine). Installs the collection from ansible/ into a
# scratch collections path, then: facts gathered; settings in check mode report the change and
# send no write, --diff shows the field; settings applied write, the same play again reports
# changed=0 and sends no write; the firmware play upgrades one module, the second run none.
# What the modules received is read from the simulator's state (counts of every command).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
p7ctl=$1
p7sim=$2

if ! command -v ansible-playbook >/dev/null || ! command -v ansible-galaxy >/dev/null; then
  echo "ansible-core is not installed (bash scripts/setup.sh installs it)" >&2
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
read -r count xb xc fw_file fw_version < <(python3 - "$work/demo.line" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
mods = {m["name"]: m for m in d["modules"]}
print(len(d["modules"]), mods["Demo XB"]["mac"].replace(" ", ""), mods["Demo XC"]["mac"].replace(" ", ""),
      d["firmwareFile"], d["firmwareVersion"])
PY
)
fw_sha256=$(sha256sum "$fw_file" | cut -d' ' -f1)
xb_spaced=$(echo "$xb" | sed 's/../& /g; s/ $//')

# The sum over the modules of a kind of command the simulator counted (writes: every block,
# restart, end-write and factory reset).
count_of() {
  python3 - "$work/state.json" "$1" <<'PY'
import json, sys
state = json.load(open(sys.argv[1]))
keys = {"writes": ["baseWrites", "portWrites", "cloudWrites", "restarts", "endWrites", "factoryResets"],
        "reads": ["reads"]}[sys.argv[2]]
print(sum(m["counts"][k] for m in state["modules"] for k in keys))
PY
}
version_of() {
  python3 - "$work/state.json" "$1" <<'PY'
import json, sys
for m in json.load(open(sys.argv[1]))["modules"]:
    if m["mac"].replace(" ", "").replace(":", "").upper() == sys.argv[2].upper():
        print(m["version"])
PY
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

settings_args=(-e "{\"line_macs\": [\"$xb\", \"$xc\"]}" -e new_password=pw42)
firmware_args=(-e "fw_mac=$xb" -e "fw_file=$fw_file" -e "fw_version=$fw_version" -e "fw_sha256=$fw_sha256")

check "facts gathered" play facts.log facts.yml -e "expected_count=$count" -e "xb_mac='$xb_spaced'"

writes=$(count_of writes)
check "check mode runs" play check.log settings.yml --check --diff "${settings_args[@]}"
check "check mode reports the change" test "$(changed_in check.log)" = 1
check "--diff shows the field" grep -q BaudRate "$work/check.log"
check "--diff shows no password" bash -c "! grep -q pw42 '$work/check.log'"
check "check mode sends no write" test "$(count_of writes)" = "$writes"

check "settings applied" play apply1.log settings.yml "${settings_args[@]}"
check "the first run changes" test "$(changed_in apply1.log)" = 1
after_first=$(count_of writes)
check "the first run writes" test "$after_first" -gt "$writes"
check "settings applied again" play apply2.log settings.yml "${settings_args[@]}"
check "the second run changes nothing" test "$(changed_in apply2.log)" = 0
check "the second run sends no write" test "$(count_of writes)" = "$after_first"

check "firmware check mode" play fw0.log firmware.yml --check "${firmware_args[@]}"
check "check mode would upgrade" test "$(changed_in fw0.log)" = 1
check "check mode upgrades nothing" test "$(version_of "$xb")" != "$fw_version"
check "firmware upgraded" play fw1.log firmware.yml "${firmware_args[@]}"
check "the first firmware run changes" test "$(changed_in fw1.log)" = 1
check "the module runs the new version" test "$(version_of "$xb")" = "$fw_version"
check "firmware again" play fw2.log firmware.yml "${firmware_args[@]}"
check "the second firmware run upgrades none" test "$(changed_in fw2.log)" = 0

check "the history has the writes and the upgrade" \
  test "$(grep -c '"operation":"write"\|"operation":"upgrade"' "$XDG_DATA_HOME/p7config/demo/history.jsonl")" = 3

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
