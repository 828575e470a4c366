#!/usr/bin/python3
"""The page in a real browser: what Chromium paints is the device's picture, pixel for pixel, at
scale 1 and 2, and a frame the device sends afterwards is on the page within a second. The cases
name the browser they drive in `browser_type`, so that another browser's test runs them as they
are."""
import time
import unittest

from serve_support import HEIGHT, WIDTH, Browser, Device, Viewer, differences, model_rgb, pattern_codes, wait_for


class BrowserPageTest(unittest.TestCase):
    browser_type = Browser

    def setUp(self):
        self.device = Device()
        self.viewer = Viewer(self.device.path)
        self.browser = self.browser_type()
        self.status = 0

    def tearDown(self):
        self.browser.close()
        self.viewer.stop(self.status)
        self.device.close()

    def painted(self, scale):
        return self.browser.screenshot(WIDTH * scale, HEIGHT * scale)

    def wait_until_page_shows(self, codes, scale, seconds):
        expected = model_rgb(codes, scale)
        found = wait_for(lambda: differences(self.painted(scale), expected)[0] == 0, seconds)
        return found, differences(self.painted(scale), expected)

    def test_the_page_paints_the_picture_exactly_and_follows_new_frames(self):
        first = pattern_codes(1)
        self.device.send_frame(first)
        for scale in (1, 2):
            with self.subTest(scale=scale):
                self.browser.open(f"{self.viewer.url}?scale={scale}")
                shown, (count, where) = self.wait_until_page_shows(first, scale, 10)
                self.assertTrue(shown, f"{count} pixels differ at scale {scale}, {where}")
                style = self.browser.evaluate("getComputedStyle(document.getElementById('screen')).imageRendering")
                self.assertEqual(style, "pixelated")
        # Still at scale 2: the next frame reaches the page's paint within a second.
        second = pattern_codes(2)
        self.device.send_frame(second)
        sent = time.monotonic()
        shown, (count, where) = self.wait_until_page_shows(second, 2, 1.0)
        self.assertTrue(shown, f"not shown {time.monotonic() - sent:.2f} s after the frame: {count} pixels differ, {where}")

    def test_the_page_shows_the_port_its_state_and_a_save_link(self):
        self.device.send_frame(pattern_codes(3))
        self.browser.open(self.viewer.url)
        state = wait_for(lambda: self.browser.evaluate("document.getElementById('state').textContent") == "connected", 10)
        self.assertTrue(state, self.browser.evaluate("document.getElementById('state').textContent"))
        self.assertEqual(self.browser.evaluate("document.getElementById('port').textContent"), self.device.path)
        self.assertRegex(self.browser.evaluate("document.getElementById('fps').textContent"), r"^\d+\.\d frames/s$")
        self.assertEqual(self.browser.evaluate("new URL(document.getElementById('save').href).pathname"), "/frame.png")
        # The device going away shows on the page too; without a window the program then ends (3).
        self.device.close()
        self.device = Device()
        self.status = 3
        gone = wait_for(lambda: self.browser.evaluate("document.getElementById('state').textContent") != "connected", 10)
        self.assertTrue(gone)



class WindowPageTest(unittest.TestCase):
    """Beside the window, where a device that goes is waited for."""
    browser_type = Browser

    def test_the_page_shows_the_wait_for_a_device_that_went(self):
        device = Device()
        viewer = Viewer(device.path, window=True)
        browser = self.browser_type()
        try:
            device.send_frame(pattern_codes(5))
            browser.open(viewer.url)

            def state():
                return browser.evaluate("document.getElementById('state').textContent")
            self.assertTrue(wait_for(lambda: state() == "connected", 10), state())
            device.close()
            self.assertTrue(wait_for(lambda: state() == "waiting", 10), state())
        finally:
            browser.close()
            viewer.stop()


if __name__ == "__main__":
    unittest.main()
