"""The library survives folders that cannot be written and files that cannot be read.

Folders are made read-only for the program by running it as an unprivileged user: as root the
program runs as "nobody" (setpriv), and a folder owned by root with mode 0755 is read-only for
it; a folder handed to "nobody" is writable. Run as another user, the same folders are made
read-only with mode 0555 instead."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import LIMIT, Desktop, Nimbrel, wait_until

SHADOW = 16
SIDEBAR_W = 148
NOBODY = 65534
AS_ROOT = os.geteuid() == 0

DATA = {
    "categories": ["编程", "写作"],
    "prompts": [
        {"id": "b00000000001", "name": "Keep me", "category": "写作", "content": "years of work",
         "tags": [], "use_count": 3, "created_at": 1700000000.0},
    ],
    # A zoom of its own: the panel's size shows that this file, not the defaults, was read.
    "settings": {"zoom": 1.2},
}
ZOOMED = (int(580 * 1.2) + 2 * SHADOW, int(680 * 1.2) + 2 * SHADOW)


def set_writable(path, writable):
    if AS_ROOT:
        os.chown(path, NOBODY if writable else 0, NOBODY if writable else 0)
        os.chmod(path, 0o755)
    else:
        os.chmod(path, 0o755 if writable else 0o555)


class Runner(Nimbrel):
    """The program in a folder of its own, run by an unprivileged user with a home of its own."""

    def __init__(self, desktop, home_writable=True, **kwargs):
        super().__init__(desktop, start=False, **kwargs)
        self.root = tempfile.mkdtemp(prefix="nimbrel-user-")
        os.chmod(self.root, 0o755)
        self.home = os.path.join(self.root, "home")
        os.mkdir(self.home)
        runtime = os.path.join(self.root, "runtime")
        os.mkdir(runtime)
        for path in (self.home, runtime):
            set_writable(path, home_writable or path == runtime)
        if AS_ROOT:
            os.chown(runtime, NOBODY, NOBODY)
        os.chmod(runtime, 0o700)
        os.chmod(self.dir, 0o755)
        for name in os.listdir(self.dir):
            os.chmod(os.path.join(self.dir, name), 0o755 if name == "nimbrel" else 0o644)
        self.env = dict(desktop.env, HOME=self.home, XDG_RUNTIME_DIR=runtime)
        self.env.pop("XDG_DATA_HOME")
        self.fallback = os.path.join(self.home, ".local", "share", "Nimbrel")

    def start(self):
        n = len(os.listdir(self._logs)) // 2
        out = open(os.path.join(self._logs, "stdout%d" % n), "wb")
        err = open(os.path.join(self._logs, "stderr%d" % n), "wb")
        prefix = (["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", "--"]
                  if AS_ROOT else [])
        proc = self.desktop.spawn(prefix + [self.bin], env=self.env, cwd=self._logs, stdout=out,
                                  stderr=err)
        out.close()
        err.close()
        self.proc = proc
        self.desktop.watch(self.panel_window)
        return proc

    def stop(self):
        self.proc.terminate()
        self.proc.wait(LIMIT)

    def close(self):
        super().close()
        shutil.rmtree(self.root, ignore_errors=True)

    def read(self, *parts):
        try:
            with open(os.path.join(*parts), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None


class DataSafety(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop().__enter__()
        cls.addClassCleanup(cls.desktop.close)

    def runner(self, **kwargs):
        nim = Runner(self.desktop, **kwargs)
        self.addCleanup(nim.close)
        return nim

    def start(self, nim):
        self.desktop.move(400, 400)
        nim.start()
        self.assertTrue(nim.wait_panel(), "the panel did not appear: " + nim.stderr())

    def add_category(self, nim, name):
        """Adds a category through "+ 添加分类" under the sidebar."""
        x, y, w, h = nim.panel_geometry()
        panel = nim.panel_window()
        self.desktop.click(x + SHADOW + SIDEBAR_W * 1.2 // 2, y + h - SHADOW - (8 + 15) * 1.2)
        self.assertTrue(wait_until(lambda: self.desktop.active_window() not in (None, panel)),
                        "the category dialog did not open")
        nim.settle()  # the dialog takes keys
        self.desktop.type(name)
        self.desktop.key("Return")

    def windows_sized(self, nim, fits):
        """Visible windows of the program other than the panel whose (w, h) fits."""
        panel = nim.panel_window()
        found = []
        for window in self.desktop.search("--onlyvisible", "--pid", nim.proc.pid):
            g = self.desktop.geometry(window)
            if window != panel and g and fits(g[2], g[3]):
                found.append(window)
        return found

    def small_windows(self, nim):
        """A toast's size (the tray icon is narrower)."""
        return self.windows_sized(nim, lambda w, h: 60 < w < 300 and h < 100)

    def test_read_only_then_writable_again_hides_no_change(self):
        nim = self.runner(data=DATA)
        original = nim.data_bytes()
        set_writable(nim.dir, False)
        self.start(nim)
        self.assertEqual(nim.panel_geometry()[2:], ZOOMED)
        self.assertEqual(nim.read(nim.fallback, "data.json"), original)
        log = (nim.read(nim.fallback, "error.log") or b"").decode()
        self.assertIn("Program directory %s is not writable; error.log and data.json are kept in %s"
                      % (nim.dir, nim.fallback), log)

        self.add_category(nim, "Meanwhile")
        self.assertTrue(wait_until(lambda: b"Meanwhile" in (nim.read(nim.fallback, "data.json") or b"")))
        self.assertEqual(nim.data_bytes(), original)
        nim.stop()

        set_writable(nim.dir, True)
        set_writable(os.path.join(nim.dir, "data.json"), True)
        self.start(nim)
        # The change made meanwhile is the library now, beside the program; the older file is
        # kept, and the log names both.
        self.assertEqual(json.loads(nim.data_bytes())["categories"], ["编程", "写作", "Meanwhile"],
                         nim.error_log() + repr(os.listdir(nim.dir)) + nim.stderr(1))
        kept = [n for n in os.listdir(nim.dir) if n.startswith("data.json.older-")]
        self.assertEqual(len(kept), 1)
        self.assertEqual(nim.read(nim.dir, kept[0]), original)
        self.assertIsNone(nim.read(nim.fallback, "data.json"))
        self.assertIn("held different libraries", nim.error_log())
        self.assertNotIn("Unhandled", nim.error_log())

    def test_nowhere_writable_shows_the_library_and_every_failed_save(self):
        nim = self.runner(data=DATA, home_writable=False)
        original = nim.data_bytes()
        set_writable(nim.dir, False)
        self.start(nim)
        self.assertEqual(nim.panel_geometry()[2:], ZOOMED)
        self.assertIn("can be written; the library is read from %s/data.json and no change can be saved"
                      % nim.dir, nim.stderr())
        # The tray's notice says so once, where the user looks.
        self.assertTrue(wait_until(lambda: self.windows_sized(nim, lambda w, h: w >= 300 and h < 150)),
                        "no notice at the tray")
        self.desktop.screenshot("safety-nowhere-writable")
        for attempt in range(2):
            self.add_category(nim, "Lost%d" % attempt)
            self.assertTrue(wait_until(lambda: self.small_windows(nim)),
                            "no toast for the failed save")
            self.desktop.screenshot("safety-save-failed-%d" % attempt)
            # With no error.log to write to, the record goes to standard error.
            self.assertTrue(wait_until(
                lambda: nim.stderr().count("[ERROR] Unhandled exception:") == attempt + 1), nim.stderr())
            self.assertIn("SaveError: Cannot write %s/data.json" % nim.dir, nim.stderr())
            self.assertTrue(wait_until(lambda: not self.small_windows(nim)),
                            [self.desktop.geometry(w) for w in self.small_windows(nim)])
        self.assertEqual(nim.data_bytes(), original)
        self.assertIsNone(nim.proc.poll())

    @unittest.skipUnless(AS_ROOT, "mounting a small file system needs root")
    def test_full_disk_says_what_the_system_said(self):
        big = dict(DATA, prompts=DATA["prompts"] + [
            {"id": "b00000000002", "name": "Long", "category": "编程", "content": "x" * 60000,
             "tags": [], "use_count": 0, "created_at": 1700000001.0}])
        nim = Nimbrel(self.desktop, data=big, start=False)
        self.addCleanup(nim.close)
        original = nim.data_bytes()
        size = os.path.getsize(nim.bin) + len(original) + (1 << 20)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % size, "tmpfs", nim.dir]).returncode:
            self.skipTest("cannot mount a file system here")
        self.addCleanup(subprocess.run, ["umount", "-l", nim.dir])
        shutil.copy2(os.environ["NIMBREL_BIN"], nim.bin)
        nim.write_file("data.json", original)
        nim.write_file("error.log", b"")
        # Fill the disk, then free a little: room for log records, none for a new data.json.
        filler = os.path.join(nim.dir, "filler")
        fd = os.open(filler, os.O_WRONLY | os.O_CREAT)
        try:
            while os.write(fd, b"\0" * 4096):
                pass
        except OSError:
            pass
        finally:
            os.close(fd)
        os.truncate(filler, max(0, os.path.getsize(filler) - 16384))
        self.desktop.move(400, 400)
        nim.start()
        self.assertTrue(nim.wait_panel())
        self.add_category(nim, "Full")
        self.assertTrue(wait_until(lambda: "Cannot write" in nim.error_log()), nim.error_log())
        self.assertIn("No space left on device", nim.error_log())
        self.assertNotIn("Unknown error", nim.error_log())
        self.assertEqual(nim.data_bytes(), original)

    def test_read_only_data_file_in_a_writable_folder_says_so(self):
        nim = self.runner(data=DATA)
        set_writable(nim.dir, True)
        path = os.path.join(nim.dir, "data.json")
        set_writable(path, True)
        os.chmod(path, 0o444)
        self.start(nim)
        log = (nim.read(nim.fallback, "error.log") or b"").decode()
        self.assertIn("%s is read-only; error.log and data.json are kept in %s" % (path, nim.fallback), log)
        self.assertNotIn("Program directory", log)


