#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tests/ansible/run.sh P7CTL P7SIM: the p7.config collection under ansible-core against a demo of
# its own on loopback (nothing leaves the machine). Installs the collection from ansible/ into a
# scratch collections path, then runs facts, settings and firmware: in check mode they report
# the changes and send no write, --diff shows the field; applied, they write and upgrade one
# module; the same plays again report changed=0 and send no write; the line backed up to the
# controller, in check mode, applied, again and after a change. Then the inventory of the
# demo's modules from the p7.config.modules plugin, one host per module through check mode,
# apply and again; a task over several modules with one failing; a rolling upgrade; and values
# that look like p7ctl's options, refused before p7ctl runs; last the collection's own integration
# target under ansible-test.
# What the modules received is read from the simulator's state (counts of every command); how
# p7ctl was run, from a wrapper that logs its arguments and the environment the collection sets.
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
  if [ -n "${P7_TEST_KEEP:-}" ]; then echo "kept: $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

# Everything the run writes stays in the scratch folder: the demo's description, p7ctl's change
# history, Ansible's own files.
export P7_DEMO_FILE=$work/demo.json XDG_DATA_HOME=$work/data HOME=$work/home
export ANSIBLE_COLLECTIONS_PATH=$work/collections ANSIBLE_LOCAL_TEMP=$work/ansible-tmp
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3
export ANSIBLE_LOCALHOST_WARNING=0 ANSIBLE_INVENTORY_UNPARSED_WARNING=0 ANSIBLE_INVENTORY_UNPARSED_FAILED=1
mkdir -p "$HOME"

"$p7sim" demo --restart-ms 0 --state "$work/state.json" > "$work/demo.line" &
sim=$!
for _ in $(seq 200); do [ -s "$work/demo.line" ] && [ -f "$work/state.json" ] && break; sleep 0.05; done
[ -s "$work/demo.line" ] || { echo "run.sh: p7sim demo did not start" >&2; exit 1; }

# p7ctl as the collection runs it: its command line, and the user and change id of its
# environment, logged (never the password), then the real p7ctl.
real_p7ctl=$p7ctl
p7ctl=$work/bin/p7ctl
mkdir -p "$work/bin"
cat > "$p7ctl" <<WRAPPER
#!/usr/bin/env bash
{ printf 'ARGV'; printf ' %q' "\$@"; printf '\nENV user=%s change=%s\n' "\${P7_USER-}" "\${P7_CHANGE_ID-}"; } >> "$work/p7ctl.calls"
exec "$real_p7ctl" "\$@"
WRAPPER
chmod +x "$p7ctl"
touch "$work/p7ctl.calls"
calls() { grep -c '^ARGV' "$work/p7ctl.calls"; }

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

# A backup of the line, brought to the controller: check mode writes nothing; the file is the
# owner's alone, its secrets sealed; p7ctl plan of it finds nothing to change (an apply restores
# with no write); run again it stays as it is, and once a module changed it is written anew.
backup_file=$work/backups/line.json
backup_args=(-e "backup_dest=$backup_file" -e "{\"line_macs\": [\"$xb\", \"$xc\"]}")
before=$(writes)
check "backup, check mode" play backup-check.log backup.yml --check "${backup_args[@]}"
check "backup check mode: changed, no file" test "$(changed_in backup-check.log)" = 1 -a ! -e "$backup_file"
check "backup" play backup1.log backup.yml "${backup_args[@]}"
check "backup: changed, the file is the owner's alone" test "$(changed_in backup1.log)/$(stat -c %a "$backup_file")" = 1/600
check "backup: both modules, every password sealed" test \
  "$(jq -r '.modules | keys | length' "$backup_file")/$(jq -c '[.modules[].base.Password | type] | unique' "$backup_file")" = '2/["object"]'
