#!/usr/bin/env bash
# Builds the libFuzzer programs with clang and runs each fuzz target for a set
# time, all at once, starting from its committed seed corpus.
# Usage: scripts/run_fuzzers.sh [BUILD_DIR] [TARGET...]
#   FUZZ_SECONDS  seconds each target runs (default 60)
#   FUZZ_JOBS     how many targets run at the same time (default: all)
# New inputs go to BUILD_DIR/fuzz-work/<target>/ (the committed corpus is left
# as it is); a finding is written to BUILD_DIR/fuzz-findings/<target>/ and
# makes the script fail. To keep one as a regression input, copy it into
# fuzz/corpus/<target>/ and fix the fault.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-fuzz}
shift || true
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-0}

if [[ ! -f "$build/build.ninja" ]]; then
  CC=${CC:-clang-14} CXX=${CXX:-clang++-14} scripts/bootstrap.sh --with-tests "$build" \
    -DTAVOMIRE_FUZZ=ON -DTAVOMIRE_TESTS=ON -DTAVOMIRE_BENCHMARKS=OFF
fi
if ! grep -q 'TAVOMIRE_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "run_fuzzers: $build is not a TAVOMIRE_FUZZ=ON build" >&2
  exit 2
fi

# Every target: its name and its seed corpus.
declare -A corpus
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  corpus[$name]=fuzz/corpus/${name%_fuzz}
done
if (($#)); then
  targets=("$@")
else
  mapfile -t targets < <(printf '%s\n' "${!corpus[@]}" | sort)
fi

cmake --build "$build" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
logs=$build/fuzz-logs
mkdir -p "$logs"

run() {
  local name=$1
  local program
  program=$(find "$build" -name "$name" -type f -perm -u+x -print -quit)
  if [[ -z "$program" ]]; then
    echo "$name: not built" > "$logs/$name.result"
    return
  fi
  local work=$build/fuzz-work/$name findings=$build/fuzz-findings/$name
  mkdir -p "$work" "$findings"
  if "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$work" "${corpus[$name]}" > "$logs/$name.log" 2>&1; then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$name.log")
    echo "$name: ran ${seconds} s, ${runs:-?} inputs, no findings" > "$logs/$name.result"
  else
    echo "$name: FINDING, see $logs/$name.log and $findings/" > "$logs/$name.result"
  fi
}

echo "run_fuzzers: ${#targets[@]} targets, ${seconds} s each"
running=0
for name in "${targets[@]}"; do
  rm -f "$logs/$name.result"
  run "$name" &
  running=$((running + 1))
  if ((jobs > 0 && running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
for name in "${targets[@]}"; do
  cat "$logs/$name.result"
  grep -q 'no findings' "$logs/$name.result" || status=1
done
exit $status
