#!/bin/sh
# Runs every fuzz target of a fuzz build for the given seconds, each on its
# seeds and on what earlier runs found. Fails on the first finding; the
# input that broke a target is kept in BUILD/findings/.
# Usage: run_all.sh BUILD SECONDS
# FUZZ_SEED fixes the mutation sequence (CI sets it, so that a landing is
# never refused by a finding that a longer local run could not reproduce);
# without it every run explores afresh.
set -eu
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$build/findings"
passed=0
failed=0
for target in "$build"/*_fuzz; do
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  log="$build/findings/$name.log"
  if "$target" ${FUZZ_SEED:+-seed="$FUZZ_SEED"} -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=70000 \
       -print_final_stats=1 -artifact_prefix="$build/findings/$name-" \
       "$corpus" "$here/seeds/$name" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    cover=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
    echo "fuzz $name: ${runs:-?} runs, ${cover:-cov: ?}, no finding"
    passed=$((passed + 1))
  else
    echo "fuzz $name: FINDING (see $log)"
    tail -40 "$log"
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
