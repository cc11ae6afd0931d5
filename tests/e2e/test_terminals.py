"""Pasting into the terminals Debian ships, under keyboard layouts with and without a Latin "v"
where it is on a US keyboard: every paste of five in a row must arrive, in each terminal, under
each layout, switched while the terminal runs as a person would switch it."""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from harness import Desktop, Nimbrel, wait_until

TEXT = "paste 42 · привет 中文"
LAYOUTS = [("ru",), ("de",), ("fr",), ("us", "-variant", "dvorak")]
PASTES = 5


def receiver(path):
    """The program in the terminal: every byte it is given goes to `path` as it comes."""
    return ["sh", "-c", 'stty raw -echo; exec cat > "$0"', path]


# Each terminal with how it runs a command, one of every kind of toolkit and paste key:
# xterm and urxvt paste PRIMARY on Shift+Insert, the others the clipboard on Ctrl+Shift+V.
TERMINALS = [
    ("xterm", lambda cmd: ["xterm", "-e"] + cmd),
    ("urxvt", lambda cmd: ["urxvt", "-e"] + cmd),
    ("kitty", lambda cmd: ["kitty", "-o", "confirm_os_window_close=0", "--"] + cmd),
    ("alacritty", lambda cmd: ["alacritty", "-e"] + cmd),
    ("xfce4-terminal", lambda cmd: ["xfce4-terminal", "--disable-server", "-x"] + cmd),
    ("qterminal", lambda cmd: ["qterminal", "-e", " ".join("'%s'" % a for a in cmd)]),
    ("stterm", lambda cmd: ["stterm", "-e"] + cmd),
]


def library():
    return {"categories": ["终端"],
            "prompts": [{"id": "p", "name": "粘贴", "content": TEXT, "category": "终端",
                         "tags": [], "use_count": 0, "created_at": 1700000000.0}],
            "settings": {}}


class Terminals(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop().__enter__()
        cls.addClassCleanup(cls.desktop.close)
        env = dict(cls.desktop.env, LC_ALL="C.UTF-8")
        cls.env = env
        cls.nim = Nimbrel(cls.desktop, data=library()).__enter__()
        cls.addClassCleanup(cls.nim.close)
        if not cls.nim.wait_panel():
            raise RuntimeError("the panel did not show at start")
        cls.desktop.key("Escape")
        if not cls.nim.wait_panel(visible=False):
            raise RuntimeError("Esc did not hide the panel")

    def set_layout(self, layout):
        subprocess.run(["setxkbmap"] + list(layout), env=self.env, check=True)

    def paste_once(self, terminal):
        """Summons the panel over the terminal with a double Alt and uses the card with Enter."""
        self.assertTrue(wait_until(lambda: self.desktop.active_window() == terminal),
                        "the terminal is not active")
        self.desktop.xdotool("key", "--delay", "80", "Alt_L", "Alt_L")
        self.assertTrue(wait_until(lambda: self.desktop.active_window()
                                   == self.nim.panel_window()),
                        "the panel did not take the keyboard")
        self.desktop.key("Return")
        self.assertTrue(self.nim.wait_panel(visible=False), "the panel did not hide")

    def test_every_paste_lands(self):
        for name, command in TERMINALS:
            with self.subTest(terminal=name):
                self.assertIsNotNone(shutil.which(command([])[0]), "%s is not installed" % name)
                self.set_layout(("us",))
                fd, out = tempfile.mkstemp(prefix="nimbrel-terminal-")
                os.close(fd)
                self.addCleanup(os.unlink, out)
                proc = self.desktop.spawn(command(receiver(out)), env=self.env,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                found = []
                self.assertTrue(wait_until(lambda: found.extend(self.desktop.search(
                    "--onlyvisible", "--pid", proc.pid)) or found),
                    "%s did not open" % name)
                terminal = found[0]
                try:
                    for layout in LAYOUTS:
                        self.set_layout(layout)
                        for n in range(1, PASTES + 1):
                            self.paste_once(terminal)
                            expected = TEXT * (PASTES * LAYOUTS.index(layout) + n)

                            def received():
                                with open(out, encoding="utf-8", errors="replace") as f:
                                    return f.read()
                            self.assertTrue(wait_until(lambda: received() == expected),
                                            "%s under %s, paste %d: %r" % (
                                                name, " ".join(layout), n,
                                                received()[len(expected) - len(TEXT):]))
                finally:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait(5)
        self.assertEqual(self.nim.error_log(), "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
