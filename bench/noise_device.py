#!/usr/bin/python3
# A device that sends noise: random bytes at the real line rate of 115,200 baud (11,520 bytes a
# second) into a pseudo-terminal, for SECONDS (default 60). Prints "device: PATH" first, as
# morqa-sim does, and starts sending once a reader has the terminal open.
import os
import random
import select
import sys
import time
import tty

seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 60.0
master, slave = os.openpty()
tty.setraw(slave)
print(f"device: {os.ttyname(slave)}", flush=True)
os.close(slave)
rate = 11520
chunk = rate // 100
generator = random.Random(1)
# A reader opening the terminal is seen as the master no longer reporting a hang-up.
watch = select.poll()
watch.register(master, select.POLLHUP)
while any(events & select.POLLHUP for _, events in watch.poll(0)):
    time.sleep(0.01)
start = time.monotonic()
sent = 0
while time.monotonic() - start < seconds:
    due = int((time.monotonic() - start) * rate)
    if due > sent:
        data = bytes(generator.getrandbits(8) for _ in range(due - sent))
        try:
            os.write(master, data)
        except OSError:
            break
        sent += len(data)
    time.sleep(1 / 100)
