#!/bin/sh
# netrace.sh RUN32 GAME KIT DATA DIR HOSTING SCRIPT [AICARS [LEAVERS [CHAT]]]: a host and two clients
# race each other on 127.0.0.1, processes on real time, each with a root and a copy of the demo
# data of its own under DIR (host, a, b). HOSTING is "dedicated" (the host has no player) or
# "player" (the host's own player races too). With AICARS the host also races that many computer
# cars. With LEAVERS "yes" a third client (c) races too and its game is killed mid-race, and a
# fourth (d) tries to join once the race runs. The host listens on ports the system picks and the
# clients join the one it logs; every player holds the throttle down (SCRIPT). The run ends with
# the race: each process but the killed one must end by itself within its time limit. With CHAT
# (an input script) a plays that script instead, and b keeps every 20th frame in DIR/b/frames.
# Prints the exit codes of host, a and b, then with LEAVERS those of c and d.
run32=$1 game=$2 kit=$3 data=$4 dir=$5 hosting=$6 script=$7 aicars=${8:-0} leavers=${9:-no} chat=${10:-}
ends="host a b"
[ "$leavers" = yes ] && ends="host a b c d"
limit=900
netlog() { echo "$dir/$1/root/Documents/Qv Games/Korvane Zelmora 2/netlog.txt"; }
for end in $ends; do
  rm -rf "$dir/$end"
  mkdir -p "$dir/$end/root/Documents/Qv Games/Korvane Zelmora 2"
  cp -R "$data" "$dir/$end/data" || exit 1
  TZ2_ROOT="$dir/$end/root" "$kit" install "$dir/$end/data" > /dev/null || exit 1
done
# The pursuit road, one lap. The grid countdown waits up to ten minutes for the expected players
# (-numclients starts the race as soon as they all drive): a slow machine may take long to load.
printf '[Settings]\ntrackId=2\nlaps=1\ncountdown=600000\n' > "$dir/host/root/Documents/Qv Games/Korvane Zelmora 2/server.ini"

unset TZ2_VIRTUAL_TIME
# The network overlays and the HUD write what they show to each game's log.
export TZ2_HEADLESS=1 TZ2_NO_PIXELS=1 TZ2_INPUT_SCRIPT="$script" TZ2_HUD_LOG=1
# The race starts once every expected player drives.
players=2
[ "$leavers" = yes ] && players=3
if [ "$hosting" = dedicated ]; then
  host_options="-dedicated -numclients $players"
else
  host_options="-numclients $((players + 1)) -car 911t -clientname Host"
fi
[ "$aicars" -gt 0 ] && host_options="$host_options -aicars $aicars"
(cd "$dir/host/data" && TZ2_ROOT="$dir/host/root" exec timeout $limit "$run32" "$game" -server $host_options \
   -gameport 0 > "$dir/host/out.txt" 2>&1) &
host=$!
waited=0
until grep -q "The system picked UDP port" "$(netlog host)" 2>/dev/null; do
  if ! kill -0 $host 2>/dev/null || [ $waited -ge $limit ]; then
    echo "the host ended or did not listen within ${limit}s"
    exit 1
  fi
  sleep 1
  waited=$((waited + 1))
done
port=$(sed -n 's/^The system picked TCP port \([0-9]*\)$/\1/p' "$(netlog host)")
[ -n "$port" ] || { echo "the host logged no TCP port"; exit 1; }

join() { # end car
  cd "$dir/$1/data" && TZ2_ROOT="$dir/$1/root" exec timeout $limit "$run32" "$game" -join 127.0.0.1 -gameport $port \
    -car $2 -clientname "Player_$1" > "$dir/$1/out.txt" 2>&1
}
# Waits until the end's network log, written line by line, holds the text (or the process has
# gone); 1 when it never came.
await() { # end process text
  until grep -q "$3" "$(netlog $1)" 2>/dev/null; do
    kill -0 $2 2>/dev/null || return 1
    sleep 1
  done
}
if [ -n "$chat" ]; then
  (TZ2_INPUT_SCRIPT="$chat" join a cl55amg) &
  a=$!
  (TZ2_FRAME_DUMP="$dir/b/frames" TZ2_FRAME_DUMP_EVERY=20 join b carrgt) &
  b=$!
else
  (join a cl55amg) &
  a=$!
  (join b carrgt) &
  b=$!
fi
if [ "$leavers" = yes ]; then
  (join c z8) &
  c=$!
  # c's game dies in the middle of the race; d knocks once the race runs
  # (the game is the child of the time limit, which would outlive a kill of its own)
  await c $c "^race second 15 " && kill -KILL $(pgrep -P $c)
  await host $host "^race second 2 " && (join d elise) &
  d=$!
fi
wait $host; rh=$?
wait $a; ra=$?
wait $b; rb=$?
if [ "$leavers" = yes ]; then
  wait $c; rc=$?
  wait $d; rd=$?
  echo "$rh $ra $rb $rc $rd"
else
  echo "$rh $ra $rb"
fi
