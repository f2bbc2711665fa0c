#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tests/exporter/run.sh P7CTL P7SIM: "p7ctl exporter" against a "p7sim demo" of its own, on the
# demo's loopback addresses (nothing leaves 127.0.0.0/8), with Debian's promtool and a real
# Prometheus: every page the exporter serves passes "promtool check metrics"; the alert rules
# pass their own "promtool test rules"; bad parameters get 400 with the reason; a target list of
# thousands, many concurrent scrapes and a thousand scrapes leave the exporter bounded, with no
# descriptor or memory growth; a Prometheus scraping a file of targets through relabelling sees
# "up" and p7_module_up as the modules are, exactly one drift series for the one field changed,
# and a module stopped mid-way at 0 with its alert pending.
set -euo pipefail
# Under AddressSanitizer freed memory is held back in a quarantine that only grows, which would
# look like a leak here: the sanitized build frees at once (LeakSanitizer still reports leaks).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0"
p7ctl=$1
p7sim=$2
here=$(cd "$(dirname "$0")" && pwd)
rules_dir=$here/../../packaging/prometheus
for tool in promtool prometheus curl jq python3; do
  command -v "$tool" >/dev/null || { echo "exporter test: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -n "${KEEP:-}" ] && echo "kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "exporter test: $*" >&2; exit 1; }
step() { echo "== $* ($SECONDS s)"; }
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
waitfor() {  # waitfor SECONDS COMMAND...: until the command succeeds
  local until=$((SECONDS + $1)); shift
  until "$@"; do [ $SECONDS -lt $until ] || return 1; sleep 0.2; done
}

export P7_DEMO_FILE=$work/demo.json XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config-home
config=$work/config
mkdir -p "$config"
# A module restarted stays silent for a minute: that is how one is stopped mid-way.
"$p7sim" demo --restart-ms 60000 --state "$work/state.json" > "$work/demo.line" 2> "$work/demo.err" &
pids+=($!)
waitfor 10 test -s "$work/demo.line" || fail "p7sim demo did not start"
prefix=$(jq -r .pcAddress "$work/demo.line" | cut -d. -f1-3)
ctl() { "$p7ctl" --demo --config-dir "$config" "$@"; }

mac_xb=027700000012      # Demo XB: its name differs from the fleet file's
mac_xc=027700000011      # Demo XC: as the fleet file says
mac_cloud=027700000010   # Demo XB cloud: stopped mid-way
ctl site add line-3 "$prefix.10-14" >/dev/null
cat > "$work/fleet.json" <<JSON
{"modules": {
  "$mac_xb": {"ModName": "Line-3 north"},
  "$mac_xc": {"ModName": "Demo XC", "firmware": {"version": 2006, "file": "fw.bin"}},
  "$mac_cloud": {"StaticIP": "$prefix.10", "firmware": {"version": 2007, "file": "fw.bin"}}}}
JSON
: > "$work/fw.bin"

port=$(free_port)
"$p7ctl" --demo --config-dir "$config" --wait 250 exporter --listen "127.0.0.1:$port" --fleet "$work/fleet.json" --site line-3 \
  > "$work/exporter.out" 2> "$work/exporter.err" &
exporter=$!
pids+=($exporter)
waitfor 10 grep -q "listening on 127.0.0.1:$port" "$work/exporter.err" || fail "exporter did not start: $(cat "$work/exporter.err")"
base=http://127.0.0.1:$port

step "every page passes promtool check metrics"
pages=("/metrics" "/probe?target=$mac_xb" "/probe?target=02:77:00:00:00:11" "/probe?target=$prefix.12"
       "/probe?target=027700000099" "/probe?site=line-3" "/probe?range=$prefix.0/24&read=1"
       "/probe?range=$prefix.250")
for page in "${pages[@]}"; do
  curl -sf -o "$work/page" -H 'X-Prometheus-Scrape-Timeout-Seconds: 3' "$base$page" || fail "$page: no 200"
  promtool check metrics < "$work/page" || fail "$page: promtool check metrics failed"
