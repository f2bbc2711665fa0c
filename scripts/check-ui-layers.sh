#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/check-ui-layers.sh [UI_DIR]: src/ui's folders are layers; a file includes headers of its
# own folder and of lower layers only. Lowest first (HACKING.md, "The layers of src/ui"):
#   common < texts < logs, pages, devices (side by side: none includes another) < dialogs < parts < window
# Prints every include that goes up or sideways, and exits 1 when there is one (2 on bad use).
set -euo pipefail
ui=${1:-$(cd "$(dirname "$0")/.." && pwd)/src/ui}
declare -A rank=([common]=0 [texts]=1 [logs]=2 [pages]=2 [devices]=2 [dialogs]=3 [parts]=4 [window]=5)
[ -d "$ui" ] || { echo "check-ui-layers: no folder $ui" >&2; exit 2; }

# Which folder holds each header (names are unique across src/ui: the folders are include paths).
declare -A home=()
for dir in "$ui"/*/; do
  folder=$(basename "$dir")
  if [ -z "${rank[$folder]+x}" ]; then
    echo "check-ui-layers: $folder is in no layer: add it to this script and HACKING.md" >&2
    exit 1
  fi
  for header in "$dir"*.h; do
    [ -e "$header" ] && home[$(basename "$header")]=$folder
  done
done

bad=0
for dir in "$ui"/*/; do
  folder=$(basename "$dir")
  for file in "$dir"*.h "$dir"*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r name; do
      target=${home[$name]:-}
      [ -n "$target" ] && [ "$target" != "$folder" ] || continue
      if [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
        echo "$folder/$(basename "$file") includes $target/$name: $target is not below $folder"
        bad=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done
done
exit $bad
