#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# with-lab.sh COMMAND [ARGS...]: builds the network lab, runs COMMAND inside the PC's namespace,
# and removes the lab afterwards, also when COMMAND fails or is interrupted.
# COMMAND sees P7_LAB_PREFIX; the namespace of host H is "$P7_LAB_PREFIX-H" (see lab.sh).
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lab.sh"

if [ "$(id -u)" -ne 0 ] || ! ip netns list >/dev/null 2>&1; then
  echo "with-lab.sh: the network lab needs root and iproute2 (ip netns)" >&2
  [ "${CI:-}" = "true" ] && exit 1
  exit 77   # skipped outside CI
fi

trap lab_down EXIT
trap 'exit 130' INT TERM
if ! lab_up; then
  echo "with-lab.sh: could not build the network lab" >&2
  exit 1
fi
export P7_LAB_PREFIX=$LAB_PREFIX
lab_exec pc "$@"