check "backup: the modules hold what it keeps" "$real_p7ctl" --demo --wait 500 plan "$backup_file"
backup_sum=$(sha1sum "$backup_file")
check "backup again" play backup2.log backup.yml "${backup_args[@]}"
check "backup again: not changed, the file as it was" test "$(changed_in backup2.log)/$(sha1sum "$backup_file")" = "0/$backup_sum"
check "backup sends no write" test "$(writes)" = "$before"

check "applied" play apply1.log apply.yml "${args[@]}" "${applied[@]}"
check "the first run changes the settings and the firmware" test "$(changed_in apply1.log)" = 2
after_first=$(writes)
check "the first run writes" test "$after_first" -gt "$before"
check "the module runs the new version" test "$(version_of "$xb")" = "$fw_version"

check "backup after the change" play backup3.log backup.yml "${backup_args[@]}" -e backup_password=pw42
check "backup after the change: written anew, no password in the clear" \
  test "$(changed_in backup3.log)/$(grep -c pw42 "$backup_file")" = 1/0
check "backup after the change: it keeps the new name" test "$(jq -r '[.modules[].base.ModName] | unique | join(" ")' "$backup_file")" = Line-3

check "applied again" play apply2.log apply.yml "${args[@]}" "${applied[@]}"
check "the second run changes nothing" test "$(changed_in apply2.log)" = 0
check "the second run sends no write" test "$(writes)" = "$after_first"

check "the history has the writes and the upgrade" \
  test "$(grep -c '"operation":"write"\|"operation":"upgrade"' "$XDG_DATA_HOME/p7config/demo/history.jsonl")" = 3

# Counts of one module's writes, by MAC.
writes_of() {
  jq --arg mac "$1" '[.modules[] | select(.mac | gsub("[ :]"; "") | ascii_upcase == ($mac | ascii_upcase)) | .counts
    | .baseWrites, .portWrites, .cloudWrites, .restarts, .endWrites, .factoryResets] | add' "$work/state.json"
}
recap_changed() {  # recap_changed LOG HOST: the host's changed= in the recap
  grep -E "^$2 +:" "$work/$1" | grep -Eo 'changed=[0-9]+' | cut -d= -f2
}
spaced() { echo "$1" | sed 's/../& /g; s/ $//'; }
mac_of() { jq -r --arg name "$1" '.modules[] | select(.name == $name) | .mac | gsub(" "; "")' "$work/demo.line"; }
xb_cloud=$(mac_of "Demo XB cloud")
refusing=$(mac_of "Password 1234")

# The inventory of the demo's modules, from the plugin.
mkdir -p "$work/inventory"
inventory=$work/inventory/demo.p7.yml
cat > "$inventory" <<INVENTORY
plugin: p7.config.modules
demo: true
p7ctl: $p7ctl
wait: 500
groups:
  line: p7_mac in ['$xb_spaced', '$(spaced "$xc")']
  rolling: p7_mac in ['$xb_spaced', '$(spaced "$xb_cloud")']
keyed_groups:
  - key: p7_version | string
    prefix: firmware
compose:
  p7_label: p7_name | upper
INVENTORY
inventory_list() { ansible-inventory -i "$inventory" --list > "$work/inventory.json" 2> "$work/inventory.err"; }
check "ansible-inventory --list from the plugin" inventory_list
hosts_of() { jq -r --arg g "$1" '.[$g].hosts // [] | sort | join(" ")' "$work/inventory.json"; }
hostvar() { jq -r --arg h "$1" --arg v "$2" '._meta.hostvars[$h][$v]' "$work/inventory.json"; }
check "one host per module, named by its MAC" \
  test "$(jq -r '._meta.hostvars | keys | join(" ")' "$work/inventory.json")" = \
       "$(jq -r '[.modules[].mac | gsub(" "; "")] | sort | join(" ")' "$work/demo.line")"
check "a host has the module's MAC, address, name, kind and version" test \
  "$(hostvar "$xb" p7_mac)|$(hostvar "$xb" p7_ip)|$(hostvar "$xb" p7_name)|$(hostvar "$xb" p7_kind)|$(hostvar "$xb" p7_version)" = \
  "$xb_spaced|$(jq -r '.modules[] | select(.name == "Demo XB") | .ip' "$work/demo.line")|Line-3|XB|$fw_version"
