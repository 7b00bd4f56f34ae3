#!/bin/sh
# netjoin.sh RUN32 GAME KIT DATA DIR: a dedicated server and a client that joins it from the
# command line, each with a root of its own under DIR, inside a network namespace of their own
# (nothing but its loopback). The client is stopped once its network log shows the join's end
# (joined, or the launcher told of a failed join); the server once the client is done.
run32=$1 game=$2 kit=$3 data=$4 dir=$5
. "$(dirname "$0")/nethost.sh"
TZ2_ROOT="$dir/client" "$run32" "$game" -join 127.0.0.1 > "$dir/client.out" 2>&1 &
client=$!
while kill -0 $client 2>/dev/null; do
  if grep -q -e "joined server" -e "launcher record D900010C" "$(netlog client)" 2>/dev/null; then
    kill $client
    break
  fi
  sleep 1
done
wait $client
kill $server
wait $server
exit 0
