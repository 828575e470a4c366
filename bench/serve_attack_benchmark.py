#!/usr/bin/python3
"""The web view under many connections, in one run of the real program (`--no-window --serve`)
on a pseudo-terminal fed as fast as it reads:
  10g the device's frames/s with 1,000 watchers of /events against none, resident memory per
      watcher, and the program's threads;
  10h 2,000 connections opened at once: how many were answered 200, answered 503 (and the latest
      503 from its request), closed, or left unanswered 10 s on;
  10i a new watcher's wait for its answer while 1,000 slow connections (a header byte a second)
      are held;
  10j resident memory and threads 30 s after all of it, against before it.
Usage: serve_attack_benchmark.py MORQA_CAPTURE [SECONDS_PER_PHASE]. Prints ROW lines
(bench/table_row.h's format); everything else goes to standard error."""
import os
import resource
import socket
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "tests", "serve"))
os.environ["MORQA_CAPTURE_PATH"] = os.path.realpath(sys.argv[1])
from attacks_test import SlowConnections, threads_of  # noqa: E402
from serve_benchmark import Flood, resident_kb, row  # noqa: E402
from serve_support import Device, Viewer, connect, http_get  # noqa: E402
from watchers_test import STREAM_REQUEST, Watchers, burst  # noqa: E402

SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 5.0
WATCHERS = 1000


def watcher_wait(port):
    started = time.monotonic()
    try:
        with connect(port) as watcher:
            watcher.sendall(STREAM_REQUEST)
            status = watcher.recv(12) or b"HTTP/1.1 closed"
    except OSError:
        status = b"HTTP/1.1 none"
    return status, time.monotonic() - started


def main():
    limit = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(limit[1], 8192), limit[1]))
    device = Device()
    viewer = Viewer(device.path)
    flood = Flood(device)
    pid = viewer.process.pid
    try:
        http_get(viewer.port, "/frame.png")
        time.sleep(1)
        none = flood.rate(SECONDS)
        memory_idle, threads_idle = resident_kb(pid), threads_of(pid)
        watchers = Watchers(viewer.port, WATCHERS)
        time.sleep(2)
        with_many = flood.rate(SECONDS)
        memory_many, threads_many = resident_kb(pid), threads_of(pid)
        streaming = sum(1 for count in watchers.counts() if count > 0)
        watchers.close()
        time.sleep(1)

        statuses = burst(viewer.port, 2000)
        kinds = {}
        for status, _ in statuses:
            kinds[status] = kinds.get(status, 0) + 1
        refused = [seconds for status, seconds in statuses if status == b"HTTP/1.1 503"]
        time.sleep(1)

        slow = SlowConnections(viewer.port, 1000)
        time.sleep(2)
        waits = []
        for _ in range(3):
            waits.append(watcher_wait(viewer.port))
            time.sleep(1)
        threads_slow = threads_of(pid)
        slow.close()

        time.sleep(30)
        memory_after, threads_after = resident_kb(pid), threads_of(pid)
    finally:
        flood.stop()
        viewer.stop()
        device.close()

    ratio = with_many / none
    row(f"10g frames/s, {WATCHERS} watchers", f"{with_many:.0f} frames/s ({streaming} streaming)",
        f"no watcher: {none:.0f} frames/s", f"{ratio:.2f}", ">= 0.9 of none", "yes" if ratio >= 0.9 else "NO")
    per_watcher = (memory_many - memory_idle) / WATCHERS
    row(f"10g resident memory per watcher ({WATCHERS} against none)", f"{per_watcher:.0f} kB",
        f"none: {memory_idle / 1024:.1f} MB, {WATCHERS}: {memory_many / 1024:.1f} MB", "-", "<= 40 kB",
        "yes" if per_watcher <= 40 else "NO")
    row(f"10g threads, none and {WATCHERS} watchers", f"{threads_idle} and {threads_many}", "-", "-",
        "the pool and the program's own", "yes" if threads_many == threads_idle else "NO")
    answered = ", ".join(f"{count} {status.decode(errors='replace')}" for status, count in sorted(kinds.items()))
    late = max(refused) if refused else 0
    unanswered = kinds.get(b"no answer", 0)
    row("10h 2,000 connections at once", f"{answered}; latest 503 {late:.2f} s after its request", "-", "-",
        "all answered or closed within 10 s, 503 within 1 s", "yes" if unanswered == 0 and late <= 1 else "NO")
    worst = max(seconds for _, seconds in waits)
    row("10i a new watcher's wait during 1,000 slow connections",
        f"{', '.join(f'{status[9:].decode()} in {seconds:.2f} s' for status, seconds in waits)}; "
        f"{threads_slow} threads", "-", "-", "<= 1 s", "yes" if worst <= 1 and
        all(status.startswith(b"HTTP/1.1 200") for status, _ in waits) else "NO")
    row("10j resident memory and threads 30 s after the attacks",
        f"{memory_after / 1024:.1f} MB, {threads_after} threads",
        f"before them: {memory_idle / 1024:.1f} MB, {threads_idle} threads", "-", "within 5 MB, the same threads",
        "yes" if memory_after - memory_idle <= 5 * 1024 and threads_after == threads_idle else "NO")


main()
