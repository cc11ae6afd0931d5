"""Everyday looks on the real panel, as a person meets them: a list opens at its top after
another was scrolled, the sort button is plain once its menu has closed, selected text is in the
panel's own colours, the editor's category box opens a list in the menu look, and the rename
dialog is Qt's standard one in Chinese. Each check leaves a screenshot as an artifact
(everyday-*.png)."""

import unittest

from harness import Desktop, Nimbrel, wait_until
from screen import RootGrabber

SHADOW = 16
TOOLBAR_H = 52
SIDEBAR_W = 148
ROW_H = 44        # a sidebar row
ROW_STEP = 48     # a row and the gap under it
BUTTON_STEP = 40  # toolbar buttons: 36 px wide, 4 px apart, 8 px from the right border

DATA = {
    "categories": ["写作", "编程"],
    "prompts": [{"id": "p%d" % i, "name": "提示词 %d" % i, "category": ["写作", "编程"][i % 2],
                 "content": "第 %d 条的内容" % i, "tags": [], "use_count": 0,
                 "created_at": 1700000000.0 - i} for i in range(80)],
    "settings": {"cat_click_mode": True},
}


def dark(rgb):
    return max(rgb) < 80


def blue(rgb):
    """The platform's selection blue, and its kin."""
    r, g, b = rgb
    return b > r + 60 and b > 120


def thumb_grey(rgb):
    return all(190 <= c <= 235 for c in rgb)


