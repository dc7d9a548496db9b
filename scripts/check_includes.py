#!/usr/bin/env python3
"""Checks the include rules of the layers (README, "Architecture").

  base/        the failure type and error numbers: the standard library only
  platform/    interfaces and backends: the base; only terminal/ and linux/
               include system, terminal-library or emulator headers, and of
               those not the files of pure logic (the key decoder)
  subsystems/  pure subsystems: the base and the platform's interfaces; of
               outside libraries only those of pure computation, each in
               the one file the table below names (zint, FreeType and zbar
               for the labels of rendered printers, zlib for the label
               printers' languages)
  screens/     the steps and the session: the layers below
  program/     start-up, the loop and main: everything; only main.cpp picks
               the Linux backend

Every quoted include is written from the top of the tree and names a file
that exists; no folder of the program includes one above it, and the graph
of folders (one node per folder and sub-folder) has no cycle. A screen
folder's steps header (screens/FOLDER/*_steps.h, gathered by screens/steps.h)
declares steps only and includes nothing but screens/step.h and the base; the
steps of the folders name each other, and including such a header adds no
edge to the graph, as the one header of every step did before. The search
helper (helper/) sees the base, the platform and its contract with the
program (helper_contract/: the protocol and the call frame), which includes
the standard library only and of the layers is included by platform/linux/
alone; so no folder includes one that includes it back. The stand-alone
tools, the tests, the fuzz targets and the benchmarks may include what they
need. Prints each broken rule with its file and line; exit status 1 if any.
Usage: check_includes.py [SOURCE_DIR]
"""
import os
import re
import sys

import tree_check

LAYERS = ["base", "platform", "subsystems", "screens", "program"]

