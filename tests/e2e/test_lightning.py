"""The lightning effect on a real desktop, with and without a compositing manager: a use with
`lightning_enabled` flashes over the screen while the panel is still up, the thunder reaches the
sound server (a private one, recorded), and the paste lands after the flash. Frames of the
flash are artifacts."""

import os
import tempfile
import threading
import time
import unittest

from harness import Desktop, Nimbrel, wait_until
from screen import RootGrabber, set_background, start_compositor
from sound import SoundServer, make_mp3
from test_paste import card_center, copy_button

BACKGROUND = (58, 110, 165)
CONTENT = "lightning paste 7"
DATA = {
    "categories": ["写作"],
    "prompts": [{"id": "p1", "name": "Flash", "category": "写作", "content": CONTENT,
                 "tags": [], "use_count": 0, "created_at": 1700000000.0}],
    "settings": {"lightning_enabled": True},
}


def thunder_mp3():
    fd, path = tempfile.mkstemp(suffix=".mp3")
    os.close(fd)
    try:
        make_mp3(path, seconds=1.5)
        with open(path, "rb") as f:
            return f.read()
    finally:
        os.unlink(path)


def differs(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) > 30


class Lightning:
    compositor = False

    def setUp(self):
        self.desktop = self.enterContext(Desktop())
        set_background(self.desktop, BACKGROUND)
        if self.compositor:
            start_compositor(self.desktop)
        self.sound = self.enterContext(SoundServer(self.desktop))
        self.target = self.desktop.start_target()
        self.grabber = RootGrabber(self.desktop)
        self.addCleanup(self.grabber.close)

    def name(self, what):
        return "lightning-%s-%s" % (what, "compositor" if self.compositor else "no-compositor")

    def test_a_use_flashes_thunders_and_pastes(self):
        d = self.desktop
        nim = self.enterContext(Nimbrel(d, data=DATA, files={"yx.mp3": thunder_mp3()},
                                        start=False))
        self.target.focus()
        nim.start()
        self.assertTrue(nim.wait_panel(), "the panel did not show")
        nim.settle()
        panel = nim.panel_geometry()
        d.move(*card_center(panel, 0))
        nim.settle()  # the card's buttons are up
        before = self.grabber.grab()
        # Points spread over the bare desktop, away from the panel and the target (whose title
        # bar changes with the activation): what the flash changes there.
        tx, ty, tw, th = d.geometry(self.target.window)
        away = [panel, (tx - 40, ty - 60, tw + 80, th + 120)]
        samples = [(x, y) for x in range(20, d.width, 37) for y in range(20, d.height - 40, 29)
                   if not any(ax <= x < ax + aw and ay <= y < ay + ah for ax, ay, aw, ah in away)]

        def changed(frame):
            return sum(1 for p in samples if differs(frame.pixel(*p), before.pixel(*p)))

        def flash_shown():
            # The flash is a window of the program over the whole screen.
            return any(d.geometry(w) == (0, 0, d.width, d.height)
                       for w in d.search("--onlyvisible", "--pid", nim.proc.pid))

        with self.sound.recording() as recording:
            # Frames are taken from before the click until the paste has landed and the flash had
            # time to end: the flash can be over before a click made by another process has even
            # returned, and on a busy machine it can come late. Only the frame that differs most
            # from the desktop before is kept (and the first, for the panel).
            first = []
            best = [(-1, 0.0, None)]
            frames = [0]
            watched = [0.0]
            stop = threading.Event()
            start = time.monotonic()

            def grab_frames():
                while not stop.is_set() and time.monotonic() - start < 10:
                    t = time.monotonic() - start
                    frame = self.grabber.grab()
                    frames[0] += 1
                    watched[0] = t
                    if not first:
                        first.append(frame)
                    count = changed(frame)
                    if count > best[0][0]:
                        best[0] = (count, t, frame)

            grabbing = threading.Thread(target=grab_frames)
            grabbing.start()
            try:
                d.click(*copy_button(panel, 0))
                pasted = wait_until(lambda: self.target.text() == CONTENT)
                # The flash starts with the click, before the paste; watch it to its end.
                wait_until(lambda: not flash_shown())
            finally:
                stop.set()
                grabbing.join()
            self.assertTrue(pasted, repr(self.target.text()))
            wait_until(lambda: recording.peak() > 1000)  # the thunder reaches the recorder
        before.save(self.name("before"))

        best = best[0]
        if best[2] is not None:
            best[2].save(self.name("flash"))
        self.assertGreater(best[0], 0, "no flash was seen in %d frames over %.1f s"
                           % (frames[0], watched[0]))
        flash = best[2]
        blacks = [p for p in samples if max(flash.pixel(*p)) < 30]
        self.assertEqual(blacks, [], "the flash painted the desktop black")
        if self.compositor:
            # The white wash lightens the whole screen at first.
            self.assertGreater(best[0], len(samples) // 2, "no wash over the screen")
        else:
            # Only the bolts: a little of the screen, each changed pixel lighter (the bolts are
            # light blue and white).
            self.assertLess(best[0], len(samples) // 4, "more than the bolts was drawn")
            darker = [p for p in samples
                      if any(a < b - 5 for a, b in zip(flash.pixel(*p), before.pixel(*p)))]
            self.assertEqual(darker, [], "the flash darkened the desktop")
        # The panel is still up under the flash (it hides at 300 ms).
        cx, cy = panel[0] + panel[2] // 2, panel[1] + 30
        self.assertGreater(min(first[0].pixel(cx, cy)), 150, "the panel was gone at once")
        self.assertTrue(nim.wait_panel(visible=False), "the panel did not hide")
        self.assertGreater(recording.peak(), 1000, "no thunder reached the sound server")
        self.assertEqual(nim.error_log(), "")


class WithCompositor(Lightning, unittest.TestCase):
    compositor = True


class WithoutCompositor(Lightning, unittest.TestCase):
    compositor = False


if __name__ == "__main__":
    unittest.main(verbosity=2)
