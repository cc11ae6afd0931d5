"""Crash safety: a process saving a large library in a loop is killed with SIGKILL at random
moments, over and over. After every kill data.json is exactly one of the two states it was
saving, never a mixture or a piece; and once the program has started again, no temporary file
of an interrupted save is left beside it."""

import os
import random
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

KILLS = 60
SECONDS = 40  # the kills stop early rather than let the test grow past a minute


class KillWhileSaving(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="nimbrel-kill-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def read(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def leftovers(self):
        """Files beside data.json that carry its name, other than the lock."""
        return sorted(n for n in os.listdir(self.dir)
                      if n.startswith("data.json.") and n != "data.json.lock")

    def test_every_kill_leaves_one_whole_state_and_a_restart_leaves_no_temporary_file(self):
        rng = random.Random(int(os.environ.get("NIMBREL_KILL_SEED", "0")) or None)
        states = None
        deadline = time.monotonic() + SECONDS
        kills = 0
        while kills < KILLS and time.monotonic() < deadline:
            loop = subprocess.Popen([os.environ["NIMBREL_SAVE_LOOP"], self.dir],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            self.assertEqual(loop.stdout.readline().strip(), b"saving")
            if states is None:
                states = {self.read("state-a"), self.read("state-b")}
                self.assertEqual(len(states), 2)
            # A moment anywhere within the first few saves: writing, syncing or renaming.
            time.sleep(rng.uniform(0, 0.25))
            loop.send_signal(signal.SIGKILL)
            loop.wait()
            loop.stdout.close()
            kills += 1
            if os.path.exists(os.path.join(self.dir, "data.json")):
                self.assertIn(self.read("data.json"), states, "after kill %d" % kills)
        self.assertGreaterEqual(kills, 20)
        self.assertTrue(os.path.exists(os.path.join(self.dir, "data.json")))

        # The program itself starts in this folder. Where the file system has no unnamed
        # temporary files, a kill between writing and renaming leaves the new file under a
        # temporary name; one such leftover is put there as it would be, beside files of the
        # user's own that look alike.
        for name in ("state-a", "state-b"):
            os.rename(os.path.join(self.dir, name), os.path.join(self.dir, name + ".json"))
        shutil.copy(os.path.join(self.dir, "state-b.json"), os.path.join(self.dir, "data.json.Xq3Lp0"))
        for name in ("data.json.backup", "data.json.bak", "notes.txt"):
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(b"mine")
        shutil.copy2(os.environ["NIMBREL_BIN"], os.path.join(self.dir, "nimbrel"))
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(QT_QPA_PLATFORM="offscreen", XDG_DATA_HOME=os.path.join(self.dir, "share"))
        starts = [subprocess.Popen([os.path.join(self.dir, "nimbrel")], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                  for _ in range(2)]
        try:
            # Two starts at once: whichever takes the lock runs, and the other hands its summon
            # over once the first is up (its start-up, the clean-up included, is done) and ends.
            deadline = time.monotonic() + 60
            while all(p.poll() is None for p in starts) and time.monotonic() < deadline:
                time.sleep(0.05)
            ended = [p.returncode for p in starts if p.poll() is not None]
            self.assertEqual(ended, [0])
            self.assertEqual(self.leftovers(), ["data.json.backup", "data.json.bak"])
            self.assertTrue(os.path.exists(os.path.join(self.dir, "notes.txt")))
            self.assertIn(self.read("data.json"), states)
        finally:
            for p in starts:
                p.kill()
                p.wait()

if __name__ == "__main__":
    unittest.main(verbosity=2)
