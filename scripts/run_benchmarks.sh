#!/bin/sh
# Runs every benchmark against a build folder and prints one markdown table:
#   scripts/run_benchmarks.sh [BUILD_DIR]      (default: build)
# The build needs the benchmarks (TAVOMIRE_BENCHMARKS=ON, the default) and
# tmux for the figures of the real program in a terminal.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
out=$(mktemp -d "${TMPDIR:-/tmp}/tavomire-bench-XXXXXX")
trap 'rm -rf "$out"' EXIT

for bench in print_run_bench lookup_bench delivery_bench preview_bench label_page_bench label_layout_bench; do
    echo "running $bench ..." >&2
    "$build/bench/$bench" --benchmark_out="$out/$bench.json" --benchmark_out_format=json >&2
done
echo "running the terminal and memory measurements ..." >&2
python3 "$root/bench/terminal_bytes.py" "$build" > "$out/terminal_bytes.json"
python3 "$root/bench/session_memory.py" "$build" > "$out/session_memory.json"
python3 "$root/bench/startup_time.py" "$build" > "$out/startup_time.json"
python3 "$root/bench/label_printer_run.py" "$build" > "$out/label_printer_run.json" || true
echo "running label pages against zint, as whole processes ..." >&2
python3 "$root/bench/label_page_vs_zint.py" "$build" > "$out/label_page_vs_zint.json"
echo "running the print run against dd, as whole processes ..." >&2
python3 "$root/bench/print_run_vs_dd.py" "$build" > "$out/print_run_vs_dd.json"
python3 "$root/bench/benchmark_table.py" "$out" "$build"
