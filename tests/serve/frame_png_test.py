#!/usr/bin/python3
"""/frame.png is the device's current picture: after each frame of a short sequence (whole
frames and a smaller one drawn over the top-left), Pillow reads exactly the model's picture from
it, as an indexed PNG, and its bytes are those the screenshot writer saves for the same picture."""
import glob
import io
import os
import tempfile
import unittest

from PIL import Image

from serve_support import HEIGHT, WIDTH, Device, Viewer, differences, http_get, model_rgb, pattern_codes, wait_for


def drawn_over(picture, codes, width, height):
    """The picture once a frame of width x height codes is drawn at its top-left."""
    result = bytearray(picture)
    for y in range(height):
        result[y * WIDTH:y * WIDTH + width] = codes[y * width:(y + 1) * width]
    return bytes(result)


class FramePngTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="morqa-serve-png-")
        self.device = Device()
        self.viewer = Viewer(self.device.path, arguments=("--png-dir", self.folder.name))

    def tearDown(self):
        self.viewer.stop()
        self.device.close()
        self.folder.cleanup()

    def fetch(self):
        status, headers, body = http_get(self.viewer.port, "/frame.png")
        self.assertEqual(status, 200)
        self.assertEqual(headers.get("Content-Type"), "image/png")
        return body

    def test_each_frame_of_a_sequence_is_served_exactly(self):
        picture = bytes(WIDTH * HEIGHT)
        small = bytes((i * 7 + 11) % 0xFF for i in range(100 * 50))
        sequence = [(pattern_codes(1), WIDTH, HEIGHT), (pattern_codes(2), WIDTH, HEIGHT), (small, 100, 50),
                    (pattern_codes(4), WIDTH, HEIGHT)]
        for number, (codes, width, height) in enumerate(sequence, 1):
            with self.subTest(frame=number):
                self.device.send_frame(codes, width, height)
                picture = drawn_over(picture, codes, width, height)
                expected = model_rgb(picture)

                def served():
                    image = Image.open(io.BytesIO(self.fetch()))
                    return image.mode == "P" and differences(image, expected)[0] == 0
                if not wait_for(served, 10):
                    image = Image.open(io.BytesIO(self.fetch()))
                    self.fail(f"frame {number}: mode {image.mode}, {differences(image, expected)}")
        # The same writer as the screenshots: the last frame's file holds the same bytes.
        files = wait_for(lambda: len(glob.glob(os.path.join(self.folder.name, "*.png"))) == len(sequence) and
                         sorted(glob.glob(os.path.join(self.folder.name, "*.png"))), 10)
        self.assertTrue(files, os.listdir(self.folder.name))
        with open(files[-1], "rb") as saved:
            self.assertEqual(saved.read(), self.fetch())

    def test_head_answers_without_the_picture(self):
        import http.client
        connection = http.client.HTTPConnection("127.0.0.1", self.viewer.port, timeout=10)
        connection.request("HEAD", "/frame.png")
        response = connection.getresponse()
        self.assertEqual((response.status, response.getheader("Content-Type"), response.read()), (200, "image/png", b""))
        connection.close()


if __name__ == "__main__":
    unittest.main()
