"""Moving, docking and resizing the panel on a real desktop, with the mouse as a person would."""

import time
import unittest

from harness import Desktop, Nimbrel, wait_until
from screen import RootGrabber, set_background, start_compositor

W, H, SHADOW = 580, 680, 16
BACKGROUND = (58, 110, 165)
WIN_W, WIN_H = W + 2 * SHADOW, H + 2 * SHADOW


class DockDesktop:
    """A desktop of its own for each class; `compositor` says whether one composites it."""
    compositor = False

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop().__enter__()
        cls.addClassCleanup(cls.desktop.close)
        if cls.compositor:
            start_compositor(cls.desktop)
        set_background(cls.desktop, BACKGROUND)
        cls.grabber = RootGrabber(cls.desktop)
        cls.addClassCleanup(cls.grabber.close)

    def start(self, pointer, **kwargs):
        self.desktop.move(*pointer)
        nim = Nimbrel(self.desktop, **kwargs)
        self.addCleanup(nim.close)
        nim.__enter__()
        self.assertTrue(nim.wait_panel(), "the panel did not appear")
        self.assertTrue(wait_until(lambda: self.desktop.active_window() == nim.panel_window()))
        return nim

    def stays(self, nim, seconds):
        """Nothing can be waited for here: once the program has taken in the pointer, give
        the panel time to do what it must not, then let the program catch up."""
        nim.settle()
        time.sleep(seconds)
        nim.settle()

    def window_x(self, nim):
        g = nim.panel_geometry()
        return g[0] if g else None

    def resize_by_the_right_border(self, press_dx):
        """Drags the right border 50 px to the right from `press_dx` beside its line."""
        nim = self.start(pointer=(300, 400))
        x, y, w, h = nim.panel_geometry()
        self.assertEqual((w, h), (WIN_W, WIN_H))
        right_line = x + SHADOW + W
        self.desktop.drag((right_line + press_dx, y + 300), (right_line + press_dx + 50, y + 300))
        self.assertTrue(wait_until(lambda: nim.panel_geometry() == (x, y, WIN_W + 50, WIN_H)),
                        nim.panel_geometry())
        self.assertTrue(wait_until(lambda: (nim.data() or {}).get("settings", {}).get("zoom")
                                   == 1.09), nim.data_bytes())
        nim.settle()
        self.desktop.screenshot("dock-resized")
        # A resize is no move: the panel did not dock (it would slide away 1.5 s later).
        self.stays(nim, 1.7)
        self.assertEqual(nim.panel_geometry(), (x, y, WIN_W + 50, WIN_H))
        self.assertEqual(nim.error_log(), "")


