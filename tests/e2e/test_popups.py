"""The panel's two hover popups on a real desktop: the preview side panel beside the panel (shown
after a rest on a card's "预览", used and edited in place) and the link card below the globe
button (rows opened in the web browser)."""

import os
import stat
import subprocess
import tempfile
import time
import unittest

from harness import CARD_METRICS, LIMIT, Desktop, Nimbrel, wait_until
from screen import read_png

SHADOW = 16
TOOLBAR_H = 52
SIDEBAR_W = 148
LIST_MARGIN = CARD_METRICS["LIST_MARGIN"]
CARD_H = CARD_METRICS["CARD_HEIGHT"]
CARD_PITCH = CARD_METRICS["CARD_PITCH"]
PREVIEW_W = 400
PREVIEW_MARGIN = 10

CONTENT = "# 周报模板\n\n本周完成：**三件事**\n\n- 第一项\n- 第二项\n\n`code` 与 *斜体*"

DATA = {
    "categories": ["写作", "编程"],
    "prompts": [
        {"id": "p-report", "name": "周报", "category": "写作", "content": CONTENT, "tags": [],
         "use_count": 0, "created_at": 1700000100.0},
        {"id": "p-plain", "name": "Greeting", "category": "写作", "content": "hello from nimbrel",
         "tags": [], "use_count": 0, "created_at": 1700000000.0},
    ],
    "settings": {
        "ai_links": [
            {"name": "First", "url": "https://first.example/"},
            {"name": "Second", "url": "https://second.example/path?q=a%20b"},
            {"name": "Third", "url": "https://third.example/"},
        ],
    },
}


