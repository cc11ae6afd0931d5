"""Working with the library from the panel: categories and prompts added through the dialogs,
switching by hovering, reordering by dragging, searching, and data.json after each step."""

import unittest

from harness import Desktop, Nimbrel, wait_until
from screen import read_png

SHADOW = 16
TOOLBAR_H = 52
SIDEBAR_W = 148
ROW_H, ROW_GAP, SIDEBAR_TOP = 44, 4, 8

DATA = {
    "categories": ["编程", "写作", "生活", "常用"],
    "prompts": [
        {"id": "a00000000001", "name": "周报模板", "category": "写作", "content": "本周完成：\n下周计划：",
         "tags": [], "use_count": 2, "created_at": 1700000000.0},
        {"id": "a00000000002", "name": "Code review", "category": "编程",
         "content": "Review this diff for bugs.", "tags": [], "use_count": 0, "created_at": 1690000000.0},
    ],
    "settings": {},
}


class Library(unittest.TestCase):
    def setUp(self):
        self.desktop = self.enterContext(Desktop())
        self.nim = self.enterContext(Nimbrel(self.desktop, data=DATA))
        self.assertTrue(self.nim.wait_panel(), "the panel did not appear")
        # Summoning puts the panel at the pointer; keep the pointer off it while we measure.
        x, y, _, _ = self.nim.panel_geometry()
        self.cx, self.cy = x + SHADOW, y + SHADOW

    # --- where things are on the panel ---
    def row_middle(self, index):
        """Screen point in the middle of sidebar row `index` (0 is "全部")."""
        top = self.cy + TOOLBAR_H + SIDEBAR_TOP + index * (ROW_H + ROW_GAP)
        return self.cx + SIDEBAR_W // 2, top + ROW_H // 2

    def list_point(self, dy):
        return self.cx + SIDEBAR_W + 1 + 120, self.cy + TOOLBAR_H + dy

    def is_highlighted(self, index, name):
        _, _, pixel = read_png(self.desktop.screenshot(name))
        x, y = self.row_middle(index)
        r, g, b = pixel(self.cx + 6 + 4, y)
        return r < 0x30 and g < 0x30 and b < 0x30

    def data(self):
        return self.nim.data() or {}

    def wait_data(self, predicate, what):
        self.assertTrue(wait_until(lambda: predicate(self.data())), what + ": %r" % self.data())

    def new_window(self, before):
        """The window that took the activation from `before` (a dialog of the panel)."""
        found = []

        def other_active():
            active = self.desktop.active_window()
            if active and active != before:
                found.append(active)
                return True
            return False

        self.assertTrue(wait_until(other_active), "no dialog took the activation")
        self.desktop.settle(found[-1])  # laid out and painted, and taking keys
        return found[-1]

    def press_save(self, dialog):
        """Clicks the dialog's last button ("保存"), at the right end of the bottom row."""
        x, y, w, h = self.desktop.geometry(dialog)
        self.desktop.click(x + w - 16 - 32 - 36, y + h - 16 - 28 - 20)

    # --- the flow a person goes through ---
    def test_categories_and_prompts_through_the_panel(self):
        d = self.desktop
        panel = self.nim.panel_window()
        d.move(5, 5)
        self.nim.settle()
        d.screenshot("library-sidebar")
        self.assertTrue(self.is_highlighted(0, "library-all-active"), "全部 is not highlighted")

        # Hovering over "生活" (row 3) switches to it: the highlight slides there.
        d.move(*self.row_middle(2))
        d.move(*self.row_middle(3))
        self.assertTrue(wait_until(lambda: self.is_highlighted(3, "library-hover-life")),
                        "the hovered row is not highlighted")
        self.assertFalse(self.is_highlighted(0, "library-hover-life-all"))

        # "生活" is empty: its list shows the centred "添加提示词"; the editor preselects "生活".
        x = self.cx + SIDEBAR_W + 1 + (580 - SIDEBAR_W - 1) // 2
        y = self.cy + TOOLBAR_H + (680 - TOOLBAR_H) // 2
        d.move(x, self.cy + TOOLBAR_H + 20)  # along the list, not across other rows
        d.click(x, y)
        editor = self.new_window(panel)
        self.desktop.type("晨间计划 Morning plan")
        d.key("Return")  # moves on to the category box, saves nothing
        d.key("Tab")
        self.desktop.type("喝水，然后写三件事。")
        d.screenshot("library-prompt-dialog")
        self.assertEqual(len(self.data().get("prompts", [])), 2)
        self.press_save(editor)
        self.wait_data(lambda data: len(data.get("prompts", [])) == 3, "the prompt was not added")
        added = self.data()["prompts"][0]
        self.assertEqual(added["name"], "晨间计划 Morning plan")
        self.assertEqual(added["category"], "生活")
        self.assertEqual(added["content"], "喝水，然后写三件事。")
        self.assertEqual(added["tags"], [])
        self.assertEqual(added["use_count"], 0)
        self.assertTrue(wait_until(lambda: d.is_viewable(panel)), "the panel hid behind the dialog")

        # "+ 添加分类" under the list opens the add dialog; Enter in its field saves.
        d.click(self.cx + SIDEBAR_W // 2, self.cy + 680 - 8 - 15)
        self.new_window(panel)
        self.desktop.type("读书 Reading")
        d.screenshot("library-category-dialog")
        d.key("Return")
        self.wait_data(lambda data: data.get("categories", [])[-1:] == ["读书 Reading"],
                       "the category was not added")
        self.assertTrue(wait_until(lambda: d.is_viewable(panel)), "the panel hid after the dialog")

        # Drag "读书 Reading" (row 5) above the middle of "编程" (row 1): it becomes first.
        self.nim.settle()
        start = self.row_middle(5)
        d.drag(start, (start[0], self.row_middle(1)[1] - 10), steps=10)
        self.wait_data(lambda data: data.get("categories") == ["读书 Reading", "编程", "写作", "生活", "常用"],
                       "the drag did not reorder")
        self.nim.settle()
        d.screenshot("library-after-drag")

        # Search "周报": the list holds only that prompt; deleting its card from the context menu
        # removes exactly it.
        d.move(self.cx + SIDEBAR_W + 200, self.cy + 26)  # over the toolbar, away from the rows
        d.move(*self.row_middle(0))  # back to "全部"
        self.nim.settle()
        d.click(self.cx + 10 + 18, self.cy + 26)
        self.nim.settle()
        self.desktop.type("周报")
        d.screenshot("library-search")
        card_x, card_y = self.list_point(40)
        d.move(card_x, card_y)
        before = self.nim.visible_windows()
        d.click(self.cx + SIDEBAR_W + 1 + 8 + 20, card_y, button=3)  # left of the card's buttons
        self.assertIsNotNone(self.nim.new_window(before), "no context menu")
        d.screenshot("library-card-menu")
        d.key("Down")
        d.key("Down")
        self.nim.settle()
        d.key("Return")
        self.wait_data(lambda data: [p["name"] for p in data.get("prompts", [])]
                       == ["晨间计划 Morning plan", "Code review"], "the search did not narrow the list")
        self.assertEqual(self.nim.error_log(), "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
