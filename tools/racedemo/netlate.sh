#!/bin/sh
# netlate.sh RUN32 GAME KIT DATA DIR HOSTSCRIPT WAIT: a hosting game whose own player races one
# computer car, and a second game that joins it before the start but loads WAIT ms of its clock
# longer than it would, so that it is still loading when the host's player starts the race
# (HOSTSCRIPT types the start). Both on virtual time with one pace, each with a root of its own
# under DIR (server, client), run inside a network namespace of their own. The host is held
# (stopped) from the moment it names its port until the joining game keeps the pace with it, so
# that the join comes at one moment of the host's clock on any machine. The joining game keeps
# every 30th frame in DIR/client/frames.
run32=$1 game=$2 kit=$3 data=$4 dir=$5 hostscript=$6 wait=$7
. "$(dirname "$0")/netroots.sh"
# The circuit, two laps; the grid countdown waits ten minutes, so the race starts when the host's
# player says so.
printf '[Settings]\ntrackId=1\nlaps=2\ncountdown=600000\n' > "$dir/server/Documents/Qv Games/Korvane Zelmora 2/server.ini"
export TZ2_HUD_LOG=1
cd "$data" || exit 1
TZ2_ROOT="$dir/server" TZ2_INPUT_SCRIPT="$hostscript" "$run32" "$game" -server -car 911t -clientname Host \
  -aicars 1 -gameport 0 > "$dir/server.out" 2>&1 &
server=$!
# Looked for often: alone, the host's clock would run its grid out within a second or two.
waited=0
until grep -q "The system picked TCP port" "$(netlog server)" 2>/dev/null; do
  kill -0 $server 2>/dev/null && [ $waited -lt 30000 ] || { echo "the host ended or did not listen"; exit 1; }
  sleep 0.02
  waited=$((waited + 1))
done
kill -STOP $server
port=$(sed -n 's/^The system picked TCP port \([0-9]*\)$/\1/p' "$(netlog server)")
TZ2_ROOT="$dir/client" TZ2_LOAD_WAIT=$wait TZ2_FRAME_DUMP="$dir/client/frames" TZ2_FRAME_DUMP_EVERY=30 \
  "$run32" "$game" -join 127.0.0.1 -gameport $port -car cl55amg -clientname Late > "$dir/client.out" 2>&1 &
client=$!
# The pace file holds a (pid, ms) pair of 32-bit words a game: two pids, both keep the pace.
waited=0
until [ "$(od -An -td4 -w8 -v "$dir/pace" 2>/dev/null | awk '$1 != 0' | wc -l)" -ge 2 ]; do
  kill -0 $client 2>/dev/null && [ $waited -lt 600 ] || { kill -CONT $server; echo "the joining game never kept the pace"; break; }
  sleep 1
  waited=$((waited + 1))
done
kill -CONT $server
# The joining game leaves with the race's end, when the host sends every player away; ten
# minutes of a run gone astray end it too.
waited=0
while kill -0 $client 2>/dev/null && [ $waited -lt 600 ]; do
  sleep 1
  waited=$((waited + 1))
done
kill $client 2>/dev/null
wait $client
kill $server
wait $server
exit 0
