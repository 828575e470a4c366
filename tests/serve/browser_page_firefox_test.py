#!/usr/bin/python3
"""The page's cases in headless Firefox: the same picture pixel for pixel at scale 1 and 2, a new
frame on the page within a second, and the port, state and save link, as Chromium shows them."""
import unittest

import browser_page_test
from firefox_browser import Firefox


class FirefoxPageTest(browser_page_test.BrowserPageTest):
    browser_type = Firefox


class FirefoxWindowPageTest(browser_page_test.WindowPageTest):
    browser_type = Firefox


if __name__ == "__main__":
    unittest.main()
