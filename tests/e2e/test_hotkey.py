"""The global hotkey on a real desktop: Nimbrel only watches the keyboard and the mouse, so the
application in front keeps getting every key while the chosen gesture toggles the panel."""

import time
import unittest

from harness import Desktop, Nimbrel, wait_until


def settings(**values):
    return {"settings": values}


class GlobalHotkey(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop().__enter__()
        self.addCleanup(self.desktop.__exit__, None, None, None)
        self.target = self.desktop.start_target()

    def start(self, data=None):
        nim = Nimbrel(self.desktop, data=data).__enter__()
        self.addCleanup(nim.__exit__, None, None, None)
        # Start-up summons the panel once; the hotkey must hide it again.
        self.assertTrue(nim.wait_panel(True), "the panel did not show at start")
        return nim

    def double_alt(self, key="Alt_L"):
        self.desktop.xdotool("key", "--delay", "80", key, key)

    def assert_stays(self, nim, visible, seconds=1.0):
        """Nothing can be waited for here: once the program has taken in the keys, watch that
        the panel keeps its state for a while."""
        nim.settle()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.assertEqual(nim.panel_visible(), visible)
            time.sleep(0.1)

    def assert_clean_log(self, nim):
        log = nim.error_log()
        self.assertNotIn("Failed to parse custom hotkey", log)
        self.assertNotIn("listener died", log)
        self.assertNotIn("Global hotkey unavailable", log)

    def test_double_alt_hides_and_shows_the_panel(self):
        nim = self.start()
        self.double_alt()
        self.assertTrue(nim.wait_panel(False), "a double Alt did not hide the panel")
        # AltGr, the right Alt of layouts with a third level (xdotool's Alt_R holds the left
        # Alt with it, which would be two taps at once).
        self.double_alt("ISO_Level3_Shift")
        self.assertTrue(nim.wait_panel(True), "a double AltGr did not show the panel")
        self.desktop.screenshot("hotkey-double-alt-shown")
        self.double_alt()
        self.assertTrue(nim.wait_panel(False), "a second double Alt did not hide the panel")
        self.assert_clean_log(nim)

    def test_typing_with_alt_chords_neither_toggles_nor_loses_keys(self):
        nim = self.start()
        self.double_alt()
        self.assertTrue(nim.wait_panel(False))
        self.target.focus()
        self.desktop.type("he")
        # Alt chords, back to back, and one lone tap between typed letters.
        self.desktop.xdotool("key", "--delay", "60", "alt+b", "alt+f", "alt+b")
        self.desktop.xdotool("key", "Alt_L")
        self.desktop.type("llo")
        # Every key reached the target, the letters of the chords too.
        self.assertTrue(wait_until(lambda: self.target.text() == "hebfbllo"), self.target.text())
        self.assert_stays(nim, False)
        # The letters typed between taps do not spoil a double tap.
        self.double_alt()
        self.assertTrue(nim.wait_panel(True))
        self.assert_clean_log(nim)

    def test_middle_click_toggles(self):
        nim = self.start(settings(hotkey="middle_click"))
        x, y, w, h = self.desktop.geometry(self.target.window)
        self.desktop.click(x + w // 2, y + h // 2, button=2)
        self.assertTrue(nim.wait_panel(False), "a middle click did not hide the panel")
        self.desktop.click(x + w // 2, y + h // 2, button=2)
        self.assertTrue(nim.wait_panel(True), "a middle click did not show the panel")
        # Keys do nothing with this gesture.
        self.double_alt()
        self.assert_stays(nim, True)
        self.assert_clean_log(nim)

    def test_custom_combination_toggles_and_double_alt_does_not(self):
        nim = self.start(settings(hotkey="custom", custom_hotkey_combo="<ctrl>+<alt>+h",
                                  custom_hotkey_label="Ctrl + Alt + H"))
        self.desktop.xdotool("key", "ctrl+alt+h")
        self.assertTrue(nim.wait_panel(False), "Ctrl+Alt+H did not hide the panel")
        self.double_alt()
        self.assert_stays(nim, False)
        self.desktop.xdotool("key", "ctrl+alt+h")
        self.assertTrue(nim.wait_panel(True), "Ctrl+Alt+H did not show the panel")
        self.assert_clean_log(nim)

    def test_a_letter_hotkey_still_reaches_the_application(self):
        nim = self.start(settings(hotkey="custom", custom_hotkey_combo="p"))
        self.target.focus()
        before = nim.panel_visible()
        self.desktop.type("p")
        self.assertTrue(nim.wait_panel(not before), "typing p did not toggle the panel")
        self.assertTrue(wait_until(lambda: self.target.text() == "p"), self.target.text())

    def test_refused_combination_falls_back_to_double_alt(self):
        nim = self.start(settings(hotkey="custom", custom_hotkey_combo="<ctrl>+<hyper>"))
        self.double_alt()
        self.assertTrue(nim.wait_panel(False), "the fallback double Alt did not work")
        self.assertEqual(nim.error_log().count("Failed to parse custom hotkey '<ctrl>+<hyper>'"), 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
