#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Measures, for each program given, exec -> first mapped top-level window, exec -> first drawn
frame of its content (the line the program prints with ZELVOR_REPORT_FIRST_FRAME set: the
client's home page, the bare window's own), and VmRSS 2 s after the window mapped (and, when a
later moment is given, then too: the client checks for updates 5 s after its start); programs
alternate run by run. Run by startup_bench.sh inside Xvfb.
Arguments: RUNS LATE_SECONDS(0: none) PROGRAM BASELINE"""
import math
import os
import statistics
import subprocess
import sys
import threading
import time

from Xlib import X, Xatom, display

SETTLE = 2.0
FRAME_WAIT = 10.0
FRAME_MARKS = (b"zelvor: home first frame", b"bare: first frame")


def rss_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def watch_output(stream, t0, found):
    """Reads the program's stdout to its end (so it never blocks on a full pipe); notes the
    time of the first-frame line."""
    seen = b""
    while True:
        chunk = stream.read1(4096)
        if not chunk:
            return
        if "frame" not in found:
            seen += chunk
            if any(mark in seen for mark in FRAME_MARKS):
                found["frame"] = time.monotonic() - t0


def measure(d, program, late):
    root = d.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    d.sync()
    while d.pending_events():
        d.next_event()
    env = dict(os.environ, ZELVOR_REPORT_FIRST_FRAME="1")
    pid_atom = d.intern_atom("_NET_WM_PID")
    t0 = time.monotonic()
    proc = subprocess.Popen([program], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    found = {}
    reader = threading.Thread(target=watch_output, args=(proc.stdout, t0, found), daemon=True)
    reader.start()
    mapped = None
    while mapped is None:
        ev = d.next_event()
        if ev.type != X.MapNotify or ev.event != root:
            continue
        p = ev.window.get_full_property(pid_atom, Xatom.CARDINAL)
        if p is not None and p.value[0] == proc.pid:
            mapped = time.monotonic() - t0
    # A build from before the first-frame line prints none: its frame figure stays empty.
    deadline = time.monotonic() + FRAME_WAIT
    while "frame" not in found and time.monotonic() < deadline and proc.poll() is None:
        time.sleep(0.002)
    time.sleep(max(0.0, SETTLE - (time.monotonic() - t0 - mapped)))
    rss = rss_mib(proc.pid)
    rss_late = float("nan")
    if late > 0:
        time.sleep(max(0.0, late - (time.monotonic() - t0 - mapped)))
        rss_late = rss_mib(proc.pid)
    proc.kill()
    proc.wait()
    reader.join()
    proc.stdout.close()
    return mapped * 1000.0, found.get("frame", float("nan")) * 1000.0, rss, rss_late


def main():
    runs = int(sys.argv[1])
    late = float(sys.argv[2])
    programs = sys.argv[3:]
    names = ["zelvor_runner", "bare GTK 3 window"]
    d = display.Display()
    for p in programs:  # warm the file cache once, not counted
        measure(d, p, 0)
    results = {p: [] for p in programs}
    for _ in range(runs):
        for p in programs:
            results[p].append(measure(d, p, late))
    med = {}
    for name, p in zip(names, programs):
        cols = [[v for v in c if not math.isnan(v)] or [float("nan")] for c in zip(*results[p])]
        med[p] = [statistics.median(c) for c in cols]
        window, frame = cols[0], cols[1]
        line = ("%-18s first window %5.0f ms (min %.0f, max %.0f)   first frame %5.0f ms (min %.0f, max %.0f)"
                "   RSS after 2 s %5.1f MiB" % (name, med[p][0], min(window), max(window), med[p][1], min(frame),
                                               max(frame), med[p][2]))
        if late > 0:
            line += "   after %g s %5.1f MiB" % (late, med[p][3])
        print(line + "   [median of %d]" % runs)
    a, b = programs
    line = "ratio              first window %.2fx   first frame %.2fx   memory %.2fx" % (
        med[a][0] / med[b][0], med[a][1] / med[b][1], med[a][2] / med[b][2])
    if late > 0:
        line += "   memory after %g s %.2fx" % (late, med[a][3] / med[b][3])
    print(line)


if __name__ == "__main__":
    main()
