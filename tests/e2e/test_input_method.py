"""Typing Chinese through an input method into the shown panel: with the search closed, the
first letter already goes to the method, so "zhongwen" and a space search for "中文"."""

import shutil
import unittest

from harness import Desktop, Nimbrel, wait_until


def library():
    # "钟文档" answers to the pinyin "zhongwen" too, and comes first: the letters typed raw
    # would pick it. Only the characters "中文" leave "中文说明" alone in the list.
    return {"categories": ["写作"],
            "prompts": [{"id": "bell", "name": "钟文档", "content": "wrong: raw letters",
                         "category": "写作", "tags": [], "use_count": 0,
                         "created_at": 1700000002.0},
                        {"id": "zh", "name": "中文说明", "content": "found through 中文",
                         "category": "写作", "tags": [], "use_count": 0,
                         "created_at": 1700000001.0}],
            "settings": {}}


class InputMethod:
    method = None
    programs = ()

    def setUp(self):
        missing = [p for p in self.programs if not shutil.which(p)]
        if missing:
            self.fail("not installed: %s" % ", ".join(missing))
        self.desktop = Desktop().__enter__()
        self.addCleanup(self.desktop.close)
        self.desktop.start_input_method(self.method)
        self.target = self.desktop.start_target()

    def test_pinyin_typed_into_the_closed_search(self):
        with Nimbrel(self.desktop, data=library()) as nim:
            self.assertTrue(nim.wait_panel(), "the panel did not show")
            self.desktop.key("Escape")
            self.assertTrue(nim.wait_panel(visible=False))
            # Summoned over the application the result goes to, as every day.
            self.target.focus()
            self.desktop.xdotool("key", "--delay", "80", "Alt_L", "Alt_L")
            self.assertTrue(wait_until(lambda: self.desktop.active_window() == nim.panel_window()),
                            "the panel did not take the keyboard")
            self.desktop.xdotool("type", "--delay", "60", "zhongwen")
            self.desktop.xdotool("key", "space")
            nim.settle()
            self.desktop.screenshot("input-method-%s" % self.method)
            # Enter uses the first card of the search: "中文说明" alone when the search holds
            # "中文"; nothing when the first letter went in raw ("z红问" finds nothing).
            self.desktop.key("Return")
            self.assertTrue(wait_until(lambda: self.target.text() == "found through 中文"), repr(self.target.text()))
            self.assertEqual(nim.error_log(), "")


class Fcitx5(InputMethod, unittest.TestCase):
    method = "fcitx5"
    programs = ("fcitx5", "fcitx5-remote")


class IBus(InputMethod, unittest.TestCase):
    method = "ibus"
    programs = ("ibus-daemon", "ibus")


if __name__ == "__main__":
    unittest.main(verbosity=2)
