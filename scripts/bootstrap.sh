#!/usr/bin/env bash
# Installs what the project needs from Debian's archive (as root), or says
# which apt-get line to run, then configures the build directory given.
# Usage: scripts/bootstrap.sh BUILD_DIR [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config python3 tmux
  libncurses-dev libunicorn-dev libcairo2-dev libzbar-dev zlib1g-dev zbar-tools nasm
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 clang-format-14 libclang-rt-14-dev libfuzzer-14-dev xfonts-base locales
  poppler-utils groff-base
  zint barcode  # the preview benchmark compares with these; no program uses them
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "bootstrap: installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "bootstrap: missing Debian packages; run:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

# The program needs a UTF-8 locale; C.UTF-8 is always there on Debian.
build_dir=${1:-build}
shift || true
if [[ ! -f "$build_dir/build.ninja" ]]; then
  cmake -S . -B "$build_dir" -G Ninja "$@" >/dev/null
fi
