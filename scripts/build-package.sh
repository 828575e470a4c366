#!/usr/bin/env bash
# Builds the Debian package in its own build folder with Debian's hardening flags, then shows what
# lintian says about it. Usage: build-package.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: build-package.sh BUILD_DIR}
cd "$(dirname "$0")/.."

# The flags Debian's own packages are built with (fortify, stack protector, relro, bindnow, PIE),
# so that lintian judges the binaries as it would judge a distribution's.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS

# Build type None: the flags above are the whole optimisation and debug choice, as in Debian.
# CPack would otherwise build every target, tests and benchmarks with them, before it installs;
# the build below makes exactly what is installed.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target morqa-capture morqa-sim morqa_man_pages morqa_changelog
rm -f "$build"/morqa-capture_*.deb
(cd "$build" && cpack -G DEB)

deb=$(ls "$build"/morqa-capture_*.deb)
echo "Built $deb"
# lintian's findings are shown, not judged here: make test-package fails on errors and warnings.
lintian --display-info --pedantic "$deb" || true
