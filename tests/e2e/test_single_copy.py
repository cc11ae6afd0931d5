"""Only one copy runs: many copies started at the same instant leave exactly one running, every
time, and what a killed copy leaves behind (its lock file and socket) does not stop the next
start. The program runs on Qt's offscreen platform here: the decision does not involve the
screen, and no X server makes the many starts quicker."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

PAIRS = 50
BURSTS = 10
BURST_SIZE = 5


class Copies:
    """The built program in a fresh directory, started in groups released at one instant."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="nimbrel-copies-")
        self.bin = os.path.join(self.dir, "nimbrel")
        shutil.copy2(os.environ["NIMBREL_BIN"], self.bin)
        runtime = os.path.join(self.dir, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        self.env.update(QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime,
                        XDG_DATA_HOME=os.path.join(self.dir, "share"))

    def start_together(self, n):
        """Starts n copies that are held at a gate until all exist, then released at once."""
        gate_read, gate_write = os.pipe()
        # Each copy waits in a shell for one byte from the gate, then becomes the program.
        wait_then_run = 'dd bs=1 count=1 status=none <&%d >/dev/null; exec "$0"' % gate_read
        procs = []
        try:
            for _ in range(n):
                procs.append(subprocess.Popen(["sh", "-c", wait_then_run, self.bin], cwd=self.dir,
                                              env=self.env, stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL, start_new_session=True,
                                              pass_fds=(gate_read,)))
        finally:
            os.close(gate_read)
            os.write(gate_write, b"x" * n)
            os.close(gate_write)
        return procs

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def kill(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


class SingleCopy(unittest.TestCase):
    def setUp(self):
        self.copies = Copies()
        self.addCleanup(self.copies.close)

    def round(self, n):
        """Starts n copies at once; returns the one left running (the others handed over
        their summon and ended with status 0)."""
        procs = self.copies.start_together(n)
        survivor = None
        try:
            deadline = time.monotonic() + 20
            while sum(p.poll() is None for p in procs) > 1 and time.monotonic() < deadline:
                time.sleep(0.02)
            running = [p for p in procs if p.poll() is None]
            self.assertEqual(len(running), 1, "copies still running: %d" % len(running))
            survivor = running[0]
            # The survivor keeps running: it is the copy that holds the lock, not one that
            # has yet to find out.
            time.sleep(0.1)
            self.assertIsNone(survivor.poll())
            self.assertEqual([p.returncode for p in procs if p is not survivor], [0] * (n - 1))
            return survivor
        finally:
            for p in procs:
                if p is not survivor:
                    kill(p)

    def test_simultaneous_starts_leave_exactly_one_copy(self):
        # Each round's survivor dies by SIGKILL, so every next round also starts over a stale
        # lock file and a stale socket.
        for size, rounds in ((2, PAIRS), (BURST_SIZE, BURSTS)):
            for i in range(rounds):
                with self.subTest(size=size, round=i):
                    survivor = self.round(size)
                    kill(survivor)
        self.assertTrue(os.path.exists(os.path.join(self.copies.dir, "data.json.lock")))
        with open(os.path.join(self.copies.dir, "error.log"), encoding="utf-8") as f:
            log = f.read()
        self.assertNotIn("does not answer", log)
        self.assertNotIn("Cannot lock", log)


if __name__ == "__main__":
    unittest.main(verbosity=2)
