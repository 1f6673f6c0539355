#!/usr/bin/env bash
# Builds the fuzz targets with Clang and libFuzzer in build-fuzz/ and runs
# each for a fixed time on its seed corpus; any crash, leak, sanitizer report
# or time-out fails the run. FUZZ_SECONDS sets the time per target (30).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-30}
packages=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKORVEL_FUZZ=ON \
  -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_BENCH=OFF
cmake --build build-fuzz --target korvel_fuzzers -j "${KORVEL_JOBS:-$(nproc)}"

# The corpus in the tree stays as it is; what a run adds and any reproducer
# it finds go to build-fuzz/run/.
work=build-fuzz/run
rm -rf "$work"
for corpus in fuzz/corpus/*/; do
  target=$(basename "$corpus")
  mkdir -p "$work/$target"
  echo "== $target: ${seconds} s"
  if ! build-fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
    -artifact_prefix="$work/$target-" -print_final_stats=1 \
    "$work/$target" "$corpus" > "$work/$target.log" 2>&1; then
    tail -n 60 "$work/$target.log"
    echo "$target failed; reproducers:" "$work/$target"-*
    exit 1
  fi
  tail -n 3 "$work/$target.log"
done