def browser_recorder(directory, record):
    """A stand-in for the web browser (as xdg-open and as $BROWSER) that notes its arguments."""
    path = os.path.join(directory, "xdg-open")
    with open(path, "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" >> '%s'\n" % record)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
    return path


class Popups(unittest.TestCase):
    def setUp(self):
        self.desktop = self.enterContext(Desktop())
        self.bin_dir = tempfile.mkdtemp(prefix="nimbrel-bin-")
        self.browsed = os.path.join(self.bin_dir, "browsed.txt")
        browser = browser_recorder(self.bin_dir, self.browsed)
        self.desktop.env["PATH"] = self.bin_dir + os.pathsep + self.desktop.env.get("PATH", "")
        self.desktop.env["BROWSER"] = browser
        # The panel opens at the pointer: near the left edge, so the side panel fits on its right.
        self.desktop.move(100, 400)
        self.nim = self.enterContext(Nimbrel(self.desktop, data=DATA))
        self.assertTrue(self.nim.wait_panel(), "the panel did not appear")
        self.nim.settle()
        x, y, _, _ = self.nim.panel_geometry()
        self.cx, self.cy = x + SHADOW, y + SHADOW  # the container's corner

    # --- where things are ---
    def card_center(self, index):
        left = self.cx + SIDEBAR_W + 1 + LIST_MARGIN
        right = self.cx + 580 - LIST_MARGIN
        top = self.cy + TOOLBAR_H + LIST_MARGIN + index * CARD_PITCH
        return (left + right) // 2, top + CARD_H // 2

    def preview_button(self, index):
        # Three buttons of about 76 px, 20 apart, centred on the card: "预览" is the right one.
        x, y = self.card_center(index)
        return x + 97, y

    def globe_button(self):
        # Right to left: close, minimise, settings, sort, globe; 36 px each, 4 apart, 8 margin.
        return self.cx + 580 - 8 - 4 * (36 + 4) - 18, self.cy + TOOLBAR_H // 2

    def popup_windows(self, width=None):
        """Visible windows of the program other than the panel (optionally of one width)."""
        panel = self.nim.panel_window()
        found = []
        for window in self.desktop.search("--onlyvisible", "--pid", self.nim.proc.pid):
            g = self.desktop.geometry(window)
            if window != panel and g and self.desktop.is_viewable(window) and \
                    (width is None or g[2] == width):
                found.append((window, g))
        return found

    def preview(self):
        found = self.popup_windows(PREVIEW_W)
        return found[0][1] if found else None

    def wait_preview(self, shown=True):
        return wait_until(lambda: (self.preview() is not None) == shown)

    def where_preview_ends(self):
        # Right of the container, 6 px apart, its top at the container's top, as tall.
        return self.cx + 580 + 6, self.cy, 400, 680

    def rest_on_preview(self, index):
        self.desktop.move(*self.card_center(index))
        self.nim.settle()  # the card's buttons are up
        self.desktop.move(*self.preview_button(index))
        self.assertTrue(self.wait_preview(), "the side panel did not appear")
        # The slide-in ends where the side panel stays.
        self.assertTrue(wait_until(lambda: self.preview() == self.where_preview_ends()),
                        self.preview())

    def into_preview(self, dx, dy):
        x, y, _, _ = self.preview()
        self.desktop.move(x + PREVIEW_MARGIN + 100, y + PREVIEW_MARGIN + 60)
        self.desktop.move(x + dx, y + dy)

    def dark_pixels(self, shot, rect):
        _, _, pixel = read_png(shot)
        x0, y0, w, h = rect
        return sum(1 for y in range(y0, y0 + h, 2) for x in range(x0, x0 + w, 2)
                   if sum(pixel(x, y)) < 3 * 0x60)

    # --- the side panel ---
    def test_preview_beside_the_panel(self):
        d = self.desktop
        self.rest_on_preview(0)
        x, y, w, h = self.preview()
        self.nim.settle()
        shot = d.screenshot("popups-preview")
        # The rendered prompt: dark text in the card's view under the top row.
        text = self.dark_pixels(shot, (x + 30, y + 60, 340, 200))
        self.assertGreater(text, 50, "the side panel shows no text")
        self.assertTrue(self.nim.panel_visible())

        # Leaving the button and the side panel hides it 400 ms later.
        d.move(*self.card_center(1))
        self.assertTrue(self.wait_preview(shown=False), "the side panel stayed")
        self.assertEqual(self.nim.error_log(), "")

    def test_edit_in_place(self):
        d = self.desktop
        self.rest_on_preview(0)
        x, y, w, h = self.preview()
        # "编辑" at the top row's right end.
        self.into_preview(w - PREVIEW_MARGIN - 12 - 30, PREVIEW_MARGIN + 6 + 14)
        self.nim.settle()
        d.xdotool("click", 1)
        self.nim.settle()
        # The editor fills the card below the top row; select all and type a new text.
        d.click(x + w // 2, y + h // 2)
        self.nim.settle()
        d.key("ctrl+a")
        d.type("  Fixed typo: hello world  ")
        d.screenshot("popups-preview-editing")
        # Leaving and coming back while editing never hides it (it would, 400 ms after).
        d.move(5, 5)
        self.nim.settle()
        time.sleep(0.8)
        self.nim.settle()
        self.assertIsNotNone(self.preview(), "the side panel hid while editing")
        self.assertTrue(self.nim.panel_visible(), "the panel hid while editing")
        # "保存" at the bottom right.
        self.into_preview(w - PREVIEW_MARGIN - 12 - 40, h - PREVIEW_MARGIN - 12 - 17)
        self.nim.settle()
        d.xdotool("click", 1)
        self.assertTrue(wait_until(
            lambda: self.nim.data()["prompts"][0]["content"] == "Fixed typo: hello world"),
            repr(self.nim.data()["prompts"][0]))
        saved = self.nim.data()["prompts"][0]
        self.assertEqual(saved["name"], "周报")
        self.assertEqual(saved["use_count"], 0)
        self.nim.settle()
        d.screenshot("popups-preview-saved")
        self.assertIsNotNone(self.preview(), "the side panel closed after saving")
        self.assertTrue(self.nim.panel_visible(), "the panel hid after saving")
        self.assertEqual(self.nim.error_log(), "")

    def test_another_preview_while_editing_discards_the_edit_and_keeps_the_panel(self):
        d = self.desktop
        self.rest_on_preview(0)
        x, y, w, h = self.preview()

        def one_line_at(top, name):
            # Text in one line at `top` inside the card, and nothing below it.
            shot = d.screenshot(name)
            line = self.dark_pixels(shot, (x + 30, top, 340, 35))
            below = self.dark_pixels(shot, (x + 30, top + 45, 340, 300))
            return line > 10 and below == 0

        self.into_preview(w - PREVIEW_MARGIN - 12 - 30, PREVIEW_MARGIN + 6 + 14)  # "编辑"
        d.xdotool("click", 1)
        # "保存", black, at the bottom right: edit mode.
        save = (x + w - PREVIEW_MARGIN - 12 - 70, y + h - PREVIEW_MARGIN - 12 - 30, 60, 26)
        self.assertTrue(wait_until(lambda: self.dark_pixels(d.screenshot("popups-editing"), save) > 50), "no editor")
        d.click(x + w // 2, y + h // 2)  # into the editor
        d.key("ctrl+a")
        d.type("never saved")
        self.assertTrue(wait_until(lambda: one_line_at(y + 70, "popups-edited-unsaved")),
                        "the editor did not take the text")
        # Back over the panel, onto the second card's "预览" (through the gap between the two).
        d.move(self.cx + 580 + 3, y + h // 2)
        d.move(*self.card_center(1))
        d.move(*self.preview_button(1))

        # The second prompt is one short line, in the view under the top row.
        self.assertTrue(wait_until(lambda: self.preview() is not None and self.preview()[0] == x and
                                   one_line_at(y + 45, "popups-preview-another-while-editing")),
                        "the side panel did not come back with the second prompt")
        self.assertTrue(self.nim.panel_visible(), "the panel hid")
        # It stays: neither the panel nor the side panel goes while the pointer rests there.
        self.assertFalse(wait_until(lambda: not self.nim.panel_visible() or self.preview() is None,
                                    timeout=1.5), "the panel or the side panel went away")
        self.assertEqual(self.nim.data()["prompts"][0]["content"], CONTENT)
        # The panel holds the activation again, so leaving it for another application hides it.
        d.start_target().focus()
        self.assertTrue(self.nim.wait_panel(visible=False), "the panel stayed without the activation")
        self.assertEqual(self.nim.error_log(), "")

    def test_copy_from_the_preview_pastes(self):
        d = self.desktop
        target = d.start_target()
        # Give the target the focus, then summon the panel over it with a second start.
        self.nim.proc  # the running copy
        target.focus()
        second = self.nim.start()
        second.wait(LIMIT)
        self.assertTrue(self.nim.wait_panel(), "the panel did not come back")
        self.nim.settle()
        x, y, _, _ = self.nim.panel_geometry()
        self.cx, self.cy = x + SHADOW, y + SHADOW
        self.rest_on_preview(1)
        # "复制" at the top row's left end.
        self.into_preview(PREVIEW_MARGIN + 12 + 26, PREVIEW_MARGIN + 6 + 14)
        self.nim.settle()
        d.xdotool("click", 1)
        self.assertTrue(self.nim.wait_panel(visible=False), "the panel did not hide")
        self.assertTrue(self.wait_preview(shown=False), "the side panel stayed")
        self.assertTrue(wait_until(lambda: target.text() == "hello from nimbrel"),
                        repr(target.text()))
        self.assertEqual(self.nim.data()["prompts"][1]["use_count"], 1)

    # --- the link card ---
    def test_links_below_the_globe_button(self):
        d = self.desktop
        gx, gy = self.globe_button()
        d.move(gx, gy)
        # 4 px below the button, left-aligned with it (the button's tooltip may show too; the
        # button's place is known to a pixel or two from the toolbar's layout).

        def card():
            found = [g for _, g in self.popup_windows()
                     if abs(g[0] - (gx - 18)) <= 2 and abs(g[1] - (gy + 18 + 4)) <= 2]
            return found[0] if found else None

        self.assertTrue(wait_until(card), "no link card: %r" % self.popup_windows())
        self.nim.settle()
        x, y, w, h = card()
        self.assertGreater(h, 3 * 30)
        d.screenshot("popups-links")

        # Down into the card and onto the second row: its address goes to the browser as is.
        d.move(x + 40, y + 20)
        d.move(x + 40, y + 6 + 6 + 38 + 2 + 19)
        self.nim.settle()
        d.xdotool("click", 1)
        self.assertTrue(wait_until(lambda: os.path.exists(self.browsed)),
                        "the browser was not started")
        with open(self.browsed) as f:
            self.assertEqual(f.read(), "https://second.example/path?q=a%20b\n")
        self.assertTrue(wait_until(lambda: card() is None), "the link card stayed")
        self.assertEqual(self.nim.error_log(), "")

    def test_links_by_the_browser_convention_without_xdg_open(self):
        d = self.desktop
        self.nim.close()
        # A PATH without xdg-open, holding one browser that notes what it was given.
        bin_dir = tempfile.mkdtemp(prefix="nimbrel-path-")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", bin_dir]))
        noted = os.path.join(bin_dir, "noted.txt")
        browser = os.path.join(bin_dir, "browse")
        with open(browser, "w") as f:
            f.write("#!/bin/sh\nprintf '%%s|' \"$@\" >> '%s'\necho >> '%s'\n" % (noted, noted))
        os.chmod(browser, 0o755)
        system_path = d.env["PATH"]
        cases = (
            # BROWSER as the convention has it: entries in turn, %s for the address.
            ("missing-browser:browse --new-tab %s", "--new-tab|https://first.example/|\n"),
            # A plain program gets the address appended.
            ("browse", "https://first.example/|\n"),
            # Neither xdg-open nor BROWSER: logged, and nothing else happens.
            (None, None),
        )
        for value, expected in cases:
            with self.subTest(browser=value):
                if os.path.exists(noted):
                    os.unlink(noted)
                if value is None:
                    d.env.pop("BROWSER", None)
                else:
                    d.env["BROWSER"] = value
                d.move(100, 400)
                d.env["PATH"] = bin_dir  # the program's alone: the tools keep theirs
                try:
                    nim = self.enterContext(Nimbrel(d, data=DATA))
                finally:
                    d.env["PATH"] = system_path
                self.assertTrue(nim.wait_panel(), "the panel did not appear")
                self.nim = nim
                x, y, _, _ = nim.panel_geometry()
                self.cx, self.cy = x + SHADOW, y + SHADOW
                gx, gy = self.globe_button()
                d.move(gx, gy)
                rows = []
                self.assertTrue(wait_until(lambda: rows.extend(
                    g for _, g in self.popup_windows() if g[1] > gy and g[3] > 3 * 30) or rows), "no link card")
                cx, cy, _, _ = rows[0]
                d.move(cx + 40, cy + 20)
                d.click(cx + 40, cy + 6 + 6 + 19)  # the first row
                self.assertTrue(wait_until(lambda: not any(g[1] > gy and g[3] > 3 * 30
                                                           for _, g in self.popup_windows())), "the link card stayed")
                if expected is None:
                    self.assertTrue(wait_until(lambda: "Cannot open the link" in nim.error_log()), nim.error_log())
                    self.assertIn("[ERROR] Cannot open the link 'https://first.example/'",
                                  nim.error_log())
                    self.assertFalse(os.path.exists(noted))
                    self.assertTrue(nim.panel_visible())
                else:
                    self.assertTrue(wait_until(lambda: os.path.exists(noted) and
                                               open(noted).read() == expected),
                                    open(noted).read() if os.path.exists(noted) else "nothing started")
                    self.assertEqual(nim.error_log(), "")
                nim.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
