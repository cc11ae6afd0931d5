"""End-to-end harness: runs Nimbrel on its own Xvfb display with openbox and a system tray.

    with Desktop() as desktop, Nimbrel(desktop, data={...}) as nim:
        nim.wait_panel()
        desktop.key("Escape")

Every process started here runs in its own process group and dies with the test: the context
managers stop them, an atexit hook stops whatever is left, and each child is told by the kernel
to die when the test process dies (so a killed test leaves no X server behind).
"""

import atexit
import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from x11_ping import Pinger


def _card_metrics():
    """The prompt list's rhythm as the program has it: the constants of card_metrics.h."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "panel",
                        "card_metrics.h")
    values = {}
    with open(path, encoding="utf-8") as f:
        for name, expression in re.findall(r"constexpr int (\w+) = ([^;]+);", f.read()):
            values[name] = eval(expression, {"__builtins__": {}}, dict(values))
    return values


CARD_METRICS = _card_metrics()

__all__ = ["Desktop", "Nimbrel", "Target", "wait_until", "artifacts_dir", "LIMIT"]

SCREEN_W, SCREEN_H = 1280, 800
PANEL_TITLE = "Nimbrel"

# How long a wait for something that should happen gives it: far more than it takes on an idle
# machine, so that a busy one (parallel builds, other suites) still passes.
LIMIT = 20.0

_live = []  # every Popen still to be stopped


def wait_until(predicate, timeout=LIMIT, interval=0.05):
    """Polls predicate until it returns something true; returns whether it did within timeout."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            if predicate():
                return True
        except Exception:
            pass
        if time.monotonic() >= deadline:
            return False
        time.sleep(interval)


def artifacts_dir():
    path = os.environ.get("NIMBREL_ARTIFACTS") or os.path.join(tempfile.gettempdir(), "nimbrel-e2e")
    os.makedirs(path, exist_ok=True)
    return path


def _tools():
    path = os.environ.get("NIMBREL_E2E_TOOLS")
    if not path:
        raise RuntimeError("NIMBREL_E2E_TOOLS is not set (run the e2e tests through ctest)")
    return path


def _child_setup():
    os.setsid()
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        PR_SET_PDEATHSIG = 1
        libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)
    except Exception:
        pass


def _spawn(args, env, **kwargs):
    proc = subprocess.Popen(args, env=env, preexec_fn=_child_setup, **kwargs)
    _live.append(proc)
    return proc


def _stop(proc, grace=2.0):
    """Stops a process started by _spawn and everything in its process group."""
    if proc in _live:
        _live.remove(proc)
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)  # stragglers in the group
    except (ProcessLookupError, PermissionError):
        pass
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        pass


@atexit.register
def _stop_all():
    for proc in reversed(list(_live)):
        _stop(proc, grace=0.5)


def _terminated(signum, _frame):
    # Unwind the context managers (and run atexit) when the test runner stops us.
    raise SystemExit(128 + signum)


signal.signal(signal.SIGTERM, _terminated)


# tint2 as a task bar alone, along the top edge: the system tray stays trayer's.
_TINT2_CONFIG = """panel_items = T
panel_position = top center horizontal
panel_size = 100% 30
taskbar_mode = single_desktop
task_text = 1
task_icon = 0
"""


# A session bus that starts no service on demand: what a test needs, it starts itself.
_SESSION_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=%s</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

# fcitx5 with its pinyin engine, on from the start for every window.
_FCITX5_PROFILE = """[Groups/0]
Name=Default
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=Default
"""
_FCITX5_CONFIG = """[Behavior]
ActiveByDefault=True
ShareInputState=All
"""


# Xorg with the dummy video driver: a real RandR setup of up to 16 outputs (DUMMY0...), each a
# monitor once it is given a mode. Xvfb has one output only.
_XORG_DUMMY_CONFIG = """Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 512000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 5120 3200
    EndSubSection
EndSection
"""


