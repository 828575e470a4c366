"""What the web view's tests share: a pseudo-terminal as the device, the real program serving its
picture (`--no-window --serve`), the model of the picture the device's frames leave, and a real
browser (Debian's headless Chromium) driven over its DevTools pipe. Everything talks over
loopback only.

The programs come from the environment CTest sets: MORQA_CAPTURE_PATH (the viewer) and
MORQA_PALETTE_PATH (prints the program's palette, one RRGGBB per code, for the model). The
benchmark of the web view (bench/serve_benchmark.py) uses the same parts."""
import base64
import io
import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import tty
import unittest

from PIL import Image

WIDTH, HEIGHT = 320, 240
END_BYTE = 0xFF


_palette = []


def palette():
    """The program's palette as RGB triples, read once."""
    if not _palette:
        out = subprocess.run([os.environ["MORQA_PALETTE_PATH"]], check=True, capture_output=True, text=True).stdout
        _palette.extend(tuple(bytes.fromhex(line)) for line in out.split())
    return _palette


def pattern_codes(seed):
    """A full picture that tells frames apart and uses every colour code but the end byte."""
    return bytes(((i * (seed * 2 + 1) + seed * 37 + i // WIDTH) % END_BYTE) for i in range(WIDTH * HEIGHT))


def model_rgb(codes, scale=1):
    """The picture the window shows for a full frame of `codes`, each pixel a scale x scale block."""
    image = Image.new("RGB", (WIDTH, HEIGHT))
    colours = palette()
    image.putdata([colours[code] for code in codes])
    return image.resize((WIDTH * scale, HEIGHT * scale), Image.NEAREST) if scale != 1 else image


def differences(image, expected):
    """How many pixels differ, and the first one, or (0, None)."""
    got = image.convert("RGB")
    if got.size != expected.size:
        return (-1, f"size {got.size} instead of {expected.size}")
    a, b = got.tobytes(), expected.tobytes()
    if a == b:
        return (0, None)
    wrong = [i for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]]
    first = wrong[0] // 3
    return (len(wrong), f"first at ({first % got.size[0]},{first // got.size[0]}): {tuple(a[wrong[0]:wrong[0] + 3])}"
            f" instead of {tuple(b[wrong[0]:wrong[0] + 3])}")


class Device:
    """The master of a pseudo-terminal; the viewer opens its slave by a name of its own."""

    def __init__(self):
        self.master, slave = os.openpty()
        tty.setraw(slave)
        self.folder = tempfile.mkdtemp(prefix="morqa-serve-pty-")
        self.path = os.path.join(self.folder, "device")
        os.symlink(os.ttyname(slave), self.path)
        os.close(slave)

    def send_frame(self, codes, width=WIDTH, height=HEIGHT):
        data = bytes([width >> 8, width & 0xFF, height >> 8, height & 0xFF]) + codes + bytes([END_BYTE])
        view = memoryview(data)
        while view:
            _, writable, _ = select.select([], [self.master], [], 10)
            if not writable:
                raise TimeoutError("the viewer stopped reading the device")
            view = view[os.write(self.master, view):]

    def close(self):
        os.close(self.master)
        os.unlink(self.path)
        os.rmdir(self.folder)


class Viewer:
    """morqa-capture --no-window --port DEVICE --serve ADDRESS (with `window`, in a window on the
    tests' X server instead); `url` is the one it prints."""

    START_LINE = re.compile(r"^Serving (.+) at (http://\S+?)(?: \((.*)\))?$")

    def __init__(self, device_path, address="127.0.0.1:0", arguments=(), window=False):
        mode = [] if window else ["--no-window"]
        self.process = subprocess.Popen(
            [os.environ["MORQA_CAPTURE_PATH"], *mode, "--port", device_path, "--serve", address, *arguments],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.start_line = self._line(self.process.stdout, 10)
        found = self.START_LINE.match(self.start_line)
        if not found:
            self.stop()
            raise AssertionError(f"no start line: {self.start_line!r}; standard error: {self.process.stderr.read()!r}")
        self.served, self.url, self.warning = found.groups()
        self.port = int(re.search(r":(\d+)/", self.url).group(1))

    @staticmethod
    def _line(stream, seconds):
        readable, _, _ = select.select([stream], [], [], seconds)
        return stream.readline().decode().rstrip("\n") if readable else ""

    def stop(self, expected_status=0):
        """Ends it with SIGTERM, as a user would, and checks how it ended (a crash, a sanitizer's
        finding or a thread left hanging shows here)."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            status = self.process.wait(20)
            errors = self.process.stderr.read().decode(errors="replace")
        finally:
            self.process.stdout.close()
            self.process.stderr.close()
        if status != expected_status:
            raise AssertionError(f"the viewer ended with status {status}, not {expected_status}: {errors}")


class ServedDeviceTest(unittest.TestCase):
    """A device on a pseudo-terminal and the viewer serving it on loopback, for each test."""

    def setUp(self):
        self.device = Device()
        self.viewer = Viewer(self.device.path)

    def tearDown(self):
        self.viewer.stop()
        self.device.close()


def connect(port, timeout=10):
    return socket.create_connection(("127.0.0.1", port), timeout=timeout)


def http_get(port, target, headers=None, timeout=10):
    """(status, headers, body) of one GET on a connection of its own."""
    import http.client
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        connection.request("GET", target, headers=headers or {})
        response = connection.getresponse()
        return response.status, dict(response.getheaders()), response.read()
    finally:
        connection.close()


def wait_for(condition, seconds, step=0.02):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step)


class Browser:
    """Headless Chromium over --remote-debugging-pipe: one page, its screenshots and its script."""

    def __init__(self, width=900, height=700):
        self.profile = tempfile.mkdtemp(prefix="morqa-serve-chromium-")
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        command = ["chromium", "--headless", "--remote-debugging-pipe", f"--user-data-dir={self.profile}",
                   "--no-first-run", "--no-default-browser-check", "--disable-gpu", "--disable-extensions",
                   "--force-device-scale-factor=1", "--force-color-profile=srgb", "--hide-scrollbars",
                   f"--window-size={width},{height}", "about:blank"]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        # The pipe's ends must be the browser's descriptors 3 and 4.
        self.process = subprocess.Popen(
            ["bash", "-c", f'exec "$@" 3<&{to_browser_read} 4>&{from_browser_write}', "chromium", *command],
            pass_fds=(to_browser_read, from_browser_write), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.next_id = 0
        self.pending = b""
        self.size = (width, height)
        self.target = self.session = None

    def call(self, method, params=None, session=None, seconds=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + seconds
        while True:
            while b"\0" in self.pending:
                raw, self.pending = self.pending.split(b"\0", 1)
                answer = json.loads(raw)
                if answer.get("id") == self.next_id:
                    if "error" in answer:
                        raise RuntimeError(f"{method}: {answer['error']}")
                    return answer["result"]
            left = deadline - time.monotonic()
            readable, _, _ = select.select([self.from_browser], [], [], max(left, 0))
            if not readable:
                raise TimeoutError(f"the browser did not answer {method}")
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("the browser ended")
            self.pending += chunk

    def open(self, url):
        """A page of its own for `url`, once it has loaded."""
        if self.target:
            self.call("Target.closeTarget", {"targetId": self.target})
        self.target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": self.target, "flatten": True})["sessionId"]
        width, height = self.size
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False}, self.session)
        self.call("Page.navigate", {"url": url}, self.session)

        def loaded():
            try:
                return self.evaluate("document.readyState === 'complete' && location.href") == url
            except RuntimeError:
                return False
        if not wait_for(loaded, 20):
            raise TimeoutError(f"the browser did not load {url}")

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True}, self.session)
        return result["result"].get("value")

    def screenshot(self, width, height):
        """The page's top-left width x height pixels, as the browser painted them."""
        shot = self.call("Page.captureScreenshot",
                         {"format": "png", "clip": {"x": 0, "y": 0, "width": width, "height": height, "scale": 1}},
                         self.session)
        return Image.open(io.BytesIO(base64.b64decode(shot["data"]))).convert("RGB")

    def close(self):
        try:
            self.call("Browser.close", seconds=5)
        except (RuntimeError, TimeoutError, OSError):
            pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)
