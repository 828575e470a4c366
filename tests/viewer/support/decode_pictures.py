#!/usr/bin/python3
# Reads GIF or PNG files with Pillow, a decoder that owes nothing to the program, and writes each
# frame as the picture a player shows (earlier images left in place under later ones) to OUT: per
# frame a little-endian int32 width, height and duration in milliseconds, then width x height RGB
# triples. Usage: decode_pictures.py SOURCE OUT, or decode_pictures.py --many OUT SOURCE... for
# the frames of several files one after another. Exit status 1 with the reason on standard error
# when a file cannot be read.
import struct
import sys

from PIL import Image


def strict_gif_images(data):
    """The images of a GIF walked block by block as the format lays them out, up to its trailer;
    a file that ends before its trailer is refused, as a strict decoder would refuse it."""
    if data[:6] not in (b"GIF87a", b"GIF89a"):
        raise ValueError("no GIF header")
    at = 13
    if data[10] & 0x80:
        at += 3 << ((data[10] & 7) + 1)
    images = 0

    def skip_sub_blocks(at):
        while True:
            if at >= len(data):
                raise ValueError("the file ends inside a block, before its trailer")
            size = data[at]
            at += 1 + size
            if size == 0:
                return at

    while True:
        if at >= len(data):
            raise ValueError("the file ends before its trailer")
        kind = data[at]
        if kind == 0x3B:
            return images
        if kind == 0x21:
            at = skip_sub_blocks(at + 2)
        elif kind == 0x2C:
            flags = data[at + 9]
            at += 10
            if flags & 0x80:
                at += 3 << ((flags & 7) + 1)
            at = skip_sub_blocks(at + 1)
            images += 1
        else:
            raise ValueError(f"unknown block 0x{kind:02X} at {at}")


def decode(source, out):
    with open(source, "rb") as raw:
        data = raw.read()
    strict_count = strict_gif_images(data) if data[:3] == b"GIF" else None
    with Image.open(source) as image:
        frames = getattr(image, "n_frames", 1)
        if strict_count is not None and strict_count != frames:
            raise ValueError(f"{strict_count} images up to the trailer, but Pillow reads {frames}")
        for index in range(frames):
            image.seek(index)
            frame = image.convert("RGB")
            out.write(struct.pack("<iii", frame.width, frame.height, int(image.info.get("duration", 0))))
            out.write(frame.tobytes())


if sys.argv[1] == "--many":
    target, sources = sys.argv[2], sys.argv[3:]
else:
    target, sources = sys.argv[2], [sys.argv[1]]
source = sources[0]
try:
    with open(target, "wb") as out:
        for source in sources:
            decode(source, out)
except Exception as error:  # any failure to read is the test's answer
    print(f"{source}: {error}", file=sys.stderr)
    sys.exit(1)
