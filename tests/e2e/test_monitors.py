"""Several monitors on an X server with real RandR outputs (Xorg's dummy driver): the panel opens
on the monitor under the pointer, its popups keep to that monitor, it docks only at edges of
the whole desktop, and it follows monitors that move or go while it runs."""

import time
import unittest

from harness import CARD_METRICS, Desktop, Nimbrel, wait_until

SHADOW = 16
W, H = 580, 680
WIN_W, WIN_H = W + 2 * SHADOW, H + 2 * SHADOW
TOOLBAR_H = 52
SIDEBAR_W = 148

# A, the primary monitor, and B to its right, taller:
#   +--------+----------+
#   |   A    |    B     |
#   +--------+          |
#            +----------+
A = (1280, 800, 0, 0)
B = (1280, 1024, 1280, 0)


def rect(monitor):
    w, h, x, y = monitor
    return x, y, w, h


def inside(window, monitor):
    x, y, w, h = window
    mx, my, mw, mh = rect(monitor)
    return mx <= x and my <= y and x + w <= mx + mw and y + h <= my + mh


def library():
    return {"categories": ["写作"],
            "prompts": [{"id": "p", "name": "问候", "content": "# 你好\n\n" + "正文 " * 40,
                         "category": "写作", "tags": [], "use_count": 0,
                         "created_at": 1700000000.0}],
            "settings": {}}


