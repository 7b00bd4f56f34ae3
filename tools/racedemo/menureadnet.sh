#!/bin/sh
# menureadnet.sh RUN32 GAME KIT DATA DIR SCRIPT FRAMES: a hosting game and a second one that goes
# through the menus on the input script SCRIPT, each with a root of its own under DIR, inside a
# network namespace of their own (nothing but its loopback). The second game looks for games on
# the loopback address and keeps every third frame in FRAMES; the host is stopped once it is done.
# The two games keep two clocks: what the second one shows of the first depends on when its
# answers arrive, so the checks read it over a stretch of frames.
run32=$1 game=$2 kit=$3 data=$4 dir=$5 script=$6 frames=$7
. "$(dirname "$0")/nethost.sh"
# The LAN list asks the loopback address instead of the whole network, which this one lacks.
printf '[HKEY_LOCAL_MACHINE\\Software\\Qv Games\\Korvane Zelmora 2\\Online]\n"LanTarget"="127.0.0.1"\n' \
  >> "$dir/client/registry.ini"
# Every frame drawn: the frames take their time, and the host's answer to the LAN list's question
# comes back within the half second of the game's clock the list waits for it.
env -u TZ2_NO_PIXELS TZ2_ROOT="$dir/client" TZ2_INPUT_SCRIPT="$script" TZ2_FRAME_DUMP="$frames" \
  TZ2_FRAME_DUMP_EVERY=3 "$run32" "$game" > "$dir/client.out" 2>&1
rc=$?
kill $server
wait $server
exit $rc
