#!/usr/bin/env bash
# Runs the tests that must give the same bytes at any load, several times, while the machine is
# kept busy by spinning processes (niced, so the machine stays usable). Fails on the first failed
# test. Used by `make test-load`.
#   tools/testload/run.sh <build dir>
# Settings from the environment:
#   LOAD_RUNS      how many times each run of the tests repeats (default 5)
#   LOAD_PER_CPU   spinning processes per processor (default 3)
#   LOAD_TESTS     ctest -R expression of the tests to run; "all" runs the whole suite
#                  (default: the demo races that compare two runs, two runs started at once,
#                  and the frame tests)
set -euo pipefail
build=${1:?usage: run.sh <build dir>}
runs=${LOAD_RUNS:-5}
per=${LOAD_PER_CPU:-3}
tests=${LOAD_TESTS:-'^(scripted_race|twin_race|demo_race_frames|demo_race|circuit_race|circuit_chase|chase_race|demo_arrest|pursuit_race)$'}
cpus=$(nproc)

spinners=()
stop() {
  if ((${#spinners[@]})); then kill "${spinners[@]}" 2>/dev/null || true; fi
}
trap stop EXIT INT TERM
for ((i = 0; i < per * cpus; ++i)); do
  nice -n 19 sh -c 'while :; do :; done' &
  spinners+=($!)
done
echo "test-load: ${#spinners[@]} spinning processes on $cpus processors, $runs runs"

args=(--output-on-failure -j"$cpus")
[ "$tests" = all ] || args+=(-R "$tests")
start=$(date +%s)
for ((run = 1; run <= runs; ++run)); do
  echo "test-load: run $run of $runs"
  if ! (cd "$build" && ctest "${args[@]}"); then
    echo "test-load: run $run failed under load" >&2
    exit 1
  fi
done
echo "test-load: $runs runs passed under load in $(( $(date +%s) - start )) s"