done
curl -sf "$base/probe?range=$prefix.0/24&read=1" > "$work/all"
grep -q "^p7_module_up{mac=\"02 77 00 00 00 15\"} 1" "$work/all" || fail "range: a fresh module missing"
grep -q "^p7_module_shared_address{mac=\"02 77 00 00 00 15\"} 1" "$work/all" || fail "fresh modules not shown sharing an address"
grep -q "^p7_module_factory_login{mac=\"02 77 00 00 00 14\"} 0" "$work/all" || fail "the module with a password shown with the factory login"
grep -q "^p7_module_factory_login{mac=\"02 77 00 00 00 12\"} 1" "$work/all" || fail "factory login not seen"
[ "$(grep -c '^p7_module_drift' "$work/all")" -eq 1 ] || fail "range: not exactly one drift series: $(grep '^p7_module_drift' "$work/all")"
grep -q '^p7_module_drift{mac="02 77 00 00 00 12",field="ModName"} 1' "$work/all" || fail "range: drift of the wrong field"
grep -q '^p7_module_firmware_expected{mac="02 77 00 00 00 10"} 0' "$work/all" || fail "firmware not flagged"
grep -q '^p7_module_firmware_expected{mac="02 77 00 00 00 11"} 1' "$work/all" || fail "expected firmware flagged"
curl -sf "$base/probe?target=027700000099" | grep -q '^p7_module_up{mac="02 77 00 00 00 99"} 0' || fail "absent module not 0"
curl -sf "$base/probe?target=027700000099" | grep -q '^p7_probe_success 0' || fail "absent module: probe success"
[ "$(curl -sf "$base/probe?site=line-3" | grep -c '^p7_module_up{')" -eq 5 ] || fail "site: not its five modules"
step "a scrape is answered within its timeout, with what there is"
# A round of search and reads takes at least its 250 ms answer wait; a scrape that comes while it
# runs and gives 0.2 s is answered before its time is up, as cut short.
curl -sf -H 'X-Prometheus-Scrape-Timeout-Seconds: 5' "$base/probe?range=$prefix.0/24&read=1" > "$work/long" &
long=$!
sleep 0.05
took=$(curl -sf -o "$work/short" -w '%{time_total}' -H 'X-Prometheus-Scrape-Timeout-Seconds: 0.2' "$base/probe?target=$mac_xb")
wait $long
python3 -c "import sys; sys.exit(0 if float('$took') < 0.2 else 1)" || fail "a scrape with 0.2 s answered after $took s"
grep -q '^p7_probe_cut_short 1' "$work/short" || fail "the short scrape not cut short: $(cat "$work/short")"
promtool check metrics < "$work/short" || fail "a cut-short page fails promtool"
grep -q '^p7_probe_cut_short 0' "$work/long" || fail "the long scrape cut short"
[ "$(grep -c '^p7_module_up{' "$work/long")" -eq 8 ] || fail "the long scrape: $(grep -c '^p7_module_up{' "$work/long") modules"

step "the alert rules pass promtool test rules"
(cd "$rules_dir" && promtool check rules p7-alerts.yml >/dev/null && promtool test rules p7-alerts.test.yml >/dev/null) \
  || fail "promtool test rules failed"

step "bad parameters: 400 with the reason"
check_status() {  # check_status STATUS PATH [TEXT]
  local got
  got=$(curl -s -o "$work/body" -w '%{http_code}' "$base$2")
  [ "$got" = "$1" ] || fail "$2: status $got, not $1: $(cat "$work/body")"
  [ -z "${3:-}" ] || grep -q -- "$3" "$work/body" || fail "$2: no \"$3\" in: $(cat "$work/body")"
}
check_status 400 "/probe" "exactly one"
check_status 400 "/probe?target=xyz" "neither a MAC"
check_status 400 "/probe?target=$mac_xb&site=line-3" "exactly one"
check_status 400 "/probe?target=$mac_xb&target=$mac_xc" "twice"
check_status 400 "/probe?target=$mac_xb&read=yes" "read must be"
check_status 400 "/probe?target=$mac_xb&foo=1" "unknown parameter"
check_status 400 "/probe?site=elsewhere" "not served"
check_status 400 "/probe?range=10.1.0.0/24" ""
check_status 400 "/probe?range=$prefix.300" "not an IPv4 address"
check_status 400 "/probe?range=$prefix.0/20" "at most 1024"
check_status 404 "/nothing"
# Thousands of targets in one scrape: refused whole, before anything is sent.
list=$(seq -s, 1 1200 | sed "s/\([0-9]*\)/$prefix.\1/g" | head -c 14000)
check_status 400 "/probe?range=${list%,*}" ""
big=$(seq -s, 1 3000 | sed "s/\([0-9]*\)/$prefix.\1/g")
check_status 431 "/probe?range=$big" "too large"
raw() {  # raw REQUEST: the status line the exporter answers a request written by hand
  exec 4<>"/dev/tcp/127.0.0.1/$port"; printf '%b' "$1" >&4; head -1 <&4 | tr -d '\r'; exec 4>&-
}
[ "$(raw 'NONSENSE\r\n\r\n')" = "HTTP/1.1 400 Bad Request" ] || fail "a malformed request line not refused"
[ "$(raw 'POST /probe HTTP/1.1\r\nHost: x\r\n\r\n')" = "HTTP/1.1 405 Method Not Allowed" ] || fail "POST not refused"
[ "$(raw 'GET /probe?target=%zz HTTP/1.1\r\n\r\n')" = "HTTP/1.1 400 Bad Request" ] || fail "a bad escape not refused"
# A request that never ends is answered 408 after a while (checked after the scrapes below).
(exec 3<>"/dev/tcp/127.0.0.1/$port"; printf 'GET /probe HTTP/1.1\r\nHost: x\r\n' >&3; cat <&3 > "$work/slow") &
slow=$!

