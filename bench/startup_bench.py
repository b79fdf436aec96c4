#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Measures exec -> first mapped top-level window, and VmRSS 2 s later, for each program given,
alternating between them run by run. Run by startup_bench.sh inside Xvfb."""
import statistics
import subprocess
import sys
import time

from Xlib import X, Xatom, display

SETTLE = 2.0


def rss_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def measure(d, program):
    root = d.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    d.sync()
    while d.pending_events():
        d.next_event()
    t0 = time.monotonic()
    proc = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pid_atom = d.intern_atom("_NET_WM_PID")
    mapped = None
    while mapped is None:
        ev = d.next_event()
        if ev.type != X.MapNotify or ev.event != root:
            continue
        p = ev.window.get_full_property(pid_atom, Xatom.CARDINAL)
        if p is not None and p.value[0] == proc.pid:
            mapped = time.monotonic() - t0
    time.sleep(SETTLE)
    rss = rss_mib(proc.pid)
    proc.kill()
    proc.wait()
    return mapped * 1000.0, rss


def main():
    runs = int(sys.argv[1])
    programs = sys.argv[2:]
    names = ["zelvor_runner", "bare GTK 3 window"]
    d = display.Display()
    for p in programs:  # warm the file cache once, not counted
        measure(d, p)
    results = {p: [] for p in programs}
    for _ in range(runs):
        for p in programs:
            results[p].append(measure(d, p))
    med = {}
    for name, p in zip(names, programs):
        ms = [r[0] for r in results[p]]
        mib = [r[1] for r in results[p]]
        med[p] = (statistics.median(ms), statistics.median(mib))
        print("%-18s first window %6.0f ms (median of %d; min %.0f, max %.0f)   RSS after 2 s %5.1f MiB"
              % (name, med[p][0], runs, min(ms), max(ms), med[p][1]))
    a, b = programs
    print("ratio              time %.2fx   memory %.2fx" % (med[a][0] / med[b][0], med[a][1] / med[b][1]))


if __name__ == "__main__":
    main()
