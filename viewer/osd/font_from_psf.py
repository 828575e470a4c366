#!/usr/bin/env python3
"""Turns a console PSF font (version 1 or 2, gzipped or not) into the C++ source of the window's
text font: the glyphs of the printable ASCII characters, found through the font's Unicode table,
one row of bits per byte row. Also writes the font's licence, taken from the copyright file that
comes with it, so that the packages can ship it beside the program that embeds the glyphs.

usage: font_from_psf.py FONT.psf[.gz] COPYRIGHT[.gz] OUT.cpp OUT-LICENCE.txt
"""
import gzip
import struct
import sys

FIRST, LAST = 0x20, 0x7E


def read_maybe_gzipped(path):
    with open(path, "rb") as f:
        data = f.read()
    return gzip.decompress(data) if data[:2] == b"\x1f\x8b" else data


def parse_psf(data):
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        width, row_bytes, offset = 8, 1, 4
        glyph_bytes = height
        table = data[offset + count * glyph_bytes:] if mode & 2 else b""
        codes = [[] for _ in range(count)]
        if table:
            glyph, at = 0, 0
            in_sequence = False
            while glyph < count and at + 1 < len(table):
                (value,) = struct.unpack_from("<H", table, at)
                at += 2
                if value == 0xFFFF:
                    glyph += 1
                    in_sequence = False
                elif value == 0xFFFE:
                    in_sequence = True
                elif not in_sequence:
                    codes[glyph].append(value)
    elif data[:4] == b"\x72\xb5\x4a\x86":
        _, offset, flags, count, glyph_bytes, height, width = struct.unpack_from("<7I", data, 4)
        row_bytes = (width + 7) // 8
        codes = [[] for _ in range(count)]
        if flags & 1:
            table = data[offset + count * glyph_bytes:]
            glyph, at = 0, 0
            in_sequence = False
            while glyph < count and at < len(table):
                byte = table[at]
                if byte == 0xFF:
                    glyph += 1
                    in_sequence = False
                    at += 1
                    continue
                if byte == 0xFE:
                    in_sequence = True
                    at += 1
                    continue
                length = 1 if byte < 0x80 else 2 if byte < 0xE0 else 3 if byte < 0xF0 else 4
                if not in_sequence:
                    codes[glyph].append(ord(table[at:at + length].decode("utf-8")))
                at += length
    else:
        sys.exit("not a PSF font")
    glyphs = [data[offset + i * glyph_bytes: offset + (i + 1) * glyph_bytes] for i in range(count)]
    if not any(codes):
        codes = [[i] for i in range(count)]
    return width, height, row_bytes, glyphs, codes


def terminus_licence(copyright_text):
    start = copyright_text.find("Terminus Font is licensed")
    if start < 0:
        sys.exit("the copyright file says nothing of the Terminus Font's licence")
    end = copyright_text.find("OTHER DEALINGS IN THE FONT SOFTWARE.", start)
    if end < 0:
        sys.exit("the Terminus Font's licence text is not whole in the copyright file")
    return copyright_text[start:end + len("OTHER DEALINGS IN THE FONT SOFTWARE.")] + "\n"


def main():
    font_path, copyright_path, out_cpp, out_licence = sys.argv[1:5]
    width, height, row_bytes, glyphs, codes = parse_psf(read_maybe_gzipped(font_path))
    if width > 8:
        sys.exit("the window's text needs a font at most 8 pixels wide")
    by_code = {}
    for index, points in enumerate(codes):
        for point in points:
            by_code.setdefault(point, index)
    lines = [
        "// Generated from %s at build time; do not edit." % font_path.rsplit("/", 1)[-1],
        '#include "viewer/osd/font.h"',
        "",
        "static_assert(osdGlyphWidth == %d && osdGlyphHeight == %d, \"font.h has another size\");" % (width, height),
        "",
        "const std::uint8_t osdGlyphRows[osdGlyphCount][osdGlyphHeight] = {",
    ]
    for code in range(FIRST, LAST + 1):
        if code not in by_code:
            sys.exit("the font has no glyph for %r" % chr(code))
        rows = glyphs[by_code[code]][::row_bytes]
        lines.append("    {%s},  // %r" % (", ".join("0x%02X" % r for r in rows), chr(code)))
    lines += ["};", ""]
    with open(out_cpp, "w") as f:
        f.write("\n".join(lines))
    with open(out_licence, "w") as f:
        f.write(terminus_licence(read_maybe_gzipped(copyright_path).decode("utf-8")))


main()
