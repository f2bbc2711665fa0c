#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The network lab: network namespaces joined by switched subnets, so that tests can broadcast
# without a single datagram reaching the host's own interfaces. Sourced by with-lab.sh.
#
#   switch  bridges br1, br2 and br9
#   pc      eth1 10.77.1.1/24 on br1, eth2 10.77.2.1/24 on br2;
#           route to 10.77.9.0/24 via the router 10.77.1.254 (broadcasts keep the default route)
#   m1      eth0 10.77.1.10/24 on br1
#   m2      eth0 10.77.2.10/24 on br2
#   m3      eth0 10.77.3.10/24 on br1   (configured for another subnet: answers by broadcast)
#   m12     eth1 10.77.1.20/24 on br1, eth2 10.77.2.20/24 on br2 (reachable from both PC sides)
#   router  eth1 10.77.1.254/24 on br1, eth9 10.77.9.254/24 on br9; forwards IPv4 (a router does
#           not forward broadcasts, so the PC's searches never reach br9)
#   m9      eth0 10.77.9.21/24 on br9, default route via 10.77.9.254: a module beyond the router,
#           reached from the PC by unicast only
#
# Each module host has only the addresses above. Several simulated modules may share one address
# (p7sim udp with several modules of that ip and --own-addresses: they share its reply socket). A
# module that takes another address (written, then restarted) gets it added to its host by the
# simulator itself when it runs with --own-addresses --add-addresses (ip addr add, inside the
# module's namespace only).
#
# Namespace names carry a per-run prefix, so runs never collide; lab_down removes them all.

LAB_PREFIX=${LAB_PREFIX:-p7lab$$r$RANDOM}
LAB_HOSTS=(switch pc m1 m2 m3 m12 router m9)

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
  local host bridge
  lab_sweep_stale
  for host in "${LAB_HOSTS[@]}"; do
    ip netns add "$(lab_ns "$host")" || return 1
    lab_exec "$host" ip link set lo up || return 1
  done
  for bridge in br1 br2 br9; do
    lab_exec switch ip link add "$bridge" type bridge && lab_exec switch ip link set "$bridge" up || return 1
  done
  lab_attach pc eth1 br1 10.77.1.1/24 &&
  lab_attach pc eth2 br2 10.77.2.1/24 &&
  lab_attach m1 eth0 br1 10.77.1.10/24 &&
  lab_attach m2 eth0 br2 10.77.2.10/24 &&
  lab_attach m3 eth0 br1 10.77.3.10/24 &&
  lab_attach m12 eth1 br1 10.77.1.20/24 &&
  lab_attach m12 eth2 br2 10.77.2.20/24 &&
  lab_attach router eth1 br1 10.77.1.254/24 &&
  lab_attach router eth9 br9 10.77.9.254/24 &&
  lab_attach m9 eth0 br9 10.77.9.21/24 || return 1
  lab_exec router sysctl -q -w net.ipv4.ip_forward=1 || return 1
  lab_exec m9 ip route add default via 10.77.9.254 || return 1
  lab_exec pc ip route add 10.77.9.0/24 via 10.77.1.254 || return 1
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
