#!/usr/bin/python3
"""Connections that hold on: slow ones (a header byte a second) are each cut 10 s after their
accept while a new request is served within a second, and the server's threads stay its pool
throughout; under a short descriptor limit, many slow connections leave the captures the
descriptors they need, and a capture at full speed loses no frame."""
import glob
import os
import resource
import selectors
import socket
import subprocess
import tempfile
import threading
import time
import unittest

from serve_support import Device, ServedDeviceTest, Viewer, http_get, pattern_codes, wait_for

SLOW_HEAD = b"GET / HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"a" * 64 + b"\r\n\r\n"


def threads_of(pid):
    return len(os.listdir(f"/proc/{pid}/task"))


class SlowConnections:
    """`count` connections sending SLOW_HEAD a byte a second, on one thread; `closed_after` holds
    the seconds from each one's connect to the server closing it, or "answered"."""

    def __init__(self, port, count):
        limit = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(limit[0], count + 256), limit[1]))
        self.sockets, self.connected = [], {}
        for _ in range(count):
            sock = socket.create_connection(("127.0.0.1", port), timeout=10)
            self.connected[sock] = time.monotonic()
            sock.setblocking(False)
            self.sockets.append(sock)
        self.closed_after = {}
        self.running = True
        self.thread = threading.Thread(target=self._trickle)
        self.thread.start()

    def _trickle(self):
        selector = selectors.DefaultSelector()
        for sock in self.sockets:
            selector.register(sock, selectors.EVENT_READ)
        sent = 0
        next_byte = time.monotonic()
        while self.running and len(self.closed_after) < len(self.sockets):
            if time.monotonic() >= next_byte and sent < len(SLOW_HEAD):
                for sock in self.sockets:
                    if sock not in self.closed_after:
                        try:
                            sock.send(SLOW_HEAD[sent:sent + 1])
                        except OSError:
                            pass
                sent += 1
                next_byte += 1
            for key, _ in selector.select(0.05):
                sock = key.fileobj
                try:
                    chunk = sock.recv(4096)
                except BlockingIOError:
                    continue
                except ConnectionError:
                    chunk = b""
                self.closed_after[sock] = "answered" if chunk else time.monotonic() - self.connected[sock]
                selector.unregister(sock)
        selector.close()

    def close(self):
        self.running = False
        self.thread.join()
        for sock in self.sockets:
            sock.close()


class SlowConnectionsTest(ServedDeviceTest):
    def test_slow_connections_are_cut_10_s_after_accept_while_new_requests_are_served(self):
        # Once the program has settled (its link opened) and served a first request.
        self.assertEqual(http_get(self.viewer.port, "/frame.png")[0], 200)
        time.sleep(0.5)
        pool = threads_of(self.viewer.process.pid)
        slow = SlowConnections(self.viewer.port, 300)
        try:
            waits, threads = [], []
            for _ in range(4):
                time.sleep(1.5)
                started = time.monotonic()
                status = http_get(self.viewer.port, "/frame.png")[0]
                waits.append((status, round(time.monotonic() - started, 2)))
                threads.append(threads_of(self.viewer.process.pid))
            self.assertTrue(wait_for(lambda: len(slow.closed_after) == len(slow.sockets), 15))
            cut = sorted(slow.closed_after.values(), key=str)
            self.assertTrue(all(isinstance(seconds, float) for seconds in cut), cut[-3:])
            self.assertGreaterEqual(min(cut), 9.5)
            self.assertLessEqual(max(cut), 11.5)
            self.assertTrue(all(status == 200 and seconds < 1.0 for status, seconds in waits), waits)
            # The pool serves the attack: no thread is added for it, and none is left after it.
            self.assertEqual(threads, [pool] * len(threads))
            self.assertEqual(threads_of(self.viewer.process.pid), pool)
        finally:
            slow.close()


class DescriptorBudgetTest(unittest.TestCase):
    """`ulimit -n 400`: the server may hold 300 descriptors at most, and the captures keep theirs."""

    FRAMES = 150

    def test_a_short_descriptor_limit_and_many_slow_connections_lose_no_frame(self):
        device = Device()
        folder = tempfile.TemporaryDirectory(prefix="morqa-serve-budget-")
        program = os.environ["MORQA_CAPTURE_PATH"]
        wrapper = tempfile.NamedTemporaryFile("w", suffix=".sh", delete=False)
        wrapper.write(f'#!/bin/bash\nulimit -n 400\nexec "{program}" "$@"\n')
        wrapper.close()
        os.chmod(wrapper.name, 0o755)
        os.environ["MORQA_CAPTURE_PATH"] = wrapper.name
        try:
            viewer = Viewer(device.path, arguments=("--png-dir", folder.name))
        finally:
            os.environ["MORQA_CAPTURE_PATH"] = program
        slow = None
        try:
            slow = SlowConnections(viewer.port, 800)
            time.sleep(1)
            for seed in range(self.FRAMES):
                device.send_frame(pattern_codes(seed % 7))
            saved = wait_for(lambda: len(glob.glob(os.path.join(folder.name, "*.png"))) >= self.FRAMES, 20)
            self.assertTrue(saved, f"{len(os.listdir(folder.name))} of {self.FRAMES} frames saved")
            self.assertEqual(len(os.listdir(folder.name)), self.FRAMES)
        finally:
            if slow:
                slow.close()
            try:
                viewer.stop()
            finally:
                os.unlink(wrapper.name)
                device.close()
                folder.cleanup()


if __name__ == "__main__":
    unittest.main()
