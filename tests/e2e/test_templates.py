"""Prompt templates on a real desktop: the fields asked for at the use, the selection another
program made before the summon and the clipboard's text, filled into what the target receives."""

import os
import subprocess
import unittest

from harness import Desktop, Nimbrel, _tools, wait_until
from test_paste import card_center, copy_button

DIALOG_W = 440  # TemplateFieldsDialog::WIDTH

# Newest first: the list shows them in this order, the template prompts behind another, so
# that only the search finds them first.
PROMPTS = [
    ("p-plain", "plain note", "plain text, no braces {x}"),
    ("p-letter", "letter 回信", "致{{称呼}}：关于{{事项=发票}}，谢谢。{{称呼}}"),
    ("p-review", "review selection", "请审阅：{{selection}}"),
    ("p-translate", "translate clipboard", "翻译成英文：{{剪贴板}}"),
]


def library():
    prompts = []
    for i, (pid, name, content) in enumerate(PROMPTS):
        prompts.append({"id": pid, "name": name, "content": content, "category": "写作",
                        "tags": [], "use_count": 0, "created_at": 1700000100.0 - i})
    return {"categories": ["写作"], "prompts": prompts, "settings": {}}


class Templates(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop().__enter__()
        self.addCleanup(self.desktop.close)
        self.target = self.desktop.start_target()
        self.nim = Nimbrel(self.desktop, data=library()).__enter__()
        self.addCleanup(self.nim.close)
        # Start-up summons the panel once; the double Alt puts it away for the test's own summon.
        self.assertTrue(self.nim.wait_panel(), "the panel did not show at start")
        self.double_alt()
        self.assertTrue(self.nim.wait_panel(visible=False), "a double Alt did not hide the panel")

    # --- the person at the desktop ---
    def double_alt(self):
        self.desktop.xdotool("key", "--delay", "80", "Alt_L", "Alt_L")

    def summon_over_target(self):
        """Focuses the target and brings the panel up over it with a double Alt."""
        self.target.focus()
        self.assertTrue(wait_until(lambda: self.desktop.active_window() == self.target.window), "the target did not get the focus")
        self.double_alt()
        self.assertTrue(self.nim.wait_panel(), "a double Alt did not show the panel")
        self.assertTrue(wait_until(lambda: self.desktop.active_window() == self.nim.panel_window()), "the panel is not the active window")

    def use_by_name(self, name):
        """Types the name (the search opens with its first letter, and what it held before is
        replaced) and uses the first match with Enter."""
        self.desktop.type(name[0])
        self.desktop.key("ctrl+a")
        self.desktop.type(name)
        self.desktop.key("Return")

    def field_dialog(self):
        """The field dialog's window, once shown and active, else None."""
        panel = self.nim.panel_window()
        for window in self.desktop.search("--onlyvisible", "--pid", self.nim.proc.pid):
            geometry = self.desktop.geometry(window)
            if window != panel and geometry and geometry[2] == DIALOG_W:
                return window if self.desktop.active_window() == window else None
        return None

    def wait_field_dialog(self):
        found = []
        self.assertTrue(wait_until(lambda: found.append(self.field_dialog()) or found[-1]),
                        "the field dialog did not open")
        return found[-1]

    def counts(self):
        return {p["id"]: p["use_count"] for p in self.nim.data()["prompts"]}

    # --- other programs ---
    def hold(self, mode, text):
        """Another program that owns the PRIMARY selection or the clipboard with `text`."""
        proc = self.desktop.spawn([_tools(), "hold", mode, text], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        self.assertEqual(proc.stdout.readline().strip(), b"held", "the holder does not hold " + mode)
        return proc

    def read(self, mode):
        return self.desktop.run([_tools(), "read", mode])

    # --- the tests ---
    def test_fields_are_asked_for_and_pasted(self):
        self.hold("clipboard", "原来的剪贴板 kept")
        self.summon_over_target()
        self.use_by_name("letter")
        dialog = self.wait_field_dialog()
        self.assertFalse(self.nim.panel_visible(), "the panel stays while the fields are asked for")
        # Nothing is counted before the fields are filled.
        self.assertEqual(self.counts()["p-letter"], 0)
        self.desktop.screenshot("templates-field-dialog")
        # The first field has the focus; the second starts with its default, replaced on Tab.
        self.desktop.type("Ann")
        self.desktop.key("Tab")
        self.desktop.type("the order")
        self.desktop.key("Return")
        expected = "致Ann：关于the order，谢谢。Ann"
        self.assertTrue(wait_until(lambda: self.target.text() == expected),
                        repr(self.target.text()))
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(dialog)))
        self.assertEqual(self.counts(), {"p-plain": 0, "p-letter": 1, "p-review": 0,
                                         "p-translate": 0})
        self.assertEqual(self.nim.error_log(), "")

    def test_esc_pastes_nothing(self):
        self.hold("clipboard", "原来的剪贴板 kept")
        data_before = self.nim.data_bytes()
        self.summon_over_target()
        self.use_by_name("letter")
        dialog = self.wait_field_dialog()
        self.desktop.type("Ann")
        self.desktop.key("Escape")
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(dialog)),
                        "Esc did not close the field dialog")
        # The person is back in the window they came from, with the clipboard as it was.
        self.assertTrue(wait_until(lambda: self.desktop.active_window() == self.target.window), "the focus did not go back to the target")
        self.assertEqual(self.read("clipboard"), "原来的剪贴板 kept")
        self.assertEqual(self.nim.data_bytes(), data_before)
        # A use after it pastes its own text alone: the cancelled one left nothing on the way.
        self.summon_over_target()
        self.use_by_name("plain")
        self.assertTrue(wait_until(lambda: self.target.text() == PROMPTS[0][2]),
                        repr(self.target.text()))
        self.assertEqual(self.counts()["p-letter"], 0)

    def test_selection_made_by_another_program(self):
        self.target.focus()
        self.hold("primary", "int main() { return 0; } // 选中的代码")
        self.summon_over_target()
        self.use_by_name("review")
        self.assertTrue(wait_until(lambda: self.target.text() == "请审阅：int main() { return 0; } // 选中的代码"), repr(self.target.text()))
        self.assertEqual(self.counts()["p-review"], 1)

    def test_clipboard_of_another_program(self):
        self.hold("clipboard", "Good morning 早上好 😀")
        self.summon_over_target()
        # The cards show their placeholders on pills (the artifact is for a person to look at).
        self.desktop.screenshot("templates-cards-with-pills")
        # The card's "复制" this time.
        panel = self.nim.panel_geometry()
        self.desktop.move(*card_center(panel, 3))
        self.desktop.click(*copy_button(panel, 3))
        self.assertTrue(wait_until(lambda: self.target.text() == "翻译成英文：Good morning 早上好 😀"), repr(self.target.text()))
        self.assertEqual(self.counts()["p-translate"], 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
