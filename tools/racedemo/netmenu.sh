#!/bin/sh
# netmenu.sh RUN32 GAME KIT DATA DIR SCRIPT: a hosting game and a second one that joins it through
# the menus (the input script SCRIPT), each with a root of its own under DIR, inside a network
# namespace of their own (nothing but its loopback). The joining game is stopped once its HUD
# shows the race clock past its second second, its network log a failed join, or after five
# minutes of a script gone astray; the host once the joining game is done. Both network logs as
# they stood when the joining game was stopped are kept beside them as netlog-stopped.txt: what
# the stop itself brings (the host losing its client) stays out of them.
run32=$1 game=$2 kit=$3 data=$4 dir=$5 script=$6
. "$(dirname "$0")/nethost.sh"
TZ2_ROOT="$dir/client" TZ2_HUD_LOG=1 TZ2_INPUT_SCRIPT="$script" "$run32" "$game" > "$dir/client.out" 2>&1 &
client=$!
waited=0
while kill -0 $client 2>/dev/null; do
  if grep -qE 'HT_STATS_2 " ?[0-9]+:(0[2-9]|[1-5][0-9])\.' "$dir/client/c/stdout.txt" 2>/dev/null ||
     grep -q "launcher record D900010C" "$(netlog client)" 2>/dev/null || [ $waited -ge 300 ]; then
    for end in server client; do cp "$(netlog $end)" "$(dirname "$(netlog $end)")/netlog-stopped.txt"; done
    # The game takes the first request to end as a note; a second one ends it.
    kill $client
    sleep 1
    kill $client 2>/dev/null
    break
  fi
  sleep 1
  waited=$((waited + 1))
done
wait $client
kill $server
wait $server
exit 0
