#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end checks of zelvor_runner from an installed bundle, under Xvfb (tests/run-gui.sh).

Usage: launcher_test.py <build dir>

The bundle is installed into a temporary folder first, so the installed run-time search path
($ORIGIN/lib) is what finds libzelvor_client.so. Xvfb has no window manager; the header-bar
cases put up a stand-in that announces itself the way EWMH managers do (a check window with
_NET_WM_NAME), which is all the launcher looks at.
"""
import os
import subprocess
import sys
import unittest

from Xlib import X, Xatom, display
from Xlib.protocol import event

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import TIMEOUT, Runner, run_tests, wait_for  # noqa: E402

TITLE = "Zelvor Vote Launcher"


class X11:
    def __init__(self):
        self.d = display.Display()
        self.root = self.d.screen().root
        self.atom = lambda name: self.d.intern_atom(name)

    def prop(self, window, name, type_=X.AnyPropertyType):
        p = window.get_full_property(self.atom(name), type_)
        return None if p is None else p.value

    def toplevels_of(self, pid):
        """Viewable top-level windows whose _NET_WM_PID is pid."""
        found = []
        for w in self.root.query_tree().children:
            try:
                v = self.prop(w, "_NET_WM_PID", Xatom.CARDINAL)
                if v is not None and v[0] == pid and w.get_attributes().map_state == X.IsViewable:
                    found.append(w)
            except Exception:  # window went away while we looked
                pass
        return found

    def wm_name(self, window):
        v = self.prop(window, "_NET_WM_NAME", self.atom("UTF8_STRING"))
        return None if v is None else v.decode() if isinstance(v, bytes) else v

    def send_delete(self, window):
        wm_protocols = self.atom("WM_PROTOCOLS")
        msg = event.ClientMessage(window=window, client_type=wm_protocols,
                                  data=(32, [self.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(msg)
        self.d.flush()


class FakeWindowManager:
    """Announces a window manager by name on the root window (EWMH check window)."""

    def __init__(self, x11, name):
        self.x11, self.name = x11, name

    def __enter__(self):
        x = self.x11
        self.win = x.root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent)
        check = x.atom("_NET_SUPPORTING_WM_CHECK")
        self.win.change_property(check, Xatom.WINDOW, 32, [self.win.id])
        self.win.change_property(x.atom("_NET_WM_NAME"), x.atom("UTF8_STRING"), 8, self.name.encode())
        x.root.change_property(check, Xatom.WINDOW, 32, [self.win.id])
        x.d.sync()
        return self

    def __exit__(self, *exc):
        x = self.x11
        x.root.delete_property(x.atom("_NET_SUPPORTING_WM_CHECK"))
        self.win.destroy()
        x.d.sync()


class LauncherTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x11 = X11()

    def window_of(self, runner):
        def one():
            if runner.proc.poll() is not None:
                raise AssertionError("runner exited early:\n" + runner.output())
            wins = self.x11.toplevels_of(runner.proc.pid)
            return wins[0] if wins else None
        return wait_for(one, what="the runner's window")

    def test_title_style_follows_the_window_manager(self):
        # (announced window manager, header bar expected)
        cases = [(None, False), ("GNOME Shell", True), ("Mutter", False), ("GNOME Shell ", False),
                 ("gnome shell", False)]
        for wm, header_bar in cases:
            with self.subTest(wm=wm):
                ctx = FakeWindowManager(self.x11, wm) if wm else None
                try:
                    if ctx:
                        ctx.__enter__()
                    with Runner() as r:
                        win = self.window_of(r)
                        # wait until the first page is in, so the window has its final size
                        r.entry_arguments()
                        geo = win.get_geometry()
                        if header_bar:
                            # client-side title bar: drawn inside the window above the 1280x720
                            # content, with the title and a close button
                            self.assertGreaterEqual(geo.width, 1280)
                            self.assertGreater(geo.height, 720)
                            labels, buttons = self.header_bar(r.proc.pid)
                            self.assertIn(TITLE, labels)
                            self.assertIn("Close", buttons)
                        else:
                            self.assertEqual(self.x11.wm_name(win), TITLE)
                            self.assertEqual(win.get_wm_name(), TITLE)
                            self.assertEqual((geo.width, geo.height), (1280, 720))
                finally:
                    if ctx:
                        ctx.__exit__(None, None, None)

    def header_bar(self, pid):
        """Names of the labels and buttons in the runner's accessible tree (via AT-SPI)."""
        import pyatspi

        def find_app():
            desktop = pyatspi.Registry.getDesktop(0)
            for app in desktop:
                try:
                    if app is not None and app.get_process_id() == pid:
                        return app
                except Exception:
                    pass
            return None

        app = wait_for(find_app, what="the runner on the accessibility bus")

        def names(role):
            return [a.name for a in pyatspi.findAllDescendants(app, lambda a: a.getRoleName() == role)]

        labels = wait_for(lambda: TITLE in names("label") and names("label"), what="the title label")
        return labels, names("push button")

    def test_entry_arguments_arrive_without_the_program_name_in_order(self):
        cases = [
            [],
            ["--help"],
            ["zelvor://open?event=7", "second", "a b", "", "--flag=1", "ümlaut", "-x"],
        ]
        for args in cases:
            with self.subTest(args=args):
                with Runner(args) as r:
                    self.window_of(r)
                    self.assertEqual(r.entry_arguments(), args)
                    self.assertIn("main:  entry arguments: %d\n" % len(args), r.output())
                    # the arguments themselves (a link may carry a code) never reach the log
                    self.assertNotIn("zelvor://", r.output())

    def test_two_starts_give_two_independent_processes_and_windows(self):
        with Runner(["one"]) as a, Runner(["two"]) as b:
            wa, wb = self.window_of(a), self.window_of(b)
            self.assertNotEqual(wa.id, wb.id)
            self.assertEqual(a.entry_arguments(), ["one"])
            self.assertEqual(b.entry_arguments(), ["two"])
            self.assertIsNone(a.proc.poll())
            self.assertIsNone(b.proc.poll())

    def test_closing_the_window_ends_the_process_with_status_0(self):
        with Runner() as r:
            win = self.window_of(r)
            r.entry_arguments()
            lock = os.path.join(r.data_dir, "app.lock")
            wait_for(lambda: os.path.exists(lock), what="app.lock")
            self.x11.send_delete(win)
            try:
                status = r.proc.wait(timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                self.fail("runner still running after WM_DELETE_WINDOW:\n" + r.output())
            self.assertEqual(status, 0, r.output())
            self.assertFalse(os.path.exists(lock))


if __name__ == "__main__":
    run_tests()
