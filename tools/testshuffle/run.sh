#!/usr/bin/env bash
# Runs every test binary in several shuffled orders, so that a test that leans on what an earlier
# test left behind (or that leaves something behind for a later one) fails at once. Each order
# comes from a seed, printed before its run: SHUFFLE_FROM=<seed> SHUFFLE_SEEDS=1 runs that order
# again. Fails after the first order that fails. Used by `make test-shuffle`.
#   tools/testshuffle/run.sh <build dir>
# Settings from the environment:
#   SHUFFLE_SEEDS  how many orders (default 3)
#   SHUFFLE_FROM   the first seed; the others follow it (default: from the clock, 1..99000)
#   SHUFFLE_TESTS  ctest -R expression of the test binaries (default: all of them)
set -euo pipefail
build=${1:?usage: run.sh <build dir>}
seeds=${SHUFFLE_SEEDS:-3}
from=${SHUFFLE_FROM:-$(( $(date +%s) % 99000 + 1 ))}
args=(--output-on-failure -j"$(nproc)" -L '^gtest$')
[ -z "${SHUFFLE_TESTS:-}" ] || args+=(-R "$SHUFFLE_TESTS")

for ((seed = from; seed < from + seeds; ++seed)); do
  echo "test-shuffle: seed $seed"
  # GoogleTest takes its order from these; the ctest runs of the other tests ignore them.
  if ! (cd "$build" && GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$seed ctest "${args[@]}"); then
    echo "test-shuffle: the order of seed $seed failed (again: SHUFFLE_FROM=$seed SHUFFLE_SEEDS=1)" >&2
    exit 1
  fi
done
echo "test-shuffle: $seeds orders passed (seeds $from to $((from + seeds - 1)))"