class Monitors(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop(monitors=[A, B]).__enter__()
        cls.addClassCleanup(cls.desktop.close)

    def setUp(self):
        self.desktop.set_monitors([A, B])
        self.desktop.move(100, 100)
        self.nim = Nimbrel(self.desktop, data=library()).__enter__()
        self.addCleanup(self.nim.close)
        self.assertTrue(self.nim.wait_panel(), "the panel did not show")
        self.desktop.key("Escape")
        self.assertTrue(self.nim.wait_panel(visible=False))

    def summon_at(self, x, y):
        self.desktop.move(x, y)
        self.nim.start().wait(10)
        self.assertTrue(self.nim.wait_panel(), "the panel did not show")
        found = []
        self.assertTrue(wait_until(lambda: found.append(self.nim.panel_geometry()) or found[-1]))
        return found[-1]

    def new_window(self, before):
        found = []
        wait_until(lambda: found.extend(
            set(self.desktop.search("--onlyvisible", "--pid", self.nim.proc.pid)) - before)
            or found)
        return found[0] if found else None

    def test_opens_on_the_monitor_under_the_pointer(self):
        # (pointer, monitor, window's top-left corner by the placement rule on that monitor)
        cases = [
            ((1290, 600), B, (1290 + 12 - SHADOW, 600 - H // 2 - SHADOW)),
            # Near the edge between the two: on the pointer's side of it, never across.
            ((1270, 400), A, (1270 - W - 44 - SHADOW, 400 - H // 2 - SHADOW)),
            ((2500, 1000), B, (2500 - W - 44 - SHADOW, 1023 - H - 36 - SHADOW)),
            ((600, 780), A, (600 + 12 - SHADOW, 799 - H - 36 - SHADOW)),
        ]
        for pointer, monitor, corner in cases:
            with self.subTest(pointer=pointer):
                window = self.summon_at(*pointer)
                self.assertEqual(window[:2], corner)
                self.assertTrue(inside(window, monitor), window)
                self.desktop.key("Escape")
                self.assertTrue(self.nim.wait_panel(visible=False))
        self.desktop.screenshot("monitors-summoned")

    def test_side_panel_and_link_card_keep_to_the_monitor(self):
        # The panel by A's right edge: the side panel has no room on its right there and opens
        # over the panel, on A; the link card below the globe button stays on A too.
        x, y, w, _ = self.summon_at(1270, 400)
        left = x + SHADOW + SIDEBAR_W + 1 + CARD_METRICS["LIST_MARGIN"]
        right = x + w - SHADOW - CARD_METRICS["LIST_MARGIN"]
        cx = (left + right) // 2
        cy = y + SHADOW + TOOLBAR_H + CARD_METRICS["LIST_MARGIN"] + CARD_METRICS["CARD_HEIGHT"] // 2
        before = set(self.desktop.search("--onlyvisible", "--pid", self.nim.proc.pid))
        self.desktop.move(cx, cy)
        self.nim.settle()  # the card's buttons are up
        self.desktop.move(cx + 96, cy)  # "预览"
        preview = self.new_window(before)
        self.assertIsNotNone(preview, "no side panel")
        self.assertTrue(wait_until(lambda: inside(self.desktop.geometry(preview), A)),
                        self.desktop.geometry(preview))
        self.desktop.screenshot("monitors-side-panel")
        self.desktop.move(x + w - SHADOW - 8 - 18 - 160, y + SHADOW + TOOLBAR_H // 2)  # the globe
        before.add(preview)
        links = self.new_window(before)
        self.assertIsNotNone(links, "no link card")
        self.assertTrue(inside(self.desktop.geometry(links), A), self.desktop.geometry(links))

    def drag_panel(self, window, to_x):
        """Drags the panel by its toolbar so that the window's left side lands at `to_x`."""
        x, y, _, _ = window
        grab = (x + SHADOW + 200, y + SHADOW + 26)
        self.desktop.drag(grab, (grab[0] - x + to_x, grab[1]))
        return grab[1] - SHADOW - 26

    def test_docks_at_outer_edges_and_follows_its_monitor(self):
        window = self.summon_at(2000, 500)
        # Dropped with its left side 10 px into B, by the edge it shares with A: no docking.
        top = self.drag_panel(window, 1280 + 10)
        self.assertTrue(wait_until(lambda: self.nim.panel_geometry()[:2] == (1290, top)),
                        self.nim.panel_geometry())
        # By B's right edge: docked flush with it, then away with the strip on B's edge.
        top = self.drag_panel(self.nim.panel_geometry(), 2559 - WIN_W - 10)
        flush = 2559 - WIN_W + SHADOW
        self.assertTrue(wait_until(lambda: self.nim.panel_geometry()[:2] == (flush, top)), self.nim.panel_geometry())
        self.desktop.move(1800, 900)
        self.assertTrue(self.nim.wait_panel(visible=False), "it did not slide away")
        self.desktop.screenshot("monitors-docked-away")
        # The pointer at B's right edge brings it back.
        self.desktop.move(2558, 900)
        self.assertTrue(wait_until(lambda: self.nim.panel_visible() and
                                   self.nim.panel_geometry()[0] == flush),
                        self.nim.panel_geometry())
        self.desktop.move(1800, 900)
        self.assertTrue(self.nim.wait_panel(visible=False), "it did not slide away")

        # B grows wider: the panel keeps to its edge, and comes back there.
        wider = (1920, 1080, 1280, 0)
        self.desktop.set_monitors([A, wider])
        self.desktop.move(3198, 900)
        flush = 3199 - WIN_W + SHADOW
        self.assertTrue(wait_until(lambda: self.nim.panel_visible() and
                                   self.nim.panel_geometry()[0] == flush),
                        self.nim.panel_geometry())
        self.desktop.move(2000, 900)
        self.assertTrue(self.nim.wait_panel(visible=False), "it did not slide away")

        # B unplugged while the panel is away behind its edge: back, undocked, on A.
        self.desktop.set_monitors([A])
        self.assertTrue(wait_until(lambda: self.nim.panel_visible() and
                                   inside(self.nim.panel_geometry(), A)),
                        self.nim.panel_geometry())
        self.desktop.screenshot("monitors-unplugged")
        self.desktop.move(600, 400)
        # Nothing to wait for: longer than a docked panel would stay, once it saw the pointer go.
        self.nim.settle()
        time.sleep(2.0)
        self.nim.settle()
        self.assertTrue(self.nim.panel_visible(), "it slid away again")
        self.assertEqual(self.nim.error_log(), "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
