#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The network lab: network namespaces joined by two switched subnets, so that tests can broadcast
# without a single datagram reaching the host's own interfaces. Sourced by with-lab.sh.
#
#   switch  bridges br1 and br2
#   pc      eth1 10.77.1.1/24 on br1, eth2 10.77.2.1/24 on br2
#   m1      eth0 10.77.1.10/24 on br1
#   m2      eth0 10.77.2.10/24 on br2
#   m3      eth0 10.77.3.10/24 on br1   (configured for another subnet: answers by broadcast)
#   m12     eth1 10.77.1.20/24 on br1, eth2 10.77.2.20/24 on br2 (reachable from both PC sides)
#
# Namespace names carry a per-run prefix, so runs never collide; lab_down removes them all.

LAB_PREFIX=${LAB_PREFIX:-p7lab$$r$RANDOM}
LAB_HOSTS=(switch pc m1 m2 m3 m12)

lab_ns() { echo "${LAB_PREFIX}-$1"; }

lab_exec() {
  local host=$1; shift
  ip netns exec "$(lab_ns "$host")" "$@"
}

# Joins host:ifname to a bridge of the switch, with an address.
lab_attach() {
  local host=$1 ifname=$2 bridge=$3 address=$4
  local port="${host}${ifname}"
  ip link add "$ifname" netns "$(lab_ns "$host")" type veth peer name "$port" netns "$(lab_ns switch)"
  lab_exec switch ip link set "$port" master "$bridge" up
  lab_exec "$host" ip addr add "$address" brd + dev "$ifname"
  lab_exec "$host" ip link set "$ifname" up
}

# A lab whose shell died without cleaning up (a test time-out ends it with SIGKILL) is removed
# before a new one is built. Only labs of the default naming whose shell is gone are touched.
lab_sweep_stale() {
  local ns prefix
  for ns in $(ip netns list 2>/dev/null | awk '{print $1}'); do
    [[ $ns =~ ^p7lab([0-9]+)r[0-9]+-[a-z0-9]+$ ]] || continue
    kill -0 "${BASH_REMATCH[1]}" 2>/dev/null && continue
    prefix=${ns%-*}
    ( LAB_PREFIX=$prefix; lab_down )
  done
}

lab_up() {
  local host
  lab_sweep_stale
  for host in "${LAB_HOSTS[@]}"; do
    ip netns add "$(lab_ns "$host")" || return 1
    lab_exec "$host" ip link set lo up || return 1
  done
  lab_exec switch ip link add br1 type bridge || return 1
  lab_exec switch ip link add br2 type bridge || return 1
  lab_exec switch ip link set br1 up && lab_exec switch ip link set br2 up || return 1
  lab_attach pc eth1 br1 10.77.1.1/24 &&
  lab_attach pc eth2 br2 10.77.2.1/24 &&
  lab_attach m1 eth0 br1 10.77.1.10/24 &&
  lab_attach m2 eth0 br2 10.77.2.10/24 &&
  lab_attach m3 eth0 br1 10.77.3.10/24 &&
  lab_attach m12 eth1 br1 10.77.1.20/24 &&
  lab_attach m12 eth2 br2 10.77.2.20/24 || return 1
  # Broadcasts to 255.255.255.255 need a route even where no gateway exists.
  for host in pc m1 m2 m3 m12; do
    lab_exec "$host" ip route add default dev "$(lab_exec "$host" ip -o link show | awk -F': ' '$2 != "lo" {print $2; exit}' | cut -d@ -f1)" 2>/dev/null || true
  done
}

lab_down() {
  local host ns pid
  for host in "${LAB_HOSTS[@]}"; do
    ns=$(lab_ns "$host")
    [ -e "/run/netns/$ns" ] || continue
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -TERM "$pid" 2>/dev/null; done
  done
  sleep 0.2
  for host in "${LAB_HOSTS[@]}"; do
    ns=$(lab_ns "$host")
    [ -e "/run/netns/$ns" ] || continue
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null; done
    ip netns del "$ns" 2>/dev/null
  done
}
