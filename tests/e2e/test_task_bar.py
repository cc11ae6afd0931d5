"""On a desktop with a task bar, Nimbrel's own windows stay out of it: the panel and its popups
ask to be left out of task bars and pagers, and the dialogs belong to the panel."""

import unittest

from harness import CARD_METRICS, Desktop, Nimbrel, wait_until

SHADOW = 16
TOOLBAR_H = 52
SIDEBAR_W = 148
SKIP = {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}


def library():
    return {"categories": ["写作"],
            "prompts": [{"id": "p", "name": "问候", "content": "# 你好\n\n正文", "category": "写作",
                         "tags": [], "use_count": 0, "created_at": 1700000000.0}],
            "settings": {}}


class TaskBar(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop(task_bar=True).__enter__()
        cls.addClassCleanup(cls.desktop.close)

    def setUp(self):
        self.desktop.move(300, 400)
        self.nim = Nimbrel(self.desktop, data=library()).__enter__()
        self.addCleanup(self.nim.close)
        self.assertTrue(self.nim.wait_panel(), "the panel did not show")
        self.panel = self.nim.panel_window()
        self.assertTrue(wait_until(lambda: self.desktop.active_window() == self.panel))

    def shown_windows(self):
        return set(self.desktop.search("--onlyvisible", "--pid", self.nim.proc.pid))

    def new_window(self, before):
        found = []
        self.assertTrue(wait_until(lambda: found.extend(self.shown_windows() - before) or found), "no new window")
        return found[0]

    def assert_left_out(self, window, what):
        states = set(self.desktop.window_states(window))
        self.assertTrue(SKIP <= states, "%s: %s" % (what, sorted(states)))

    def card_center(self):
        x, y, w, _ = self.nim.panel_geometry()
        left = x + SHADOW + SIDEBAR_W + 1 + CARD_METRICS["LIST_MARGIN"]
        right = x + w - SHADOW - CARD_METRICS["LIST_MARGIN"]
        top = y + SHADOW + TOOLBAR_H + CARD_METRICS["LIST_MARGIN"]
        return (left + right) // 2, top + CARD_METRICS["CARD_HEIGHT"] // 2

    def toolbar_button(self, index_from_right):
        """The centre of a toolbar button counted from the right (0 is "隐藏")."""
        x, y, w, _ = self.nim.panel_geometry()
        return x + w - SHADOW - 8 - 18 - 40 * index_from_right, y + SHADOW + TOOLBAR_H // 2

    def test_panel_and_popups_are_left_out(self):
        self.assert_left_out(self.panel, "panel")
        # Shown again, after the window manager dropped the states with the hide.
        self.desktop.key("Escape")
        self.assertTrue(self.nim.wait_panel(visible=False))
        self.nim.start().wait(10)
        self.assertTrue(self.nim.wait_panel())
        self.assert_left_out(self.panel, "panel shown again")

        before = self.shown_windows()
        cx, cy = self.card_center()
        self.desktop.move(cx, cy)
        self.nim.settle()  # the card's buttons are up
        self.desktop.move(cx + 96, cy)  # "预览"
        self.assert_left_out(self.new_window(before), "side panel")

        before = self.shown_windows()
        self.desktop.move(*self.toolbar_button(4))  # the globe
        self.assert_left_out(self.new_window(before), "link popup")
        self.desktop.screenshot("task-bar-popups")

    def test_dialogs_belong_to_the_panel(self):
        for name, open_it in (("settings", lambda: self.desktop.click(*self.toolbar_button(2))),
                              ("editor", self.open_editor)):
            with self.subTest(dialog=name):
                before = self.shown_windows()
                open_it()
                dialog = self.new_window(before)
                self.assertEqual(self.desktop.transient_for(dialog), self.panel)
                self.desktop.screenshot("task-bar-%s" % name)
                self.desktop.key("Escape")
                self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(dialog)),
                                "the %s dialog did not close" % name)

    def open_editor(self):
        cx, cy = self.card_center()
        self.desktop.move(cx, cy)
        self.nim.settle()
        self.desktop.click(cx, cy)  # "编辑", the middle button


if __name__ == "__main__":
    unittest.main(verbosity=2)
