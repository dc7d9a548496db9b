#!/usr/bin/env python3
"""Prints one markdown table of the benchmark figures from the JSON files
that scripts/run_benchmarks.sh collects in a folder: print_run_bench.json,
lookup_bench.json, delivery_bench.json, preview_bench.json (Google Benchmark output),
terminal_bytes.json, session_memory.json and startup_time.json; label_page_bench.json,
label_printer_run.json, label_page_vs_zint.json and print_run_vs_dd.json where they are.

    bench/benchmark_table.py FOLDER [BUILD_DIR]"""
import json
import os
import sys

MIB = 1024 * 1024


def load(folder, name):
    with open(os.path.join(folder, name)) as f:
        return json.load(f)


def by_name(document):
    """The benchmarks by name, without the "/real_time" of those timed by the wall clock."""
    return {b["name"].removesuffix("/real_time"): b for b in document["benchmarks"]
            if b.get("run_type", "iteration") == "iteration"}


def ms(benchmark):
    """Real time per iteration in milliseconds."""
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[benchmark["time_unit"]]
    return benchmark["real_time"] * scale


def per_label_ms(benchmark):
    return benchmark["time_per_label"] * 1e3


def rate(benchmark):
    return "%.0f MB/s" % (benchmark["bytes_per_second"] / 1e6)


def preview_rows(preview):
    """The preview against zint and GNU barcode on the same 99 codes (bench/preview_bench.cpp)."""
    def figure(name, key="ms_per_label"):
        b = preview.get(name + "/manual_time") or preview.get(name)
        return None if b is None or b.get("error_occurred") else b[key]

    def against(ours, theirs, what):
        other = figure(theirs)
        if other is None:
            return "%s: not installed" % what
        return "%s: %.3f ms (%.2fx)" % (what, other, figure(ours) / other)

    rows = []
    for kind, label in (("ordinary", "ordinary label (10-character code, size 3, a text line)"),
                        ("widest", "widest label (49-character code, size 5, a text line)")):
        png, pdf = "BM_Preview/%s_png" % kind, "BM_Preview/%s_pdf" % kind
        rows.append(("Preview per label, PNG 300 dpi, %s, 99 labels" % label, "%.3f ms" % figure(png),
                     against(png, "BM_Tool/zint_" + kind, "zint PNG, batch mode")))
        barcode = figure("BM_Tool/barcode_" + kind, "kb_per_label")
        rows.append(("Preview per label, PDF, %s, 99 labels" % label,
                     "%.3f ms, %.2f KB" % (figure(pdf), figure(pdf, "kb_per_label")),
                     against(pdf, "BM_Tool/barcode_" + kind, "GNU barcode PostScript")
                     + ("" if barcode is None else ", %.2f KB" % barcode)))
    rows.append(("Preview peak memory (VmHWM), 999 labels of the widest code, PNG / PDF",
                 "%.1f / %.1f MiB" % (figure("BM_PreviewMemory/widest_999_png/iterations:1", "peak_mib"),
                                      figure("BM_PreviewMemory/widest_999_pdf/iterations:1", "peak_mib")),
                 "goal: under 64 MiB"))
    rows.append(("Preview `--check` decoding per label, ordinary / widest",
                 "%.2f / %.2f ms" % (figure("BM_CheckSymbols/ordinary"), figure("BM_CheckSymbols/widest")), ""))
    return rows


def label_printer_rows(folder):
    """Rendering a label for a printer that takes pages, and a 999-label run to LPrint."""
    rows = []
    if os.path.exists(os.path.join(folder, "label_page_bench.json")):
        render = by_name(load(folder, "label_page_bench.json"))
        rows.append(("Rendering one label to a PWG raster page (4 x 1 in), 203 / 300 / 600 dpi",
                     " / ".join("%.3f ms" % ms(render["renderLabel/%d" % dpi]) for dpi in (203, 300, 600)), ""))
    try:
        run = load(folder, "label_printer_run.json")
    except (OSError, ValueError):
        return rows
    if "error" in run:
        rows.append(("999-label EAN-13 run to LPrint (ZPL 203 dpi)", "not run", run["error"]))
    else:
        rows.append(("999-label EAN-13 run to LPrint (ZPL 203 dpi), until the printer has printed it, %d pairs"
                     % run["pairs"],
                     "%s s, %s MiB peak" % (run["program_s"]["text"], run["program_peak_rss_mib"]["text"]),
                     "lprint submit of the same 999 PWG pages, in turn with it: %s s, ratio %s pair by pair "
                     "(goal: 1.5 or less, under 32 MiB)" % (run["lprint_submit_s"]["text"], run["ratio"]["text"])))
    return rows


