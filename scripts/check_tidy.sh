#!/usr/bin/env bash
# Checks the house dialect that clang-format cannot see: clang-tidy-14 with
# .clang-tidy (the naming rules and a few checks for real faults) over every
# C++ file of the tree that BUILD_DIR compiles, and the headers they include,
# one clang-tidy a file, TIDY_JOBS at once (all cores when it is not set; a
# file that passed is looked at again only when it or a file of the tree it
# includes has changed); then, in
# every C++ file of the tree, fixed-width types without std::, no kName
# constants and #pragma once as the first line of a header.
# Usage: scripts/check_tidy.sh [SOURCE_DIR [BUILD_DIR]]   (BUILD_DIR: SOURCE_DIR/build)
set -euo pipefail
source_dir=$(cd "${1:-$(dirname "$0")/..}" && pwd)
build_dir=$(cd "${2:-$source_dir/build}" && pwd)
cd "$source_dir"

tidy=$(command -v clang-tidy-14 || true)
if [[ -z "$tidy" ]]; then
  echo "check_tidy: clang-tidy-14 is not installed (scripts/bootstrap.sh --with-tests)" >&2
  exit 1
fi
if [[ ! -f "$build_dir/compile_commands.json" ]]; then
  echo "check_tidy: $build_dir/compile_commands.json is missing (configure the build first)" >&2
  exit 1
fi

# Paths the dialect does not hold (a pattern); none: every file of the tree
# is held to it.
exempt='^$'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tree's files that the build compiles, each once (the build's own
# generated sources are checked through the files that include them), less
# those that passed before and whose text, and that of every file of the
# tree they include, is the same (BUILD_DIR/check_tidy.cache; a file not
# built yet is always checked).
cache=$build_dir/check_tidy.cache
ninja -C "$build_dir" -t deps > "$work/deps" 2>/dev/null || true
python3 - "$source_dir" "$build_dir" "$exempt" "$cache" "$work" "$("$tidy" --version | tr '\n' ' ')" <<'EOF'
import hashlib, json, os, re, shlex, sys
source, build, skip, cache, work, version = sys.argv[1] + "/", sys.argv[2] + "/", *sys.argv[3:]
deps, current = {}, None
for line in open(os.path.join(work, "deps"), errors="replace"):
    if line.startswith("    ") and current is not None:
        deps[current].append(line.strip())
    elif ": #deps" in line:
        current = os.path.normpath(os.path.join(build, line.split(": #deps")[0])) if "(VALID)" in line else None
        if current is not None:
            deps[current] = []
common = hashlib.sha256(version.encode())
for name in (os.path.join(source, "scripts", "check_tidy.sh"), os.path.join(source, ".clang-tidy")):
    common.update(open(name, "rb").read())
def key(entry):
    command = entry.get("command") or " ".join(entry.get("arguments", []))
    words = shlex.split(command)
    output = entry.get("output") or (words[words.index("-o") + 1] if "-o" in words else None)
    files = deps.get(os.path.normpath(os.path.join(entry["directory"], output))) if output else None
    if not files:
        return None
    digest = common.copy()
    digest.update(command.encode())
    for name in files:
        if not name.startswith("/usr/"):
            try:
                digest.update(name.encode() + b"\0" + open(name, "rb").read())
            except OSError:
                return None
    return digest.hexdigest()
passed = {}
if os.path.exists(cache):
    passed = dict(line.split() for line in open(cache) if len(line.split()) == 2)
seen, keys, checked, kept = set(), {}, [], []
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if not path.startswith(source) or path.startswith(build) or path in seen:
        continue
    seen.add(path)
    name = path[len(source):]
    if re.search(skip, name):
        continue
    keys[name] = key(entry)
    if keys[name] is not None and passed.get(name) == keys[name]:
        kept.append(name)
    else:
        checked.append(name)
open(os.path.join(work, "checked"), "w").write("".join(n + "\n" for n in checked))
open(os.path.join(work, "kept"), "w").write("".join("%s %s\n" % (n, keys[n]) for n in kept))
open(os.path.join(work, "keys"), "w").write("".join("%s %s\n" % (n, k) for n, k in keys.items() if k))
EOF

