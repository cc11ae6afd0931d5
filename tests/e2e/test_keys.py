"""The panel from the keyboard, pasting into terminals, and the end of the program, on a real
desktop: what arrives in the target application is what counts."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

from harness import LIMIT, Desktop, Nimbrel, wait_until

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
        self.wait_keyboard(nim)

    def wait_keyboard(self, nim):
        """Waits until the panel is the active window and has taken in its activation, so that
        typed keys reach it."""
        self.assertTrue(wait_until(lambda: self.desktop.active_window() == nim.panel_window()),
                        "the panel is not the active window")
        nim.settle()

    def test_type_down_enter_pastes_the_chosen_match(self):
        target = self.desktop.start_target()
        with Nimbrel(self.desktop, data=library(), start=False) as nim:
            self.summon_over(nim, target.focus)
            self.desktop.type("rev")  # "review code", then "reverse words"
            nim.settle()
            self.desktop.key("Down")
            self.desktop.key("Down")
            nim.settle()
            self.desktop.screenshot("keys-second-match-selected")
            self.desktop.key("Return")
            self.assertTrue(nim.wait_panel(visible=False), "Enter did not use the card")
            self.assertTrue(wait_until(lambda: target.text() == PROMPTS[2][2]),
                            repr(target.text()))
            counts = {p["id"]: p["use_count"] for p in nim.data()["prompts"]}
            self.assertEqual(counts, {"p-review": 0, "p-write": 0, "p-reverse": 1, "p-lines": 0})
            self.assertEqual(nim.error_log(), "")

    def test_esc_clears_the_search_then_hides(self):
        target = self.desktop.start_target()
        with Nimbrel(self.desktop, data=library(), start=False) as nim:
            self.summon_over(nim, target.focus)
            self.desktop.type("wri")
            nim.settle()
            self.desktop.key("Escape")
            nim.settle()
            self.assertTrue(nim.panel_visible(), "the first Esc hid the panel")
            # The search is gone: Enter takes the first card of the whole list.
            self.desktop.key("Return")
            self.assertTrue(nim.wait_panel(visible=False))
            self.assertTrue(wait_until(lambda: target.text() == PROMPTS[0][2]),
                            repr(target.text()))

            target.focus()
            second = nim.start()  # a second start summons the running copy
            second.wait(LIMIT)
            self.assertTrue(nim.wait_panel())
            # Typed keys go to the active window: wait for the panel to be it, as after the first.
            self.wait_keyboard(nim)
            self.desktop.type("wri")
            nim.settle()
            self.desktop.key("Escape")
            nim.settle()
            self.assertTrue(nim.panel_visible())
            self.desktop.key("Escape")
            self.assertTrue(nim.wait_panel(visible=False), "the second Esc did not hide the panel")

    def test_typing_after_a_summon_replaces_the_kept_search(self):
        target = self.desktop.start_target()
        with Nimbrel(self.desktop, data=library(), start=False) as nim:
            self.summon_over(nim, target.focus)
            self.desktop.type("rev")
            self.desktop.key("Return")
            self.assertTrue(wait_until(lambda: target.text() == PROMPTS[0][2]),
                            repr(target.text()))
            # Summoned again, the kept "rev" stands selected: "wri" replaces it.
            nim.start().wait(10)
            self.assertTrue(nim.wait_panel())
            self.assertTrue(wait_until(lambda: self.desktop.active_window() == nim.panel_window()), "the panel is not the active window")
            self.desktop.type("wri")
            self.desktop.screenshot("keys-kept-search-replaced")
            self.desktop.key("Return")
            self.assertTrue(wait_until(lambda: target.text() == PROMPTS[0][2] + PROMPTS[1][2]), repr(target.text()))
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
        self.assertTrue(wait_until(lambda: os.path.exists(record)), "no xterm")
        terms = []
        self.assertTrue(wait_until(lambda: terms.extend(self.desktop.search("--onlyvisible",
                                                                            "--class", "^XTerm$"))
                                   or terms))
        term = terms[0]

        def focus():
            x, y, w, h = self.desktop.geometry(term)
            self.desktop.click(x + 40, y + 40)
            wait_until(lambda: self.desktop.active_window() == term)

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
                        nim.start().wait(LIMIT)
                        self.assertTrue(nim.wait_panel())
                        self.wait_keyboard(nim)
                    for _ in range(index + 1):
                        self.desktop.key("Down")
                    self.desktop.key("Return")
                    self.assertTrue(nim.wait_panel(visible=False))
                    self.assertTrue(wait_until(lambda: recorded() == before + content),
                                    repr(recorded()))
            # Nothing else arrived: no stray "v" or control characters from a wrong chord.
            self.assertEqual(recorded(), PROMPTS[3][2] + PROMPTS[1][2])
            self.assertEqual(nim.error_log(), "")

    def test_quit_ends_at_once(self):
        with Nimbrel(self.desktop, data=library()) as nim:
            self.assertTrue(nim.wait_panel())
            if not wait_until(lambda: nim.tray_icon() is not None):
                self.fail("no tray icon")
            self.assertIsNotNone(nim.open_tray_menu(), "the tray menu did not open")
            self.desktop.xdotool("key", "Up")
            nim.settle()
            pid = nim.proc.pid
            before = main_thread_times(pid)
            chosen = time.monotonic()
            self.desktop.xdotool("key", "Return")
            self.assertTrue(wait_until(lambda: exited(pid), interval=0.01), "still running")
            took = time.monotonic() - chosen
            ran, queued = (b - a for a, b in zip(before, main_thread_times(pid)))
            self.assertEqual(nim.wait_exit(), 0)
            # A busy machine makes the program wait for a processor, not sleep: what the fault
            # did was sleep (1.5 s), and what it takes is about 0.1 s.
            idle = took - ran - queued
            print("quit took %.3f s: %.3f s running, %.3f s waiting for a processor, "
                  "%.3f s idle" % (took, ran, queued, idle))
            self.assertLess(idle, 1.2)
            self.assertTrue(wait_until(lambda: nim.tray_icon() is None))


def main_thread_times(pid):
    """Seconds the process's main thread has run and has waited, runnable, for a processor."""
    with open("/proc/%d/schedstat" % pid) as f:
        ran, queued = f.read().split()[:2]
    return int(ran) / 1e9, int(queued) / 1e9


def exited(pid):
    """Whether the child has ended, leaving it unreaped (its /proc entry stays readable)."""
    return os.waitid(os.P_PID, pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is not None

if __name__ == "__main__":
    unittest.main(verbosity=2)
