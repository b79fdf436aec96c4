# SPDX-License-Identifier: GPL-3.0-or-later
"""Shared set-up of the end-to-end scripts: the installed bundle, one runner process with its own
data folder, waiting for conditions, the accessibility tree (dogtail over AT-SPI), real input
through the X server's XTEST extension, and screenshots.

The scripts run under tests/run-gui.sh (Xvfb, a private D-Bus session, the AT-SPI bridge on).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import warnings


BUILD_DIR = None
BUNDLE = None
TIMEOUT = 30.0


def wait_for(predicate, timeout=TIMEOUT, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


class Sandbox:
    """A zelvor_sandbox of its own in a temporary folder, serving on a free port."""

    def __init__(self):
        self.binary = os.path.join(BUILD_DIR, "sandbox", "zelvor_sandbox")
        self.tmp = tempfile.mkdtemp(prefix="zelvor-e2e-sandbox-")
        self.data = os.path.join(self.tmp, "data")
        subprocess.run([self.binary, "init", "--data", self.data], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.out_path = os.path.join(self.tmp, "serve.out")
        self.out = open(self.out_path, "wb")
        self.proc = subprocess.Popen([self.binary, "serve", "--data", self.data, "--port", "0"],
                                     stdout=self.out, stderr=subprocess.DEVNULL)

        def listening():
            with open(self.out_path, "rb") as f:
                for line in f.read().decode(errors="replace").splitlines():
                    if line.startswith("listening on "):
                        return line[len("listening on "):].strip()
            if self.proc.poll() is not None:
                raise AssertionError("the sandbox ended before it listened")
            return None
        self.url = wait_for(listening, what="the sandbox to listen")
        self.ca_file = os.path.join(self.data, "ca.pem")

    def admin(self, *args):
        """Runs an admin verb on the data folder; its standard output."""
        return subprocess.run([self.binary, args[0], "--data", self.data, *args[1:]], check=True,
                              stdout=subprocess.PIPE).stdout.decode()

    def client_env(self):
        """What a client needs to trust the sandbox and find its server list."""
        return {"ZELVOR_CA_FILE": self.ca_file, "ZELVOR_SERVER_LIST_URL": self.url + "/server-list",
                "ZELVOR_APP_HOST": self.url + "/"}

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.out.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Runner:
    """One zelvor_runner process with its own HOME and data folder."""

    def __init__(self, args=(), home=None, env=None):
        self.tmp = tempfile.mkdtemp(prefix="zelvor-e2e-")
        self.home = home or self.tmp
        self.data_dir = os.path.join(self.home, "data")
        self.args_file = os.path.join(self.tmp, "entry-args")
        self.log_path = os.path.join(self.tmp, "out.log")
        extra = env or {}
        # The update feed of a client without a sandbox: a closed local port, never a host outside.
        env = dict(os.environ, HOME=self.home, ZELVOR_DATA_DIR=self.data_dir, LC_ALL="C.UTF-8",
                   ZELVOR_ENTRY_ARGUMENTS_FILE=self.args_file, ZELVOR_APP_HOST="https://127.0.0.1:9/")
        env.update(extra)
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen([os.path.join(BUNDLE, "zelvor_runner"), *args], env=env,
                                     stdout=self.log, stderr=subprocess.STDOUT, cwd=self.tmp)

    def output(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")

    def entry_arguments(self):
        wait_for(lambda: os.path.exists(self.args_file) and "entry arguments:" in self.output(),
                 what="entry arguments")
        with open(self.args_file, "rb") as f:
            raw = f.read()
        return [a.decode() for a in raw.split(b"\0")[:-1]]

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.log.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def run_tests():
    """Installs the bundle of the build folder given as the first argument into a temporary
    folder (so the installed run-time search path is what finds the libraries), then runs the
    calling script's test cases."""
    global BUILD_DIR, BUNDLE
    BUILD_DIR = os.path.abspath(sys.argv.pop(1))
    bundle_parent = tempfile.mkdtemp(prefix="zelvor-bundle-")
    BUNDLE = os.path.join(bundle_parent, "bundle")
    try:
        subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", BUNDLE], check=True,
                       stdout=subprocess.DEVNULL)
        unittest.main(module="__main__", verbosity=2)
    finally:
        shutil.rmtree(bundle_parent, ignore_errors=True)


# --- the accessibility tree ----------------------------------------------------------------

def _tree():
    os.environ.setdefault("DOGTAIL_LOGGING", "0")
    from dogtail import config as dogtail_config
    from dogtail import tree

    # pyatspi calls libatspi functions that newer releases mark deprecated; the noise hides failures.
    warnings.filterwarnings("ignore", message=r"Atspi\.")
    cfg = dogtail_config.config
    cfg.logDebugToStdOut = False
    cfg.logDebugToFile = False
    cfg.searchShowingOnly = False
    cfg.defaultDelay = 0.1
    cfg.searchCutoffCount = 3
    return tree