check "tasks on a module host run on the controller" test "$(hostvar "$xb" ansible_connection)" = local
check "modules that share the factory address are marked" \
  test "$(jq '[._meta.hostvars[] | select(.p7_shared_ip and .p7_factory_login)] | length' "$work/inventory.json")" = 3
check "a module that still takes the factory login is marked, one with another login not" \
  test "$(hostvar "$xb_cloud" p7_factory_login)/$(hostvar "$xb" p7_factory_login)" = true/false
check "grouped by kind" test "$(hosts_of p7_kind_XC)" = "$(jq -r '[.modules[] | select(.kind == "XC") | .mac | gsub(" "; "")] | sort | join(" ")' "$work/demo.line")"
check "grouped by site" test "$(hosts_of p7_site_local | wc -w)" = "$count"
check "groups, keyed_groups and compose" test "$(hosts_of line)|$(hosts_of "firmware_$fw_version")|$(hostvar "$xb" p7_label)" = \
  "$(echo "$xc $xb" | tr ' ' '\n' | sort | paste -sd' ')|$xb|LINE-3"
ansible-inventory -i "$inventory" --graph > "$work/graph.txt" 2>&1 || true
check "ansible-inventory --graph from the plugin" grep -q -- "--@p7_kind_XC:" "$work/graph.txt"

play_hosts() {  # play_hosts LOG PLAYBOOK ARGS...: against the plugin's inventory
  local log=$1 book=$2
  shift 2
  ansible-playbook -i "$inventory" "$here/$book" -e "p7ctl=$p7ctl" "$@" > "$work/$log" 2>&1 || {
    cat "$work/$log" >&2
    return 1
  }
}
xb_writes=$(writes_of "$xb") xc_writes=$(writes_of "$xc")
calls_before=$(calls)
check "one host per module, check mode" play_hosts hosts-check.log modules.yml --check --diff -e new_password=pw42
check "check mode: each module host is changed" test "$(recap_changed hosts-check.log "$xb")/$(recap_changed hosts-check.log "$xc")" = 1/1
check "check mode: no write" test "$(writes_of "$xb")/$(writes_of "$xc")" = "$xb_writes/$xc_writes"
check "one host per module, applied" play_hosts hosts-apply1.log modules.yml -e new_password=pw42
check "applied: each module host is changed" test "$(recap_changed hosts-apply1.log "$xb")/$(recap_changed hosts-apply1.log "$xc")" = 1/1
check "applied: each module was written" test "$(writes_of "$xb")" -gt "$xb_writes" -a "$(writes_of "$xc")" -gt "$xc_writes"
xb_writes=$(writes_of "$xb") xc_writes=$(writes_of "$xc")
check "one host per module, again" play_hosts hosts-apply2.log modules.yml -e new_password=pw42
check "again: no module host is changed" test "$(recap_changed hosts-apply2.log "$xb")/$(recap_changed hosts-apply2.log "$xc")" = 0/0
check "again: no write" test "$(writes_of "$xb")/$(writes_of "$xc")" = "$xb_writes/$xc_writes"
check "the login user reached p7ctl in its environment" grep -q '^ENV user=admin ' "$work/p7ctl.calls"
check "no login on p7ctl's command line" bash -c "! grep '^ARGV' '$work/p7ctl.calls' | grep -q -e '--user' -e '--password' -e 'admin' -e pw42"
check "MACs follow --" grep -Eq "^ARGV .* survey -- ($xb|$xc)$" "$work/p7ctl.calls"
check "each change carries the playbook, the user and the run" \
  grep -Eq "^ENV user=admin change=playbook=modules.yml:[0-9]+ user=$(id -un) run=[0-9]+" "$work/p7ctl.calls"

