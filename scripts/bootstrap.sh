#!/usr/bin/env bash
# Installs what the project needs from Debian's archive (as root), or says
# which apt-get line to run, then configures the build directory given.
# Usage: scripts/bootstrap.sh [--with-tests] [--with-font-generator] [BUILD_DIR [cmake options...]]
#   (no option)            what building and running the programs needs; a new
#                          BUILD_DIR is configured without tests and benchmarks
#   --with-tests           also what the tests, the benchmarks and fuzzing need;
#                          BUILD_DIR is configured with tests and benchmarks
#                          (also one that `make run` configured without them)
#   --with-font-generator  also the fonts tools/preview/fontgen/make_draft_font.py reads
# Later cmake options win over these defaults.
set -euo pipefail
cd "$(dirname "$0")/.."

# Building and running: the compiler and build tools, the terminal library,
# the CPU emulator, the CUPS client library for printer queues (the program
# loads libcups.so.2, which comes with the header, only when a queue is
# printed to), zlib and zbar for the preview, nasm for our routines; zint's
# encoder, FreeType and the DejaVu fonts for the labels drawn for rendered
# printers (zbar also reads those pages back before they are sent).
packages=(
  build-essential cmake ninja-build pkg-config nasm
  libncurses-dev libunicorn-dev libcups2-dev libzbar-dev zlib1g-dev
  libzint-dev libfreetype-dev fonts-dejavu-core
)
# The tests, benchmarks and fuzzing: tmux and python3 drive the real binary,
# zbarimg and pdftoppm read rendered labels, cairo reads the preview's PNG
# files back in its tests, groff checks the manual pages,
# clang-14 builds the fuzz targets and compiles the tree in CI, clang-format and
# clang-tidy check the house style,
# cupsd and the CUPS commands run a private print server for the queue tests,
# strace kills tavomire-mkdb at each of its system calls in its tests,
# time measures the memory a printer's hostile answers leave the program, and
# a 999-label run's peak in bench/label_printer_run.py.
test_packages=(
  libcairo2-dev python3 tmux zbar-tools poppler-utils groff-base cups-daemon cups-client strace time
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 clang-format-14 clang-tidy-14 libclang-rt-14-dev libfuzzer-14-dev
  lprint cups cups-filters cups-ipp-utils  # label printers and CUPS drivers for the rendered-printer tests
  dbus-daemon  # a bus of its own for the IPP Everywhere reference printer's DNS-SD in its tests
  zint barcode  # bench/preview_bench.cpp and bench/label_page_vs_zint.py compare with these; no program uses them
)
font_packages=(python3 xfonts-base)

with_tests=0
while (($#)) && [[ $1 == --* ]]; do
  case $1 in
    --with-tests) with_tests=1; packages+=("${test_packages[@]}") ;;
    --with-font-generator) packages+=("${font_packages[@]}") ;;
    *) echo "bootstrap: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk 'NF && !seen[$0]++')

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
(($#)) || exit 0
build_dir=$1
shift
tests=$([[ $with_tests == 1 ]] && echo ON || echo OFF)
if [[ ! -f "$build_dir/build.ninja" ]]; then
  cmake -S . -B "$build_dir" -G Ninja -DTAVOMIRE_TESTS=$tests -DTAVOMIRE_BENCHMARKS=$tests "$@" >/dev/null
else
  # A configured BUILD_DIR keeps its settings but takes the options given.
  options=()
  if [[ $tests == ON ]] && grep -q '^TAVOMIRE_TESTS:BOOL=OFF$' "$build_dir/CMakeCache.txt"; then
    options=(-DTAVOMIRE_TESTS=ON -DTAVOMIRE_BENCHMARKS=ON)
  fi
  options+=("$@")
  if ((${#options[@]})); then cmake -S . -B "$build_dir" "${options[@]}" >/dev/null; fi
fi