class Dock(DockDesktop, unittest.TestCase):
    def test_resize_by_the_right_border_stores_the_zoom(self):
        # Without a compositor the shadow margin is cut away, and the border's band is the part
        # inside the visible line.
        self.resize_by_the_right_border(-4)

    def test_drag_to_the_left_edge_docks_slides_away_and_comes_back(self):
        nim = self.start(pointer=(640, 400))
        x, y, _, _ = nim.panel_geometry()
        # A free part of the toolbar, between the search button and the link button.
        grab = (x + SHADOW + 200, y + SHADOW + 26)
        # Drop it with the window's left side 10 px from the screen's left edge, 40 px lower.
        drop = (grab[0] - x + 10, grab[1] + 40)
        self.desktop.drag(grab, drop)
        docked_y = y + 40

        # Docked flush with the edge: the visible panel starts at x = 0 (for 1.5 s).
        self.assertTrue(wait_until(lambda: nim.panel_geometry()[:2] == (-SHADOW, docked_y)),
                        nim.panel_geometry())
        # 1.5 s later it slides away, though the pointer is still over it, and leaves the screen.
        self.assertTrue(nim.wait_panel(visible=False), nim.panel_geometry())
        # The strip: 4 px wide at the left edge, along the middle half of the window's span, grey
        # on the desktop's blue.
        strip_top, strip_h = docked_y + WIN_H // 4, WIN_H // 2
        rows = (strip_top + 2, strip_top + strip_h // 2, strip_top + strip_h - 3)

        def grey(rgb):
            r, g, b = rgb
            return r == g == b and 170 <= r <= 235

        frames = []
        wait_until(lambda: frames.append(self.grabber.grab())
                   or all(grey(frames[-1].pixel(1, sy)) for sy in rows))
        frame = frames[-1]
        self.desktop.screenshot("dock-away-strip")
        for sy in rows:
            self.assertTrue(grey(frame.pixel(1, sy)), (sy, frame.pixel(1, sy)))
        self.assertEqual(frame.pixel(5, strip_top + 2), BACKGROUND)
        self.assertEqual(frame.pixel(1, strip_top - 3), BACKGROUND)

        # The pointer touches the edge, far below the strip: the panel comes back.
        self.desktop.move(2, 780)
        self.assertTrue(wait_until(lambda: nim.panel_visible() and self.window_x(nim) == -SHADOW),
                        nim.panel_geometry())
        self.desktop.screenshot("dock-back")
        # Over the panel it stays.
        self.desktop.move(300, docked_y + 300)
        self.stays(nim, 1.5)
        self.assertEqual(self.window_x(nim), -SHADOW)
        # Away from it, it slides away again after about 600 ms.
        self.desktop.move(900, 400)
        self.assertTrue(nim.wait_panel(visible=False), nim.panel_geometry())
        # With the pointer where the docked panel would be, a double Alt brings it back to its
        # edge (a summon would open it beside the pointer), and it stays there.
        self.desktop.move(300, docked_y + 300)
        nim.settle()
        self.assertFalse(nim.panel_visible())
        self.desktop.xdotool("key", "--delay", "80", "Alt_L", "Alt_L")
        self.assertTrue(wait_until(lambda: nim.panel_visible() and self.window_x(nim) == -SHADOW),
                        nim.panel_geometry())
        self.stays(nim, 1.0)
        self.assertEqual(nim.panel_geometry()[:2], (-SHADOW, docked_y))
        self.assertTrue(nim.panel_visible())
        # Summoned with the pointer away from it, it stays until the pointer has been over it
        # and left again.
        self.desktop.move(900, 400)
        self.assertTrue(nim.wait_panel(visible=False), nim.panel_geometry())
        self.desktop.xdotool("key", "--delay", "80", "Alt_L", "Alt_L")
        self.assertTrue(wait_until(lambda: nim.panel_visible() and self.window_x(nim) == -SHADOW), nim.panel_geometry())
        self.assertFalse(nim.wait_panel(visible=False, timeout=2), "it slid away at once")
        self.desktop.move(300, docked_y + 300)
        self.assertFalse(nim.wait_panel(visible=False, timeout=0.5), "it slid away under the pointer")
        self.desktop.move(900, 400)
        self.assertTrue(nim.wait_panel(visible=False), nim.panel_geometry())
        self.assertEqual(nim.error_log(), "")

    def test_too_small_a_resize_changes_nothing(self):
        nim = self.start(pointer=(300, 400))
        x, y, _, _ = nim.panel_geometry()
        left_line, bottom_line = x + SHADOW, y + SHADOW + H
        # Bottom-left corner dragged so that the visible width would be 379.
        self.desktop.drag((left_line + 3, bottom_line - 3), (left_line + 3 + 201, bottom_line - 53),
                          steps=1)
        nim.settle()
        self.assertEqual(nim.panel_geometry(), (x, y, WIN_W, WIN_H))


class DockWithCompositor(DockDesktop, unittest.TestCase):
    compositor = True

    def test_resize_from_the_shadow_margin_stores_the_zoom(self):
        # With a compositor the band reaches out into the transparent shadow margin.
        self.resize_by_the_right_border(4)


if __name__ == "__main__":
    unittest.main()
