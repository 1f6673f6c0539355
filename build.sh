#!/usr/bin/env bash
# Installs what the project needs on Debian 12, builds it, then starts the
# program (run) or runs the test suite (test). `--sanitize` builds with
# AddressSanitizer and UndefinedBehaviorSanitizer in its own folder.
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-}
sanitize=OFF
build_dir=build
if [ "${2:-}" = "--sanitize" ]; then
  sanitize=ON
  build_dir=build-sanitize
fi

packages=(build-essential cmake ninja-build pkg-config qt6-base-dev libtiff-dev libpng-dev
          libjpeg62-turbo-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth)

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

build() {
  cmake -S . -B "$build_dir" -G Ninja -DKORVEL_SANITIZE=$sanitize
  cmake --build "$build_dir" -j "$(nproc)"
}

case "$mode" in
  run)
    install_packages
    build
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      exec xvfb-run -a "$build_dir/bin/korvel-acquire"
    fi
    exec "$build_dir/bin/korvel-acquire"
    ;;
  test)
    install_packages
    build
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 600
    ;;
  *)
    echo "usage: $0 run|test [--sanitize]" >&2
    exit 2
    ;;
esac
