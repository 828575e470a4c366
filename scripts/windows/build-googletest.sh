#!/usr/bin/env bash
# Builds GoogleTest for the Windows cross build from the sources Debian ships (libgtest-dev) and
# installs it into BUILD_DIR/googletest, where the toolchain file looks for it.
set -euo pipefail
build=$(realpath -m "${1:?usage: build-googletest.sh BUILD_DIR}")
root=$(cd "$(dirname "$0")/../.." && pwd)
src=/usr/src/googletest
stamp="$build/googletest/.built"
[ -f "$stamp" ] && exit 0

cmake -S "$src" -B "$build/googletest-build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX="$build/googletest" \
  >/dev/null
cmake --build "$build/googletest-build" -j "${JOBS:-$(nproc)}" >/dev/null
cmake --install "$build/googletest-build" >/dev/null
touch "$stamp"
