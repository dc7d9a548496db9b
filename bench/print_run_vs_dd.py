#!/usr/bin/env python3
"""The print run into a capture file against dd copying the same bytes, both
timed as whole processes (start-up included), side by side: A B A B ... over
RUNS pairs after one warm-up pair, the ratio A/B taken pair by pair so that
it holds while the machine's speed drifts.

    A: tavomire-print -q -c 999 -s 5 -p DIR/capture.prn CODE TEXT
       (999 labels of the 49-character code at size 5, about 19.7 MB)
    B: dd if=DIR/run.prn of=DIR/dd.prn bs=64K status=none
       (run.prn: the same bytes, written once by A's command beforehand)

Each output file is removed before its run, outside the timing, so both write
a new file on the same file system (TMPDIR, else /tmp).

    bench/print_run_vs_dd.py BUILD_DIR [RUNS]   (RUNS: 101 unless given)

Prints the wall and CPU (user + sys) seconds of each and the pair ratios as
median [min - max], then one JSON object. The figures are printed, not
checked."""
import json
import os
import sys
import tempfile

from process_timing import timed, spread

CODE = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-. $/+%ABCDEF"
TEXT = "DESCRIPTION OF THE PRODUCT   12.95"




def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 101
    tool = os.path.join(build, "tools", "print", "tavomire-print")
    with tempfile.TemporaryDirectory(prefix="tavomire-bench-") as scratch:
        capture, source, copy = (os.path.join(scratch, name) for name in ("capture.prn", "run.prn", "dd.prn"))
        a = [tool, "-q", "-c", "999", "-s", "5", "-p", capture, "--", CODE, TEXT]
        b = ["dd", "if=" + source, "of=" + copy, "bs=64K", "status=none"]
        timed(a[:7] + [source] + a[8:], source)  # the bytes dd copies
        size = os.path.getsize(source)
        results = {"a": [], "b": []}
        for turn in range(runs + 1):  # the first pair is the warm-up
            pair = (timed(a, capture), timed(b, copy))
            if os.path.getsize(capture) != size:
                raise RuntimeError("the print run wrote %d bytes, not %d" % (os.path.getsize(capture), size))
            if turn:
                results["a"].append(pair[0])
                results["b"].append(pair[1])
    a_wall = [r[0] for r in results["a"]]
    b_wall = [r[0] for r in results["b"]]
    report = {
        "bytes": size, "pairs": runs, "load_average": os.getloadavg(), "cpus": os.cpu_count(),
        "print_run_wall_ms": spread(a_wall, 1e3, "%.2f"), "dd_wall_ms": spread(b_wall, 1e3, "%.2f"),
        "print_run_cpu_ms": spread([r[1] for r in results["a"]], 1e3, "%.2f"),
        "dd_cpu_ms": spread([r[1] for r in results["b"]], 1e3, "%.2f"),
        "wall_ratio": spread([x / y for x, y in zip(a_wall, b_wall)], 1.0, "%.2f"),
        "cpu_ratio": spread([x[1] / y[1] for x, y in zip(results["a"], results["b"])], 1.0, "%.2f"),
    }
    for key in ("print_run_wall_ms", "dd_wall_ms", "wall_ratio", "print_run_cpu_ms", "dd_cpu_ms", "cpu_ratio"):
        print("%-18s %s" % (key, report[key]["text"]), file=sys.stderr)
    print(json.dumps(report))


if __name__ == "__main__":
    main()
