"""Using a prompt on a real desktop: the card's "复制" pastes into the window that had the focus."""

import os
import subprocess
import unittest

from harness import CARD_METRICS, LIMIT, Desktop, Nimbrel, wait_until

SHADOW = 16
TOOLBAR_H = 52
SIDEBAR_W = 148
LIST_MARGIN = CARD_METRICS["LIST_MARGIN"]
CARD_H = CARD_METRICS["CARD_HEIGHT"]
CARD_PITCH = CARD_METRICS["CARD_PITCH"]

PROMPTS = [
    ("p-latin", "Greeting", "hello from nimbrel 42"),
    ("p-chinese", "中文提示词", "请帮我把下面这段话翻译成英文，并保持语气自然。"),
    ("p-lines", "多行", "第一行 line one\n\n  second line, indented\nthird 第三行"),
]


def library():
    # Newest first: the cards come out in the order of this list.
    prompts = []
    for i, (pid, name, content) in enumerate(PROMPTS):
        prompts.append({"id": pid, "name": name, "content": content, "category": "写作",
                        "tags": [], "use_count": 0, "created_at": 1700000100.0 - i})
    return {"categories": ["写作", "编程"], "prompts": prompts, "settings": {}}


def card_center(panel, index):
    x, y, w, h = panel
    left = x + SHADOW + SIDEBAR_W + 1 + LIST_MARGIN
    right = x + w - SHADOW - LIST_MARGIN
    top = y + SHADOW + TOOLBAR_H + LIST_MARGIN + index * CARD_PITCH
    return (left + right) // 2, top + CARD_H // 2


def copy_button(panel, index):
    # Three buttons of about 76 px, 20 apart, centred on the card: "复制" is the left one.
    cx, cy = card_center(panel, index)
    return cx - 97, cy


class Paste(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop().__enter__()
        self.addCleanup(self.desktop.close)
        self.target = self.desktop.start_target()

    def summon(self, nim, first):
        """Focuses the target, empties it and brings the panel up over it."""
        self.target.focus()
        self.desktop.key("ctrl+a")
        self.desktop.key("Delete")
        self.assertTrue(wait_until(lambda: self.target.text() == ""), self.target.text())
        if first:
            nim.start()
        else:
            # A second start hands the summon to the running copy.
            second = nim.start()
            second.wait(LIMIT)
        self.assertTrue(nim.wait_panel(), "the panel did not show")
        nim.settle()

    def use(self, nim, index, shot=None):
        found = []
        self.assertTrue(wait_until(lambda: found.append(nim.panel_geometry()) or found[-1]),
                        "the panel has no geometry")
        panel = found[-1]
        self.desktop.move(*card_center(panel, index))
        nim.settle()  # the overlay appears under the pointer
        if shot:
            path = self.desktop.screenshot(shot)
            self.assertTrue(os.path.getsize(path) > 1000)
        self.desktop.click(*copy_button(panel, index))

    def toast_shown(self, nim):
        panel = nim.panel_window()
        for window in self.desktop.search("--onlyvisible", "--pid", nim.proc.pid):
            g = self.desktop.geometry(window)
            if window != panel and g and g[3] < 100 and g[2] < 300:
                return True
        return False

    def test_copy_pastes_into_the_focused_window(self):
        with Nimbrel(self.desktop, data=library(), start=False) as nim:
            for index, (pid, _name, content) in enumerate(PROMPTS):
                with self.subTest(prompt=pid):
                    self.summon(nim, first=index == 0)
                    self.use(nim, index, shot="paste-cards-hover" if index == 0 else None)
                    self.assertTrue(nim.wait_panel(visible=False), "the panel did not hide")
                    self.assertTrue(wait_until(lambda: self.toast_shown(nim)), "no toast")
                    self.assertTrue(wait_until(lambda: self.target.text() == content),
                                    repr(self.target.text()))
                    counts = {p["id"]: p.get("use_count") for p in nim.data()["prompts"]}
                    self.assertEqual(counts[pid], 1)
            self.assertEqual(nim.error_log(), "")

    def test_paste_waits_for_a_held_modifier(self):
        # Ctrl+V with Shift still down would be another shortcut: the keys wait for its release.
        with Nimbrel(self.desktop, data=library(), start=False) as nim:
            self.summon(nim, first=True)
            self.desktop.xdotool("keydown", "shift")
            try:
                self.use(nim, 0)
                self.assertTrue(nim.wait_panel(visible=False), "the panel did not hide")
                nim.settle()
                self.assertEqual(self.target.text(), "")
            finally:
                # Released well within the half second the paste waits. Keys sent with Shift
                # still down (Ctrl+Shift+V) would paste nothing into the target, so what
                # arrives now shows the paste waited.
                self.desktop.xdotool("keyup", "shift")
            self.assertTrue(wait_until(lambda: self.target.text() == PROMPTS[0][2]),
                            repr(self.target.text()))

    def test_paste_gives_up_while_a_modifier_stays_held(self):
        # Still held 2 s after the click: nothing is sent, and the toast says the text is only
        # on the clipboard.
        with Nimbrel(self.desktop, data=library(), start=False) as nim:
            self.summon(nim, first=True)
            self.desktop.xdotool("keydown", "ctrl")
            try:
                self.use(nim, 0)
                self.assertTrue(wait_until(lambda: self.desktop.windows_named("已复制",
                                                                              pid=nim.proc.pid)), "no toast \"已复制\"")
                self.assertEqual(self.desktop.windows_named("已粘贴", pid=nim.proc.pid), [])
            finally:
                self.desktop.xdotool("keyup", "ctrl")
            # Whatever arrives in the target from now on comes after this mark.
            self.desktop.type("mark")
            self.assertTrue(wait_until(lambda: self.target.text() == "mark"),
                            repr(self.target.text()))
            # The text is on the clipboard all the same.
            self.desktop.key("ctrl+v")
            self.assertTrue(wait_until(lambda: self.target.text() == "mark" + PROMPTS[0][2]), repr(self.target.text()))

    def test_layout_without_latin_v(self):
        # A Russian-only layout has no key for "v"; the paste still has to arrive.
        if subprocess.run(["setxkbmap", "ru"], env=self.desktop.env).returncode != 0:
            self.skipTest("setxkbmap cannot switch the layout here")
        with Nimbrel(self.desktop, data=library(), start=False) as nim:
            self.summon(nim, first=True)
            self.use(nim, 0)
            self.assertTrue(wait_until(lambda: self.target.text() == PROMPTS[0][2]),
                            repr(self.target.text()))


if __name__ == "__main__":
    unittest.main(verbosity=2)