GOOD = json.dumps(DATA, ensure_ascii=False, indent=2).encode()

# Files Nimbrel cannot read as a library, or reads with nonsense in it. Each row: name, and the
# bytes of data.json (None for the rows that make something other than a file).
MALFORMED = [
    ("empty", b""),
    ("byte-order mark", b"\xef\xbb\xbf" + GOOD),
    ("invalid UTF-8", GOOD.replace(b"years of work", b"years \xff\xfe of work")),
    ("truncated", GOOD[:len(GOOD) // 2]),
    ("a list", b"[]"),
    ("deep nesting", b"[" * 100000 + b"]" * 100000),
    ("nested object", b'{"categories": ' + b'{"a": ' * 5000 + b"1" + b"}" * 5000 + b"}"),
    ("wrong types everywhere",
     b'{"categories": [1, null], "prompts": [{"id": 1, "name": [], "category": {}, "content": null,'
     b' "tags": "t", "use_count": "x", "created_at": []}, 7], "settings": {"zoom": "big",'
     b' "hotkey": 1, "ai_links": {}, "font_size": [], "snap_enabled": "no"}}'),
    ("a directory", None),
    ("a dangling symlink", None),
]


class MalformedFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop().__enter__()
        cls.addClassCleanup(cls.desktop.close)

    def test_every_malformed_file_starts_shows_the_panel_and_keeps_the_file(self):
        for name, content in MALFORMED:
            with self.subTest(file=name), Nimbrel(self.desktop, start=False) as nim:
                path = os.path.join(nim.dir, "data.json")
                if name == "a directory":
                    os.mkdir(path)
                elif name == "a dangling symlink":
                    os.symlink("nowhere.json", path)
                else:
                    nim.write_file("data.json", content)
                self.desktop.move(400, 300)
                nim.start()
                self.assertTrue(nim.wait_panel(), "the panel did not appear")
                self.assertIsNone(nim.proc.poll())
                if name == "a directory":
                    self.assertTrue(os.path.isdir(path))
                elif name == "a dangling symlink":
                    self.assertEqual(os.readlink(path), "nowhere.json")
                else:
                    self.assertEqual(nim.data_bytes(), content)
                # Loading reports nothing; the file is set aside only when a change is saved.
                self.assertEqual(nim.error_log(), "")
        self.desktop.screenshot("safety-malformed-last")

    def test_a_change_keeps_the_unreadable_file_aside(self):
        truncated = GOOD[:len(GOOD) // 2]
        with Nimbrel(self.desktop, data=truncated) as nim:
            self.assertTrue(nim.wait_panel())
            x, y, w, h = nim.panel_geometry()
            panel = nim.panel_window()
            self.desktop.click(x + SHADOW + SIDEBAR_W // 2, y + h - SHADOW - 8 - 15)
            self.assertTrue(wait_until(lambda: self.desktop.active_window() not in (None, panel)))
            nim.settle()
            self.desktop.type("New")
            self.desktop.key("Return")
            self.assertTrue(wait_until(lambda: (nim.data() or {}).get("categories", [])[-1:] == ["New"]))
            kept = [n for n in os.listdir(nim.dir) if n.startswith("data.json.unreadable-")]
            self.assertEqual(len(kept), 1)
            with open(os.path.join(nim.dir, kept[0]), "rb") as f:
                self.assertEqual(f.read(), truncated)


if __name__ == "__main__":
    unittest.main(verbosity=2)