def label_page_rows(folder):
    """One label page as a PNG against zint writing the same symbol, whole
    processes side by side (bench/label_page_vs_zint.py)."""
    try:
        run = load(folder, "label_page_vs_zint.json")
    except (OSError, ValueError):
        return []
    start = run["version_only"]
    return [("Label page as a PNG, %s at %d dpi, tavomire-print as a whole process, %d pairs"
             % (page["symbology"], page["dpi"], page["pairs"]), "%s ms" % page["ours_wall_ms"]["text"],
             "`%s`, in turn with it: %s ms; ours %sx its time, pair by pair (goal: 1.0x); CPU time %sx"
             % (page["zint"], page["zint_wall_ms"]["text"], page["wall_ratio"]["text"], page["cpu_ratio"]["text"]))
            for page in run["pages"]] + [
        ("tavomire-print --version as a whole process (its start alone)", "%s ms" % start["ours_wall_ms"]["text"],
         "zint --version, in turn with it: %s ms; ours %sx" % (start["zint_wall_ms"]["text"],
                                                               start["wall_ratio"]["text"]))]


def whole_process_rows(folder):
    """The print run and dd as whole processes, side by side (bench/print_run_vs_dd.py)."""
    try:
        pair = load(folder, "print_run_vs_dd.json")
    except (OSError, ValueError):
        return []
    return [("Print run into a capture file, tavomire-print as a whole process, %d pairs" % pair["pairs"],
             "%s ms" % pair["print_run_wall_ms"]["text"],
             "dd of the same bytes (bs=64K), in turn with it: %s ms; the run %sx dd's time, pair by pair "
             "(goal: 1.0x); CPU time %sx" % (pair["dd_wall_ms"]["text"], pair["wall_ratio"]["text"],
                                            pair["cpu_ratio"]["text"]))]


def terminal_rows(term, figures):
    """The terminal figures of one TERM: a typed character, and the full
    redraws against tmux's description of the same screen (goal: 1.1 times)."""
    rows = [("Bytes to the terminal for one typed character (%s)" % term,
             "%d bytes" % figures["typed_character_bytes"], "")]
    for screen in ("title_screen", "entry_screen"):
        redraw = figures[screen]
        rows.append(("Bytes for a full redraw of the %s (80 x 25, after a resize; %s)"
                     % (screen.replace("_", " "), term), "%d bytes" % redraw["redraw_bytes"],
                     "tmux's description (capture-pane -p -e -N): %d bytes, ratio %.2f (goal: 1.1 or less)%s"
                     % (redraw["description_bytes"], redraw["ratio"],
                        "" if redraw["cells_unchanged"] else "; CELLS CHANGED")))
    return rows