class Desktop:
    """Xvfb (1280x800x24) + openbox + trayer on a free display; with `task_bar`, a task bar
    (tint2) as well, which lists the windows that do not ask to be left out. With `monitors`, a
    list of (width, height, x, y), the server is Xorg's dummy driver with one RandR output per
    monitor, the first of them the primary one."""

    def __init__(self, width=SCREEN_W, height=SCREEN_H, task_bar=False, monitors=None):
        if monitors:
            width = max(x + w for w, h, x, y in monitors)
            height = max(y + h for w, h, x, y in monitors)
        self.width, self.height = width, height
        self.task_bar = task_bar
        self.monitors = list(monitors or [])
        self.env = None
        self.display = None
        self._procs = []
        self._targets = []
        self._tmp = None
        self._pinger = None
        self._programs = []  # for each program under test, a way to one of its windows
        self._spare = None

    # --- life cycle ---
    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _server_command(self):
        if not self.monitors:
            return ["Xvfb", "-screen", "0", "%dx%dx24" % (self.width, self.height)]
        config = os.path.join(self._tmp, "xorg.conf")
        with open(config, "w") as f:
            f.write(_XORG_DUMMY_CONFIG)
        empty = os.path.join(self._tmp, "xorg.conf.d")
        os.makedirs(empty)
        return ["Xorg", "-config", config, "-configdir", empty,
                "-logfile", os.path.join(self._tmp, "xorg.log"), "-sharevts", "-novtswitch"]

    def _start(self):
        self._tmp = tempfile.mkdtemp(prefix="nimbrel-desktop-")
        read_fd, write_fd = os.pipe()
        try:
            server = _spawn(self._server_command() + ["-displayfd", str(write_fd), "-nolisten",
                                                      "tcp", "-noreset"],
                            env=os.environ.copy(), pass_fds=(write_fd,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self._procs.append(server)
            os.close(write_fd)
            write_fd = -1
            number = b""
            deadline = time.monotonic() + LIMIT
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = os.read(read_fd, 16)
                if not chunk:
                    break
                number += chunk
        finally:
            os.close(read_fd)
            if write_fd >= 0:
                os.close(write_fd)
        if not number.strip():
            raise RuntimeError("the X server did not start")
        self.display = ":" + number.decode().strip()

        env = os.environ.copy()
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS",
                     "XAUTHORITY", "SESSION_MANAGER", "QT_SCALE_FACTOR", "QT_IM_MODULE",
                     "XMODIFIERS", "GTK_IM_MODULE", "IBUS_ADDRESS"):
            env.pop(name, None)
        env["DISPLAY"] = self.display
        env["QT_QPA_PLATFORM"] = "xcb"
        runtime = os.path.join(self._tmp, "runtime")
        os.makedirs(runtime, mode=0o700)
        env["XDG_RUNTIME_DIR"] = runtime
        env["XDG_CONFIG_HOME"] = os.path.join(self._tmp, "config")
        env["XDG_DATA_HOME"] = os.path.join(self._tmp, "data")
        env["XDG_CACHE_HOME"] = os.path.join(self._tmp, "cache")
        self.env = env

        if not wait_until(lambda: self._x_ok()):
            raise RuntimeError("X server %s does not answer" % self.display)
        if self.monitors:
            self.set_monitors(self.monitors)
        self._procs.append(_spawn(["openbox", "--sm-disable"], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        if not wait_until(self._wm_ok):
            raise RuntimeError("openbox did not start")
        self._procs.append(_spawn(["trayer", "--edge", "bottom", "--align", "right",
                                   "--widthtype", "request", "--height", "32",
                                   "--SetDockType", "true", "--SetPartialStrut", "false",
                                   "--transparent", "false", "--tint", "0xdddddd"],
                                  env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL))
        if not wait_until(lambda: self.tray_window() is not None):
            raise RuntimeError("trayer did not start")
        if self.task_bar:
            config = os.path.join(self._tmp, "tint2rc")
            with open(config, "w") as f:
                f.write(_TINT2_CONFIG)
            self._procs.append(_spawn(["tint2", "-c", config], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            if not wait_until(lambda: self.search("--class", "^tint2$")):
                raise RuntimeError("tint2 did not start")
        # Park the pointer somewhere neutral.
        self.xdotool("mousemove", "640", "400")

    def start_session_bus(self):
        """Runs a D-Bus session bus of this desktop's own; what starts from now on uses it."""
        config = os.path.join(self._tmp, "session-bus.conf")
        with open(config, "w") as f:
            f.write(_SESSION_BUS_CONFIG % self._tmp)
        bus = _spawn(["dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"],
                     env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self._procs.append(bus)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def start_input_method(self, name):
        """Starts the input method `name` ("fcitx5" with pinyin, or "ibus" with libpinyin) on
        this desktop's session bus, set to Chinese for every window, and has the programs started
        from now on type through it."""
        if "DBUS_SESSION_BUS_ADDRESS" not in self.env:
            self.start_session_bus()
        if name == "fcitx5":
            config = os.path.join(self.env["XDG_CONFIG_HOME"], "fcitx5")
            os.makedirs(config, exist_ok=True)
            for file, text in (("profile", _FCITX5_PROFILE), ("config", _FCITX5_CONFIG)):
                with open(os.path.join(config, file), "w") as f:
                    f.write(text)
            self._procs.append(_spawn(
                ["fcitx5", "--disable=all",
                 "--enable=pinyin,punctuation,keyboard,xcb,dbus,dbusfrontend,classicui"],
                env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            # fcitx5-remote answers 2 once the method is on.
            ready = lambda: self.run(["fcitx5-remote"], check=False).strip() == "2"
            module = "fcitx"
        elif name == "ibus":
            self.env["GSETTINGS_BACKEND"] = "memory"
            self._procs.append(_spawn(
                ["ibus-daemon", "--panel=disable", "--emoji-extension=disable",
                 "--config=/usr/libexec/ibus-memconf"],
                env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            ready = lambda: (self.run(["ibus", "engine", "libpinyin"], check=False) is not None
                             and self.run(["ibus", "engine"], check=False).strip() == "libpinyin")
            module = "ibus"
        else:
            raise ValueError(name)
        if not wait_until(ready, timeout=30, interval=0.3):
            raise RuntimeError("%s did not start" % name)
        self.env["QT_IM_MODULE"] = module
        self.env["XMODIFIERS"] = "@im=" + module

    def set_monitors(self, monitors):
        """Lays the monitors out anew, as a person plugging, unplugging or moving them would:
        (width, height, x, y) for each, the first one primary; outputs left over are turned
        off."""
        args = ["xrandr"]
        for i, (w, h, x, y) in enumerate(monitors):
            mode = "%dx%d" % (w, h)
            if i > 0:
                self.run(["xrandr", "--addmode", "DUMMY%d" % i, mode], check=False)
            args += ["--output", "DUMMY%d" % i, "--mode", mode, "--pos", "%dx%d" % (x, y)]
            if i == 0:
                args.append("--primary")
        for i in range(len(monitors), len(self.monitors) + 1):
            if i > 0:
                args += ["--output", "DUMMY%d" % i, "--off"]
        self.run(args)
        self.monitors = list(monitors)
        expected = sorted("%d/%d" % (x, y) for w, h, x, y in monitors)
        if not wait_until(lambda: self.monitor_positions() == expected):
            raise RuntimeError("xrandr did not lay out the monitors: %s" % self.monitor_positions())

    def monitor_positions(self):
        out = self.run(["xrandr", "--listactivemonitors"], check=False)
        return sorted("%s/%s" % m for m in re.findall(r"\d+/\d+x\d+/\d+\+(-?\d+)\+(-?\d+)", out))

    def close(self):
        for target in self._targets:
            target.close()
        self._targets = []
        if self._pinger:
            self._pinger.close()
            self._pinger = None
        for proc in reversed(self._procs):
            _stop(proc)
        self._procs = []
        if self._tmp:
            shutil.rmtree(self._tmp, ignore_errors=True)
            self._tmp = None

    def _x_ok(self):
        return subprocess.run(["xdpyinfo"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0

    def _wm_ok(self):
        out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id" in out

    # --- running things ---
    def run(self, args, check=True, timeout=60):
        result = subprocess.run(args, env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError("%s failed (%d): %s" % (" ".join(args), result.returncode,
                                                       result.stderr.decode(errors="replace")))
        return result.stdout.decode(errors="replace")

    def spawn(self, args, **kwargs):
        """Starts a process on this desktop; it is stopped when the desktop closes."""
        proc = _spawn(args, env=kwargs.pop("env", self.env), **kwargs)
        self._procs.append(proc)
        return proc

    def xdotool(self, *args):
        """Runs xdotool with the arguments; returns its output. A search that finds nothing
        returns an empty string instead of failing."""
        args = [str(a) for a in args]
        result = subprocess.run(["xdotool"] + args, env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
        if result.returncode != 0 and "search" not in args:
            raise RuntimeError("xdotool %s failed: %s" % (" ".join(args),
                                                         result.stderr.decode(errors="replace")))
        return result.stdout.decode(errors="replace")

    def settle(self, window, rounds=3, timeout=LIMIT):
        """Waits until the program of `window` has handled every event sent to it so far, and
        what those events set going at once (posted events, zero timers, repaints): a ping
        answered in each of `rounds` turns of its event loop. Returns whether it answered."""
        if window is None:
            return False
        if self._pinger is None:
            self._pinger = Pinger(self.display)
        return all(self._pinger.ping(window, timeout) for _ in range(rounds))

    def watch(self, window_of):
        """Registers a program under test (a callable giving one of its windows, or None): the
        person's clicks wait until it has taken in where the pointer went."""
        if window_of not in self._programs:
            self._programs.append(window_of)

    def unwatch(self, window_of):
        if window_of in self._programs:
            self._programs.remove(window_of)

    def settle_programs(self):
        for window_of in list(self._programs):
            self.settle(window_of())

    # --- the person at the desktop ---
    def move(self, x, y):
        # (xdotool's --sync waits for a motion that never comes when the pointer is there.)
        self.xdotool("mousemove", int(x), int(y))
        wait_until(lambda: self.pointer() == (int(x), int(y)), interval=0.02)

    def click(self, x, y, button=1):
        # As a person does, click once what lies under the pointer has reacted to it (hover
        # looks, overlays that appear under the pointer).
        self.move(x, y)
        self.settle_programs()
        self.xdotool("click", button)

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    def type(self, text):
        """Types like a person. A character without a key in the layout (Chinese, say) is first
        bound to a spare key code, and typed once the programs under test have read the new key
        map: xdotool's own way binds a scratch code and takes it back at once, before a busy
        program has read what the key means."""
        plain = ""
        for ch in text + "\0":
            if ch != "\0" and ord(ch) < 128:
                plain += ch
                continue
            if plain:
                self.xdotool("type", "--delay", "30", plain)
                plain = ""
            if ch != "\0":
                keysym = "U%04X" % ord(ch)
                self.run(["xmodmap", "-e", "keycode %d = %s %s" % (self._spare_keycode(), keysym,
                                                                   keysym)])
                self.settle_programs()
                self.xdotool("key", "--clearmodifiers", keysym)
        self.settle_programs()

    def _spare_keycode(self):
        """A key code that the layout leaves unbound (the highest one)."""
        if self._spare is None:
            free = re.findall(r"^keycode\s+(\d+) =\s*$", self.run(["xmodmap", "-pke"]), re.M)
            if not free:
                raise RuntimeError("no spare key code for typing")
            self._spare = int(free[-1])
        return self._spare

    def pointer(self):
        out = self.xdotool("getmouselocation", "--shell")
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"])

    def screenshot(self, name):
        """Saves a PNG of the whole screen under NIMBREL_ARTIFACTS; returns its path."""
        if not name.endswith(".png"):
            name += ".png"
        path = os.path.join(artifacts_dir(), name)
        # In the screen's own pixels, whatever scale the programs under test are given.
        env = {k: v for k, v in self.env.items()
               if k not in ("QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS")}
        env["QT_AUTO_SCREEN_SCALE_FACTOR"] = "0"
        result = subprocess.run([_tools(), "shot", path], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, timeout=20)
        if result.returncode != 0:
            raise RuntimeError("the screenshot failed: %s" % result.stderr.decode(errors="replace"))
        return path

    def drag(self, start, end, steps=12):
        """Presses the left button at start, moves to end in steps as a hand would, releases."""
        self.move(*start)
        self.settle_programs()
        self.xdotool("mousedown", 1)
        self.settle_programs()
        (x0, y0), (x1, y1) = start, end
        for i in range(1, steps + 1):
            self.xdotool("mousemove", round(x0 + (x1 - x0) * i / steps),
                         round(y0 + (y1 - y0) * i / steps))
            self.settle_programs()
        self.move(x1, y1)
        self.settle_programs()
        self.xdotool("mouseup", 1)

    def start_target(self):
        target = Target(self)
        self._targets.append(target)
        return target

    # --- windows ---
    def geometry(self, window):
        """(x, y, w, h) of a window on the screen, or None when it is gone."""
        out = self.run(["xwininfo", "-id", str(window)], check=False)
        found = {}
        for key, pattern in (("x", r"Absolute upper-left X:\s+(-?\d+)"),
                             ("y", r"Absolute upper-left Y:\s+(-?\d+)"),
                             ("w", r"Width:\s+(\d+)"), ("h", r"Height:\s+(\d+)")):
            match = re.search(pattern, out)
            if not match:
                return None
            found[key] = int(match.group(1))
        return found["x"], found["y"], found["w"], found["h"]

    def window_states(self, window):
        """The atoms of the window's _NET_WM_STATE."""
        out = self.run(["xprop", "-id", str(window), "_NET_WM_STATE"], check=False)
        return re.findall(r"_NET_WM_STATE_\w+", out)

    def transient_for(self, window):
        """The window named by WM_TRANSIENT_FOR, or None."""
        out = self.run(["xprop", "-id", str(window), "WM_TRANSIENT_FOR"], check=False)
        match = re.search(r"window id # (0x[0-9a-f]+)", out)
        return int(match.group(1), 16) if match else None

    def is_viewable(self, window):
        out = self.run(["xwininfo", "-id", str(window)], check=False)
        return "IsViewable" in out

    def active_window(self):
        out = self.xdotool("getactivewindow").strip()
        return int(out) if out else None

    def search(self, *args):
        """xdotool search with the given arguments; the window ids found."""
        return [int(w) for w in self.xdotool("search", *args).split()]

    def window_name(self, window):
        return self.xdotool("getwindowname", window).strip()

    def windows_named(self, title, pid=None):
        """The windows whose title is exactly `title` (xdotool's search ignores case and
        matches parts), optionally of one process."""
        args = ["--all", "--pid", pid] if pid is not None else []
        found = self.search(*args, "--name", "^%s$" % re.escape(title))
        return [w for w in found if self.window_name(w) == title]

    def tray_window(self):
        ids = self.search("--classname", "^panel$")
        return ids[0] if ids else None

    def tray_icons(self):
        """Geometries of the icons embedded in the tray, left to right."""
        tray = self.tray_window()
        if tray is None:
            return []
        out = self.run(["xwininfo", "-children", "-id", str(tray)], check=False)
        icons = []
        for line in out.splitlines():
            match = re.match(r"\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)",
                             line)
            if match:
                wid = int(match.group(1), 16)
                w, h = int(match.group(2)), int(match.group(3))
                if w > 1 and h > 1 and self.is_viewable(wid):
                    icons.extend(self._embedded_icons(wid))
        return sorted(icons)

    def _embedded_icons(self, window):
        # trayer puts each icon into a socket window of its own; the icon is the socket.
        g = self.geometry(window)
        return [g] if g else []


class Target:
    """A small Qt window with one multi-line text field, to receive pasted text."""

    def __init__(self, desktop):
        self.desktop = desktop
        fd, self._file = tempfile.mkstemp(prefix="nimbrel-target-", suffix=".txt")
        os.close(fd)
        self.proc = desktop.spawn([_tools(), "target", self._file], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        line = self.proc.stdout.readline().strip()
        if not line:
            raise RuntimeError("the target window did not start")
        self.window = int(line)
        if not wait_until(lambda: desktop.is_viewable(self.window)):
            raise RuntimeError("the target window was not mapped")

    def text(self):
        try:
            with open(self._file, encoding="utf-8") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def focus(self):
        """Clicks into the text field near its top-left corner (the window's left part stays
        clear of a panel summoned right of it) and waits for the target to be active."""
        x, y, w, h = self.desktop.geometry(self.window)
        self.desktop.click(x + 40, y + 40)
        wait_until(lambda: self.desktop.active_window() == self.window)

    def close(self):
        _stop(self.proc)
        try:
            os.unlink(self._file)
        except FileNotFoundError:
            pass


class Nimbrel:
    """A copy of the built program in a fresh directory, running on the desktop."""

    _panel = None  # (pid, window) once found; here too for subclasses with their own start

    def __init__(self, desktop, data=None, files=None, start=True):
        self.desktop = desktop
        self.dir = tempfile.mkdtemp(prefix="nimbrel-app-")
        self._logs = tempfile.mkdtemp(prefix="nimbrel-out-")
        self.bin = os.path.join(self.dir, "nimbrel")
        shutil.copy2(os.environ["NIMBREL_BIN"], self.bin)
        if data is not None:
            self.write_file("data.json", data)
        for name, content in (files or {}).items():
            self.write_file(name, content)
        self.proc = None
        self._start = start

    def write_file(self, name, content):
        if isinstance(content, (dict, list)):
            content = json.dumps(content, ensure_ascii=False, indent=2)
        if isinstance(content, str):
            content = content.encode("utf-8")
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(content)

    def __enter__(self):
        if self._start:
            self.start()
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def start(self):
        """Starts (another) copy of the program from this directory; returns its Popen."""
        n = len(os.listdir(self._logs)) // 2
        out = open(os.path.join(self._logs, "stdout%d" % n), "wb")
        err = open(os.path.join(self._logs, "stderr%d" % n), "wb")
        proc = self.desktop.spawn([self.bin], cwd=self._logs, stdout=out, stderr=err)
        out.close()
        err.close()
        if self.proc is None:
            self.proc = proc
            self.desktop.watch(self.panel_window)
        return proc

    def stderr(self, n=0):
        with open(os.path.join(self._logs, "stderr%d" % n), encoding="utf-8",
                  errors="replace") as f:
            return f.read()

    def close(self):
        self.desktop.unwatch(self.panel_window)
        if self.proc is not None:
            _stop(self.proc)
        shutil.rmtree(self.dir, ignore_errors=True)
        shutil.rmtree(self._logs, ignore_errors=True)

    # --- the panel ---
    def panel_window(self):
        """X id of the panel window of the first copy, or None."""
        if self.proc is None:
            return None
        # The panel lives as long as its program: once found, it is kept (a search can come
        # back empty when another window goes away while xdotool looks at it).
        if self._panel is None or self._panel[0] != self.proc.pid:
            ids = self.desktop.windows_named(PANEL_TITLE, pid=self.proc.pid)
            if not ids:
                return None
            self._panel = (self.proc.pid, ids[0])
        return self._panel[1]

    def settle(self):
        """Waits until the first copy has handled all that was done to it so far (see
        Desktop.settle); fails the test when it does not answer."""
        if not self.desktop.settle(self.panel_window()):
            raise AssertionError("Nimbrel did not answer a ping")

    def panel_visible(self):
        window = self.panel_window()
        return window is not None and self.desktop.is_viewable(window)

    def wait_panel(self, visible=True, timeout=LIMIT):
        """Waits until the panel is shown (or hidden); returns whether it happened."""
        return wait_until(lambda: self.panel_visible() == visible, timeout=timeout)

    def panel_geometry(self):
        window = self.panel_window()
        return self.desktop.geometry(window) if window is not None else None

    # --- files ---
    def data_bytes(self):
        try:
            with open(os.path.join(self.dir, "data.json"), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def data(self):
        raw = self.data_bytes()
        if raw is None:
            return None
        try:
            return json.loads(raw.decode("utf-8"))
        except ValueError:
            return None

    def error_log(self):
        try:
            with open(os.path.join(self.dir, "error.log"), encoding="utf-8",
                      errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    # --- the tray ---
    def tray_icon(self):
        """(x, y, w, h) of the program's tray icon, or None."""
        icons = self.desktop.tray_icons()
        return icons[0] if icons else None

    def visible_windows(self):
        """The first copy's windows that are on the screen (the tray icon's among them)."""
        return set(self.desktop.search("--all", "--pid", self.proc.pid, "--onlyvisible",
                                       "--class", "nimbrel"))

    def new_window(self, before):
        """Waits for a window of the first copy that the set `before` (of visible_windows) did
        not hold to show, and for the program to take that in (a popup then holds the
        keyboard); returns it, or None."""
        found = []
        if not wait_until(lambda: found.extend(self.visible_windows() - before) or found):
            return None
        self.desktop.settle(found[0])
        return found[0]

    def settled_tray_icon(self):
        """Where the tray icon is, once two looks agree (the tray lays its icons out anew now
        and then, as when the panel hides); None when it never shows."""
        seen = []
        if not wait_until(lambda: seen.append(self.tray_icon()) or
                          seen[-1] is not None and len(seen) > 1 and seen[-1] == seen[-2]):
            return None
        return seen[-1]

    def open_tray_menu(self):
        """Right-clicks the tray icon and waits until the menu is up and takes keys; returns its
        window, or None."""
        icon = self.settled_tray_icon()
        if icon is None:
            return None
        x, y, w, h = icon
        before = self.visible_windows()
        self.desktop.click(x + w // 2, y + h // 2, button=3)
        return self.new_window(before)

    def choose_in_tray_menu(self, key):
        """Opens the tray menu and chooses the entry that `key` (Up: the last, Down: the first)
        selects; the menu opens with nothing selected."""
        if not wait_until(lambda: self.tray_icon() is not None):
            raise RuntimeError("no tray icon")
        if self.open_tray_menu() is None:
            raise RuntimeError("the tray menu did not open")
        self.desktop.xdotool("key", key)
        self.settle()
        self.desktop.xdotool("key", "Return")

    def quit(self):
        """Chooses "退出" in the tray menu (the last entry)."""
        self.choose_in_tray_menu("Up")

    def wait_exit(self, timeout=LIMIT):
        """The exit status of the first copy, or None if it is still running after timeout."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None
