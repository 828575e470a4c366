"""Headless Firefox (Debian's firefox-esr) driven through its built-in WebDriver BiDi agent, with
the same face as the Chromium driver in serve_support: open a page, run its script, take a
screenshot of what it painted, close.

Firefox gets a private profile and home of its own (it refuses a profile another instance holds,
and as root it must not touch root's). It picks a free port for the agent and writes it to the
profile's WebDriverBiDiServer.json; the agent listens on loopback only. The few settings in
user.js keep it from reaching out to the network and fix its device pixels at one per CSS pixel,
so a screenshot is the page's pixels as they are. Firefox and its content processes run in a
process group of their own, so that a browser that hangs is ended whole."""
import base64
import io
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time

import websocket
from PIL import Image

# The agent's port, which Firefox writes into the profile once it listens.
AGENT_PORT_FILE = "WebDriverBiDiServer.json"
START_SECONDS = 60
ANSWER_SECONDS = 30
PROFILE_SETTINGS = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.normandy.enabled": False,
    "services.settings.server": "data:,#no-remote-settings",
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "layout.css.devPixelsPerPx": "1.0",
}


class Firefox:
    """One headless Firefox with one page; `evaluate` returns the expression's value as JSON
    gives it."""

    def __init__(self, width=900, height=700):
        self.folder = tempfile.mkdtemp(prefix="morqa-serve-firefox-")
        self.profile = os.path.join(self.folder, "profile")
        home = os.path.join(self.folder, "home")
        os.mkdir(self.profile)
        os.mkdir(home)
        with open(os.path.join(self.profile, "user.js"), "w", encoding="utf-8") as settings:
            for name, value in PROFILE_SETTINGS.items():
                settings.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        environment = dict(os.environ, HOME=home, MOZ_HEADLESS="1")
        environment.pop("DISPLAY", None)
        self.process = subprocess.Popen(
            ["firefox-esr", "--headless", "--no-remote", "--profile", self.profile,
             "--remote-debugging-port", "0", f"--window-size={width},{height}", "about:blank"],
            env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.next_id = 0
        self.socket = None
        try:
            # The agent refuses a handshake that names an origin (a web page's would).
            self.socket = websocket.create_connection(f"ws://127.0.0.1:{self._agent_port()}/session",
                                                      timeout=ANSWER_SECONDS, suppress_origin=True)
            self.call("session.new", {"capabilities": {}})
            self.context = self.call("browsingContext.getTree", {"maxDepth": 0})["contexts"][0]["context"]
            self.call("browsingContext.setViewport",
                      {"context": self.context, "viewport": {"width": width, "height": height},
                       "devicePixelRatio": 1})
        except BaseException:
            self.close()
            raise

    def _agent_port(self):
        path = os.path.join(self.profile, AGENT_PORT_FILE)
        deadline = time.monotonic() + START_SECONDS
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"Firefox ended with status {self.process.returncode} before it listened")
            try:
                with open(path, encoding="utf-8") as server:
                    return json.load(server)["ws_port"]
            except (OSError, ValueError, KeyError):
                time.sleep(0.1)
        raise TimeoutError("Firefox's remote agent did not start")

    def call(self, method, params, seconds=ANSWER_SECONDS):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"Firefox did not answer {method}")
            self.socket.settimeout(left)
            try:
                answer = json.loads(self.socket.recv())
            except websocket.WebSocketTimeoutException as timeout:
                raise TimeoutError(f"Firefox did not answer {method}") from timeout
            # Events carry no id; the answer to an earlier call that timed out carries an older one.
            if answer.get("id") != self.next_id:
                continue
            if answer.get("type") == "error":
                raise RuntimeError(f"{method}: {answer.get('error')}: {answer.get('message')}")
            return answer["result"]

    def open(self, url):
        """`url` in the page, once it has loaded."""
        self.call("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"})

    def evaluate(self, expression):
        # The value comes back through JSON so that it arrives as a plain one, not BiDi's own form.
        result = self.call("script.evaluate",
                           {"expression": f"JSON.stringify({expression})", "awaitPromise": False,
                            "target": {"context": self.context}})
        if result.get("type") == "exception":
            raise RuntimeError(f"{expression}: {result['exceptionDetails'].get('text')}")
        value = result["result"]
        return json.loads(value["value"]) if value["type"] == "string" else None

    def screenshot(self, width, height):
        """The page's top-left width x height pixels, as the browser painted them."""
        shot = self.call("browsingContext.captureScreenshot",
                         {"context": self.context, "origin": "viewport", "format": {"type": "image/png"},
                          "clip": {"type": "box", "x": 0, "y": 0, "width": width, "height": height}})
        return Image.open(io.BytesIO(base64.b64decode(shot["data"]))).convert("RGB")

    def close(self):
        if self.socket:
            try:
                self.call("browser.close", {}, seconds=5)
            except (RuntimeError, TimeoutError, OSError, websocket.WebSocketException):
                pass
            self.socket.close()
        elif self.process.poll() is None:
            # It never answered: it is asked to end as a user's signal would.
            self._signal(signal.SIGTERM)
        try:
            self.process.wait(15)
        except subprocess.TimeoutExpired:
            self._signal(signal.SIGKILL)
            self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)

    def _signal(self, number):
        # Its content processes are in the process group started for it alone.
        try:
            os.killpg(self.process.pid, number)
        except ProcessLookupError:
            pass
