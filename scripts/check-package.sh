#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from an already built folder (default: build), unpacks it into a
# scratch root and checks what it installs: lintian finds no warning and every program has each
# hardening feature (hardening-check), the desktop and AppStream files validate, the programs run
# from there (the demo too), the p7ctl man page names every command, and the installed programs
# keep their files in the user's config folder (an ordinary user, and root running /usr/bin).
# The checks as users need root (CI runs as root); elsewhere they are skipped with a note.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -x "$build/bin/p7ctl" ] || { echo "check-package: build $build first (no $build/bin/p7ctl)" >&2; exit 1; }

fail() { echo "check-package: $*" >&2; exit 1; }
# Runs a command quietly; its output is shown when it fails.
quiet() {
  local out
  out=$("$@" 2>&1) || { printf '%s\n' "$out" >&2; return 1; }
}

version=$("$build/bin/p7ctl" --version)
deb="$build/p7config_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
(cd "$build" && quiet cpack -G DEB) || fail "cpack failed"
[ -f "$deb" ] || fail "cpack made no $deb"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q libqt6core6 <<<"$depends" || fail "dependencies not from the shared libraries: $depends"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
root="$scratch/root"
dpkg -x "$deb" "$root"
bin="$root/usr/bin"

# The programs parse what any host on the LAN sends: they are built as Debian builds such
# programs (dpkg-buildflags with every hardening feature, see CMakeLists.txt). lintian shows its
# hardening findings as information only (-I), so those fail here too.
command -v lintian >/dev/null && command -v hardening-check >/dev/null \
  || fail "lintian and hardening-check (devscripts) are missing: run scripts/setup.sh"
lintian_args=(--fail-on error,warning --display-info --tag-display-limit 0)
[ "$(id -u)" -ne 0 ] || lintian_args+=(--allow-root)
findings=$(lintian "${lintian_args[@]}" "$deb" 2>&1) || { printf '%s\n' "$findings" >&2; fail "lintian found warnings"; }
if grep -E ': hardening-' <<<"$findings" >&2; then
  fail "lintian: a program lacks a hardening feature"
fi
# Control-flow protection needs every linked object marked for CET, and Debian 12's C start files
# are not (its own programs fail that check too): it is left out, every other one must pass.
for program in p7config p7ctl p7sim; do
  report=$(hardening-check --nocfprotection "$bin/$program" 2>&1) || { printf '%s\n' "$report" >&2; fail "$program lacks a hardening feature"; }
done

desktop-file-validate "$root/usr/share/applications/p7config.desktop"
appstreamcli validate --no-net --strict "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null \
  || appstreamcli validate --no-net --strict "$root"/usr/share/metainfo/*.metainfo.xml

export QT_QPA_PLATFORM=offscreen
help=$("$bin/p7ctl" --help) || fail "installed p7ctl --help failed"
quiet "$bin/p7sim" --help || fail "installed p7sim --help failed"
quiet "$bin/p7config" --help || fail "installed p7config --help failed"

# The demo from the installed package, without a display: p7sim demo plays the modules on
# loopback addresses of its own, and p7ctl --demo finds them there.
export P7_DEMO_FILE="$scratch/demo.json"
"$bin/p7sim" demo >"$scratch/demo.out" &
demo_pid=$!
trap 'kill "$demo_pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT
for _ in $(seq 200); do
  [ -s "$scratch/demo.out" ] && break
  kill -0 "$demo_pid" 2>/dev/null || fail "installed p7sim demo did not start"
  sleep 0.1
done
found=$("$bin/p7ctl" --demo search --wait 500 --config-dir "$scratch/demo-config") \
  || fail "installed p7ctl --demo search failed"
[ "$(grep -c 127. <<<"$found")" -eq 8 ] || fail "installed p7ctl --demo search found: $found"
kill "$demo_pid"
wait "$demo_pid" || fail "installed p7sim demo did not end cleanly"
[ ! -e "$P7_DEMO_FILE" ] || fail "p7sim demo left its description behind"
unset P7_DEMO_FILE

man=$(zcat "$root/usr/share/man/man1/p7ctl.1.gz")
commands=$(grep -oE '^  [a-z]+( [a-z]+)?' <<<"$help" | sed 's/^  //')
[ -n "$commands" ] || fail "p7ctl --help lists no command"
while read -r command; do
  grep -qF ".SS \"p7ctl $command\"" <<<"$man" || fail "the man page misses \"p7ctl $command\""
done <<<"$commands"

# Where the installed programs keep their files: the window writes its language file at start-up
# (p7ctl only reads one). Started offscreen, it is stopped once the file is there.
window_until_language_file() {
  local xdg=$1; shift
  XDG_CONFIG_HOME="$xdg" "$@" >"$scratch/window.out" 2>&1 &
  local pid=$! found=
  for _ in $(seq 150); do
    [ -f "$xdg/p7config/P7Lang.txt" ] && { found=1; break; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -n "$found" ] || { cat "$scratch/window.out" >&2; return 1; }
}
check_user_folder() {
  local who=$1 xdg=$2
  [ -f "$xdg/p7config/P7Lang.txt" ] || fail "$who: no language file in $xdg/p7config"
  [ -z "$(find "$bin" -type f ! -name 'p7*')" ] || fail "$who: files written beside the program"
}
if [ "$(id -u)" -eq 0 ]; then
  # An ordinary user: the program's folder is not writable.
  mkdir -m 0777 "$scratch/nobody"
  quiet setpriv --reuid=65534 --regid=65534 --clear-groups "$bin/p7ctl" search --help \
    || fail "p7ctl as an ordinary user failed"
  window_until_language_file "$scratch/nobody/xdg" \
    setpriv --reuid=65534 --regid=65534 --clear-groups "$bin/p7config" \
    || fail "p7config as an ordinary user wrote no language file"
  check_user_folder "an ordinary user" "$scratch/nobody/xdg"
  # Root running the program from /usr/bin, in a mount namespace of its own.
  window_until_language_file "$scratch/root-xdg" unshare --mount -- \
    sh -c 'mount --bind "$1" /usr/bin && exec /usr/bin/p7config' sh "$bin" \
    || fail "p7config as root from /usr/bin wrote no language file"
  check_user_folder "root from /usr/bin" "$scratch/root-xdg"
elif [ "${CI:-}" = true ]; then
  fail "the checks as users need root"
else
  echo "check-package: not root: skipped the checks of the settings folder as users" >&2
fi
echo "check-package: $deb installs and runs"
