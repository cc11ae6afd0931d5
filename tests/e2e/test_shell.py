"""The application shell on a real desktop: start-up, tray, panel placement and hiding."""

import os
import re
import subprocess
import time
import unittest

from harness import LIMIT, Desktop, Nimbrel, wait_until

W, H, SHADOW = 580, 680, 16
# Past Qt's double-click interval (400 ms).
DOUBLE_CLICK_S = 0.8
SCREEN_W, SCREEN_H = 1280, 800


def expected_window(px, py):
    """Where a summon with the pointer at (px, py) puts the window (shadow margin included)."""
    right, bottom = SCREEN_W - 1, SCREEN_H - 1
    x, y = px + 12, py - H // 2
    if x + W + 32 > right:
        x = px - W - 32 - 12
    if x < 0:
        x = 4
    if y < 0:
        y = 4
    if y + H + 32 > bottom:
        y = bottom - H - 32 - 4
    return x - SHADOW, y - SHADOW, W + 2 * SHADOW, H + 2 * SHADOW


class Shell(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop().__enter__()
        cls.addClassCleanup(cls.desktop.close)

    def start(self, pointer=(640, 400), **kwargs):
        self.desktop.move(*pointer)
        nim = Nimbrel(self.desktop, **kwargs)
        self.addCleanup(nim.close)
        nim.__enter__()
        self.assertTrue(nim.wait_panel(), "the panel did not appear")
        self.assertTrue(wait_until(lambda: nim.tray_icon() is not None), "no tray icon")
        return nim

    def assert_clean_log(self, nim):
        self.assertEqual(nim.error_log(), "")

    def test_first_start_shows_the_panel_at_the_pointer(self):
        nim = self.start(pointer=(100, 500))
        self.assertTrue(wait_until(lambda: nim.panel_geometry() == expected_window(100, 500)),
                        nim.panel_geometry())
        # The panel has the activation, so keys reach it.
        self.assertTrue(wait_until(lambda: self.desktop.active_window() == nim.panel_window()))
        nim.settle()
        self.desktop.screenshot("shell-panel")
        self.assertTrue(os.path.exists(os.path.join(nim.dir, "error.log")))
        self.assertIsNone(nim.data_bytes())
        self.assert_clean_log(nim)

    def test_right_edge_opens_to_the_left(self):
        nim = self.start(pointer=(1200, 300))
        self.assertTrue(wait_until(lambda: nim.panel_geometry() == expected_window(1200, 300)),
                        nim.panel_geometry())
        x, _, w, _ = nim.panel_geometry()
        self.assertEqual(1200 - (x + SHADOW + W), 44)

    def test_escape_hides(self):
        nim = self.start()
        self.assertTrue(wait_until(lambda: self.desktop.active_window() == nim.panel_window()))
        self.desktop.key("Escape")
        self.assertTrue(nim.wait_panel(visible=False))
        self.assertIsNone(nim.proc.poll())  # still running in the tray
        self.assert_clean_log(nim)

    def test_close_button_hides(self):
        nim = self.start(pointer=(300, 400))
        x, y, w, _ = nim.panel_geometry()
        # The close button is the last of the toolbar: 36 wide, 8 from the container's right.
        self.desktop.click(x + w - SHADOW - 1 - 8 - 18, y + SHADOW + 1 + 26)
        self.assertTrue(nim.wait_panel(visible=False))
        self.assertIsNone(nim.proc.poll())
        self.assert_clean_log(nim)

    def test_minimise_button_and_summon_again(self):
        nim = self.start(pointer=(300, 400))
        x, y, w, _ = nim.panel_geometry()
        # The minimise button sits just left of the close button.
        self.desktop.click(x + w - SHADOW - 1 - 8 - 36 - 4 - 18, y + SHADOW + 1 + 26)
        self.assertTrue(nim.wait_panel(visible=False))
        self.assertIsNone(nim.proc.poll())
        # A single summon brings it back at the pointer (not a hide of the minimised panel).
        tx, ty, tw, th = nim.settled_tray_icon()
        self.desktop.click(tx + tw // 2, ty + th // 2)
        self.assertTrue(nim.wait_panel(visible=True))
        self.assertTrue(wait_until(lambda: nim.panel_geometry() ==
                                   expected_window(tx + tw // 2, ty + th // 2)))
        self.assert_clean_log(nim)

    def test_clicking_another_window_hides(self):
        target = self.desktop.start_target()
        self.addCleanup(target.close)
        nim = self.start(pointer=(1000, 400))
        self.assertTrue(wait_until(lambda: self.desktop.active_window() == nim.panel_window()))
        target.focus()
        self.assertTrue(nim.wait_panel(visible=False))
        self.assertEqual(self.desktop.active_window(), target.window)
        self.assert_clean_log(nim)

    def test_tray_click_toggles_and_menu_shows(self):
        nim = self.start()
        x, y, w, h = nim.settled_tray_icon()
        self.desktop.click(x + w // 2, y + h // 2)
        self.assertTrue(nim.wait_panel(visible=False))
        # Two clicks within the double-click time make a double click, which does nothing: the
        # second click comes after it (X time stamps count, not when the program reads them).
        time.sleep(DOUBLE_CLICK_S)
        self.desktop.click(x + w // 2, y + h // 2)
        self.assertTrue(nim.wait_panel(visible=True))
        # The panel opens at the pointer, which is on the tray icon now.
        self.assertEqual(nim.panel_geometry(), expected_window(x + w // 2, y + h // 2))
        self.desktop.key("Escape")
        self.assertTrue(nim.wait_panel(visible=False))
        # "显示窗口", the menu's first entry.
        self.assertTrue(nim.open_tray_menu())
        self.desktop.screenshot("shell-tray-menu")
        self.desktop.xdotool("key", "Down")
        nim.settle()
        self.desktop.xdotool("key", "Return")
        self.assertTrue(nim.wait_panel(visible=True))
        self.assert_clean_log(nim)

    def test_quit_from_the_tray_menu_ends_with_status_0(self):
        nim = self.start()
        self.desktop.key("Escape")
        self.assertTrue(nim.wait_panel(visible=False))
        nim.quit()
        self.assertEqual(nim.wait_exit(), 0)
        self.assertTrue(wait_until(lambda: nim.tray_icon() is None))
        self.assert_clean_log(nim)

    def test_second_start_shows_the_first_panel_and_exits(self):
        nim = self.start(data={"categories": ["写作"], "prompts": [], "settings": {}})
        before = nim.data_bytes()
        self.desktop.key("Escape")
        self.assertTrue(nim.wait_panel(visible=False))
        self.desktop.move(200, 300)
        second = nim.start()
        self.assertEqual(second.wait(LIMIT), 0)
        self.assertTrue(nim.wait_panel(visible=True))
        self.assertEqual(nim.panel_geometry(), expected_window(200, 300))
        # Asked again while shown, the first copy keeps its panel up.
        self.assertEqual(nim.start().wait(LIMIT), 0)
        nim.settle()
        self.assertTrue(nim.panel_visible())
        self.assertEqual(nim.data_bytes(), before)
        self.assertEqual(len(self.desktop.windows_named("Nimbrel")), 1)
        self.assert_clean_log(nim)

    def test_without_a_display_it_says_so_and_ends_with_status_1(self):
        # No display at all, and one that no server answers.
        for display, named in ((None, "DISPLAY is not set"), (":7391", '":7391"')):
            with self.subTest(display=display):
                nim = Nimbrel(self.desktop, start=False)
                self.addCleanup(nim.close)
                env = dict(self.desktop.env)
                env.pop("DISPLAY")
                if display:
                    env["DISPLAY"] = display
                proc = self.desktop.spawn([nim.bin], env=env, cwd=nim.dir,
                                          stderr=subprocess.DEVNULL)
                self.assertEqual(proc.wait(20), 1)
                log = nim.error_log()
                fatal = re.findall(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} \[ERROR\] Fatal:\n"
                                   r"(?:.*\n)*?.*No display could be opened.*$", log, re.M)
                self.assertEqual(len(fatal), 1, log)
                self.assertIn(named, fatal[0], log)
                self.assertEqual(log.count("Fatal:"), 1, log)
                self.assertIsNone(nim.data_bytes())


if __name__ == "__main__":
    unittest.main(verbosity=2)
