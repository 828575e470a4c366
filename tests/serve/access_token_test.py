#!/usr/bin/python3
"""Who may watch: bound to 0.0.0.0 (reached here from loopback) every request needs the token the
start line prints, 403 without it, and the page's cookie stands for it afterwards; on loopback no
token is asked for. And the start line itself, and a port already taken: one line, status 2,
before any window."""
import os
import re
import subprocess
import unittest

from serve_support import Device, Viewer, http_get

WARNING = "anyone on that network who has this URL can watch"


class AccessTokenTest(unittest.TestCase):
    def setUp(self):
        self.device = Device()

    def tearDown(self):
        self.device.close()

    def test_off_loopback_every_request_needs_the_printed_token(self):
        viewer = Viewer(self.device.path, "0.0.0.0:0")
        try:
            self.assertEqual(viewer.warning, WARNING)
            found = re.fullmatch(r"http://0\.0\.0\.0:(\d+)/\?token=([0-9a-f]{32})", viewer.url)
            self.assertIsNotNone(found, viewer.url)
            token = found.group(2)
            for target in ("/", "/frame.png", "/events", f"/?token={token[:-1]}x", "/?token="):
                with self.subTest(target):
                    self.assertEqual(http_get(viewer.port, target)[0], 403)
            with self.subTest("a wrong cookie"):
                self.assertEqual(http_get(viewer.port, "/", {"Cookie": f"morqa-token={token[::-1]}"})[0], 403)
            # The printed URL, from a loopback client.
            status, headers, body = http_get(viewer.port, f"/?token={token}")
            self.assertEqual(status, 200)
            self.assertIn(b"<title>Morqa Screen Capture</title>", body)
            cookie, *attributes = [part.strip() for part in headers["Set-Cookie"].split(";")]
            self.assertEqual(cookie, f"morqa-token={token}")
            # No script of any page may read it.
            self.assertIn("HttpOnly", attributes)
            for target in ("/frame.png", "/"):
                with self.subTest(f"{target} with the cookie alone"):
                    self.assertEqual(http_get(viewer.port, target, {"Cookie": f"other=1; {cookie}"})[0], 200)
        finally:
            viewer.stop()

    def test_a_given_token_is_the_one_asked_for(self):
        viewer = Viewer(self.device.path, "0.0.0.0:0", ("--serve-token", "bench~7"))
        try:
            self.assertTrue(viewer.url.endswith("/?token=bench~7"), viewer.url)
            # As typed, and as a browser may escape it.
            for query in ("bench~7", "bench%7E7", "bench%7e7"):
                with self.subTest(query):
                    self.assertEqual(http_get(viewer.port, f"/frame.png?token={query}")[0], 200)
            self.assertEqual(http_get(viewer.port, "/frame.png?token=bench%7F7")[0], 403)
            self.assertEqual(http_get(viewer.port, "/frame.png")[0], 403)
        finally:
            viewer.stop()

    def test_on_loopback_the_start_line_is_plain_and_no_token_is_asked(self):
        viewer = Viewer(self.device.path, "0")
        try:
            self.assertEqual(viewer.start_line, f"Serving {self.device.path} at http://127.0.0.1:{viewer.port}/")
            self.assertEqual(http_get(viewer.port, "/frame.png")[0], 200)
        finally:
            viewer.stop()

    def test_a_port_in_use_is_one_line_and_status_2_before_any_window(self):
        first = Viewer(self.device.path, "0")
        try:
            program = os.environ["MORQA_CAPTURE_PATH"]
            address = f"127.0.0.1:{first.port}"
            # With a window: no display is given, so a window tried first would fail with status 1.
            environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            for arguments in (["--serve", address], ["--no-window", "--port", self.device.path, "--serve", address]):
                with self.subTest(" ".join(arguments[:-1])):
                    result = subprocess.run([program, *arguments], capture_output=True, text=True, timeout=20,
                                            env=environment)
                    self.assertEqual(result.returncode, 2, result.stderr)
                    self.assertEqual(result.stdout, "")
                    self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                    self.assertIn(f"cannot serve at http://{address}/", result.stderr)
            self.assertEqual(http_get(first.port, "/")[0], 200)
        finally:
            first.stop()


if __name__ == "__main__":
    unittest.main()
