#!/usr/bin/env bash
# The development files installed under PREFIX, used as a developer outside
# this tree would: the installed example copied into an empty folder and built
# with CMake, only CMAKE_PREFIX_PATH pointing at PREFIX, and with pkg-config
# alone. Each build lists the demonstration devices and scans the first, and
# the feeder of the one named, into multi-page PDFs.
# Usage: tests/e2e/check_installed_sdk.sh PREFIX [BUILD]: with BUILD, that
# build folder is installed into the folder PREFIX, emptied first, staged as
# a packager does (DESTDIR, so folders given as absolute paths, the standard
# TWAIN folder among them, land there too); its configured prefix inside the
# stage is then the prefix used.
set -euo pipefail
prefix=$1
if [ $# -eq 2 ]; then
  configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$2/CMakeCache.txt")
  [[ "$1" == /* && "$configured" == /* ]] || { echo "check-installed-sdk: absolute folders only" >&2; exit 1; }
  rm -rf "$1"
  DESTDIR="$1" cmake --install "$2" >/dev/null
  prefix=$1$configured
fi
prefix=$(realpath "$prefix")
unset KORVEL_WINDIR KORVEL_DSM_LOG

fail() { echo "check-installed-sdk: $*" >&2; exit 1; }

examples=("$prefix"/share/doc/*/examples/scan-to-pdf)
[ -f "${examples[0]}/CMakeLists.txt" ] || fail "no example scan-to-pdf under $prefix"
pc_files=("$prefix"/lib/*/pkgconfig/korvel-scan.pc "$prefix"/lib/pkgconfig/korvel-scan.pc)
pc_dir=""
for pc in "${pc_files[@]}"; do
  [ -f "$pc" ] && pc_dir=$(dirname "$pc")
done
[ -n "$pc_dir" ] || fail "no korvel-scan.pc under $prefix"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Only the installed sources and no SANE backend: nothing else on the machine
# takes part (no backend probes the network), and the user's folders are the
# check's own.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
export SANE_CONFIG_DIR=$work/sane KORVEL_DSM_STANDARD_DIR=
mkdir -p "$HOME" "$SANE_CONFIG_DIR"
: >"$SANE_CONFIG_DIR/dll.conf"
cp -r "${examples[0]}" "$work/source"

# A PDF of PAGES pages from the example built at BUILT; the first listed
# source when no source is named.
scan() {
  local built=$1 pages=$2 pdf=$work/scan-$RANDOM.pdf
  shift 2
  local listing
  listing=$("$built" "$pdf" "$@") || fail "$built $* failed"
  echo "$listing"
  for device in "Korvel Demo Flatbed" "Korvel Demo Office Scanner"; do
    grep -qF "$device" <<<"$listing" || fail "$built does not list \"$device\""
  done
  local found
  found=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
  [ "$found" = "$pages" ] || fail "$built $* wrote $found pages instead of $pages"
}

cmake -S "$work/source" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
found_at=$(sed -n 's/^KorvelScan_DIR:PATH=//p' "$work/cmake/CMakeCache.txt")
[[ "$found_at" == "$prefix"/* ]] || fail "CMake found KorvelScan at $found_at, not under $prefix"
cmake --build "$work/cmake"
scan "$work/cmake/scan-to-pdf" 1
scan "$work/cmake/scan-to-pdf" 2 "Korvel Demo Office Scanner"

export PKG_CONFIG_LIBDIR=$pc_dir
c++ -std=c++20 -o "$work/pkg-config-scan-to-pdf" "$work/source/main.cpp" \
    $(pkg-config --cflags --libs korvel-scan)
LD_LIBRARY_PATH=$(pkg-config --variable=libdir korvel-scan)
export LD_LIBRARY_PATH
scan "$work/pkg-config-scan-to-pdf" 1
scan "$work/pkg-config-scan-to-pdf" 2 "Korvel Demo Office Scanner"
echo "check-installed-sdk: the installed example builds with CMake and with pkg-config and scans multi-page PDFs"
