"""A private sound server for a test: PulseAudio with one null sink, whose monitor the test
records to see what the program played.

    with SoundServer(desktop) as server:      # programs started on the desktop now play into it
        with server.recording() as rec:
            ...
        rec.peak()                            # loudest sample, 0 to 32767
"""

import array
import os
import shutil
import subprocess
import tempfile

from harness import LIMIT, _spawn, _stop, wait_until

__all__ = ["SoundServer", "make_mp3"]

SINK = "nimbrel_test_sink"
RATE = 44100


def make_mp3(path, seconds=1.5, hz=440):
    """Writes a sine tone as an MP3 (encoded by lame), the test's own thunder."""
    import math
    import struct
    import wave
    wav = path + ".wav"
    with wave.open(wav, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * hz * i / RATE)))
                               for i in range(int(RATE * seconds))))
    subprocess.run(["lame", "--quiet", "-b", "64", wav, path], check=True)
    os.unlink(wav)


class Recording:
    def __init__(self, server):
        fd, self.path = tempfile.mkstemp(prefix="nimbrel-sound-", suffix=".raw")
        os.close(fd)
        self._out = open(self.path, "wb")
        self._server = server
        self._proc = _spawn(["parec", "--device", SINK + ".monitor", "--raw", "--format=s16le",
                             "--rate=%d" % RATE, "--channels=1", "--latency-msec=20"],
                            env=server.env, stdout=self._out, stderr=subprocess.DEVNULL)

    def __enter__(self):
        # The recorder is connected once the server lists its stream.
        if not wait_until(lambda: self._server.pactl("list", "short", "source-outputs").strip()):
            raise RuntimeError("parec did not connect")
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def stop(self):
        _stop(self._proc)
        self._out.close()

    def samples(self):
        data = array.array("h")
        with open(self.path, "rb") as f:
            raw = f.read()
        data.frombytes(raw[:len(raw) - len(raw) % 2])
        return data

    def peak(self):
        samples = self.samples()
        return max((abs(s) for s in samples), default=0)

    def seconds_heard(self, threshold=1000):
        """How long the signal stays above the threshold, from its first to its last loud sample."""
        samples = self.samples()
        loud = [i for i, s in enumerate(samples) if abs(s) >= threshold]
        return (loud[-1] - loud[0]) / RATE if loud else 0.0

    def close(self):
        try:
            os.unlink(self.path)
        except FileNotFoundError:
            pass


class SoundServer:
    """PulseAudio on a socket of its own, without any real device; programs that the desktop
    starts afterwards play into its null sink."""

    def __init__(self, desktop):
        self.desktop = desktop
        self._dir = tempfile.mkdtemp(prefix="nimbrel-pulse-")
        self.socket = os.path.join(self._dir, "native")
        self.env = dict(desktop.env)
        self.env["HOME"] = self._dir
        self.env["PULSE_SERVER"] = "unix:" + self.socket
        runtime = os.path.join(self._dir, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env["XDG_RUNTIME_DIR"] = runtime
        self._proc = None
        self._recordings = []

    def __enter__(self):
        self._proc = _spawn(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                             "--use-pid-file=no", "--disable-shm=yes",
                             "--load=module-null-sink sink_name=%s" % SINK,
                             "--load=module-native-protocol-unix socket=%s auth-anonymous=1"
                             % self.socket],
                            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_until(self._answers):
            self.__exit__()
            raise RuntimeError("pulseaudio did not start")
        self.desktop.env["PULSE_SERVER"] = self.env["PULSE_SERVER"]
        return self

    def __exit__(self, *exc):
        self.desktop.env.pop("PULSE_SERVER", None)
        for recording in self._recordings:
            recording.stop()
            recording.close()
        if self._proc is not None:
            _stop(self._proc)
        shutil.rmtree(self._dir, ignore_errors=True)
        return False

    def pactl(self, *args):
        return subprocess.run(["pactl"] + list(args), env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=LIMIT).stdout.decode()

    def _answers(self):
        return self.pactl("list", "short", "sinks").find(SINK) >= 0

    def recording(self):
        recording = Recording(self)
        self._recordings.append(recording)
        return recording
