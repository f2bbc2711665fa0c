#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tests/ansible/sanity.sh STEP: the p7.config collection checked as Ansible checks collections,
# offline, from a copy under an ansible_collections/p7/config path:
#   docs    ansible-doc opens every module and plugin
#   sanity  ansible-test sanity (the environments it asks for built from Debian's packages)
#   units   ansible-test units (module_utils, with Debian's pytest)
#   build   ansible-galaxy collection build: the archive holds the license and the metadata
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
step=$1
# Debian's Python and its packages, not another interpreter first in PATH.
export PATH=/usr/bin:/bin:$PATH
python=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')

need=(ansible-doc ansible-test ansible-galaxy)
for tool in "${need[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed (bash scripts/setup.sh installs it)" >&2
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home ANSIBLE_LOCAL_TEMP=$work/ansible-tmp ANSIBLE_NOCOLOR=1
mkdir -p "$HOME" "$work/ansible_collections/p7"
collection=$work/ansible_collections/p7/config
cp -r "$root/ansible" "$collection"
cd "$collection"

case $step in
docs)
  export ANSIBLE_COLLECTIONS_PATH=$work
  failures=0
  for kind in module inventory; do
    names=$(ansible-doc -t "$kind" -l p7.config 2>/dev/null | cut -d' ' -f1)
    [ -n "$names" ] || { echo "FAILED: no $kind of p7.config listed" >&2; failures=$((failures + 1)); }
    for name in $names; do
      # 2.14 prints markup it does not know as it stands: none may be left in the text.
      if out=$(ansible-doc -t "$kind" "$name" 2>&1) && ! grep -Eq '\b[OVERP]\(' <<<"$out"; then
        echo "ok: ansible-doc -t $kind $name"
      else
        echo "FAILED: ansible-doc -t $kind $name" >&2
        echo "$out" | head -20 >&2
        failures=$((failures + 1))
      fi
    done
  done
  expected=$(ls plugins/modules/*.py plugins/inventory/*.py | wc -l)
  opened=$(ansible-doc -t module -l p7.config 2>/dev/null | wc -l)
  opened=$((opened + $(ansible-doc -t inventory -l p7.config 2>/dev/null | wc -l)))
  [ "$opened" = "$expected" ] || { echo "FAILED: $opened of $expected plugins listed" >&2; failures=$((failures + 1)); }
  [ "$failures" -eq 0 ]
  ;;
sanity)
  # Every test ansible-test has, but three that have nothing to run on offline: changelog needs
  # antsibull-changelog (not packaged by Debian; yamllint checks the changelog's files), pslint
  # PowerShell, shellcheck shell scripts (the collection has none).
  tests=()
  for t in $(ansible-test sanity --list-tests --local --python "$python"); do
    case $t in changelog | pslint | shellcheck) ;; *) tests+=("$t") ;; esac
  done
  for t in ansible-doc import pep8 pylint validate-modules yamllint runtime-metadata compile; do
    [[ " ${tests[*]} " == *" $t "* ]] || { echo "FAILED: ansible-test has no sanity test $t" >&2; exit 1; }
  done
  /usr/bin/python3 "$here/sanity_venvs.py" "${tests[@]}"
  args=()
  for t in "${tests[@]}"; do args+=(--test "$t"); done
  ansible-test sanity --local --python "$python" "${args[@]}"
  ;;
units)
  ansible-test units --local --python "$python" --num-workers 2
  ;;
build)
  ansible-galaxy collection build --output-path "$work/dist" . >/dev/null
  archive=$(ls "$work"/dist/p7-config-*.tar.gz)
  tar -tzf "$archive" > "$work/files"
  for f in LICENSE README.md meta/runtime.yml plugins/inventory/modules.py plugins/modules/history.py \
           plugins/doc_fragments/common.py changelogs/changelog.yaml tests/unit/plugins/module_utils/test_p7ctl.py; do
    grep -qx "$f" "$work/files" || { echo "FAILED: $f not in the built collection" >&2; exit 1; }
  done
  tar -xzOf "$archive" MANIFEST.json > "$work/manifest.json"
  for key in repository documentation issues; do
    /usr/bin/python3 -c "import json,sys; v=json.load(open(sys.argv[1]))['collection_info'][sys.argv[2]]; sys.exit(0 if v else 1)" \
      "$work/manifest.json" "$key" || { echo "FAILED: no $key in MANIFEST.json" >&2; exit 1; }
  done
  grep -q "GNU GENERAL PUBLIC LICENSE" <(tar -xzOf "$archive" LICENSE) || { echo "FAILED: LICENSE is no GPL" >&2; exit 1; }
  echo "ok: the built collection holds its license, tests, changelog and metadata"
  ;;
*)
  echo "sanity.sh docs|sanity|units|build" >&2
  exit 1
  ;;
esac
