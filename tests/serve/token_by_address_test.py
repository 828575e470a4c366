#!/usr/bin/python3
"""Whether the token is asked for is decided by the addresses the server is bound to, never by the
name's text: in a private network (where 192.0.2.1 is on the loopback device, so off loopback's
127.0.0.0/8 yet reachable here) and a private hosts file, a name that resolves off loopback needs
the token and prints the warning, even one that reads like loopback; a name on loopback needs
none; a name with both addresses is listened on at each and needs the token. The test runs itself
again inside `unshare` (a user, mount and network namespace of its own)."""
import http.client
import os
import subprocess
import sys
import tempfile
import unittest

from serve_support import Device, Viewer

INSIDE = "MORQA_TOKEN_TEST_INSIDE"
OFF_LOOPBACK = "192.0.2.1"
HOSTS = f"""127.0.0.1 localhost
{OFF_LOOPBACK} 127.example
127.0.0.5 lab-loop.example
127.0.0.1 lab-both.example
{OFF_LOOPBACK} lab-both.example
"""
WARNING = "anyone on that network who has this URL can watch"

# name, the addresses it must be listened on at, whether the token is asked for
CASES = [
    ("127.example", [OFF_LOOPBACK], True),
    ("lab-loop.example", ["127.0.0.5"], False),
    ("lab-both.example", ["127.0.0.1", OFF_LOOPBACK], True),
]


def status(address, port, target):
    connection = http.client.HTTPConnection(address, port, timeout=10)
    try:
        connection.request("GET", target)
        return connection.getresponse().status
    except OSError as error:
        return f"{type(error).__name__}"
    finally:
        connection.close()


class TokenByAddressTest(unittest.TestCase):
    def setUp(self):
        self.device = Device()

    def tearDown(self):
        self.device.close()

    def test_the_token_follows_the_addresses_the_name_resolves_to(self):
        for name, addresses, needs_token in CASES:
            with self.subTest(name):
                viewer = Viewer(self.device.path, f"{name}:0")
                try:
                    self.assertEqual(viewer.warning, WARNING if needs_token else None)
                    self.assertEqual("?token=" in viewer.url, needs_token, viewer.url)
                    token = viewer.url.partition("?")[2]
                    for address in addresses:
                        self.assertEqual(status(address, viewer.port, "/frame.png"), 403 if needs_token else 200,
                                         address)
                        self.assertEqual(status(address, viewer.port, f"/frame.png?{token}"), 200, address)
                finally:
                    viewer.stop()


def run_inside():
    """In the namespaces: the hosts file over /etc/hosts, loopback up with the address on it."""
    hosts = tempfile.NamedTemporaryFile("w", prefix="morqa-hosts-", delete=False)
    hosts.write(HOSTS)
    hosts.close()
    subprocess.run(["mount", "--bind", hosts.name, "/etc/hosts"], check=True)
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    subprocess.run(["ip", "addr", "add", f"{OFF_LOOPBACK}/32", "dev", "lo"], check=True)
    try:
        unittest.main()
    finally:
        os.unlink(hosts.name)


if __name__ == "__main__":
    if os.environ.get(INSIDE):
        run_inside()
    else:
        environment = dict(os.environ, **{INSIDE: "1"})
        sys.exit(subprocess.run(["unshare", "--map-root-user", "--mount", "--net", sys.executable, *sys.argv],
                                env=environment).returncode)
