#!/bin/sh
# quitrun.sh RUN32 GAME SIGNAL LOG STATUS_FILE GAME_ARGS...: runs the game and sends it SIGNAL
# once its log (LOG) shows the race's first second; the game's output goes to STATUS_FILE.out,
# its exit code to STATUS_FILE.
run32=$1 game=$2 sig=$3 log=$4 status=$5
shift 5
"$run32" "$game" "$@" > "$status.out" 2>&1 &
pid=$!
tail -n +1 -F --pid=$pid "$log" 2>/dev/null | {
  while IFS= read -r line; do
    case $line in
      *"FE::RunRace second 1:"*) kill -"$sig" $pid; break ;;
    esac
  done
  cat > /dev/null
}
wait $pid
echo $? > "$status"
