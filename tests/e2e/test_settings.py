"""The settings dialog on a real desktop: opened from the panel's gear, every page seen, choices
saved into data.json and acted on at once (panel size, a captured hotkey), a link added, and a
Markdown backup written from the data page."""

import os
import time
import unittest

from harness import Desktop, Nimbrel, wait_until

SHADOW = 16
PANEL_W = 580
DIALOG_W = 620
PAGES = ["appearance", "behavior", "display", "data", "about"]

DATA = {
    "categories": ["编程", "写作"],
    "prompts": [
        {"id": "aaaaaaaaaaaa", "name": "代码审查", "category": "编程", "content": "请审查这段代码",
         "tags": [], "use_count": 0, "created_at": 1700000000.0},
    ],
    "settings": {},
}


class Settings(unittest.TestCase):
    def setUp(self):
        self.desktop = self.enterContext(Desktop())
        self.nim = self.enterContext(Nimbrel(self.desktop, data=DATA))
        self.assertTrue(self.nim.wait_panel(), "the panel did not appear")

    # --- where things are ---
    def open_settings(self):
        """Clicks the toolbar's gear and returns the dialog's window and its top-left corner."""
        panel = self.nim.panel_window()
        x, y, w, _ = self.nim.panel_geometry()
        # The gear is the third button from the right: each 36 wide, 4 apart, 8 from the edge.
        self.desktop.click(x + w - SHADOW - 8 - 2 * 40 - 18, y + SHADOW + 26)
        found = []

        def dialog_active():
            active = self.desktop.active_window()
            if active and active != panel:
                found.append(active)
                return True
            return False

        self.assertTrue(wait_until(dialog_active), "the gear opened no dialog")
        dialog = found[-1]
        self.desktop.settle(dialog)  # laid out and painted
        dx, dy, dw, dh = self.desktop.geometry(dialog)
        self.assertEqual(dw, DIALOG_W)
        self.assertEqual(dh, min(720, self.desktop.height * 8 // 10))
        self.dialog, self.dx, self.dy, self.dh = dialog, dx, dy, dh
        return dialog

    def at(self, x, y):
        """A point of the dialog, from its top-left corner (the transparent margin included)."""
        return self.dx + x, self.dy + y

    def nav(self, page):
        self.desktop.click(*self.at(55, 107 + 38 * PAGES.index(page)))
        self.nim.settle()

    def save(self):
        self.desktop.click(*self.at(497, 49))
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(self.dialog)),
                        "the settings stayed open")

    def settings(self):
        return (self.nim.data() or {}).get("settings", {})

    def wait_settings(self, predicate, what):
        self.assertTrue(wait_until(lambda: predicate(self.settings())),
                        "%s: %r" % (what, self.settings()))

    def other_dialog(self):
        """The window that took the activation from the settings dialog."""
        found = []

        def other():
            active = self.desktop.active_window()
            if active and active != self.dialog:
                found.append(active)
                return True
            return False

        self.assertTrue(wait_until(other), "no dialog opened over the settings")
        self.desktop.settle(found[-1])
        return found[-1]

    # --- the flows ---
    def test_every_page_then_click_mode_and_zoom_saved_and_applied(self):
        d = self.desktop
        before = self.nim.panel_geometry()
        self.open_settings()
        for page in PAGES:
            self.nav(page)
            d.screenshot("settings-page-%s" % page)
        self.nav("appearance")
        d.click(*self.at(346, 150))  # "大"
        self.nav("behavior")
        d.click(*self.at(266, 317))  # "点击"
        self.nim.settle()
        d.screenshot("settings-choices-made")
        self.save()
        self.wait_settings(lambda s: s.get("zoom") == 1.3 and s.get("cat_click_mode") is True,
                           "the choices were not saved")
        # Everything else was written with its default.
        s = self.settings()
        self.assertEqual(s["hotkey"], "double_alt")
        self.assertEqual(s["font_size"], "default")
        self.assertIs(s["snap_enabled"], True)
        self.assertNotIn("custom_hotkey_combo", s)
        self.assertTrue(wait_until(lambda: self.nim.panel_geometry() != before),
                        "the panel kept its size")
        self.assertTrue(self.nim.panel_visible(), "the panel hid behind the settings")
        _, _, w, h = self.nim.panel_geometry()
        self.assertGreater(w, before[2])
        self.assertGreater(h, before[3])
        d.screenshot("settings-panel-zoomed")

    def test_captured_hotkey_toggles_the_panel_at_once(self):
        d = self.desktop
        self.open_settings()
        self.nav("behavior")
        before = self.nim.visible_windows()
        d.click(*self.at(357, 184))  # the hotkey box
        self.assertIsNotNone(self.nim.new_window(before), "the hotkey box did not open")
        d.xdotool("key", "End")
        d.xdotool("key", "Return")
        capture = self.other_dialog()
        d.screenshot("settings-key-capture-waiting")
        # Super alone is a modifier, and a media key one the hotkey cannot watch: the capture
        # keeps waiting through both.
        d.xdotool("key", "Super_L")
        d.xdotool("key", "XF86AudioPlay")
        self.assertFalse(wait_until(lambda: not d.is_viewable(capture), timeout=1.5),
                         "the capture took Super or a media key")
        d.screenshot("settings-key-capture-refused")
        # Held down together, as a person presses a chord.
        d.xdotool("keydown", "Control_L", "keydown", "Alt_L", "key", "k", "keyup", "Alt_L",
                  "keyup", "Control_L")
        self.assertTrue(wait_until(lambda: not d.is_viewable(capture)),
                        "the capture did not close by itself")
        self.nim.settle()
        d.screenshot("settings-key-captured")
        self.save()
        self.wait_settings(lambda s: s.get("hotkey") == "custom", "the custom hotkey was not saved")
        s = self.settings()
        self.assertEqual(s["custom_hotkey_combo"], "<ctrl>+<alt>+k")
        self.assertEqual(s["custom_hotkey_label"], "Ctrl + Alt + K")
        self.assertTrue(self.nim.panel_visible())

        d.xdotool("key", "ctrl+alt+k")
        self.assertTrue(self.nim.wait_panel(False), "the captured chord did not hide the panel")
        d.xdotool("key", "--delay", "80", "Alt_L", "Alt_L")
        # Nothing to wait for: give a wrong toggle time to show.
        self.nim.settle()
        time.sleep(0.8)
        self.nim.settle()
        self.assertFalse(self.nim.panel_visible(), "a double Alt still toggles")
        d.xdotool("key", "ctrl+alt+k")
        self.assertTrue(self.nim.wait_panel(True), "the captured chord did not show the panel")
        self.assertNotIn("Failed to parse custom hotkey", self.nim.error_log())

    def test_the_hotkey_list_opens_at_its_box_every_time(self):
        d = self.desktop
        box_left, box_top = 16 + 108 + 1 + 24, 184 - 21  # the hotkey box, on the "操作" page
        for attempt in range(20):
            dialog = self.open_settings()
            self.nav("behavior")
            before = set(d.search("--onlyvisible", "--pid", self.nim.proc.pid))
            d.click(*self.at(357, 184))
            found = []
            self.assertTrue(wait_until(lambda: found.extend(
                set(d.search("--onlyvisible", "--pid", self.nim.proc.pid)) - before) or found), "the list did not open")
            x, y, w, h = d.geometry(found[0])
            # Below the box, its left edge at the box's (within the list's frame).
            self.assertTrue(abs(x - (self.dx + box_left)) <= 4 and 0 <= y - (self.dy + box_top) <= 60,
                            "attempt %d: the list at %r, the dialog at %r" %
                            (attempt + 1, (x, y, w, h), (self.dx, self.dy)))
            d.key("Escape")
            self.assertTrue(wait_until(lambda: not d.is_viewable(found[0])))
            d.key("Escape")  # closes the dialog
            self.assertTrue(wait_until(lambda: not d.is_viewable(dialog)),
                            "the settings stayed open")

    def test_a_link_added_is_stored_when_saved(self):
        d = self.desktop
        self.open_settings()
        self.nav("behavior")
        d.move(*self.at(357, 300))
        for _ in range(15):
            d.xdotool("click", 5)
        self.nim.settle()
        # Scrolled to the end: "+ 添加网站" sits above the page's bottom margin.
        d.click(*self.at(357, self.dh - SHADOW - 24 - 19))
        add = self.other_dialog()
        d.type("Example AI")
        d.key("Tab")
        d.type("ai.example/chat")
        d.screenshot("settings-add-link")
        d.key("Return")
        self.assertTrue(wait_until(lambda: not d.is_viewable(add)), "the link was not added")
        self.nim.settle()
        d.screenshot("settings-link-added")
        self.assertNotIn("ai_links", self.settings())  # not before the settings are saved
        self.save()
        self.wait_settings(lambda s: s.get("ai_links", [])[-1:] ==
                           [{"name": "Example AI", "url": "https://ai.example/chat"}],
                           "the link was not stored")
        self.assertEqual(len(self.settings()["ai_links"]), 4)  # after the three defaults

    def test_export_from_the_data_page(self):
        d = self.desktop
        self.open_settings()
        self.nav("data")
        d.click(*self.at(343, 152))  # "导出提示词"
        self.assertTrue(wait_until(lambda: not d.is_viewable(self.dialog)),
                        "the settings did not close for the export")
        # The choices were applied before the export: the defaults are in the file.
        self.wait_settings(lambda s: s.get("hotkey") == "double_alt", "the settings were not applied")
        found = []

        def file_dialog():
            active = d.active_window()
            if active and active not in (self.dialog, self.nim.panel_window()):
                found.append(active)
                return True
            return False

        self.assertTrue(wait_until(file_dialog), "no file dialog after the settings")
        d.settle(found[-1])
        d.screenshot("settings-export-file-dialog")
        target = os.path.join(self.nim.dir, "backup.md")
        d.xdotool("key", "ctrl+a")
        d.type(target)
        d.key("Return")
        self.assertTrue(wait_until(lambda: os.path.exists(target)), "no backup written")
        with open(target, encoding="utf-8") as f:
            self.assertIn("代码审查", f.read())
        self.assertTrue(self.nim.panel_visible(), "the panel hid during the export")


if __name__ == "__main__":
    unittest.main(verbosity=2)
