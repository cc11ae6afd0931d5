"""Restoring an automatic copy on a real desktop: the tray's "恢复备份…" replaces the library with
a chosen copy after a confirmation, keeping the replaced library as a copy of its own, so the
restore can be undone the same way; a damaged copy is not offered. (The copies themselves are
made on the real program in the package test.)"""

import glob
import json
import os
import time
import unittest

from harness import Desktop, Nimbrel, wait_until

CURRENT = {
    "categories": ["编程", "写作"],
    "prompts": [
        {"id": "c00000000001", "name": "Now", "category": "编程", "content": "today's",
         "tags": [], "use_count": 0, "created_at": 1700000000.0},
    ],
    "settings": {},
}
# Two days old: the newest readable copy, and so the first row of the list.
OLDER = {
    "categories": ["旧的"],
    "prompts": [
        {"id": "o00000000001", "name": "Then", "category": "旧的", "content": "a",
         "tags": [], "use_count": 0, "created_at": 1600000000.0},
        {"id": "o00000000002", "name": "Then too", "category": "旧的", "content": "b",
         "tags": [], "use_count": 0, "created_at": 1600000000.0},
    ],
    "settings": {},
}


class Backups(unittest.TestCase):
    def setUp(self):
        self.desktop = self.enterContext(Desktop())
        day = time.strftime("%Y%m%d", time.localtime(time.time() - 2 * 86400))
        files = {
            "backups/data-%s-090000-daily.json" % day: OLDER,
            # Newer by name but damaged: left out of the list.
            "backups/data-%s-100000-before-import.json" % day: "{\"prompts\": [",
        }
        self.nim = Nimbrel(self.desktop, data=CURRENT, start=False)
        os.mkdir(os.path.join(self.nim.dir, "backups"))
        for name, content in files.items():
            self.nim.write_file(name, content)
        self.enterContext(self.nim)
        self.nim.start()
        self.assertTrue(self.nim.wait_panel(), "the panel did not appear")
        self.backups = os.path.join(self.nim.dir, "backups")

    def copies(self, why):
        return glob.glob(os.path.join(self.backups, "data-*-%s*.json" % why))

    def restore_newest(self, shots):
        """"恢复备份…" in the tray menu, then the newest copy (chosen when the list opens) with
        Return, then "替换" in the confirmation."""
        self.assertTrue(wait_until(lambda: self.nim.tray_icon() is not None))
        before = self.nim.visible_windows()
        menu = self.nim.open_tray_menu()
        self.assertIsNotNone(menu, "the tray menu did not open")
        before.add(menu)
        # From the bottom: "退出", then "恢复备份…".
        self.desktop.key("Up")
        self.desktop.key("Up")
        self.nim.settle()
        self.desktop.key("Return")
        listing = self.nim.new_window(before)
        self.assertIsNotNone(listing, "no list of copies")
        self.desktop.screenshot(shots + "-list")
        self.desktop.key("Return")
        self.assertIsNotNone(self.nim.new_window(before | {listing}), "no confirmation")
        self.desktop.screenshot(shots + "-confirm")
        # The confirmation's buttons: "取消" has the focus, "替换" is next.
        self.desktop.key("Tab")
        self.desktop.key("space")

    def test_restore_from_the_tray_and_undo_it(self):
        before = self.nim.data_bytes()
        self.restore_newest("backups-restore")  # the copy two days old
        self.assertTrue(wait_until(lambda: (self.nim.data() or {}).get("categories") == ["旧的"]),
                        self.nim.data_bytes())
        self.assertEqual(len(self.nim.data()["prompts"]), 2)
        kept = self.copies("before-restore")
        self.assertEqual(len(kept), 1, os.listdir(self.backups))
        with open(kept[0], "rb") as f:
            self.assertEqual(f.read(), before)

        # Undo: the copy of the replaced library is now the newest one.
        self.restore_newest("backups-undo")
        self.assertTrue(wait_until(lambda: self.nim.data_bytes() == before),
                        self.nim.data_bytes())
        self.assertEqual(len(self.copies("before-restore")), 2)
        self.assertEqual(self.nim.error_log(), "")


if __name__ == "__main__":
    unittest.main()
