#!/usr/bin/python3
"""The raw line file's figures, as ROW lines for run-benchmarks.sh:

  12a  replay drift: a file recorded from a paced simulator, replayed by morqa-sim --replay onto a
       pseudo-terminal read here; each record's arrival against its recorded offset
  12b  file size against the bytes received, a paced minute (115,200 baud, small frames)
  12c  the same at full speed
  12d  --play --no-window --png-dir (always as fast as it can) against the live capture of the
       same stream

usage: raw_line_figures.py MORQA_CAPTURE MORQA_SIM [SECONDS]
"""
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time

capture, sim = sys.argv[1], sys.argv[2]
seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 60.0
headless_env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
headless_env["SDL_VIDEODRIVER"] = "nonexistent"


def row(name, figure, limit="-", ratio="-", target="-", met="-"):
    print("\t".join(["ROW", name, figure, limit, ratio, target, met]), flush=True)


def varint(data, at):
    value, shift = 0, 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, at


def records(path):
    data = open(path, "rb").read()
    at, out = 24, []
    while at < len(data):
        try:
            micros, at2 = varint(data, at)
            count, at2 = varint(data, at2)
        except IndexError:
            break
        if at2 + count > len(data):
            break
        out.append((micros, data[at2:at2 + count]))
        at = at2 + count
    return len(data), out


def start_sim(*args):
    process = subprocess.Popen([sim, "--pty", *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = process.stdout.readline()
    return process, line.split("device: ", 1)[1].strip()


def save(path, seconds_, *sim_args, png_dir=None):
    """Saves the simulator's line for a while; the viewer's statistics line."""
    simulator, device = start_sim(*sim_args)
    baud = [sim_args[i + 1] for i, a in enumerate(sim_args) if a == "--baud"]
    args = [capture, "--no-window", "--port", device, "--save-raw", path] + (["--baud", baud[0]] if baud else [])
    if png_dir:
        args += ["--png-dir", png_dir]
    viewer = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=headless_env)
    time.sleep(seconds_)
    viewer.send_signal(2)
    out, _ = viewer.communicate()
    simulator.terminate()
    simulator.wait()
    return out


def overhead(name, path):
    size, recs = records(path)
    received = sum(len(b) for _, b in recs)
    row(name, "%d bytes received, file %d bytes: +%.2f%% (%.3f bytes of overhead per byte, %d records)"
        % (received, size, 100.0 * (size - received) / max(received, 1), (size - received) / max(received, 1),
           len(recs)))


def drift(path):
    _, recs = records(path)
    controller, port = os.openpty()
    replay = subprocess.Popen([sim, "--port", os.ttyname(port), "--replay", path], stderr=subprocess.DEVNULL)
    total = sum(len(b) for _, b in recs)
    starts, offset, got, arrivals = [], 0, 0, []
    for micros, data in recs:
        offset += micros
        if data:
            starts.append((got, offset))
            got += len(data)
    received, deadline = 0, time.monotonic() + 600
    while received < total and time.monotonic() < deadline:
        ready, _, _ = select.select([controller], [], [], 0.5)
        if ready:
            chunk = os.read(controller, 65536)
            arrivals.append((received, time.monotonic()))
            received += len(chunk)
    replay.wait()
    os.close(controller)
    os.close(port)
    # Each record's first byte, in the read that brought it.
    drifts, k = [], 0
    first_arrival = first_offset = None
    for at, when_offset in starts:
        while k + 1 < len(arrivals) and arrivals[k + 1][0] <= at:
            k += 1
        arrived = arrivals[k][1]
        if first_arrival is None:
            first_arrival, first_offset = arrived, when_offset
        drifts.append(abs((arrived - first_arrival) - (when_offset - first_offset) / 1e6) * 1000)
    row("12a morqa-sim --replay drift, %d records over %.0f s" % (len(drifts), (offset - first_offset) / 1e6),
        "median %.3f ms, worst %.3f ms" % (statistics.median(drifts), max(drifts)))


with tempfile.TemporaryDirectory() as scratch:
    paced = os.path.join(scratch, "paced.raw")
    save(paced, seconds, "--scene", "sizes")
    drift(paced)
    overhead("12b --save-raw of a paced minute (115200 baud, sizes)", paced)

    fast = os.path.join(scratch, "fast.raw")
    save(fast, seconds, "--fast", "--scene", "motion", "--scene", "sizes")
    overhead("12c --save-raw of a full-speed minute (motion, sizes)", fast)

    # The live capture writes a PNG of every frame as they come, so the stream is one it can keep
    # up with: 3,000,000 baud, paced.
    live = os.path.join(scratch, "live.raw")
    live_dir, play_dir = os.path.join(scratch, "live"), os.path.join(scratch, "played")
    save(live, seconds, "--baud", "3000000", "--scene", "motion", "--scene", "sizes", png_dir=live_dir)
    live_frames = len(os.listdir(live_dir))
    began = time.monotonic()
    subprocess.run([capture, "--no-window", "--play", live, "--png-dir", play_dir], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=headless_env, check=True)
    took = time.monotonic() - began
    played = len(os.listdir(play_dir))
    row("12d --play --no-window --png-dir", "%.0f frames/s (%d PNGs in %.2f s)" % (played / took, played, took),
        "live capture %.1f frames/s (%d PNGs in %.0f s, 3000000 baud)" % (live_frames / seconds, live_frames, seconds),
        "%.0f" % ((played / took) / (live_frames / seconds)))