curl -sf "$base/metrics" > "$work/own"
awk '$1=="p7_exporter_errors_total{reason=\"bad_request\"}" && $2 >= 15 {ok=1} END {exit !ok}' "$work/own" \
  || fail "bad requests not counted: $(grep errors_total "$work/own")"
grep -q '^p7_exporter_errors_total{reason="not_found"} 1$' "$work/own" || fail "the 404 not counted"

step "many concurrent scrapes stay bounded"
fds() { curl -sf "$base/metrics" | awk '/^process_open_fds /{print $2}'; }
rss() { curl -sf "$base/metrics" | awk '/^process_resident_memory_bytes /{print $2}'; }
scrapes() {  # scrapes COUNT PARALLEL: status codes, counted (of a module the fleet file does not name: no read)
  seq "$1" | xargs -P "$2" -I{} curl -s -o /dev/null -w '%{http_code}\n' -H 'X-Prometheus-Scrape-Timeout-Seconds: 5' \
    "$base/probe?target=027700000014" | sort | uniq -c
}
scrapes 300 300 > "$work/burst"
cat "$work/burst"
ok=$(awk '$2==200{print $1}' "$work/burst"); busy=$(awk '$2==503{print $1}' "$work/burst")
[ $(( ${ok:-0} + ${busy:-0} )) -eq 300 ] || fail "a burst of 300 scrapes got other answers: $(cat "$work/burst")"
[ "${busy:-0}" -gt 0 ] || fail "300 scrapes at once were not bounded"
# Each 503 is a probe refused while too many waited, or a connection refused while too many were open.
curl -sf "$base/metrics" > "$work/own"
refused=$(awk '$1=="p7_exporter_probes_refused_total" || $1=="p7_exporter_connections_refused_total" {n += $2} END {print n+0}' "$work/own")
[ "$refused" -eq "${busy:-0}" ] || fail "refused probes and connections not counted: $refused of ${busy:-0}"
scrapes 100 20 >/dev/null
fds_before=$(fds); rss_before=$(rss)
scrapes 1000 40 > "$work/thousand"
cat "$work/thousand"
[ "$(awk '$2==200{print $1}' "$work/thousand")" = 1000 ] || fail "1000 scrapes 40 at a time: $(cat "$work/thousand")"
fds_after=$(fds); rss_after=$(rss)
echo "descriptors $fds_before -> $fds_after, resident $rss_before -> $rss_after"
[ "$fds_after" -le $((fds_before + 2)) ] || fail "descriptors grew over 1000 scrapes: $fds_before -> $fds_after"
[ "$rss_after" -le $((rss_before + 4 * 1024 * 1024)) ] || fail "memory grew over 1000 scrapes: $rss_before -> $rss_after"
wait "$slow" || true
grep -q "^HTTP/1.1 408" "$work/slow" || fail "a request that never ended: $(head -1 "$work/slow")"

step "a real Prometheus scrapes a file of targets"
prom_port=$(free_port)
mkdir -p "$work/prom"
cp "$rules_dir/p7-alerts.yml" "$work/prom/"
printf -- '- targets: ["%s", "%s", "%s"]\n  labels: {line: "3"}\n' "$mac_xb" "$mac_xc" "$mac_cloud" > "$work/prom/targets.yml"
cat > "$work/prom/prometheus.yml" <<YAML
global:
  scrape_interval: 1s
  scrape_timeout: 1s
  evaluation_interval: 1s
rule_files: [p7-alerts.yml]
scrape_configs:
  - job_name: p7-modules
    metrics_path: /probe
    file_sd_configs:
      - files: [targets.yml]
        refresh_interval: 1s
    relabel_configs:
      - source_labels: [__address__]
        target_label: __param_target
      - source_labels: [__param_target]
        target_label: instance
      - target_label: __address__
        replacement: 127.0.0.1:$port
  - job_name: p7-sites
    metrics_path: /probe
    static_configs:
      - targets: [line-3]
    relabel_configs:
      - source_labels: [__address__]
        target_label: __param_site
      - source_labels: [__param_site]
        target_label: instance
      - target_label: __address__
        replacement: 127.0.0.1:$port
  - job_name: p7-exporter
    static_configs:
      - targets: ["127.0.0.1:$port"]
