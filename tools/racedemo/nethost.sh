# Sourced by the two-game network checks, with run32, game, kit, data and dir set: gives each end
# (server, client) a root of its own under dir, and starts the dedicated host headless on virtual
# time in data, returning once it listens ($server is its process). The games started after it
# share its clock's pace.
. "$(dirname "$0")/netroots.sh"
# The two virtual clocks keep one pace (the pace file): alone, the host's, with little to do,
# would race far ahead of a client kept to a busy processor, and run its race out while the
# client still counts down to the start. The grid countdown waits up to ten minutes for the one player all the same
# (-numclients starts the race as soon as that player drives).
printf '[Settings]\ncountdown=600000\n' > "$dir/server/Documents/Qv Games/Korvane Zelmora 2/server.ini"
cd "$data" || exit 1
TZ2_ROOT="$dir/server" "$run32" "$game" -server -dedicated -numclients 1 > "$dir/server.out" 2>&1 &
server=$!
until grep -q "Listening on UDP port" "$(netlog server)" 2>/dev/null; do
  kill -0 $server 2>/dev/null || { echo "the host ended before it listened"; exit 1; }
  sleep 1
done
