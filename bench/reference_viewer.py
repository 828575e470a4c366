#!/usr/bin/python3
"""A viewer of the device's screen stream written the plain Python way, as the yardstick the
benchmarks hold the real program against: pyserial reads what has arrived (up to 4 KiB), numpy
maps the colour codes through the palette, and pygame shows each finished frame.

Usage: reference_viewer.py [DEVICE]   (default: $MORQA_COM1). Escape or closing the window ends it.
The palette is read from stream/palette.h, so that both viewers draw the same colours.
"""
import os
import re
import sys

os.environ.setdefault("PYGAME_HIDE_SUPPORT_PROMPT", "1")
import numpy as np  # noqa: E402
import pygame  # noqa: E402
import serial  # noqa: E402

WIDTH, HEIGHT = 320, 240
END = 0xFF


def load_palette():
    """Codes 0x03..0x07 are greys, code hue * 16 + 0x0A + shade a shade of a hue; the rest black."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "stream", "palette.h")
    with open(path) as header:
        text = header.read()
    words = lambda block: [int(h, 16) for h in re.findall(r"0x[0-9A-Fa-f]{6}\b", block)]
    greys = words(text.split("greys[5] =")[1].split(";")[0])
    hues = words(text.split("hues[16][5] =")[1].split("};")[0])
    if len(greys) != 5 or len(hues) != 80:
        sys.exit("reference_viewer: cannot read the palette from " + path)
    palette = np.zeros(256, dtype=np.uint32)
    palette[0x03:0x08] = greys
    for hue in range(16):
        palette[hue * 16 + 0x0A:hue * 16 + 0x0F] = hues[hue * 5:hue * 5 + 5]
    return palette


class Decoder:
    """The wire format: width and height as big-endian 16-bit numbers, clamped to the window, then
    one code per pixel, then the end byte. The header is kept where the codes go, as a short frame
    shows it; codes beyond width x height are counted and dropped."""

    def __init__(self, draw):
        self.draw = draw
        self.cells = np.zeros(WIDTH * HEIGHT, dtype=np.uint8)
        self.header = bytearray()
        self.width = self.height = self.frame_cells = self.count = 0

    def feed(self, data):
        at, size = 0, len(data)
        while at < size:
            if len(self.header) < 4:
                take = min(4 - len(self.header), size - at)
                self.header += data[at:at + take]
                at += take
                if len(self.header) == 4:
                    self.cells[:4] = np.frombuffer(bytes(self.header), dtype=np.uint8)
                    self.width = min(self.header[0] * 256 + self.header[1], WIDTH)
                    self.height = min(self.header[2] * 256 + self.header[3], HEIGHT)
                    self.frame_cells = self.width * self.height
                continue
            end = data.find(END, at)
            stop = size if end < 0 else end
            if self.count < self.frame_cells:
                kept = min(stop - at, self.frame_cells - self.count)
                self.cells[self.count:self.count + kept] = np.frombuffer(data, dtype=np.uint8, count=kept, offset=at)
            self.count += stop - at
            at = stop
            if end >= 0:
                self.draw(self.cells, self.width, self.height)
                self.header.clear()
                self.count = 0
                at += 1


def main():
    device = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("MORQA_COM1")
    if not device:
        sys.exit(__doc__)
    palette = load_palette()
    pygame.display.init()
    screen = pygame.display.set_mode((WIDTH, HEIGHT), 0, 32)
    pygame.display.set_caption("reference viewer")
    canvas = np.zeros((HEIGHT, WIDTH), dtype=np.uint32)

    def draw(cells, width, height):
        if width and height:
            canvas[:height, :width] = palette[cells[:width * height].reshape(height, width)]
        pygame.surfarray.blit_array(screen, canvas.T)
        pygame.display.update()

    decoder = Decoder(draw)
    port = serial.Serial(device, 115200, timeout=0.05)
    try:
        while True:
            for event in pygame.event.get():
                if event.type == pygame.QUIT or (event.type == pygame.KEYUP and event.key == pygame.K_ESCAPE):
                    return
            data = port.read(min(4096, max(1, port.in_waiting)))
            if data:
                decoder.feed(data)
    finally:
        port.close()
        pygame.quit()


if __name__ == "__main__":
    main()