def main():
    folder = sys.argv[1]
    run = by_name(load(folder, "print_run_bench.json"))
    lookup = by_name(load(folder, "lookup_bench.json"))
    preview = by_name(load(folder, "preview_bench.json"))
    delivery = by_name(load(folder, "delivery_bench.json"))
    terminal = load(folder, "terminal_bytes.json")
    memory = load(folder, "session_memory.json")
    startup = load(folder, "startup_time.json")
    megabytes = run["printRun/file"]["MB"]

    def times(kind, against):
        return "%.2fx its time" % (ms(run["printRun/" + kind]) / ms(run[against]))

    rows = [
        ("Print run, 999 labels at size 5 (%.1f MB), into a capture file, in one process" % megabytes,
         rate(run["printRun/file"]),
         "write() in 64 KiB: %s, the run %s; dd of the same bytes as a process (bs=64K): %s; "
         "dd in blocks of one label: %s"
         % (rate(run["plainCopy/file"]), times("file", "plainCopy/file"), rate(run["dd/file"]),
            rate(run["dd/fileLabelBlocks"]))),
    ] + whole_process_rows(folder) + [
        ("Print run, the same, into a FIFO (a reader that takes everything)", rate(run["printRun/fifo"]),
         "write() in 64 KiB: %s, the run %s" % (rate(run["plainCopy/fifo"]), times("fifo", "plainCopy/fifo"))),
        ("Print run, the same, to a local socket (socket://127.0.0.1)", rate(run["printRun/socket"]),
         "write() in 64 KiB: %s, the run %s" % (rate(run["plainCopy/socket"]),
                                                  times("socket", "plainCopy/socket"))),
        ("Print run, the same, into /dev/null", rate(run["printRun/devNull"]),
         "write() in 64 KiB: " + rate(run["plainCopy/devNull"])),
        ("Lookup through all 11,999 slots, no match, through the search helper",
         "%.2f ms" % ms(lookup["BM_HelperLookupNoMatch11999Slots"]),
         "goal: under 1 ms; back to back: %.2f ms; the emulator alone, in one process: %.2f ms"
         % (ms(lookup["BM_HelperLookupNoMatchBackToBack"]), ms(lookup["BM_EmulatorLookupNoMatch11999Slots"]))),
        ("Lookup through the helper matching in slot 11,999 / in slot 1",
         "%.2f ms / %.3f ms" % (ms(lookup["BM_HelperLookupMatchInSlot11999"]),
                                ms(lookup["BM_HelperLookupMatchInSlot1"])), ""),
        ("Search helper started, with its first lookup", "%.1f ms" % ms(lookup["BM_HelperStartAndFirstLookup"]),
         "what the first lookup cost when the helper started at it"),
        ("First lookup of a session (slot 1), the helper started as the files loaded",
         "%.3f ms" % ms(lookup["BM_FirstLookupOfAHelperStartedAhead/iterations:40"]),
         "goal: within 2x a later lookup (slot 1): %.2fx"
         % (ms(lookup["BM_FirstLookupOfAHelperStartedAhead/iterations:40"]) / ms(lookup["BM_HelperLookupMatchInSlot1"]))),
        ("Emulator engine creation (one a lookup, while the program goes on)",
         "%.2f ms" % ms(lookup["BM_EngineCreation"]), ""),
        ("tavomire-print --database, a delivery of 1,000 different products (3 index files), per line",
         "%.2f ms" % (ms(delivery["BM_DeliveryList/iterations:3"]) / 1000),
         "1,000 lookups back to back through the helper: %.2f ms a line, the delivery %.2fx (goal: 1.5x or less); "
         "the whole program started afresh (--dry-run): %.2f ms a line"
         % (ms(delivery["BM_SteadyLookups/iterations:3"]) / 1000,
            ms(delivery["BM_DeliveryList/iterations:3"]) / ms(delivery["BM_SteadyLookups/iterations:3"]),
            ms(delivery["BM_WholeProgramDryRun/iterations:3"]) / 1000)),
        ("Start-up to the first screen", "%.1f ms" % startup["startup_ms"], "median of 21 starts"),
        ("Resident memory (VmRSS) at the main menu", "%.1f MiB" % (memory["main_menu_rss_kib"] / 1024),
         "goal: under 4.5 MiB (the memory image is made when the database flow first loads the files)"),
    ] + [row for term, figures in terminal.items() for row in terminal_rows(term, figures)] + [
        ("Peak memory (VmHWM), typical keyboard run", "%.1f MiB" % (memory["keyboard_run_kib"] / 1024),
         "goal: 16 MiB or less"),
        ("Peak memory, 999-label run at size 5", "%.1f MiB" % (memory["run_999_labels_size_5_kib"] / 1024),
         "goal: 16 MiB or less"),
        ("Peak memory, database run (3 index files, lookups, 2 labels)",
         "%.1f MiB" % (memory["database_run_kib"] / 1024),
         "goal: 16 MiB or less; the search helper beside it: %.1f MiB"
         % (memory["database_run_helper_kib"] / 1024)),
    ] + preview_rows(preview) + label_printer_rows(folder) + label_page_rows(folder)
    print("| Benchmark | Measured | Compared with |")
    print("|---|---|---|")
    for name, figure, note in rows:
        print("| %s | %s | %s |" % (name, figure, note))
    context = load(folder, "lookup_bench.json")["context"]
    build_type = "unknown"
    if len(sys.argv) > 2:
        with open(os.path.join(sys.argv[2], "CMakeCache.txt")) as cache:
            for line in cache:
                if line.startswith("CMAKE_BUILD_TYPE:"):
                    build_type = line.split("=", 1)[1].strip() or "RelWithDebInfo"   # the default
    print()
    print("Measured on %d CPUs at %d MHz (load average %.1f at the start), %s build."
          % (context["num_cpus"], context["mhz_per_cpu"], context.get("load_avg", [0])[0], build_type))


if __name__ == "__main__":
    main()
