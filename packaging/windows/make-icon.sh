#!/usr/bin/env bash
# make-icon.sh SVG ICO: draws the SVG icon the Debian package ships at the sizes Windows asks for
# (16 and 32 for lists and the title bar, 48 for Explorer's icons, 256 for its large views) and
# packs them into one .ico; the 256 px image is kept as PNG, as Windows expects at that size.
set -euo pipefail
svg=${1:?usage: make-icon.sh SVG ICO}
ico=${2:?usage: make-icon.sh SVG ICO}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
small=()
for size in 16 32 48; do
  rsvg-convert -w "$size" -h "$size" -o "$work/$size.png" "$svg"
  small+=("$work/$size.png")
done
rsvg-convert -w 256 -h 256 -o "$work/256.png" "$svg"
icotool -c -o "$ico.new" "${small[@]}" -r "$work/256.png"
mv "$ico.new" "$ico"