# One clang-tidy a file, TIDY_JOBS (ctest passes the jobs it gave the test) or all cores at once.
xargs -a "$work/checked" -P "${TIDY_JOBS:-$(nproc)}" -I{} sh -c \
  'out="$4/$(echo "$3" | tr / _)"; "$1" -p "$2" --quiet "$3" > "$out.out" 2>&1; echo $? > "$out.rc"' \
  sh "$tidy" "$build_dir" {} "$work"

# A diagnostic is reported once, under its path in the tree (headers are
# included through BUILD_DIR/include-roots/NAME/NAME/); a file passes when
# none of its diagnostics is in a checked file and clang-tidy did not fail
# on it otherwise. The cache keeps the files that passed.
python3 - "$source_dir" "$build_dir" "$exempt" "$cache" "$work" > "$work/tidy" <<'EOF'
import os, re, sys
source, build, skip, cache, work = sys.argv[1] + "/", sys.argv[2] + "/", *sys.argv[3:]
diagnostic = re.compile(r"^(\S[^:]*):(\d+):(\d+): (warning|error): ")
keys = dict(line.split() for line in open(os.path.join(work, "keys")))
passed = [line for line in open(os.path.join(work, "kept"))]
reported = []
for name in open(os.path.join(work, "checked")).read().split():
    base = os.path.join(work, name.replace("/", "_"))
    text = open(base + ".out", errors="replace").read().splitlines()
    status = int(open(base + ".rc").read().strip() or 1)
    found = 0
    mine = []
    for line in text:
        match = diagnostic.match(line)
        if match:
            found += 1
            path = re.sub("^" + re.escape(build) + "include-roots/[^/]+/", "", match.group(1))
            path = path[len(source):] if path.startswith(source) else path
            if not re.search(skip, path):
                mine.append(path + line[len(match.group(1)):])
        elif line.startswith("Error while processing"):
            mine.append(line)
    if status != 0 and found == 0 and not mine:
        mine.append("%s: clang-tidy failed (status %d): %s" % (name, status, " | ".join(text[-3:])))
    for line in mine:
        if line not in reported:
            reported.append(line)
    if not mine and name in keys:
        passed.append("%s %s\n" % (name, keys[name]))
open(cache, "w").write("".join(passed))
print("".join(line + "\n" for line in reported), end="")
EOF

# The dialect in the text of every C++ file of the tree.
mapfile -t sources < <( (git ls-files '*.cpp' '*.h' 2>/dev/null ||
  find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||') | grep -Ev "$exempt")
if ((${#sources[@]} == 0)); then
  echo "check_tidy: no C++ files found in $source_dir" >&2
  exit 1
fi
{
  grep -nHE '\bstd::u?int(8|16|32|64|ptr)_t\b|\bstd::(size|ptrdiff)_t\b' "${sources[@]}" |
    sed 's/$/   [dialect: fixed-width types and size_t without std::]/' || true
  grep -nHP '(?<![:\w])k[A-Z][A-Za-z0-9]*\s*(=|\{|\[|,|;|\))' "${sources[@]}" | grep -v '^[^:]*:[0-9]*: *//' |
    sed 's/$/   [dialect: constants are lowerCamel, not kName]/' || true
  for header in "${sources[@]}"; do
    if [[ $header == *.h && $(head -n 1 "$header") != "#pragma once" ]]; then
      echo "$header:1: the first line is not #pragma once   [dialect: #pragma once first]"
    fi
  done
} > "$work/dialect"

problems=$(($(wc -l < "$work/tidy") + $(wc -l < "$work/dialect")))
if ((problems)); then
  cat "$work/tidy" "$work/dialect"
  echo "check_tidy: $problems problems (see .clang-tidy and the README's conventions)" >&2
  exit 1
fi
echo "house dialect holds in $(($(wc -l < "$work/checked") + $(wc -l < "$work/kept"))) compiled files" \
  "($(wc -l < "$work/kept") unchanged since they passed) and ${#sources[@]} sources"
