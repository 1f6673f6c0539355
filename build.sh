#!/usr/bin/env bash
# Installs what the project needs on Debian 12, builds it, then starts the
# program (run) or runs the test suite (test). The test build treats warnings
# as errors. `--sanitize` builds with Clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in its own folder. `package` makes the Debian
# packages in build-package/ (a release build for /usr with Debian's build
# flags; further arguments go to cmake).
# KORVEL_JOBS sets how many jobs build and test at once (default: every core).
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-}
sanitize=OFF
build_dir=build
if [ "${2:-}" = "--sanitize" ]; then
  sanitize=ON
  build_dir=build-sanitize
fi

packages=(build-essential cmake ninja-build pkg-config qt6-base-dev libxcb1-dev libtiff-dev
          libpng-dev libjpeg62-turbo-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth locales
          libsane-dev libsane1 sane-utils
          poppler-utils qt6-pdf-dev desktop-file-utils appstream man-db doxygen)
# The sanitizer build is the one built with Clang, so the tree stays clean for both compilers.
[ "$sanitize" = ON ] && packages+=(clang libclang-rt-14-dev)
# CPack reads the libraries' dependencies with file and dpkg-shlibdeps.
[ "$mode" = package ] && packages+=(file dpkg-dev)
# A locale with a decimal comma, for the tests that the text of numbers does not follow it.
test_locale=de_DE.UTF-8

sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

install_test_locale() {
  locale -a | grep -qix "${test_locale/UTF-8/utf8}" && return
  if grep -q "^# *$test_locale UTF-8" /etc/locale.gen 2>/dev/null; then
    $sudo sed -i "s/^# *\($test_locale UTF-8\)/\1/" /etc/locale.gen
  else
    echo "$test_locale UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
  fi
  $sudo locale-gen
}

# Extra cmake settings come as arguments; KORVEL_TARGET names one target to build instead of all.
build() {
  local compiler=() target=()
  [ "$sanitize" = ON ] && compiler=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  [ -n "${KORVEL_TARGET:-}" ] && target=(--target "$KORVEL_TARGET")
  cmake -S . -B "$build_dir" -G Ninja -DKORVEL_SANITIZE=$sanitize "${compiler[@]}" "$@"
  cmake --build "$build_dir" -j "${KORVEL_JOBS:-$(nproc)}" "${target[@]}"
}

case "$mode" in
  run)
    install_packages
    KORVEL_TARGET=korvel_runtime build
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display: korvel-acquire runs on a virtual X display (xvfb-run) that nobody sees;" \
           "run ./build.sh run in a desktop session, or with ssh -X, to see its window." >&2
      exec xvfb-run -a "$build_dir/bin/korvel-acquire"
    fi
    exec "$build_dir/bin/korvel-acquire"
    ;;
  test)
    install_packages
    install_test_locale
    build -DKORVEL_WERROR=ON
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir "$build_dir" --output-on-failure -j "${KORVEL_JOBS:-$(nproc)}" --timeout 600
    ;;
  package)
    install_packages
    build_dir=build-package
    # Debian's own build flags, every hardening option included, and its
    # optimisation level (-O2) in place of CMake's -O3 for a release build.
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    cpp_flags=$(dpkg-buildflags --get CPPFLAGS)
    link_flags=$(dpkg-buildflags --get LDFLAGS)
    build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DKORVEL_BUILD_TESTS=OFF \
          -DKORVEL_BUILD_BENCH=OFF \
          -DCMAKE_C_FLAGS="$cpp_flags $(dpkg-buildflags --get CFLAGS)" \
          -DCMAKE_CXX_FLAGS="$cpp_flags $(dpkg-buildflags --get CXXFLAGS)" \
          -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
          -DCMAKE_EXE_LINKER_FLAGS="$link_flags" -DCMAKE_SHARED_LINKER_FLAGS="$link_flags" \
          -DCMAKE_MODULE_LINKER_FLAGS="$link_flags" -DKORVEL_INSTALL_SDK_REFERENCE=ON "${@:2}"
    (cd "$build_dir" && cpack)
    ;;
  *)
    echo "usage: $0 run|test [--sanitize] | package [cmake settings]" >&2
    exit 2
    ;;
esac
