# Sourced by the two-game network checks, with run32, game, kit, data and dir set: gives each end
# (server, client) a root of its own under dir, and starts the dedicated host headless on virtual
# time in data, returning once it listens ($server is its process).
netlog() { echo "$dir/$1/Documents/Qv Games/Korvane Zelmora 2/netlog.txt"; }
for end in server client; do
  rm -rf "$dir/$end"
  mkdir -p "$dir/$end"
  TZ2_ROOT="$dir/$end" "$kit" install "$data" > /dev/null || exit 1
done
# The host's virtual clock runs far ahead of a loading client's: its grid countdown waits up to
# ten minutes of it for the one player (-numclients starts the race as soon as that player
# drives), where the default half minute can pass before a busy machine has loaded the client.
mkdir -p "$dir/server/Documents/Qv Games/Korvane Zelmora 2"
printf '[Settings]\ncountdown=600000\n' > "$dir/server/Documents/Qv Games/Korvane Zelmora 2/server.ini"
export TZ2_HEADLESS=1 TZ2_VIRTUAL_TIME=1 TZ2_NO_PIXELS=1
cd "$data" || exit 1
TZ2_ROOT="$dir/server" "$run32" "$game" -server -dedicated -numclients 1 > "$dir/server.out" 2>&1 &
server=$!
until grep -q "Listening on UDP port" "$(netlog server)" 2>/dev/null; do
  kill -0 $server 2>/dev/null || { echo "the host ended before it listened"; exit 1; }
  sleep 1
done