check "one task, several modules, one failing" \
  play several.log several.yml -e "new_password=pw42" -e "{\"several_macs\": [\"$xb_spaced\", \"$(spaced "$refusing")\"]}"
check "the failed task still counts the written module as changed" grep -Eq 'localhost +: .*changed=1 .*ignored=1' "$work/several.log"

check "rolling upgrade, one module at a time" play_hosts rolling.log rolling.yml \
  -e "fw_file=$fw_file" -e "fw_version=$fw_version" -e "fw_sha256=$fw_sha256" -e "{\"rolling_passwords\": {\"$xb\": \"pw42\"}}"
check "rolling: the module on another version upgraded, the other not" \
  test "$(recap_changed rolling.log "$xb_cloud")/$(recap_changed rolling.log "$xb")" = 1/0
check "rolling: it runs the new version" test "$(version_of "$xb_cloud")" = "$fw_version"

calls_before_waves=$(calls)
check "several modules upgraded in waves" play waves.log waves.yml -e "fw_file=$fw_file" -e "fw_version=$fw_version" \
  -e "fw_sha256=$fw_sha256" -e waves_password=pw42 -e "{\"waves_macs\": [\"$xc\", \"$xb\"]}"
check "waves: refused before p7ctl ran, then the numbers reached apply" \
  test "$(($(calls) - calls_before_waves))/$(grep -c '^ARGV .* apply --parallel=2 --max-failures=0 -- -$' "$work/p7ctl.calls")" = 1/1
check "waves: it runs the new version" test "$(version_of "$xc")" = "$fw_version"

# Named by the module's name where it is one host name, the tasks on a jump host, the search
# cached: the second listing runs no p7ctl.
named=$work/inventory/named.p7.yml
cat > "$named" <<INVENTORY
plugin: p7.config.modules
demo: true
p7ctl: $p7ctl
wait: 500
host_name: name
jump_host: plant-jump
cache: true
cache_plugin: ansible.builtin.jsonfile
cache_connection: $work/inventory-cache
INVENTORY
calls_before=$(calls)
ansible-inventory -i "$named" --list > "$work/named1.json" 2>&1 && ansible-inventory -i "$named" --list > "$work/named2.json" 2>&1
check "named by the module name, a name that is no host name by the MAC" test \
  "$(jq -r '._meta.hostvars | keys | map(select(length != 12 or test("[^0-9A-F]"))) | sort | join(" ")' "$work/named1.json")/$(jq -r --arg m "$(mac_of "Fresh 1")" '._meta.hostvars[$m].p7_name' "$work/named1.json")" = \
  "Line4-XB Line4-XC/Fresh 1"
check "jump host" test "$(jq -r '[._meta.hostvars[] | .ansible_host] | unique | join(" ")' "$work/named1.json")" = plant-jump
check "the cached search is used" test "$(calls)" = "$((calls_before + 1))" -a "$(jq -S . "$work/named1.json")" = "$(jq -S . "$work/named2.json")"

calls_before=$(calls)
check "values that look like options refused" play hostile.log hostile.yml -e "{\"line_macs\": [\"$xb\", \"$xc\"]}"
check "p7ctl never ran for them" test "$(calls)" = "$calls_before"

# The collection's own integration target, under ansible-test, against this demo.
it=$work/it/ansible_collections/p7/config
mkdir -p "$(dirname "$it")"
cp -r "$root/ansible" "$it"
cat > "$it/tests/integration/integration_config.yml" <<CONFIG
p7ctl: $p7ctl
p7_demo_file: $P7_DEMO_FILE
p7_data_home: $XDG_DATA_HOME
p7_demo_line: $work/demo.line
p7_state: $work/state.json
CONFIG
integration() {
  (cd "$it" && PATH=/usr/bin:/bin:$PATH ansible-test integration --local --python "$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')" p7_demo) \
    > "$work/integration.log" 2>&1 || { cat "$work/integration.log" >&2; return 1; }
}
check "ansible-test integration p7_demo" integration

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
