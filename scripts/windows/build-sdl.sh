#!/usr/bin/env bash
# Builds SDL 1.2 for 64-bit Windows with MinGW-w64 from Debian's own source package, unchanged,
# and installs it into BUILD_DIR/sdl (SDL.dll, its import library, headers and sdl-config), where
# the Windows build looks for it. Does nothing when that version is already there.
#
# SDL's start-up code would otherwise send the program's standard output and error to files
# beside the .exe (--disable-stdio-redirect): its messages go to the console, as on Linux.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath -m "${1:?usage: build-sdl.sh BUILD_DIR}")
# The exact source the shipped SDL.dll is built from; its licence asks that users can get it.
package=libsdl1.2
version=1.2.15+dfsg2-8
prefix="$build/sdl"
stamp="$prefix/.built-$version"
[ -f "$stamp" ] && exit 0

source "$here/debian-source.sh"
work="$build/sdl-build"
echo "Building SDL for Windows from Debian's $package $version source"
debian_source "$package" "$version" "$work"
rm -rf "$prefix"
log="$work/build.log"
(
  cd "$work/source"
  ./configure --host=x86_64-w64-mingw32 --prefix="$prefix" --disable-stdio-redirect \
    --disable-static --enable-shared
  make -j "${JOBS:-$(nproc)}"
  make install
) >"$log" 2>&1 || {
  echo "build-sdl: SDL did not build for Windows; the end of $log:" >&2
  tail -n 20 "$log" >&2
  exit 1
}
cp "$work/source/COPYING" "$prefix/COPYING-SDL.txt"
echo "$package $version" >"$prefix/SOURCE-VERSION"
touch "$stamp"
