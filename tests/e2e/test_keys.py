"""The panel from the keyboard, pasting into terminals, and the end of the program, on a real
desktop: what arrives in the target application is what counts."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

from harness import Desktop, Nimbrel, wait_until

RECORDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tools", "record_input.py")

# Newest first: the list shows them in this order.
PROMPTS = [
    ("p-review", "review code", "Please review this code for bugs."),
    ("p-write", "write tests", "Write unit tests for the function below."),
    ("p-reverse", "reverse words", "Reverse the order of the words in this sentence."),
    ("p-lines", "多行 terminal", "第一行 line one\n  second line, indented\nthird 第三行 $HOME `x` \\n"),
]


def library(settings=None):
    prompts = []
    for i, (pid, name, content) in enumerate(PROMPTS):
        prompts.append({"id": pid, "name": name, "content": content, "category": "写作",
                        "tags": [], "use_count": 0, "created_at": 1700000100.0 - i})
    return {"categories": ["写作"], "prompts": prompts, "settings": settings or {}}


class Keyboard(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop().__enter__()
        self.addCleanup(self.desktop.close)

    def summon_over(self, nim, focus):
        """Focuses the application the paste goes to, then starts the program, whose start
        summons the panel over it, and waits until the panel has the keyboard."""
        focus()
        nim.start()
        self.assertTrue(nim.wait_panel(), "the panel did not show")
        self.assertTrue(wait_until(lambda: self.desktop.active_window() == nim.panel_window(),
                                   timeout=3), "the panel is not the active window")
        time.sleep(0.3)

    def test_type_down_enter_pastes_the_chosen_match(self):
        target = self.desktop.start_target()
        with Nimbrel(self.desktop, data=library(), start=False) as nim:
            self.summon_over(nim, target.focus)
            self.desktop.type("rev")  # "review code", then "reverse words"
            time.sleep(0.3)
            self.desktop.key("Down")
            self.desktop.key("Down")
            time.sleep(0.2)
            self.desktop.screenshot("keys-second-match-selected")
            self.desktop.key("Return")
            self.assertTrue(nim.wait_panel(visible=False), "Enter did not use the card")
            self.assertTrue(wait_until(lambda: target.text() == PROMPTS[2][2], timeout=5),
                            repr(target.text()))
            counts = {p["id"]: p["use_count"] for p in nim.data()["prompts"]}
            self.assertEqual(counts, {"p-review": 0, "p-write": 0, "p-reverse": 1, "p-lines": 0})
            self.assertEqual(nim.error_log(), "")

    def test_esc_clears_the_search_then_hides(self):
        target = self.desktop.start_target()
        with Nimbrel(self.desktop, data=library(), start=False) as nim:
            self.summon_over(nim, target.focus)
            self.desktop.type("wri")
            time.sleep(0.3)
            self.desktop.key("Escape")
            time.sleep(0.3)
            self.assertTrue(nim.panel_visible(), "the first Esc hid the panel")
            # The search is gone: Enter takes the first card of the whole list.
            self.desktop.key("Return")
            self.assertTrue(nim.wait_panel(visible=False))
            self.assertTrue(wait_until(lambda: target.text() == PROMPTS[0][2], timeout=5),
                            repr(target.text()))

            target.focus()
            second = nim.start()  # a second start summons the running copy
            second.wait(10)
            self.assertTrue(nim.wait_panel())
            # Typed keys go to the active window: wait for the panel to be it, as after the first.
            self.assertTrue(wait_until(lambda: self.desktop.active_window() == nim.panel_window(),
                                       timeout=3), "the panel is not the active window")
            time.sleep(0.3)
            self.desktop.type("wri")
            time.sleep(0.3)
            self.desktop.key("Escape")
            time.sleep(0.3)
            self.assertTrue(nim.panel_visible())
            self.desktop.key("Escape")
            self.assertTrue(nim.wait_panel(visible=False), "the second Esc did not hide the panel")

    def test_typing_after_a_summon_replaces_the_kept_search(self):
        target = self.desktop.start_target()
        with Nimbrel(self.desktop, data=library(), start=False) as nim:
            self.summon_over(nim, target.focus)
            self.desktop.type("rev")
            self.desktop.key("Return")
            self.assertTrue(wait_until(lambda: target.text() == PROMPTS[0][2], timeout=5),
                            repr(target.text()))
            # Summoned again, the kept "rev" stands selected: "wri" replaces it.
            nim.start().wait(10)
            self.assertTrue(nim.wait_panel())
            self.assertTrue(wait_until(lambda: self.desktop.active_window() == nim.panel_window(),
                                       timeout=3), "the panel is not the active window")
            self.desktop.type("wri")
            self.desktop.screenshot("keys-kept-search-replaced")
            self.desktop.key("Return")
            self.assertTrue(wait_until(lambda: target.text() == PROMPTS[0][2] + PROMPTS[1][2],
                                       timeout=5), repr(target.text()))
            counts = {p["id"]: p["use_count"] for p in nim.data()["prompts"]}
            self.assertEqual(counts, {"p-review": 1, "p-write": 1, "p-reverse": 0, "p-lines": 0})

    def test_xterm_receives_the_prompt_exactly(self):
        fd, record = tempfile.mkstemp(prefix="nimbrel-xterm-", suffix=".bin")
        os.close(fd)
        os.unlink(record)
        self.addCleanup(lambda: os.path.exists(record) and os.unlink(record))
        env = dict(self.desktop.env, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.desktop.spawn(["xterm", "-u8", "-geometry", "80x24+20+20", "-e",
                            sys.executable, RECORDER, record], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.assertTrue(wait_until(lambda: os.path.exists(record), timeout=10), "no xterm")
        terms = []
        self.assertTrue(wait_until(lambda: terms.extend(self.desktop.search("--onlyvisible",
                                                                            "--class", "^XTerm$"))
                                   or terms, timeout=10))
        term = terms[0]

        def focus():
            x, y, w, h = self.desktop.geometry(term)
            self.desktop.click(x + 40, y + 40)
            wait_until(lambda: self.desktop.active_window() == term, timeout=3)

        def recorded():
            with open(record, "rb") as f:
                return f.read().decode("utf-8", errors="replace")

        with Nimbrel(self.desktop, data=library(), start=False) as nim:
            for index in (3, 1):
                pid, name, content = PROMPTS[index]
                with self.subTest(prompt=pid):
                    before = recorded()
                    if index == 3:
                        self.summon_over(nim, focus)
                    else:
                        focus()
                        nim.start().wait(10)
                        self.assertTrue(nim.wait_panel())
                        time.sleep(0.3)
                    for _ in range(index + 1):
                        self.desktop.key("Down")
                    self.desktop.key("Return")
                    self.assertTrue(nim.wait_panel(visible=False))
                    self.assertTrue(wait_until(lambda: recorded() == before + content, timeout=5),
                                    repr(recorded()))
            # Nothing else arrived: no stray "v" or control characters from a wrong chord.
            self.assertEqual(recorded(), PROMPTS[3][2] + PROMPTS[1][2])
            self.assertEqual(nim.error_log(), "")

    def test_quit_ends_at_once(self):
        with Nimbrel(self.desktop, data=library()) as nim:
            self.assertTrue(nim.wait_panel())
            if not wait_until(lambda: nim.tray_icon() is not None, timeout=5):
                self.fail("no tray icon")
            nim.open_tray_menu()
            time.sleep(0.3)
            self.desktop.xdotool("key", "Up")
            time.sleep(0.1)
            chosen = time.monotonic()
            self.desktop.xdotool("key", "Return")
            status = nim.wait_exit(10)
            took = time.monotonic() - chosen
            print("quit took %.3f s" % took)
            self.assertEqual(status, 0)
            # A bound far above what it takes (about 0.1 s) and below the fault's 1.5 s.
            self.assertLess(took, 1.2)
            self.assertTrue(wait_until(lambda: nim.tray_icon() is None))


if __name__ == "__main__":
    unittest.main(verbosity=2)