def app_of(pid):
    """The runner's application node on the accessibility bus."""
    tree = _tree()

    def find():
        for app in tree.root.children:
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:  # an application went away while we looked
                pass
        return None
    return wait_for(find, what="the runner on the accessibility bus")


def find_all(node, role=None, name=None):
    def match(n):
        try:
            return (role is None or n.roleName == role) and (name is None or n.name == name)
        except Exception:
            return False
    return node.findChildren(match)


def wait_node(app, role, name, showing=True, timeout=TIMEOUT):
    def one():
        for n in find_all(app, role, name):
            try:
                if not showing or n.showing:
                    return n
            except Exception:  # the node went away while we looked
                pass
        return None
    return wait_for(one, timeout=timeout, what="%s %r" % (role, name))


def wait_gone(app, role, name, timeout=TIMEOUT):
    """Waits until no showing node of that role and name is left."""
    def gone():
        for n in find_all(app, role, name):
            try:
                if n.showing:
                    return False
            except Exception:
                pass
        return True
    wait_for(gone, timeout=timeout, what="%s %r to go" % (role, name))


def press(node):
    """Activates a control through its accessible action, as a screen reader would."""
    actions = node.actions
    for name in ("click", "press", "activate"):
        if name in actions:
            node.doActionNamed(name)
            return
    raise AssertionError("no action on %s: %s" % (node, list(actions)))


def type_into(node, text):
    """Replaces a text field's content through the accessible editable-text interface."""
    node.text = text
    wait_for(lambda: node.text == text or (text and node.text == "*" * len(text)) or
             (text and node.text == "\u2022" * len(text)),
             what="the text of %r" % node.name)


# --- real input through XTEST ----------------------------------------------------------------

