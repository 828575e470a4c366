#!/usr/bin/env bash
# Builds libpng and giflib for 64-bit Windows with MinGW-w64 from Debian's own source packages,
# unchanged, as static libraries in BUILD_DIR/image-libs (include/, lib/), where the Windows
# toolchain file lets CMake's FindPNG and FindGIF look. zlib is Debian's own build for MinGW
# (libz-mingw-w64-dev), linked statically too. Does nothing when these versions are already there.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath -m "${1:?usage: build-image-libs.sh BUILD_DIR}")
# The exact sources built; their licences ship with the program (scripts/windows/package.sh).
png_package=libpng1.6
png_version=1.6.39-2+deb12u5
gif_package=giflib
gif_version=5.2.1-2.5+deb12u1
prefix="$build/image-libs"
stamp="$prefix/.built-$png_version-$gif_version"
[ -f "$stamp" ] && exit 0

source "$here/debian-source.sh"
host=x86_64-w64-mingw32
mingw=/usr/$host
jobs=${JOBS:-$(nproc)}
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib" "$prefix/licences"

echo "Building libpng for Windows from Debian's $png_package $png_version source"
png_work="$build/libpng-build"
debian_source "$png_package" "$png_version" "$png_work"
(
  cd "$png_work/source"
  ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static --disable-tools \
    CPPFLAGS="-I$mingw/include" LDFLAGS="-L$mingw/lib"
  make -j "$jobs"
  make install
) >"$png_work/build.log" 2>&1 || {
  echo "build-image-libs: libpng did not build for Windows; the end of $png_work/build.log:" >&2
  tail -n 20 "$png_work/build.log" >&2
  exit 1
}
cp "$png_work/source/LICENSE" "$prefix/licences/libpng.txt"

echo "Building giflib for Windows from Debian's $gif_package $gif_version source"
gif_work="$build/giflib-build"
debian_source "$gif_package" "$gif_version" "$gif_work"
# giflib has a plain Makefile whose default goal also makes a shared library and the tools:
# only the static library is made here.
(
  cd "$gif_work/source"
  make -j "$jobs" CC=$host-gcc AR=$host-ar CFLAGS="-std=gnu99 -O2 -Wall" libgif.a
  cp gif_lib.h "$prefix/include/"
  cp libgif.a "$prefix/lib/"
) >"$gif_work/build.log" 2>&1 || {
  echo "build-image-libs: giflib did not build for Windows; the end of $gif_work/build.log:" >&2
  tail -n 20 "$gif_work/build.log" >&2
  exit 1
}
cp "$gif_work/source/COPYING" "$prefix/licences/giflib.txt"
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$prefix/licences/zlib.txt"

printf '%s %s\n' "$png_package" "$png_version" "$gif_package" "$gif_version" >"$prefix/SOURCE-VERSIONS"
touch "$stamp"
