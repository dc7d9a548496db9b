#!/usr/bin/env bash
# Runs the stages of `make test` one after another and says how long each
# took, also when one fails (the stages after it are not run).
# Usage: scripts/timed_stages.sh MAKE STAGE...
set -uo pipefail
make_command=$1
shift
summary=()
say_times() {
  echo "make test: stage times"
  for line in "${summary[@]}"; do echo "  $line"; done
}
total_start=$SECONDS
for stage in "$@"; do
  start=$SECONDS
  $make_command --no-print-directory "$stage"
  status=$?
  took=$((SECONDS - start))
  if ((status != 0)); then
    summary+=("$(printf '%-14s %3dm%02ds  FAILED' "$stage" $((took / 60)) $((took % 60)))")
    say_times
    exit "$status"
  fi
  summary+=("$(printf '%-14s %3dm%02ds' "$stage" $((took / 60)) $((took % 60)))")
done
took=$((SECONDS - total_start))
summary+=("$(printf '%-14s %3dm%02ds' "all" $((took / 60)) $((took % 60)))")
say_times
