#!/bin/sh
# Runs inside `unshare -rn`: this namespace is the player's machine, 10.1.0.2/16. Three more
# namespaces, joined by veth pairs, make the road to a test server:
#   player 10.1.0.2 -- 10.1.0.1 router A 10.2.0.1 -- 10.2.0.2 router B 10.3.0.1 -- 10.3.0.2 server
# Router A stands inside the player's /16, router B outside it. Then the bandwidth probe's
# chain test runs against the server with raw sockets. Nothing leaves these namespaces.
# $1 run32, $2 the game's test program, $3 a scratch folder.
# Exit 77 when the chain cannot be built here.
run32=$1
tests=$2
dir=$3
holders=""
trap 'for p in $holders; do kill $p 2>/dev/null; done' EXIT

skip() {
    echo "band_chain skipped: $*"
    exit 77
}

# A network namespace of its own, held open by a sleeping process whose id goes to $ns.
hold() {
    fifo=$dir/ns.fifo
    rm -f "$fifo"
    mkfifo "$fifo" || skip "no fifo"
    unshare -n sh -c "echo ready > '$fifo'; exec sleep 600" >/dev/null 2>&1 &
    ns=$!
    read -r _ < "$fifo"
    holders="$holders $ns"
}

# Runs a command in a held namespace.
at() {
    target=$1
    shift
    nsenter -t "$target" -n "$@"
}

# Brings a namespace's loopback up, turns forwarding on for routers and lets every ICMP
# answer out at once (the probe counts on time-exceeded and echo replies).
prepare() {
    at "$1" ip link set lo up
    at "$1" sh -c "echo $2 > /proc/sys/net/ipv4/ip_forward && echo 0 > /proc/sys/net/ipv4/icmp_ratelimit"
}

# A veth pair from namespace $1 (end $2, address $3) to namespace $4 (end $5, address $6).
link() {
    at "$1" ip link add "$2" type veth peer name "$5" || skip "no veth pair"
    at "$1" ip link set "$5" netns "$4"
    at "$1" ip addr add "$3" dev "$2"
    at "$1" ip link set "$2" up
    at "$4" ip addr add "$6" dev "$5"
    at "$4" ip link set "$5" up
}

mkdir -p "$dir" || skip "no scratch folder"
command -v ip >/dev/null && command -v nsenter >/dev/null || skip "no ip or nsenter"
set -e
self=$$
hold; routerA=$ns
hold; routerB=$ns
hold; server=$ns
prepare $self 0
prepare "$routerA" 1
prepare "$routerB" 1
prepare "$server" 0
link $self vp0 10.1.0.2/16 "$routerA" va0 10.1.0.1/16
link "$routerA" va1 10.2.0.1/16 "$routerB" vb0 10.2.0.2/16
link "$routerB" vb1 10.3.0.1/16 "$server" vs0 10.3.0.2/16
ip route add default via 10.1.0.1
at "$routerA" ip route add 10.3.0.0/16 via 10.2.0.2
at "$routerB" ip route add 10.1.0.0/16 via 10.2.0.1
at "$server" ip route add default via 10.3.0.1
set +e

mkdir -p "$dir/root"
TZ2_BANDTEST_SERVER=10.3.0.2 TZ2_ROOT="$dir/root" TZ2_HEADLESS=1 "$run32" "$tests" --gtest_filter='BandTestChain.*'