# The headers of the C++ standard library (and the C headers in their C++
# form): all the core may include from outside the tree.
STANDARD = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp
csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception
execution expected filesystem format forward_list fstream functional future initializer_list iomanip
ios iosfwd iostream istream iterator latch limits list locale map memory memory_resource mutex new
numbers numeric optional ostream queue random ranges ratio regex scoped_allocator semaphore set
shared_mutex source_location span sstream stack stdexcept stop_token streambuf string string_view
syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set utility
valarray variant vector version
""".split())

# Which top folders each layer's files may include.
ALLOWED = {
    "base": {"base"},
    "platform": {"base", "platform"},
    "subsystems": {"base", "platform", "subsystems"},
    "screens": {"base", "platform", "subsystems", "screens"},
    "program": {"base", "platform", "subsystems", "screens", "program"},
    "tools": {"base", "platform", "subsystems", "asm", "tools"},
    "asm": {"asm"},
    "helper": {"base", "platform", "helper_contract", "helper"},
    "helper_contract": {"helper_contract"},
}
# The contract with the search helper, what both the helper and the side
# calling it (platform/linux/sandboxed_far_caller) include: the standard
# library only. Of the layers, only platform/linux/ includes it.
HELPER_CONTRACT = "helper_contract/"
HELPER_CONTRACT_USERS = ("platform/linux/",)
# Files inside the backends that are pure logic all the same: they include the
# standard library only, wherever they sit.
PURE_FILES = ("platform/terminal/key_decoder.h", "platform/terminal/key_decoder.cpp")
# The outside libraries of pure computation that subsystems call, each in one
# file: zint's encoders for the modules of a symbol, FreeType for the type set
# 1-bit, zbar, which reads every page back before it is printed, and zlib for
# ZPL's Z64 graphics. They read and write nothing but memory, so the code
# around them stays pure.
LIBRARY_FILES = {
    "subsystems/symbology/symbol_modules.cpp": {"zint.h"},
    "subsystems/label_type/type_face.cpp": {"ft2build.h", "freetype/freetype.h"},
    "subsystems/label_pages/label_page_check.cpp": {"zbar.h"},
    "subsystems/label_languages/zpl_label.cpp": {"zlib.h"},
}
# Parts of platform/ that only the platform itself and main may include.
BACKENDS = ("platform/linux/", "platform/terminal/")
# The steps header of a screen folder, and what it may include.
STEPS_HEADER = re.compile(r"^screens/[^/]+/[^/]+_steps\.h$")
STEPS_HEADER_INCLUDES = ("screens/step.h", "base/")
CHECKED_EXTENSIONS = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def node_of(path):
    """The folder node of a file: its directory, below the top of the tree."""
    return os.path.dirname(path)


def check(root):
    problems = []
    edges = {}
    for top in sorted(os.listdir(root)):
        if top.startswith(".") or top.startswith("build") or not os.path.isdir(os.path.join(root, top)):
            continue
        for directory, subdirs, files in os.walk(os.path.join(root, top)):
            subdirs[:] = sorted(d for d in subdirs if not d.startswith("."))
            for name in sorted(files):
                if name.endswith(CHECKED_EXTENSIONS):
                    path = os.path.relpath(os.path.join(directory, name), root)
                    problems += check_file(root, path, edges)
    problems += find_cycle(edges)
    problems += ungathered_steps_headers(root)
    return problems


def ungathered_steps_headers(root):
    """Every steps header is included by screens/steps.h, which lists every step number."""
    screens = os.path.join(root, "screens")
    if not os.path.isdir(screens):
        return []
    headers = sorted(f"screens/{d}/{n}" for d in os.listdir(screens) if os.path.isdir(os.path.join(screens, d))
                     for n in os.listdir(os.path.join(screens, d)) if STEPS_HEADER.match(f"screens/{d}/{n}"))
    gathered = set()
    gatherer = os.path.join(screens, "steps.h")
    if os.path.isfile(gatherer):
        with open(gatherer, encoding="utf-8") as f:
            gathered = {m.group(2) for m in map(INCLUDE.match, f) if m}
    return [f"screens/steps.h: does not gather {h}" for h in headers if h not in gathered]


def check_file(root, path, edges):
    problems = []
    top = path.split("/")[0]
    in_platform_core = top == "platform" and not path.startswith(BACKENDS)
    pure = path in PURE_FILES or path.startswith(HELPER_CONTRACT)
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, target = m.groups()
            where = f"{path}:{number}: "
            if kind == "<":
                if target in STANDARD or target in LIBRARY_FILES.get(path, ()):
                    continue
                if not pure and (top not in LAYERS or (top == "platform" and not in_platform_core)):
                    continue
                problems.append(where + f"<{target}> is not a standard library header; "
                                + ("this file is pure logic" if pure else
                                   "only platform/terminal/ and platform/linux/ include system headers"))
                continue
            if ".." in target.split("/") or target.startswith("/"):
                problems.append(where + f'"{target}" must be written from the top of the tree')
                continue
            if not os.path.isfile(os.path.join(root, target)):
                if not target.startswith("asm/routine_bytes"):   # generated at build time
                    problems.append(where + f'"{target}" names no file of the tree')
                continue
            if STEPS_HEADER.match(path) and not target.startswith(STEPS_HEADER_INCLUDES):
                problems.append(where + f"a steps header includes only screens/step.h and base/ ({target})")
                continue
            target_top = target.split("/")[0]
            allowed = ALLOWED.get(top)
            if target.startswith(HELPER_CONTRACT) and top in LAYERS:
                if not path.startswith(HELPER_CONTRACT_USERS):
                    problems.append(where + f"of the layers, only platform/linux/ includes the helper's contract ({target})")
                    continue
            elif allowed is not None and target_top not in allowed:
                problems.append(where + f"{top}/ may not include {target_top}/ ({target})")
                continue
            if target.startswith(BACKENDS) and top in LAYERS:
                backend_user = (top == "platform" and not in_platform_core) or path == "program/main.cpp"
                if not backend_user:
                    problems.append(where + f"only the Linux backend and program/main.cpp include {target}")
                    continue
            if target.startswith("platform/headless/") and top in LAYERS and top != "platform":
                problems.append(where + f"the headless backend is for tests only ({target})")
                continue
            if top in LAYERS and target_top in LAYERS and not STEPS_HEADER.match(target):
                a, b = node_of(path), node_of(target)
                if a != b:
                    edges.setdefault(a, {}).setdefault(b, where.rstrip(": "))
    return problems


def find_cycle(edges):
    """One problem line per cycle found in the folder graph."""
    state, stack, problems = {}, [], []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(edges.get(node, {})):
            if state.get(nxt) == "open":
                cycle = stack[stack.index(nxt):] + [nxt]
                detail = ", ".join(f"{a} -> {b} ({edges[a][b]})" for a, b in zip(cycle, cycle[1:]))
                problems.append("folder cycle: " + detail)
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = "done"

    for node in sorted(edges):
        if node not in state:
            visit(node)
    return problems


if __name__ == "__main__":
    sys.exit(tree_check.run(check, "include rules hold", "include rule(s) broken"))
