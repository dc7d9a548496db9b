#!/usr/bin/env bash
# Checks the house dialect that clang-format cannot see: clang-tidy-14 with
# .clang-tidy (the naming rules and a few checks for real faults) over every
# C++ file of the tree that BUILD_DIR compiles, and the headers they include,
# one clang-tidy a file, all cores at once; then, in every C++ file of the
# tree, fixed-width types without std::, no kName constants and #pragma once
# as the first line of a header.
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

# Files not yet held to the dialect: the preview and its unit tests, which
# are being brought into it on their own branch; the lead enables them here
# once that work is merged.
not_yet='^(tools/preview/|tests/unit/preview_)'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tree's files that the build compiles, each once (the build's own
# generated sources are checked through the files that include them).
python3 - "$build_dir/compile_commands.json" "$source_dir" "$build_dir" > "$work/files" <<'EOF'
import json, os, sys
entries, source, build = json.load(open(sys.argv[1])), sys.argv[2] + "/", sys.argv[3] + "/"
seen = set()
for entry in entries:
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(source) and not path.startswith(build) and path not in seen:
        seen.add(path)
        print(path[len(source):])
EOF
grep -Ev "$not_yet" "$work/files" > "$work/checked" || true

# One clang-tidy a file. A diagnostic is reported once, under the path of the
# tree (headers are included through build/include-roots/NAME/NAME/).
xargs -a "$work/checked" -P "$(nproc)" -I{} sh -c \
  '"$1" -p "$2" --quiet "$3" > "$4/$(echo "$3" | tr / _).out" 2>&1 || true' \
  sh "$tidy" "$build_dir" {} "$work"
cat "$work"/*.out 2>/dev/null | awk -v src="$source_dir/" -v bld="$build_dir/" -v skip="$not_yet" '
  /^[^ ].*:[0-9]+:[0-9]+: (warning|error): / {
    line = $0
    sub("^" bld "include-roots/[^/]+/", "", line)
    sub("^" src, "", line)
    keep = line !~ skip
    if (keep && !(line in seen)) { seen[line] = 1; print line }
    next
  }
  /^Error while processing|^error: / { print; next }
' > "$work/tidy"

# The dialect in the text of every C++ file of the tree.
mapfile -t sources < <( (git ls-files '*.cpp' '*.h' 2>/dev/null ||
  find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||') | grep -Ev "$not_yet")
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
    [[ $header == *.h && $(head -n 1 "$header") != "#pragma once" ]] &&
      echo "$header:1: the first line is not #pragma once   [dialect: #pragma once first]"
  done
} > "$work/dialect"

problems=$(($(wc -l < "$work/tidy") + $(wc -l < "$work/dialect")))
if ((problems)); then
  cat "$work/tidy" "$work/dialect"
  echo "check_tidy: $problems problems (see .clang-tidy and the README's conventions)" >&2
  exit 1
fi
echo "house dialect holds in $(wc -l < "$work/checked") compiled files and ${#sources[@]} sources"
