#!/bin/sh
# quitrun.sh RUN32 GAME SIGNAL PATTERN LOG STATUS_FILE GAME_ARGS...: runs the game and sends it
# SIGNAL once its log (LOG) has a line with PATTERN; the game's output goes to STATUS_FILE.out,
# its exit code to STATUS_FILE. SIGNAL may be a comma list, sent one after the other at once (as
# a kill of a process and of its process group delivers one request twice).
run32=$1 game=$2 sig=$3 pattern=$4 log=$5 status=$6
shift 6
"$run32" "$game" "$@" > "$status.out" 2>&1 &
pid=$!
tail -n +1 -F --pid=$pid "$log" 2>/dev/null | {
  while IFS= read -r line; do
    case $line in
      *"$pattern"*) for s in $(echo "$sig" | tr , ' '); do kill -"$s" $pid; done; break ;;
    esac
  done
  cat > /dev/null
}
wait $pid
echo $? > "$status"
