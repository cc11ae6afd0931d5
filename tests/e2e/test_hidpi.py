"""High-density screens: at each scale the desktop asks for (Xft.dpi in the X resources, or Qt's
QT_SCALE_FACTOR and QT_SCREEN_SCALE_FACTORS), the panel, the side panel and the dialogs are
drawn at that scale and lie wholly on the screen, summoned in its corner."""

import subprocess
import unittest

from harness import CARD_METRICS, Desktop, Nimbrel, wait_until

SHADOW = 16
WIN_W, WIN_H = 580 + 2 * SHADOW, 680 + 2 * SHADOW
TOOLBAR_H = 52
SIDEBAR_W = 148

# (name, scale, screen in device pixels, X resources, environment); every screen is 1280 × 800
# logical pixels.
SCALES = [
    ("1x", 1.0, (1280, 800), None, {}),
    ("1.5x", 1.5, (1920, 1200), "Xft.dpi: 144", {}),
    ("2x", 2.0, (2560, 1600), "Xft.dpi: 192", {}),
    ("2x-env", 2.0, (2560, 1600), None, {"QT_SCALE_FACTOR": "2"}),
    ("1.5x-screen-env", 1.5, (1920, 1200), None, {"QT_SCREEN_SCALE_FACTORS": "1.5"}),
]


def library():
    return {"categories": ["写作", "编程"],
            "prompts": [{"id": "p", "name": "中文说明", "content": "# 标题\n\n" + "正文 " * 60,
                         "category": "写作", "tags": [], "use_count": 3,
                         "created_at": 1700000000.0}],
            "settings": {}}


class HighDensity(unittest.TestCase):
    def check_scale(self, name, scale, size, resources, env):
        screen_w, screen_h = size
        with Desktop(screen_w, screen_h) as desktop:
            if resources:
                subprocess.run(["xrdb", "-merge"], input=(resources + "\n").encode(),
                               env=desktop.env, check=True)
            desktop.env.update(env)
            on_screen = lambda g: (g[0] >= 0 and g[1] >= 0 and g[0] + g[2] <= screen_w
                                   and g[1] + g[3] <= screen_h)
            # In the bottom-right corner, where the placement has to clamp.
            desktop.move(screen_w - 20, screen_h - 20)
            with Nimbrel(desktop, data=library()) as nim:
                self.assertTrue(nim.wait_panel(), "the panel did not show")
                found = []
                self.assertTrue(wait_until(lambda: found.append(nim.panel_geometry()) or found[-1]))
                x, y, w, h = found[-1]
                self.assertEqual((w, h), (round(WIN_W * scale), round(WIN_H * scale)))
                margin = round(SHADOW * scale)
                visible = (x + margin, y + margin, w - 2 * margin, h - 2 * margin)
                self.assertTrue(on_screen(visible), visible)

                # The side panel, beside the card's "预览".
                px = lambda logical: round(logical * scale)
                left = x + px(SHADOW + SIDEBAR_W + 1 + CARD_METRICS["LIST_MARGIN"])
                right = x + w - px(SHADOW + CARD_METRICS["LIST_MARGIN"])
                cy = y + px(SHADOW + TOOLBAR_H + CARD_METRICS["LIST_MARGIN"]
                            + CARD_METRICS["CARD_HEIGHT"] // 2)
                cx = (left + right) // 2
                before = set(desktop.search("--onlyvisible", "--pid", nim.proc.pid))
                desktop.move(cx, cy)
                nim.settle()  # the card's buttons are up
                desktop.move(cx + px(96), cy)
                shown = []
                self.assertTrue(wait_until(lambda: shown.extend(
                    set(desktop.search("--onlyvisible", "--pid", nim.proc.pid)) - before)
                    or shown), "no side panel")
                preview = shown[0]
                self.assertTrue(wait_until(lambda: on_screen(desktop.geometry(preview))),
                                desktop.geometry(preview))
                # For the picture: once two looks agree, its slide has ended.
                seen = []
                wait_until(lambda: seen.append(desktop.geometry(preview))
                           or len(seen) > 1 and seen[-1] == seen[-2])
                desktop.screenshot("hidpi-%s" % name)

                # The settings dialog, from the gear.
                desktop.move(x + w // 2, y + h // 2)
                before = set(desktop.search("--onlyvisible", "--pid", nim.proc.pid))
                desktop.click(x + w - px(SHADOW + 8 + 18 + 80), y + px(SHADOW + TOOLBAR_H // 2))
                shown = []
                self.assertTrue(wait_until(lambda: shown.extend(
                    set(desktop.search("--onlyvisible", "--pid", nim.proc.pid)) - before)
                    or shown), "no settings dialog")
                dialog = desktop.geometry(shown[0])
                self.assertEqual(dialog[2], px(620))
                self.assertTrue(on_screen(dialog), dialog)
                desktop.screenshot("hidpi-%s-settings" % name)
                desktop.key("Escape")
                self.assertEqual(nim.error_log(), "")

    def test_each_scale(self):
        for name, scale, size, resources, env in SCALES:
            with self.subTest(scale=name):
                self.check_scale(name, scale, size, resources, env)


if __name__ == "__main__":
    unittest.main(verbosity=2)
