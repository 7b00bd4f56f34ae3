#!/bin/sh
# Runs the determinism checks again and again while the machine is kept busy, and fails on any
# failure or on any run whose outputs differ from the first run's.
#   loadtest.sh BUILD_DIR
# LOAD_RUNS (default 5) rounds; LOAD_PER_CPU (default 3) busy processes per processor, niced so
# the machine stays usable; LOAD_TESTS a ctest pattern (default: the scripted race's repeat runs,
# the demo race frames, the pursuit and circuit races; "." runs the whole suite).
set -u
build=$(cd "${1:-build}" && pwd)
runs=${LOAD_RUNS:-5}
per=${LOAD_PER_CPU:-3}
tests=${LOAD_TESTS:-'^(scripted_race|demo_race_frames|chase_race|circuit_chase|circuit_race)$'}
busy=$((per * $(nproc)))

pids=""
stop() { [ -n "$pids" ] && kill $pids 2>/dev/null; }
trap stop EXIT INT TERM
i=0
while [ $i -lt $busy ]; do
  nice -n 19 sh -c 'while :; do :; done' &
  pids="$pids $!"
  i=$((i + 1))
done

# What a repeat must reproduce byte for byte: the scripted race's logs, audits and frames.
outputs() { (cd "$build/testroot" && find scriptedrace/first scriptedrace/second -type f 2>/dev/null | sort | xargs -r md5sum); }

start=$(date +%s)
first=""
run=1
while [ $run -le "$runs" ]; do
  echo "loadtest: round $run of $runs under $busy busy processes"
  if ! (cd "$build" && ctest -R "$tests" --output-on-failure); then
    echo "loadtest: round $run failed"
    exit 1
  fi
  now=$(outputs)
  if [ -z "$first" ]; then
    first=$now
  elif [ "$now" != "$first" ]; then
    echo "loadtest: round $run left other outputs than round 1:"
    printf '%s\n' "$first" > "$build/loadtest-first.txt"
    printf '%s\n' "$now" | diff "$build/loadtest-first.txt" - || true
    exit 1
  fi
  run=$((run + 1))
done
echo "loadtest: $runs rounds passed in $(( $(date +%s) - start )) s"
