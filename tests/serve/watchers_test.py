#!/usr/bin/python3
"""Many watchers of the live stream at once: 50 all receive pictures while a watcher that stopped
reading is stalled, the device is read on all the while, and the stalled one is dropped (its
stream ends) rather than kept. A burst of connections over the limit of 1,024 is answered 503 at
once, and the server serves a new watcher right after it."""
import resource
import selectors
import socket
import threading
import time
import unittest

from serve_support import ServedDeviceTest, connect, pattern_codes

WATCHERS = 50
PICTURE_EVENT = b"data: data:image/png;base64,"
STREAM_REQUEST = b"GET /events HTTP/1.1\r\nHost: x\r\n\r\n"


class Watchers:
    """Reads every watcher's stream on one thread and counts the picture events each has had."""

    def __init__(self, port, count):
        self.sockets = [connect(port) for _ in range(count)]
        self.buffers = {sock: b"" for sock in self.sockets}
        self.pictures = {sock: 0 for sock in self.sockets}
        self.ended = set()
        self.lock = threading.Lock()
        self.running = True
        for sock in self.sockets:
            sock.sendall(STREAM_REQUEST)
            sock.setblocking(False)
        self.thread = threading.Thread(target=self._read)
        self.thread.start()

    def _read(self):
        selector = selectors.DefaultSelector()
        for sock in self.sockets:
            selector.register(sock, selectors.EVENT_READ)
        while self.running:
            for key, _ in selector.select(0.1):
                sock = key.fileobj
                try:
                    chunk = sock.recv(1 << 16)
                except BlockingIOError:
                    continue
                if not chunk:
                    selector.unregister(sock)
                    with self.lock:
                        self.ended.add(sock)
                    continue
                events = (self.buffers[sock] + chunk).split(b"\n\n")
                self.buffers[sock] = events.pop()
                with self.lock:
                    # Each event is one chunk of the chunked answer, after the chunk's size line.
                    self.pictures[sock] += sum(PICTURE_EVENT in event for event in events)
        selector.close()

    def counts(self):
        with self.lock:
            return [self.pictures[sock] for sock in self.sockets]

    def close(self):
        self.running = False
        self.thread.join()
        for sock in self.sockets:
            sock.close()


class FrameSender:
    """The device sending a new frame every 20 ms; `failure` is set if the viewer stops reading."""

    def __init__(self, device):
        self.device, self.failure, self.sent, self.running = device, None, 0, True
        self.frames = [pattern_codes(seed) for seed in range(4)]
        self.thread = threading.Thread(target=self._send)
        self.thread.start()

    def _send(self):
        try:
            while self.running:
                self.device.send_frame(self.frames[self.sent % len(self.frames)])
                self.sent += 1
                time.sleep(0.02)
        except OSError as error:
            self.failure = error

    def stop(self):
        self.running = False
        self.thread.join()


def stream_ends_within(sock, seconds):
    """Whether, read from now on, the stream ends before `seconds` pass."""
    deadline = time.monotonic() + seconds
    sock.settimeout(seconds)
    try:
        while time.monotonic() < deadline:
            if not sock.recv(1 << 16):
                return True
    except ConnectionResetError:
        return True
    except socket.timeout:
        pass
    return False


class WatchersTest(ServedDeviceTest):
    def test_fifty_watchers_keep_receiving_while_a_stalled_one_is_dropped(self):
        sender = FrameSender(self.device)
        watchers = Watchers(self.viewer.port, WATCHERS)
        stalled = socket.socket()
        try:
            # A small receive window: the stall reaches the server after a picture or two.
            stalled.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            stalled.settimeout(10)
            stalled.connect(("127.0.0.1", self.viewer.port))
            stalled.sendall(STREAM_REQUEST)
            self.assertTrue(stalled.recv(64).startswith(b"HTTP/1.1 200"))
            # From here on it reads nothing for 20 s, twice the server's limit.
            time.sleep(3)
            before, sent_before = watchers.counts(), sender.sent
            time.sleep(17)
            after, sent_after = watchers.counts(), sender.sent
            self.assertIsNone(sender.failure)
            self.assertGreater(sent_after - sent_before, 100, "the device was not read on")
            starved = [n for n, (a, b) in enumerate(zip(before, after)) if b - a < 10]
            self.assertEqual(starved, [], f"watchers that got under 10 pictures while one was stalled: {after}")
            self.assertEqual(watchers.ended, set())
            # Read now, its stream must end: the server has dropped it and sends nothing more.
            self.assertTrue(stream_ends_within(stalled, 5), "the stalled watcher's stream went on")
        finally:
            stalled.close()
            watchers.close()
            sender.stop()

    def test_a_burst_over_the_limit_is_answered_at_once_and_a_new_watcher_served_after_it(self):
        # The limit's watchers held, and as many again over it, all opened at once.
        statuses = burst(self.viewer.port, LIMIT + BURST_OVER)
        served = [seconds for status, seconds in statuses if status == b"HTTP/1.1 200"]
        refused = [seconds for status, seconds in statuses if status == b"HTTP/1.1 503"]
        others = [(status, seconds) for status, seconds in statuses if status not in (b"HTTP/1.1 200", b"HTTP/1.1 503")]
        self.assertEqual(others, [])
        self.assertEqual(len(served), LIMIT)
        self.assertEqual(len(refused), BURST_OVER)
        # From the request sent, so a little more than from the server's accept.
        self.assertLess(max(refused), 2.0, sorted(refused)[-5:])
        started = time.monotonic()
        with connect(self.viewer.port) as watcher:
            watcher.sendall(STREAM_REQUEST)
            self.assertTrue(watcher.recv(12).startswith(b"HTTP/1.1 200"))
        self.assertLess(time.monotonic() - started, 1.0)


LIMIT = 1024
BURST_OVER = 200


def burst(port, count):
    """Opens `count` watchers together and reads each one's status line; (status, seconds from its
    request to its status) for each, the connections all closed at the end."""
    resource.setrlimit(resource.RLIMIT_NOFILE, (count + 256, resource.getrlimit(resource.RLIMIT_NOFILE)[1]))
    sockets = []
    try:
        for _ in range(count):
            sock = socket.socket()
            sock.setblocking(False)
            sock.connect_ex(("127.0.0.1", port))
            sockets.append(sock)
        selector = selectors.DefaultSelector()
        for sock in sockets:
            selector.register(sock, selectors.EVENT_WRITE)
        sent, got = {}, {}
        deadline = time.monotonic() + 20
        while len(got) < count and time.monotonic() < deadline:
            for key, events in selector.select(0.5):
                sock = key.fileobj
                if events & selectors.EVENT_WRITE:
                    sock.sendall(STREAM_REQUEST)
                    sent[sock] = time.monotonic()
                    selector.modify(sock, selectors.EVENT_READ)
                    continue
                try:
                    head = sock.recv(12)
                except ConnectionError:
                    head = b"reset"
                got[sock] = (head[:12] or b"closed", time.monotonic() - sent[sock])
                selector.unregister(sock)
        selector.close()
        return [got.get(sock, (b"no answer", None)) for sock in sockets]
    finally:
        for sock in sockets:
            sock.close()

if __name__ == "__main__":
    unittest.main()