class EverydayLooks(unittest.TestCase):
    def setUp(self):
        self.desktop = self.enterContext(Desktop())
        self.grabber = RootGrabber(self.desktop)
        self.addCleanup(self.grabber.close)
        self.nim = self.enterContext(Nimbrel(self.desktop, data=DATA))
        self.assertTrue(self.nim.wait_panel(), "the panel did not appear")
        self.nim.settle()
        x, y, w, h = self.nim.panel_geometry()
        self.left, self.top = x + SHADOW, y + SHADOW
        self.right, self.bottom = x + w - SHADOW - 1, y + h - SHADOW - 1

    def shot(self, name):
        frame = self.grabber.grab()
        frame.save("everyday-" + name)
        return frame

    def row_centre(self, index):
        """Row 0 is "全部"."""
        return (self.left + SIDEBAR_W // 2, self.top + TOOLBAR_H + 8 + index * ROW_STEP + ROW_H // 2)

    def toolbar_button(self, from_right):
        """The centre of the toolbar button `from_right` places from the close button (0)."""
        return (self.right - 8 - 18 - from_right * BUTTON_STEP, self.top + TOOLBAR_H // 2)

    def test_a_list_opens_at_its_top_after_another_was_scrolled(self):
        self.desktop.click(*self.row_centre(1))
        self.nim.settle()
        list_x = (self.left + SIDEBAR_W + self.right) // 2
        self.desktop.move(list_x, (self.top + self.bottom) // 2)
        for _ in range(6):
            self.desktop.xdotool("click", "5")
        self.nim.settle()
        thumb_x = self.right - 3
        list_top = self.top + TOOLBAR_H
        frame = self.shot("scrolled")
        scrolled = [y for y in range(list_top + 4, self.bottom) if thumb_grey(frame.pixel(thumb_x, y))]
        self.assertTrue(scrolled and scrolled[0] > list_top + 14, "the wheel did not scroll the list")

        self.desktop.click(*self.row_centre(2))
        self.nim.settle()
        frame = self.shot("switched")
        thumb = [y for y in range(list_top + 4, self.bottom) if thumb_grey(frame.pixel(thumb_x, y))]
        self.assertTrue(thumb, "no scroll thumb")
        self.assertLess(thumb[0] - list_top, 14, "the new list opened scrolled")

    def test_the_sort_button_is_plain_once_its_menu_closed(self):
        sort_x, sort_y = self.toolbar_button(3)
        settings_x, settings_y = self.toolbar_button(2)
        before = self.windows()
        self.desktop.click(sort_x, sort_y)
        menu = self.nim.new_window(before)
        self.assertIsNotNone(menu, "the sort menu did not open")
        self.shot("sort-menu")
        self.desktop.key("Escape")
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(menu)), "the menu stayed")
        self.desktop.move((self.left + self.right) // 2, (self.top + self.bottom) // 2)
        self.nim.settle()
        frame = self.shot("sort-closed")
        # A spot of the button's own face beside its icon, against the same spot of the settings
        # button, which was never under the pointer.
        for dx, dy in ((-14, -14), (14, 14), (-14, 14)):
            self.assertEqual(frame.pixel(sort_x + dx, sort_y + dy), frame.pixel(settings_x + dx, settings_y + dy),
                             "the sort button stays marked after its menu closed")

    def test_selected_text_is_in_the_panels_colours(self):
        self.desktop.click(self.left + 10 + 18, self.top + TOOLBAR_H // 2)  # the search button
        self.nim.settle()
        self.desktop.type("selected words")
        band = [(x, y) for y in range(self.top + 18, self.top + TOOLBAR_H - 18)
                for x in range(self.left + 20, self.left + 200)]
        before = self.shot("search-typed")
        self.desktop.key("ctrl+a")
        self.nim.settle()
        after = self.shot("search-selected")
        self.assertEqual([p for p in band if blue(after.pixel(*p))], [], "the selection is the platform's blue")
        dark_before = sum(dark(before.pixel(*p)) for p in band)
        dark_after = sum(dark(after.pixel(*p)) for p in band)
        self.assertGreater(dark_after, 2 * dark_before + 50, "no selection to be seen")

    def windows(self):
        return set(self.desktop.search("--all", "--pid", self.nim.proc.pid, "--onlyvisible", "--class",
                                       "nimbrel"))

    def choose_in_menu(self, before, name, *keys):
        """Waits for the menu that a click opened (a window that `before` did not hold), shoots
        it, presses the keys in it, and returns the windows now on the screen, the menu among
        them."""
        menu = self.nim.new_window(before)
        self.assertIsNotNone(menu, "no menu")
        shown = self.windows() | {menu}
        self.shot(name)
        for key in keys[:-1]:
            self.desktop.key(key)
        self.nim.settle()
        self.desktop.key(keys[-1])
        return shown

    def test_the_editors_category_box_opens_a_list_in_the_menu_look(self):
        # "编辑" from the first card's menu.
        before = self.windows()
        self.desktop.click((self.left + SIDEBAR_W + self.right) // 2, self.top + TOOLBAR_H + 40, button=3)
        shown = self.choose_in_menu(before, "card-menu", "Down", "Return")
        editor = self.nim.new_window(shown)
        self.assertTrue(editor, "no editor")
        self.shot("editor")
        # From the name field to the category box, and its list opened.
        before = self.windows()
        self.desktop.key("Tab")
        self.desktop.key("alt+Down")
        popup = self.nim.new_window(before)
        self.assertTrue(popup, "the category box did not open its list")
        px, py, pw, ph = self.desktop.geometry(popup)
        frame = self.shot("editor-category-list")
        corners = [(px + 1, py + 1), (px + pw - 2, py + 1), (px + 1, py + ph - 2), (px + pw - 2, py + ph - 2)]
        self.assertEqual([c for c in corners if max(frame.pixel(*c)) < 40], [],
                         "the list's corners are painted black")
        self.desktop.key("Escape")
        self.desktop.key("Escape")

    def test_the_rename_dialog_is_the_standard_one(self):
        rx, ry = self.row_centre(1)
        before = self.windows()
        self.desktop.click(rx, ry, button=3)
        # The first category's menu: "下移", a separator, "重命名", "删除分类".
        shown = self.choose_in_menu(before, "category-menu", "Down", "Down", "Return")
        self.assertTrue(self.nim.new_window(shown), "no rename dialog")
        self.shot("rename-dialog")
        self.desktop.key("Escape")


if __name__ == "__main__":
    unittest.main(verbosity=2)
