"""The Debian package: scripts/package builds it from the release preset; it holds the program,
its menu entry, icon, manual page and autostart entry; lintian finds no error in it; and the
program unpacked from it starts on a desktop, shows its panel and keeps its files in the user's
folder (the packaged program never writes beside /usr/bin)."""

import configparser
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import Desktop, Nimbrel, wait_until  # noqa: E402

SOURCE = os.environ.get("NIMBREL_SOURCE_DIR",
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

EXPECTED = {
    "./usr/bin/nimbrel",
    "./usr/share/applications/nimbrel.desktop",
    "./usr/share/icons/hicolor/scalable/apps/nimbrel.svg",
    "./usr/share/man/man1/nimbrel.1.gz",
    "./usr/share/doc/nimbrel/copyright",
    "./usr/share/doc/nimbrel/changelog.Debian.gz",
    "./etc/xdg/autostart/nimbrel.desktop",
}

# A library from an older version: loading it renames the category "默认", which is saved at
# once, so the first start writes data.json and the day's backup copy.
LEGACY = {
    "categories": ["默认", "写作"],
    "prompts": [{"id": "p00000000001", "name": "Old", "category": "默认", "content": "kept",
                 "tags": [], "use_count": 0, "created_at": 1700000000.0}],
    "settings": {},
}


def desktop_entry(path):
    parser = configparser.RawConfigParser(interpolation=None)
    parser.optionxform = str
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return dict(parser["Desktop Entry"])


class Installed(Nimbrel):
    """The program unpacked from the package, run by a user with a fresh home."""

    def __init__(self, desktop, root, home):
        self.desktop = desktop
        self.bin = os.path.join(root, "usr", "bin", "nimbrel")
        self.home = home
        self.dir = os.path.join(home, ".local", "share", "Nimbrel")
        self._logs = tempfile.mkdtemp(prefix="nimbrel-out-")
        self.proc = None
        self._start = True
        self.env = dict(desktop.env, HOME=home)
        # The user's folder as a person without XDG variables has it.
        for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME"):
            self.env.pop(name, None)

    def start(self):
        out = open(os.path.join(self._logs, "stdout0"), "wb")
        err = open(os.path.join(self._logs, "stderr0"), "wb")
        self.proc = self.desktop.spawn([self.bin], cwd=self._logs, stdout=out, stderr=err,
                                       env=self.env)
        out.close()
        err.close()
        return self.proc


class TestPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        result = subprocess.run([os.path.join(SOURCE, "scripts", "package")], cwd=SOURCE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=1500)
        if result.returncode != 0:
            raise RuntimeError("scripts/package failed:\n" + result.stderr.decode(errors="replace"))
        cls.deb = result.stdout.decode().strip().splitlines()[-1]
        cls.tmp = tempfile.mkdtemp(prefix="nimbrel-package-")
        cls.root = os.path.join(cls.tmp, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_the_package_holds_the_program_and_its_desktop_files(self):
        listing = subprocess.run(["dpkg-deb", "-c", self.deb], check=True,
                                 stdout=subprocess.PIPE).stdout.decode()
        files = {line.split()[-1] for line in listing.splitlines() if not line.startswith("d")}
        self.assertEqual(files, EXPECTED)
        self.assertRegex(listing, r"-rwxr-xr-x root/root +\d+ .* \./usr/bin/nimbrel\n")

        fields = subprocess.run(["dpkg-deb", "-f", self.deb, "Package", "Depends"], check=True,
                                stdout=subprocess.PIPE).stdout.decode()
        self.assertIn("Package: nimbrel", fields)
        # Taken from the libraries the program links.
        for library in ("libqt5widgets5", "libx11-6", "libxtst6", "libpulse0", "libmpg123-0"):
            self.assertIn(library, fields)

        menu = desktop_entry(os.path.join(self.root, "usr/share/applications/nimbrel.desktop"))
        self.assertEqual(menu["Name"], "Nimbrel")
        self.assertIn("提示词", menu["Name[zh_CN]"])
        self.assertEqual((menu["Exec"], menu["Icon"], menu["Type"]), ("nimbrel", "nimbrel", "Application"))
        autostart = desktop_entry(os.path.join(self.root, "etc/xdg/autostart/nimbrel.desktop"))
        # Off until a user switches it on (their own entry then overrides this one).
        self.assertEqual(autostart["Hidden"], "true")
        self.assertEqual(autostart["Exec"], "nimbrel")
        conffiles = subprocess.run(["dpkg-deb", "-I", self.deb, "conffiles"], check=True,
                                   stdout=subprocess.PIPE).stdout.decode()
        self.assertEqual(conffiles.split(), ["/etc/xdg/autostart/nimbrel.desktop"])

    def test_lintian_finds_no_error(self):
        result = subprocess.run(["lintian", self.deb], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
        report = result.stdout.decode(errors="replace")
        errors = [line for line in report.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], report)

    def test_the_installed_program_shows_its_panel_and_writes_to_the_users_folder(self):
        home = os.path.join(self.tmp, "home")
        user_dir = os.path.join(home, ".local", "share", "Nimbrel")
        os.makedirs(user_dir)
        with open(os.path.join(user_dir, "data.json"), "w", encoding="utf-8") as f:
            json.dump(LEGACY, f, ensure_ascii=False)
        bin_dir = os.path.join(self.root, "usr", "bin")
        with Desktop() as desktop, Installed(desktop, self.root, home) as nim:
            self.assertTrue(nim.wait_panel(), nim.stderr())
            self.assertTrue(wait_until(lambda: (nim.data() or {}).get("categories") == ["写作"]),
                            nim.data_bytes())
            self.assertEqual(nim.data()["prompts"][0]["category"], "写作")
            copies = glob.glob(os.path.join(user_dir, "backups", "data-*-daily.json"))
            self.assertEqual(len(copies), 1, os.listdir(user_dir))
            with open(copies[0], encoding="utf-8") as f:
                self.assertEqual(json.load(f)["categories"], ["默认", "写作"])
            self.assertTrue(os.path.exists(os.path.join(user_dir, "data.json.lock")))
            # The user's folder is the normal home of an installed program: nothing to report.
            self.assertEqual(nim.error_log(), "")
            self.assertEqual(sorted(os.listdir(bin_dir)), ["nimbrel"])


if __name__ == "__main__":
    unittest.main()
