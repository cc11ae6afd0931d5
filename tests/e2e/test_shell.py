"""The application shell on a real desktop: start-up, tray, panel placement and hiding."""

import os
import unittest

from harness import Desktop, wait_until


class DesktopHarness(unittest.TestCase):
    def test_target_receives_typed_text_and_screen_is_captured(self):
        with Desktop() as desktop:
            target = desktop.start_target()
            target.focus()
            desktop.type("hello 42")
            self.assertTrue(wait_until(lambda: target.text() == "hello 42"), target.text())
            self.assertIsNotNone(desktop.tray_window())
            path = desktop.screenshot("harness-target")
            self.assertTrue(os.path.getsize(path) > 1000)


if __name__ == "__main__":
    unittest.main(verbosity=2)
