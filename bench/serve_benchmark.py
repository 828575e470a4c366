#!/usr/bin/python3
"""The web view's figures, in one run of the real program (`--no-window --serve`) on a
pseudo-terminal fed as fast as it reads:
  10a-10d the device's frames/s with no watcher, one, 50, and 50 beside one that stopped reading;
  10e resident memory per watcher (50 watchers against none);
  10f end byte written -> the picture painted by headless Chromium, over 100 frames.
Usage: serve_benchmark.py MORQA_CAPTURE [SECONDS_PER_PHASE]. Prints ROW lines (bench/table_row.h's
format); everything else goes to standard error."""
import os
import socket
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "tests", "serve"))
os.environ["MORQA_CAPTURE_PATH"] = os.path.realpath(sys.argv[1])
from serve_support import Browser, Device, Viewer, pattern_codes  # noqa: E402
from watchers_test import STREAM_REQUEST, Watchers  # noqa: E402

SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 5.0


def row(name, figure, limit="-", ratio="-", target="-", met="-"):
    print("\t".join(["ROW", name, figure, limit, ratio, target, met]), flush=True)


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Flood:
    """Sends whole frames as fast as the viewer reads them; counts them."""

    def __init__(self, device):
        self.device, self.sent, self.running = device, 0, True
        self.frames = [pattern_codes(seed) for seed in range(4)]
        self.thread = threading.Thread(target=self._send)
        self.thread.start()

    def _send(self):
        while self.running:
            self.device.send_frame(self.frames[self.sent % len(self.frames)])
            self.sent += 1

    def rate(self, seconds):
        before, start = self.sent, time.monotonic()
        time.sleep(seconds)
        return (self.sent - before) / (time.monotonic() - start)

    def stop(self):
        self.running = False
        self.thread.join()


def frame_rates():
    device = Device()
    viewer = Viewer(device.path)
    flood = Flood(device)
    watchers = stalled = None
    try:
        time.sleep(1)
        none = flood.rate(SECONDS)
        memory_none = resident_kb(viewer.process.pid)
        one = Watchers(viewer.port, 1)
        time.sleep(1)
        with_one = flood.rate(SECONDS)
        one.close()
        watchers = Watchers(viewer.port, 50)
        time.sleep(1)
        pictures, start = sum(watchers.counts()), time.monotonic()
        with_fifty = flood.rate(SECONDS)
        pictures_each = (sum(watchers.counts()) - pictures) / 50 / (time.monotonic() - start)
        memory_fifty = resident_kb(viewer.process.pid)
        stalled = socket.socket()
        stalled.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        stalled.connect(("127.0.0.1", viewer.port))
        stalled.sendall(STREAM_REQUEST)
        time.sleep(1)
        with_stalled = flood.rate(SECONDS)
    finally:
        flood.stop()
        if watchers:
            watchers.close()
        if stalled:
            stalled.close()
        viewer.stop()
        device.close()
    limit = f"no watcher: {none:.0f} frames/s"
    row("10a frames/s, no watcher", f"{none:.0f} frames/s")
    row("10b frames/s, 1 watcher", f"{with_one:.0f} frames/s", limit, f"{with_one / none:.2f}", ">= 0.9 of none",
        "yes" if with_one >= 0.9 * none else "NO")
    row("10c frames/s, 50 watchers", f"{with_fifty:.0f} frames/s ({pictures_each:.1f} pictures/s each)", limit,
        f"{with_fifty / none:.2f}", ">= 0.9 of none", "yes" if with_fifty >= 0.9 * none else "NO")
    row("10d frames/s, 50 watchers and 1 stalled", f"{with_stalled:.0f} frames/s", limit,
        f"{with_stalled / none:.2f}", ">= 0.9 of none", "yes" if with_stalled >= 0.9 * none else "NO")
    row("10e resident memory per watcher (50 against none)", f"{(memory_fifty - memory_none) / 50:.0f} kB",
        f"none: {memory_none / 1024:.1f} MB, 50: {memory_fifty / 1024:.1f} MB")


def paint_latency(frames=100):
    device = Device()
    viewer = Viewer(device.path)
    browser = Browser()
    latencies = []
    try:
        device.send_frame(pattern_codes(0))
        browser.open(viewer.url + "?scale=1")
        deadline = time.monotonic() + 20
        while not browser.evaluate("window.picturesShown") and time.monotonic() < deadline:
            time.sleep(0.05)
        for number in range(1, frames + 1):
            shown = browser.evaluate("window.picturesShown")
            device.send_frame(pattern_codes(number % 7 + 1))
            end_byte = time.time() * 1000
            deadline = time.monotonic() + 5
            while browser.evaluate("window.picturesShown") == shown and time.monotonic() < deadline:
                time.sleep(0.001)
            painted = browser.evaluate("window.lastPaintTime")
            if browser.evaluate("window.picturesShown") != shown:
                latencies.append(painted - end_byte)
            # Apart by more than the 1/30 s between updates, so each frame is an update of its own.
            time.sleep(0.1)
    finally:
        browser.close()
        viewer.stop()
        device.close()
    latencies.sort()
    p99 = latencies[min(len(latencies) - 1, int(len(latencies) * 0.99))]
    row("10f end byte written -> Chromium painted the picture",
        f"median {statistics.median(latencies):.1f} ms, p99 {p99:.1f} ms, worst {latencies[-1]:.1f} ms over "
        f"{len(latencies)} of {frames} frames")


if __name__ == "__main__":
    frame_rates()
    paint_latency()