class Input:
    """Key presses and clicks as the X server delivers them from a keyboard and a mouse."""

    def __init__(self):
        from Xlib import X, XK, display
        from Xlib.ext import xtest
        self._X, self._XK, self._xtest = X, XK, xtest
        self.d = display.Display()
        if not self.d.has_extension("XTEST"):
            raise unittest.SkipTest("the X server has no XTEST extension")

    def key(self, name):
        """Presses and releases one key by its keysym name, e.g. "Return", "space", "Tab"."""
        code = self.d.keysym_to_keycode(self._XK.string_to_keysym(name))
        if not code:
            raise AssertionError("no key code for " + name)
        self._xtest.fake_input(self.d, self._X.KeyPress, code)
        self._xtest.fake_input(self.d, self._X.KeyRelease, code)
        self.d.sync()

    def text(self, text):
        """Types text key by key into the focused widget (capitals with Shift held)."""
        names = {"-": "minus", " ": "space", "_": "underscore", ".": "period", "@": "at", "/": "slash",
                 ":": "colon"}
        shift = self.d.keysym_to_keycode(self._XK.string_to_keysym("Shift_L"))
        for ch in text:
            keysym = self._XK.string_to_keysym(names.get(ch, ch))
            # The first key that gives the symbol; index 1 of its entry means with Shift.
            entries = list(self.d.keysym_to_keycodes(keysym))
            if not entries:
                raise AssertionError("no key code for %r" % ch)
            code, index = entries[0]
            upper = (ch.isalpha() and ch.isupper()) or (not ch.isalpha() and index == 1)
            if upper:
                self._xtest.fake_input(self.d, self._X.KeyPress, shift)
            self._xtest.fake_input(self.d, self._X.KeyPress, code)
            self._xtest.fake_input(self.d, self._X.KeyRelease, code)
            if upper:
                self._xtest.fake_input(self.d, self._X.KeyRelease, shift)
            self.d.sync()

    def click(self, node):
        """A left click in the middle of a node's on-screen box (from its AT-SPI extents)."""
        (x, y), (w, h) = node.position, node.size
        if w <= 0 or h <= 0:
            raise AssertionError("%r has no area on screen" % node.name)
        # Come from elsewhere, as a hand on the mouse does: a window that opened and closed
        # under a resting pointer leaves the widget below unaware that the pointer is inside.
        self._xtest.fake_input(self.d, self._X.MotionNotify, x=x + w + 20, y=y + h + 20)
        self.d.sync()
        self._xtest.fake_input(self.d, self._X.MotionNotify, x=x + w // 2, y=y + h // 2)
        self._xtest.fake_input(self.d, self._X.ButtonPress, 1)
        self._xtest.fake_input(self.d, self._X.ButtonRelease, 1)
        self.d.sync()


# --- screenshots -----------------------------------------------------------------------------

def screenshot(name):
    """The whole X screen into $ZELVOR_E2E_SCREENSHOTS/e2e_<name>.png; nothing when it is unset."""
    out_dir = os.environ.get("ZELVOR_E2E_SCREENSHOTS")
    if not out_dir:
        return
    os.makedirs(out_dir, exist_ok=True)
    subprocess.run(["import", "-window", "root", os.path.join(out_dir, "e2e_%s.png" % name)],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


# --- steps several scripts share ---------------------------------------------------------------

PROFILE_NAME = "Anna"
PROFILE_PASSWORD = "Gut geheim 1!"
MENU_LOCK_ENTRY = "Anwendung sperren"
SERVER_LIST_HEADING = "Wähle den Server aus, mit dem Du arbeiten möchtest"


def create_profile(app, name=PROFILE_NAME, password=PROFILE_PASSWORD):
    """From the welcome: a new profile, unlocked, on the home."""
    press(wait_node(app, "push button", "erstellen"))
    type_into(wait_node(app, "text", "Name"), name)
    type_into(wait_node(app, "password text", "Passwort"), password)
    type_into(wait_node(app, "password text", "Passwort wiederholen"), password)
    finish = wait_node(app, "push button", "Fertigstellen")
    wait_for(lambda: finish.sensitive, what="Fertigstellen enabled")
    press(finish)
    press(wait_node(app, "push button", "Verstanden"))
    wait_node(app, "label", "Meine Veranstaltungen")


def open_server_list(app):
    """Turns on the extended mode, opens the server list; the sandbox's two entries, the one
    with the key service first."""
    press(wait_node(app, "push button", "Menü"))
    wait_node(app, "menu item", MENU_LOCK_ENTRY)
    press(wait_node(app, "check menu item", "Erweiterter Modus"))
    press(wait_node(app, "push button", "verbinden"))
    wait_node(app, "label", SERVER_LIST_HEADING)

    def entries():
        found = [n for n in find_all(app, "push button")
                 if n.showing and n.name.startswith("127.0.0.1")]
        return found if len(found) == 2 else None
    found = wait_for(entries, what="both listed servers")
    return sorted(found, key=lambda e: "ohne" in e.description.lower())


# --- keyboard focus ----------------------------------------------------------------------------

def key_chord(keys, modifier, name):
    """Presses a key while a modifier is held, e.g. ("Control_L", "Tab") to leave a text view."""
    X, XK, xtest = keys._X, keys._XK, keys._xtest
    mod = keys.d.keysym_to_keycode(XK.string_to_keysym(modifier))
    code = keys.d.keysym_to_keycode(XK.string_to_keysym(name))
    if not mod or not code:
        raise AssertionError("no key code for %s+%s" % (modifier, name))
    xtest.fake_input(keys.d, X.KeyPress, mod)
    xtest.fake_input(keys.d, X.KeyPress, code)
    xtest.fake_input(keys.d, X.KeyRelease, code)
    xtest.fake_input(keys.d, X.KeyRelease, mod)
    keys.d.sync()


def focused_node(app):
    """The node that has the keyboard focus in any of the application's windows, or None."""
    import pyatspi
    for window in app.children:
        try:
            collection = window.queryCollection()
            rule = collection.createMatchRule(pyatspi.StateSet(pyatspi.STATE_FOCUSED), collection.MATCH_ALL,
                                              "", collection.MATCH_NONE, "", collection.MATCH_NONE,
                                              "", collection.MATCH_NONE, False)
            found = collection.getMatches(rule, collection.SORT_ORDER_CANONICAL, 0, True)
        except Exception:  # a window went away while we looked
            continue
        # A focused widget may lie outside the scrolled part of its page: not "showing".
        if found:
            return found[0]
    return None


def move_focus(app, step, predicate, limit=30, what="the focus"):
    """Calls step() (a key press that moves the focus) until the focused node satisfies the
    predicate; each time waits until the focus has left the node it was on. The node."""
    for _ in range(limit):
        before = focused_node(app)
        step()

        def moved():
            node = focused_node(app)
            return node if node is not None and node != before else None
        where = "nothing" if before is None else "%s %r" % (before.roleName, before.name)
        node = wait_for(moved, what="the focus to move on from %s towards %s" % (where, what))
        if predicate(node):
            return node
    raise AssertionError("%d key presses did not bring the focus to %s" % (limit, what))


def focus_dialog_window(keys):
    """Hands the keyboard focus to the newly shown dialog window, as a window manager does on
    mapping one (under Xvfb there is none, and the pointer may rest elsewhere). True once done."""
    from Xlib import X, Xatom
    from Xlib import error as xerror
    d = keys.d
    window_type = d.intern_atom("_NET_WM_WINDOW_TYPE")
    dialog_type = d.intern_atom("_NET_WM_WINDOW_TYPE_DIALOG")
    for window in d.screen().root.query_tree().children:
        try:
            if window.get_attributes().map_state != X.IsViewable:
                continue
            types = window.get_full_property(window_type, Xatom.ATOM)
            if types and dialog_type in types.value:
                window.set_input_focus(X.RevertToPointerRoot, X.CurrentTime)
                d.sync()
                return True
        except xerror.XError:  # the window went away while we looked
            continue
    return False
