"""A long list on the real panel: the prompt list's scroll bar is the thin one, its thumb stands
for all 2,000 prompts, and dragging it to the end shows the last cards at once. Screenshots of
the top and the end of the list are artifacts."""

import unittest

from harness import Desktop, Nimbrel
from screen import RootGrabber

SHADOW = 16
TOOLBAR_H = 52
COUNT = 2000

DATA = {
    "categories": ["写作"],
    "prompts": [{"id": "p%d" % i, "name": "提示词 %d" % i, "category": "写作",
                 "content": "第 %d 条的内容" % i, "tags": [], "use_count": 0,
                 "created_at": 1700000000.0 - i} for i in range(COUNT)],
    "settings": {},
}


def handle_grey(rgb):
    """The thumb: black at 10 % (20 % under the pointer) over the white list."""
    return all(190 <= c <= 235 for c in rgb)


def dark(rgb):
    return max(rgb) < 120


class LongList(unittest.TestCase):
    def setUp(self):
        self.desktop = self.enterContext(Desktop())
        self.grabber = RootGrabber(self.desktop)
        self.addCleanup(self.grabber.close)
        self.nim = self.enterContext(Nimbrel(self.desktop, data=DATA))
        self.assertTrue(self.nim.wait_panel(), "the panel did not appear")
        self.nim.settle()

    def thumb_rows(self, frame, column, top, bottom):
        return [y for y in range(top, bottom) if handle_grey(frame.pixel(column, y))]

    def test_thumb_spans_the_whole_list_and_reaches_its_end(self):
        x, y, w, h = self.nim.panel_geometry()
        border = x + w - SHADOW - 1  # the panel's right border; the bar is the 6 px inside it
        top, bottom = y + SHADOW + TOOLBAR_H, y + h - SHADOW - 1
        frame = self.grabber.grab()
        frame.save("long-list-top")
        thumb = self.thumb_rows(frame, border - 3, top, bottom)
        self.assertTrue(thumb, "no scroll thumb in the bar's columns")
        # Thin: beside the 6 px bar the list is white, with no track or arrows.
        self.assertEqual(frame.pixel(border - 10, thumb[0] + 5), (255, 255, 255))
        # For 2,000 cards the thumb is at its least length (30 px), at the top.
        self.assertLessEqual(len(thumb), 40, "the thumb stands for only part of the list")
        self.assertLess(thumb[0] - top, 10)

        self.desktop.drag((border - 3, thumb[0] + 5), (border - 3, bottom + 40), steps=8)
        self.nim.settle()  # the cards there are made at once
        frame = self.grabber.grab()
        frame.save("long-list-end")
        thumb = self.thumb_rows(frame, border - 3, top, bottom)
        self.assertTrue(thumb, "no scroll thumb after the drag")
        self.assertGreater(thumb[-1], bottom - 10, "the thumb did not reach the end")
        # The cards there are drawn: their text shows in the lower half of the list.
        list_left = x + SHADOW + 148 + 1
        text = [(cx, cy) for cy in range((top + bottom) // 2, bottom, 3)
                for cx in range(list_left + 10, border - 20, 3) if dark(frame.pixel(cx, cy))]
        self.assertTrue(text, "the end of the list is blank")
        # The list ends there: the "添加提示词" button under the last card.
        self.assertTrue(any(dark(frame.pixel(cx, cy)) for cy in range(bottom - 45, bottom - 8)
                            for cx in range(list_left + 10, border - 20, 2)),
                        "the list does not end at its end")


if __name__ == "__main__":
    unittest.main(verbosity=2)
