#!/usr/bin/env bash
# Packs a Windows build into DIST_DIR/morqa-capture-<version>-win64.zip: the viewer and SDL.dll
# (both stripped), the README for Windows users and the licence texts of what is in them; and the
# same files into the installer DIST_DIR/morqa-capture-<version>-win64-setup.exe (makensis, from
# packaging/windows/installer.nsi).
set -euo pipefail
here=$(dirname "$(realpath "$0")")
root=$(cd "$here/../.." && pwd)
build=$(realpath "${1:?usage: package.sh BUILD_DIR DIST_DIR}")
dist=$(realpath -m "${2:?usage: package.sh BUILD_DIR DIST_DIR}")

program="$build/viewer/morqa-capture.exe"
sdl="$build/sdl"
for needed in "$program" "$sdl/bin/SDL.dll" "$sdl/COPYING-SDL.txt" "$sdl/SOURCE-VERSION" \
  "$build/viewer/osd/terminus-font-licence.txt"; do
  if [ ! -f "$needed" ]; then
    echo "package: $needed is missing: build for Windows first (make windows)" >&2
    exit 1
  fi
done
# The version the build was configured with, set once in the top CMakeLists.txt.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
if [ -z "$version" ]; then
  echo "package: no project version in $build/CMakeCache.txt" >&2
  exit 1
fi
read -r sdl_package sdl_source_version <"$sdl/SOURCE-VERSION"
sdl_version=${sdl_source_version%%+*}

name="morqa-capture-$version-win64"
stage="$build/package/$name"
rm -rf "$build/package"
mkdir -p "$stage/licences" "$dist"
x86_64-w64-mingw32-strip -o "$stage/morqa-capture.exe" "$program"
x86_64-w64-mingw32-strip -o "$stage/SDL.dll" "$sdl/bin/SDL.dll"
# Windows users read text files in Notepad: CR LF line ends.
crlf() { sed 's/$/\r/' "$1" >"$2"; }
sed -e "s/@VERSION@/$version/" -e "s/@SDL_VERSION@/$sdl_version/" \
  -e "s/@SDL_SOURCE@/$sdl_package $sdl_source_version/" -e "s/@SDL_SOURCE_PIN@/$sdl_package=$sdl_source_version/" \
  "$root/docs/windows/README.txt" >"$build/package/README.txt"
crlf "$build/package/README.txt" "$stage/README.txt"
crlf "$sdl/COPYING-SDL.txt" "$stage/licences/SDL.txt"
# The glyphs of the window's text come from the Terminus Font, built into the program.
crlf "$build/viewer/osd/terminus-font-licence.txt" "$stage/licences/Terminus-Font.txt"
# What -static puts into the .exe: MinGW-w64's start-up code and winpthreads, and GCC's runtime.
crlf /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/licences/MinGW-w64.txt"
crlf /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licences/GCC-runtime.txt"
# The static image libraries' texts go with the .exe once it holds them: each leaves its own
# notice in the code it brings (libpng its version text, zlib its copyright, giflib the GIF89a
# signature it writes).
images="$build/image-libs/licences"
grep -aq 'libpng version' "$program" && crlf "$images/libpng.txt" "$stage/licences/libpng.txt"
grep -aq 'Copyright 1995-20[0-9][0-9] .*Adler' "$program" && crlf "$images/zlib.txt" "$stage/licences/zlib.txt"
grep -aq 'GIF89a' "$program" && crlf "$images/giflib.txt" "$stage/licences/giflib.txt"
# Boost's headers, compiled in for --serve, need no text beside the .exe: the Boost Software
# License asks for none in machine code.

zip_file="$dist/$name.zip"
rm -f "$zip_file"
(cd "$build/package" && zip -q -r -X "$zip_file" "$name")
echo "$zip_file"

# The installer's two lists from the staged files: what it writes, and what its uninstaller takes
# away, the folders last and only when empty.
files_in="$build/package/installer-files.nsh"
files_out="$build/package/uninstaller-files.nsh"
windows() { printf '%s' "${1//\//\\}"; }
: >"$files_in"
: >"$files_out"
# $INSTDIR is NSIS's, written as it is into its lists.
# shellcheck disable=SC2016
(
  cd "$stage"
  find . -mindepth 1 -type d | sort | while read -r dir; do
    printf 'CreateDirectory "$INSTDIR\\%s"\n' "$(windows "${dir#./}")" >>"$files_in"
  done
  find . -type f | sort | while read -r file; do
    folder=$(dirname "${file#./}")
    out='$INSTDIR'
    [ "$folder" = . ] || out="\$INSTDIR\\$(windows "$folder")"
    printf 'SetOutPath "%s"\nFile "%s"\n' "$out" "$stage/${file#./}" >>"$files_in"
    printf 'Delete "$INSTDIR\\%s"\n' "$(windows "${file#./}")" >>"$files_out"
  done
  find . -mindepth 1 -type d | sort -r | while read -r dir; do
    printf 'RMDir "$INSTDIR\\%s"\n' "$(windows "${dir#./}")" >>"$files_out"
  done
)
setup_file="$dist/$name-setup.exe"
rm -f "$setup_file"
makensis -V2 -NOCD -DVERSION="$version" -DICON="$build/viewer/morqa-capture.ico" -DFILES_IN="$files_in" \
  -DFILES_OUT="$files_out" -DOUTFILE="$setup_file" "$root/packaging/windows/installer.nsi" >"$build/package/makensis.log" 2>&1 || {
  echo "package: makensis did not make the installer:" >&2
  cat "$build/package/makensis.log" >&2
  exit 1
}
echo "$setup_file"
