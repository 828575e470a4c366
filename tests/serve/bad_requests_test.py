#!/usr/bin/python3
"""Requests the server must turn away, each on a socket of its own: the status it answers, or that
it closes the connection (a request that never ends, a silent connection: after 10 s), and that
the next good request is still served. A request's head must be whole 10 s after the connection
came, or after the last answer of a kept-alive one, however its bytes trickle in."""
import concurrent.futures
import random
import re
import select
import socket
import time
import unittest

from serve_support import ServedDeviceTest, connect, http_get

CLOSED = "closed"
BIG = "a" * (16 * 1024)
MANY_HEADERS = "".join(f"X-Header-{n}: {'b' * 1000}\r\n" for n in range(12))
random.seed(20)
NOISE = bytes(random.randrange(256) for _ in range(4096))

# name, bytes sent, what comes back: a status, or CLOSED with no answer at all
CASES = [
    ("POST", b"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nabcd", 405),
    ("DELETE", b"DELETE /frame.png HTTP/1.1\r\nHost: x\r\n\r\n", 405),
    ("a method nobody knows", b"BREW / HTTP/1.1\r\nHost: x\r\n\r\n", 405),
    ("unknown path", b"GET /nothing-here HTTP/1.1\r\nHost: x\r\n\r\n", 404),
    ("a path with ..", b"GET /../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404),
    ("a 16 KB header", f"GET / HTTP/1.1\r\nHost: x\r\nX-Big: {BIG}\r\n\r\n".encode(), 431),
    ("12 KB of headers", f"GET / HTTP/1.1\r\nHost: x\r\n{MANY_HEADERS}\r\n".encode(), 431),
    ("a 10 KB path", f"GET /{BIG[:10240]} HTTP/1.1\r\nHost: x\r\n\r\n".encode(), 414),
    # Still arriving: refused as soon as the limit is passed, not at the 10 s deadline.
    ("a 9 KB header line still arriving", f"GET / HTTP/1.1\r\nHost: x\r\nX-Big: {BIG[:9216]}".encode(), 431),
    ("a 20 KB header line still arriving", f"GET / HTTP/1.1\r\nHost: x\r\nX-Big: {BIG}{BIG[:4096]}".encode(), 431),
    ("9 KB of whole headers, the head unended", f"GET / HTTP/1.1\r\nHost: x\r\n{MANY_HEADERS[:9216]}\r\n".encode(), 431),
    ("a 10 KB path still arriving", f"GET /{BIG[:10240]}".encode(), 414),
    ("a request line with no end", b"GET / HTTP/1.1", CLOSED),
    ("a silent connection", b"", CLOSED),
    ("a non-HTTP byte stream", NOISE, 400),
]

GOOD_REQUEST = b"GET /frame.png HTTP/1.1\r\nHost: x\r\n\r\n"
# A valid head, 27 bytes: sent a byte every 2 s it would take 54 s to be whole.
SLOW_HEAD = b"GET / HTTP/1.1\r\nHost: x\r\n\r\n"
TRICKLE_GAP = 2

# name, good requests answered first on the connection, the head then trickled in
SLOW_CASES = [
    ("a head sent a byte every 2 s", 0, SLOW_HEAD),
    ("a kept-alive connection's next head sent a byte every 2 s", 2, SLOW_HEAD),
    ("a kept-alive connection left idle", 1, b""),
]


def read_answer(sock):
    """The status of one whole answer on a kept-alive connection, its body read to its length."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            return "closed before the answer"
        data += chunk
    head, body = data.split(b"\r\n\r\n", 1)
    length = int(re.search(rb"\r\ncontent-length: *(\d+)", head, re.IGNORECASE).group(1))
    while len(body) < length:
        body += sock.recv(65536)
    return int(head.split(b" ", 2)[1])


def trickled(port, answered_first, head):
    """The statuses of the good requests, and the seconds from their last answer (or the connection)
    to the server closing it while `head` trickles in, or what it did instead."""
    with connect(port, timeout=20) as sock:
        statuses = []
        for _ in range(answered_first):
            sock.sendall(GOOD_REQUEST)
            statuses.append(read_answer(sock))
        start = time.monotonic()
        try:
            for byte in head + b"\0" * 10:
                if byte and head:
                    sock.sendall(bytes([byte]))
                readable, _, _ = select.select([sock], [], [], TRICKLE_GAP)
                if readable:
                    chunk = sock.recv(65536)
                    return statuses, round(time.monotonic() - start, 1) if not chunk else f"answered {chunk[:40]!r}"
        except (ConnectionResetError, BrokenPipeError):
            return statuses, round(time.monotonic() - start, 1)
        return statuses, "still open"


def outcome(port, data):
    """The status of the answer, or CLOSED when the server closes without one, or 'open' when it
    leaves the connection open for 20 s."""
    with connect(port, timeout=20) as sock:
        start = time.monotonic()
        sock.sendall(data)
        answer = b""
        try:
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                answer += chunk
                if b"\r\n\r\n" in answer and not answer.startswith(b"HTTP/1.1 1"):
                    break
        except ConnectionResetError:
            pass
        except socket.timeout:
            return "open"
    if answer and time.monotonic() - start > 5:
        return f"answered only after {time.monotonic() - start:.1f} s"
    if not answer:
        return CLOSED
    return int(answer.split(b" ", 2)[1]) if answer.startswith(b"HTTP/1.") else f"not HTTP: {answer[:40]!r}"


class BadRequestsTest(ServedDeviceTest):
    def test_each_bad_request_is_turned_away_and_the_next_good_one_served(self):
        # At once: the two that wait for the server's 10 s limit then take 10 s, not 20.
        with concurrent.futures.ThreadPoolExecutor(len(CASES)) as pool:
            results = list(pool.map(lambda case: outcome(self.viewer.port, case[1]), CASES))
        for (name, _, expected), got in zip(CASES, results):
            with self.subTest(name):
                self.assertEqual(got, expected)
        self.assert_page_served("after all of them")
        # One by one too, those answered at once: each leaves the server serving.
        for name, data, expected in CASES:
            if expected != CLOSED:
                outcome(self.viewer.port, data)
                self.assert_page_served(f"after {name}")

    def test_a_head_not_whole_10_s_after_the_connection_or_its_last_answer_is_closed(self):
        with concurrent.futures.ThreadPoolExecutor(len(SLOW_CASES)) as pool:
            results = list(pool.map(lambda case: trickled(self.viewer.port, case[1], case[2]), SLOW_CASES))
        for (name, answered_first, _), (statuses, closed_after) in zip(SLOW_CASES, results):
            with self.subTest(name):
                self.assertEqual(statuses, [200] * answered_first)
                self.assertIsInstance(closed_after, float, closed_after)
                # Timed from a moment just after the server's own start of the limit.
                self.assertGreaterEqual(closed_after, 9.5)
                self.assertLessEqual(closed_after, 15)
        self.assert_page_served("after the slow ones")

    def assert_page_served(self, when):
        with self.subTest(when):
            status, _, body = http_get(self.viewer.port, "/")
            self.assertEqual(status, 200)
            self.assertIn(b"<title>Morqa Screen Capture</title>", body)

    def test_a_get_with_a_body_is_answered_and_closed_its_body_never_read_as_a_request(self):
        inner = b"GET /nothing-here HTTP/1.1\r\nHost: x\r\n\r\n"
        with connect(self.viewer.port) as sock:
            sock.sendall(b"GET /frame.png HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n" % len(inner) + inner)
            answer = b""
            while chunk := sock.recv(65536):
                answer += chunk
        head, _, body = answer.partition(b"\r\n\r\n")
        self.assertTrue(head.startswith(b"HTTP/1.1 200"), head[:40])
        self.assertIn(b"\r\nConnection: close", head)
        length = int(re.search(rb"\r\nContent-Length: *(\d+)", head, re.IGNORECASE).group(1))
        # The picture and nothing after it: no 404 for the body taken as a request.
        self.assertEqual(len(body), length)

    def test_405_names_the_methods_that_are_answered(self):
        import http.client
        connection = http.client.HTTPConnection("127.0.0.1", self.viewer.port, timeout=10)
        connection.request("PUT", "/frame.png", body=b"x")
        response = connection.getresponse()
        self.assertEqual((response.status, response.getheader("Allow")), (405, "GET, HEAD"))
        connection.close()


if __name__ == "__main__":
    unittest.main()