YAML
promtool check config "$work/prom/prometheus.yml" >/dev/null || fail "the test's prometheus.yml is refused"
prometheus --config.file="$work/prom/prometheus.yml" --storage.tsdb.path="$work/prom/data" \
  --web.listen-address="127.0.0.1:$prom_port" > "$work/prom/log" 2>&1 &
pids+=($!)
api=http://127.0.0.1:$prom_port/api/v1
query() { curl -sf --data-urlencode "query=$1" "$api/query" | jq -r '.data.result | map(.metric.instance + "|" + (.metric.mac // "") + "|" + (.metric.field // "") + "=" + .value[1]) | sort | join(" ")'; }
is() { [ "$(query "$1")" = "$2" ]; }
waitfor 15 is 'up{job="p7-modules"}' "$mac_cloud||=1 $mac_xc||=1 $mac_xb||=1" \
  || fail "up of the targets: $(query 'up{job="p7-modules"}'); $(tail -5 "$work/prom/log")"
waitfor 10 is 'p7_module_up{job="p7-modules"}' "$mac_cloud|02 77 00 00 00 10|=1 $mac_xc|02 77 00 00 00 11|=1 $mac_xb|02 77 00 00 00 12|=1" \
  || fail "p7_module_up: $(query 'p7_module_up{job="p7-modules"}')"
waitfor 10 is 'p7_module_drift{job="p7-modules"}' "$mac_xb|02 77 00 00 00 12|ModName=1" \
  || fail "drift series: $(query 'p7_module_drift')"
waitfor 10 is 'count(p7_module_up{job="p7-sites"} == 1)' "||=5" || fail "site modules: $(query 'p7_module_up{job="p7-sites"}')"
is 'up{job="p7-exporter"}' "127.0.0.1:$port||=1" || fail "the exporter's own metrics not scraped"

ctl --json --wait 300 search > "$work/before.json"
step "a module stopped mid-way goes to 0 and its alert pending"
ctl restart "$mac_cloud" >/dev/null || fail "could not restart $mac_cloud"
waitfor 10 is 'p7_module_up{job="p7-modules"}' "$mac_cloud|02 77 00 00 00 10|=0 $mac_xc|02 77 00 00 00 11|=1 $mac_xb|02 77 00 00 00 12|=1" \
  || fail "p7_module_up after the stop: $(query 'p7_module_up{job="p7-modules"}')"
is 'up{job="p7-modules"}' "$mac_cloud||=1 $mac_xc||=1 $mac_xb||=1" || fail "up after the stop: $(query 'up{job="p7-modules"}')"
# The site's probe names it too: the fleet file puts it at an address of the site.
waitfor 5 is 'p7_module_up{job="p7-sites"} == 0' "line-3|02 77 00 00 00 10|=0" \
  || fail "the site's probe after the stop: $(query 'p7_module_up{job="p7-sites"}')"
alerts() { curl -sf "$api/alerts" | jq -r '.data.alerts | map(select(.labels.alertname == "P7ModuleDown") | .labels.job + "/" + .labels.mac + "=" + .state) | sort | join(" ")'; }
# Pending in both jobs that probe it: its own target, and the site whose address the fleet file gives it.
waitfor 10 sh -c "$(declare -f alerts); api='$api'; [ \"\$(alerts)\" = 'p7-modules/02 77 00 00 00 10=pending p7-sites/02 77 00 00 00 10=pending' ]" \
  || fail "P7ModuleDown: $(alerts)"
kill -0 "$exporter" || fail "the exporter ended"

step "survey --against: the module that no longer answers, and the new ones"
set +e
ctl --json --wait 300 survey --against "$work/before.json" > "$work/against.json"; status=$?
set -e
[ $status -eq 2 ] || fail "survey --against with a module missing ended with $status"
[ "$(jq -r 'map(select(.state != "present") | .mac + "=" + .state) | join(" ")' "$work/against.json")" = "02 77 00 00 00 10=missing" ] \
  || fail "survey --against: $(cat "$work/against.json")"
# Against the fleet file: its three modules, the stopped one missing, and the demo's five others new.
ctl --json --wait 300 survey --against "$work/fleet.json" > "$work/against.json" || true
[ "$(jq -r 'map(.state) | sort | group_by(.) | map(.[0] + "=" + (length | tostring)) | join(" ")' "$work/against.json")" \
  = "missing=1 new=5 present=2" ] || fail "survey --against a fleet file: $(cat "$work/against.json")"
echo "exporter test: all passed"
