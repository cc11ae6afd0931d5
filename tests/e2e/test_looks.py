"""Translucent windows on X11 desktops with and without a compositing manager: nothing that
should be see-through is painted black. Screenshots of both desktops are artifacts."""

import time
import unittest

from harness import Desktop, Nimbrel, wait_until
from screen import RootGrabber, set_background, start_compositor

SHADOW = 16
SIDEBAR_W = 148
BACKGROUND = (58, 110, 165)

DATA = {
    "categories": ["写作"],
    "prompts": [{"id": "p1", "name": "周报模板", "category": "写作", "content": "本周完成：",
                 "tags": [], "use_count": 0, "created_at": 1700000000.0}],
    "settings": {},
}


def dark(rgb):
    return max(rgb) < 40


class Looks:
    """The checks, run on a desktop with and one without a compositor (subclasses)."""
    compositor = False

    def setUp(self):
        self.desktop = self.enterContext(Desktop())
        set_background(self.desktop, BACKGROUND)
        if self.compositor:
            start_compositor(self.desktop)
        self.grabber = RootGrabber(self.desktop)
        self.addCleanup(self.grabber.close)
        self.nim = self.enterContext(Nimbrel(self.desktop, data=DATA))
        self.assertTrue(self.nim.wait_panel(), "the panel did not appear")
        time.sleep(0.5)

    def shot(self, what):
        frame = self.grabber.grab()
        frame.save("looks-%s-%s" % (what, "compositor" if self.compositor else "no-compositor"))
        return frame

    def assert_not_dark(self, frame, points, what):
        dark_points = [(p, frame.pixel(*p)) for p in points if dark(frame.pixel(*p))]
        self.assertEqual(dark_points, [], what + " painted black")

    def test_panel_margin(self):
        x, y, w, h = self.nim.panel_geometry()
        self.desktop.move(5, 5)
        time.sleep(0.3)
        frame = self.shot("panel")
        margin = [(x + 3, y + 3), (x + w // 2, y + 4), (x + w - 4, y + h // 2),
                  (x + w - 4, y + h - 4), (x + 4, y + h - 4),
                  (x + SHADOW, y + SHADOW), (x + w - SHADOW - 1, y + SHADOW),
                  (x + SHADOW, y + h - SHADOW - 1), (x + w - SHADOW - 1, y + h - SHADOW - 1)]
        self.assert_not_dark(frame, margin, "the panel's margin")
        if not self.compositor:
            # Cut away, the margin shows the desktop itself.
            self.assertEqual(frame.pixel(x + 3, y + 3), BACKGROUND)
        self.assertGreater(min(frame.pixel(x + w // 2, y + h // 2)), 240)

    def test_card_dialog_margin(self):
        d = self.desktop
        panel = self.nim.panel_window()
        x, y, _, _ = self.nim.panel_geometry()
        d.click(x + SHADOW + SIDEBAR_W // 2, y + SHADOW + 680 - 8 - 15)  # "+ 添加分类"
        found = []
        self.assertTrue(wait_until(lambda: found.append(d.active_window()) or
                                   found[-1] not in (None, panel), timeout=5), "no dialog")
        dialog = found[-1]
        time.sleep(0.5)
        dx, dy, dw, dh = d.geometry(dialog)
        frame = self.shot("dialog")
        # The margin around the card, and the corners cut off by the card's rounding.
        margin = [(dx + 3, dy + 3), (dx + dw // 2, dy + 4), (dx + dw - 4, dy + dh // 2),
                  (dx + dw - 4, dy + dh - 4), (dx + 4, dy + dh - 4),
                  (dx + SHADOW, dy + SHADOW), (dx + dw - SHADOW - 1, dy + dh - SHADOW - 1)]
        self.assert_not_dark(frame, margin, "the dialog's margin")
        # The card itself is white.
        self.assertGreater(min(frame.pixel(dx + dw // 2, dy + SHADOW + 8)), 240)
        d.key("Escape")

    def test_menu_corners(self):
        self.assertTrue(self.nim.open_tray_menu(), "no tray menu")
        panel = self.nim.panel_window()
        menus = []
        self.assertTrue(wait_until(lambda: menus.extend(
            w for w in self.desktop.search("--all", "--pid", self.nim.proc.pid, "--onlyvisible",
                                           "--class", "nimbrel") if w != panel) or menus))
        time.sleep(0.5)
        mx, my, mw, mh = self.desktop.geometry(menus[0])
        frame = self.shot("menu")
        # The corners outside the menu's 10 px rounding.
        corners = [(mx + 1, my + 1), (mx + mw - 2, my + 1), (mx + 1, my + mh - 2),
                   (mx + mw - 2, my + mh - 2)]
        self.assert_not_dark(frame, corners, "the menu's corners")
        self.desktop.key("Escape")


class WithCompositor(Looks, unittest.TestCase):
    compositor = True


class WithoutCompositor(Looks, unittest.TestCase):
    compositor = False


if __name__ == "__main__":
    unittest.main(verbosity=2)
