#!/usr/bin/env bash
# Checks that every C++ file of the tree is in the house style (.clang-format).
# To apply it: clang-format -i $(git ls-files '*.cpp' '*.h')
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
formatter=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -z "$formatter" ]]; then
  echo "check_style: clang-format is not installed" >&2
  exit 1
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
"$formatter" --dry-run -Werror "${files[@]}"
echo "house style holds in ${#files[@]} files"
