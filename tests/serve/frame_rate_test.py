#!/usr/bin/python3
"""The frame rate the page and /events tell is the frames' own: "waiting for the first frame"
before one, then from the times the frames came, on a line paced slow or fast."""
import re
import threading
import time
import unittest

from serve_support import ServedDeviceTest, connect, pattern_codes

STREAM_REQUEST = b"GET /events HTTP/1.1\r\nHost: x\r\n\r\n"

# seconds between frames, frames sent, the rate's words, its figure
CASES = [
    ("a frame every 2 s", 2.0, 3, r"a frame every (\d+\.\d) s", 2.0),
    ("ten frames a second", 0.1, 26, r"(\d+\.\d) frames/s", 10.0),
]


class StateReader:
    """The rate field of the newest state event on a stream of /events."""

    def __init__(self, port):
        self.sock = connect(port)
        self.sock.sendall(STREAM_REQUEST)
        self.sock.setblocking(False)
        self.pending = b""
        self.rate = None

    def newest(self, seconds):
        """Reads for `seconds`; the newest rate seen."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                chunk = self.sock.recv(1 << 16)
            except BlockingIOError:
                time.sleep(0.02)
                continue
            if not chunk:
                break
            self.pending += chunk
            for data in re.findall(rb"event: state\ndata: ([^\n]*)\n", self.pending):
                self.rate = data.decode().split("\t")[2]
            self.pending = self.pending[-4096:]
        return self.rate

    def close(self):
        self.sock.close()


class FrameRateTest(ServedDeviceTest):
    def test_the_rate_is_told_from_the_frames_own_times(self):
        # One server for each pace, so that one's frames are not in the other's figure.
        for name, gap, frames, words, figure in CASES:
            with self.subTest(name):
                if name != CASES[0][0]:
                    self.tearDown()
                    self.setUp()
                reader = StateReader(self.viewer.port)
                try:
                    self.assertEqual(reader.newest(0.5), "waiting for the first frame")
                    sender = threading.Thread(target=self.send_paced, args=(gap, frames))
                    sender.start()
                    # The newest state while the frames come, the first two frames' gap past.
                    reader.newest(gap * 1.5)
                    reader.rate = None
                    while sender.is_alive():
                        reader.newest(0.1)
                    sender.join()
                    rate = reader.rate
                    found = re.fullmatch(words, rate or "")
                    self.assertIsNotNone(found, rate)
                    self.assertAlmostEqual(float(found.group(1)), figure, delta=figure * 0.08)
                finally:
                    reader.close()

    def send_paced(self, gap, frames):
        """`frames` frames, one every `gap` seconds, then half a gap more."""
        start = time.monotonic()
        for number in range(frames):
            time.sleep(max(0.0, start + number * gap - time.monotonic()))
            self.device.send_frame(pattern_codes(number % 5))
        time.sleep(gap / 2)


if __name__ == "__main__":
    unittest.main()
