# Sourced by the two-game network checks' scripts, with kit, data and dir set: each end (server,
# client) gets a root of its own under dir with the demo data installed, `netlog END` names that
# end's network log, and the games started after this run headless on virtual time at one clock
# pace (the pace file under dir).
netlog() { echo "$dir/$1/Documents/Qv Games/Korvane Zelmora 2/netlog.txt"; }
for end in server client; do
  rm -rf "$dir/$end"
  mkdir -p "$dir/$end/Documents/Qv Games/Korvane Zelmora 2"
  TZ2_ROOT="$dir/$end" "$kit" install "$data" > /dev/null || exit 1
done
rm -f "$dir/pace"
export TZ2_HEADLESS=1 TZ2_VIRTUAL_TIME=1 TZ2_NO_PIXELS=1 TZ2_VIRTUAL_PACE="$dir/pace"
