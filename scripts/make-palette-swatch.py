#!/usr/bin/python3
"""Draws docs/palette.png, a labelled swatch of all 256 colour codes, from the palette table that
build/tools/morqa-palette-table prints (the program's own palette):

    build/tools/morqa-palette-table | /usr/bin/python3 scripts/make-palette-swatch.py docs/palette.png

Code high*16 + low is the cell in row `high`, column `low`; each cell is filled with its colour
and carries its code in hex, in black or white, whichever stands out; the lower left corner of
every cell is left free of text.
"""
import sys

from PIL import Image, ImageDraw, ImageFont

CELL_W, CELL_H = 48, 36


def palette_from_table(lines):
    colours = {}
    for line in lines:
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 17 or not cells[0].endswith("_") or len(cells[0]) != 2:
            continue
        for cell in cells[1:]:
            code, rgb = cell.split()
            colours[int(code, 16)] = int(rgb, 16)
    if sorted(colours) != list(range(256)):
        sys.exit("make-palette-swatch: the table does not hold all 256 codes")
    return colours


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: morqa-palette-table | make-palette-swatch.py OUT.png")
    colours = palette_from_table(sys.stdin)
    image = Image.new("RGB", (16 * CELL_W, 16 * CELL_H))
    draw = ImageDraw.Draw(image)
    font = ImageFont.load_default()
    for code, rgb in colours.items():
        x, y = (code % 16) * CELL_W, (code // 16) * CELL_H
        r, g, b = rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF
        draw.rectangle([x, y, x + CELL_W - 1, y + CELL_H - 1], fill=(r, g, b))
        light = r * 299 + g * 587 + b * 114 > 128000
        draw.text((x + 4, y + 3), "%02X" % code, fill=(0, 0, 0) if light else (255, 255, 255), font=font)
    image.save(sys.argv[1], optimize=True)


main()
