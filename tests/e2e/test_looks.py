"""Translucent windows on X11 desktops with and without a compositing manager: nothing that
should be see-through is painted black. Screenshots of both desktops are artifacts."""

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
        self.nim.settle()

    def shot(self, what, looks_right=lambda frame: True):
        """A grab of the screen once the program has drawn, taken again until it looks right or
        the limit is reached (a compositor paints a new window a little later)."""
        self.nim.settle()
        frames = []
        wait_until(lambda: frames.append(self.grabber.grab()) or looks_right(frames[-1]))
        frames[-1].save("looks-%s-%s" % (what, "compositor" if self.compositor else "no-compositor"))
        return frames[-1]

    def dark_points(self, frame, points):
        return [(p, frame.pixel(*p)) for p in points if dark(frame.pixel(*p))]

    def assert_not_dark(self, frame, points, what):
        self.assertEqual(self.dark_points(frame, points), [], what + " painted black")

    def test_panel_margin(self):
        x, y, w, h = self.nim.panel_geometry()
        self.desktop.move(5, 5)
        margin = [(x + 3, y + 3), (x + w // 2, y + 4), (x + w - 4, y + h // 2),
                  (x + w - 4, y + h - 4), (x + 4, y + h - 4),
                  (x + SHADOW, y + SHADOW), (x + w - SHADOW - 1, y + SHADOW),
                  (x + SHADOW, y + h - SHADOW - 1), (x + w - SHADOW - 1, y + h - SHADOW - 1)]
        frame = self.shot("panel", lambda f: not self.dark_points(f, margin)
                          and min(f.pixel(x + w // 2, y + h // 2)) > 240)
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
                                   found[-1] not in (None, panel)), "no dialog")
        dialog = found[-1]
        d.settle(dialog)
        dx, dy, dw, dh = d.geometry(dialog)
        # The margin around the card, and the corners cut off by the card's rounding.
        margin = [(dx + 3, dy + 3), (dx + dw // 2, dy + 4), (dx + dw - 4, dy + dh // 2),
                  (dx + dw - 4, dy + dh - 4), (dx + 4, dy + dh - 4),
                  (dx + SHADOW, dy + SHADOW), (dx + dw - SHADOW - 1, dy + dh - SHADOW - 1)]
        frame = self.shot("dialog", lambda f: not self.dark_points(f, margin)
                          and min(f.pixel(dx + dw // 2, dy + SHADOW + 8)) > 240)
        self.assert_not_dark(frame, margin, "the dialog's margin")
        # The card itself is white.
        self.assertGreater(min(frame.pixel(dx + dw // 2, dy + SHADOW + 8)), 240)
        d.key("Escape")

    def test_menu_corners(self):
        menu = self.nim.open_tray_menu()
        self.assertIsNotNone(menu, "no tray menu")
        mx, my, mw, mh = self.desktop.geometry(menu)
        # The corners outside the menu's 10 px rounding.
        corners = [(mx + 1, my + 1), (mx + mw - 2, my + 1), (mx + 1, my + mh - 2),
                   (mx + mw - 2, my + mh - 2)]
        frame = self.shot("menu", lambda f: not self.dark_points(f, corners))
        self.assert_not_dark(frame, corners, "the menu's corners")
        self.desktop.key("Escape")


class WithCompositor(Looks, unittest.TestCase):
    compositor = True


class WithoutCompositor(Looks, unittest.TestCase):
    compositor = False


if __name__ == "__main__":
    unittest.main(verbosity=2)
