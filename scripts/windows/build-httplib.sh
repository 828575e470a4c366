#!/usr/bin/env bash
# Puts cpp-httplib's single-file header from Debian's own source package, unchanged but for
# Debian's patches, into BUILD_DIR/httplib/include, where the Windows toolchain file lets CMake
# look; the --serve server compiles it with Winsock. Does nothing when this version is there.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath -m "${1:?usage: build-httplib.sh BUILD_DIR}")
# The exact source used; its licence ships with the program (scripts/windows/package.sh).
httplib_package=cpp-httplib
httplib_version=0.11.4+ds-1+deb12u1
prefix="$build/httplib"
stamp="$prefix/.built-$httplib_version"
[ -f "$stamp" ] && exit 0

source "$here/debian-source.sh"
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/licences"
echo "Taking httplib.h for Windows from Debian's $httplib_package $httplib_version source"
work="$build/httplib-source"
debian_source "$httplib_package" "$httplib_version" "$work"
cp "$work/source/httplib.h" "$prefix/include/"
cp "$work/source/LICENSE" "$prefix/licences/cpp-httplib.txt"
printf '%s %s\n' "$httplib_package" "$httplib_version" >"$prefix/SOURCE-VERSIONS"
touch "$stamp"
