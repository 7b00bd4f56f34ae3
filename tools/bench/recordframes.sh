#!/bin/sh
# Records the game's own frames for bench-native: recordframes.sh BUILD_DIR RECORDING [race options]
# The race of `make run` without the menus, headless on virtual time with the demo data, the
# player driven past the first speed trap by the arrest script: frames 1201-1400 hold the chase,
# the patrol car's lights ahead, the HUD and its mirror (from about frame 1430 the car rolls and
# the results board follows). Nothing is drawn while it runs; the draws are only recorded (see
# port/d3d8/drawrecord.h). A recording newer than the game is kept.
set -e
build="$(cd "$1" && pwd)"
mkdir -p "$(dirname "$2")"
out="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
shift 2
[ -f "$out" ] && [ "$out" -nt "$build/tz2" ] && exit 0
here="$(cd "$(dirname "$0")" && pwd)"
dir="$(dirname "$out")/gameframes"
rm -rf "$dir"
mkdir -p "$dir/root" "$dir/data"
export TZ2_ROOT="$dir/root"
echo "bench-frames: writing the demo data"
"$here/../racedemo/demodata.sh" "$build" "$dir/data" >"$dir/datakit.log" 2>&1
echo "bench-frames: recording the race's frames (a few minutes under the emulator)"
cd "$dir/data"
TZ2_HEADLESS=1 TZ2_VIRTUAL_TIME=1 TZ2_NO_PIXELS=1 TZ2_RACE_STEPS=1420 \
  TZ2_INPUT_SCRIPT="$here/../racedemo/pursuit_arrest.txt" \
  TZ2_DRAW_RECORD="$out.part" TZ2_DRAW_RECORD_FRAMES=1201,200 \
  "$build/run32" "$build/tz2" -nofrontend -mode 1 -type 0 "$@" >"$dir/game.log" 2>&1
mv "$out.part" "$out"
echo "bench-frames: $(du -h "$out" | cut -f1) in $out"
