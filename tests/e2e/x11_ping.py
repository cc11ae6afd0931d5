"""A ping of a window's program, as window managers send one to see whether it is alive:

    pinger = Pinger(":5")
    pinger.ping(window, timeout=20)   # True once the program answered

An answer comes when the program's event loop reaches the message, after every event that the
X server delivered to it before, so it means the program has seen all that was done to it.
"""

import ctypes
import select
import time

__all__ = ["Pinger"]


class _ClientMessage(ctypes.Structure):
    # Xlib's XClientMessageEvent, padded to the size of an XEvent.
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


_x_errors = [0]


def _count_x_error(_display, _event):
    _x_errors[0] += 1
    return 0


_x_error_handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(_count_x_error)


class Pinger:
    """One connection to the X server that pings windows and waits for the answers."""

    CLIENT_MESSAGE = 33
    STRUCTURE_NOTIFY_MASK = 1 << 17

    def __init__(self, display):
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
        # A ping of a window that is gone earns a BadWindow; Xlib's default handler would end
        # the test for it.
        x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        x11.XSetErrorHandler(ctypes.cast(_x_error_handler, ctypes.c_void_p))
        self._x11 = x11
        self._display = x11.XOpenDisplay(display.encode())
        if not self._display:
            raise RuntimeError("cannot open %s" % display)
        self._root = x11.XDefaultRootWindow(self._display)
        self._protocols = x11.XInternAtom(self._display, b"WM_PROTOCOLS", 0)
        self._ping = x11.XInternAtom(self._display, b"_NET_WM_PING", 0)
        # The answer goes to the root window, to whoever listens for its structure events.
        x11.XSelectInput(self._display, self._root, self.STRUCTURE_NOTIFY_MASK)
        self._cookie = 0

    def ping(self, window, timeout):
        """Whether the program of `window` answered within timeout (False also when the window
        is gone)."""
        self._cookie += 1
        event = _ClientMessage(type=self.CLIENT_MESSAGE, window=window,
                               message_type=self._protocols, format=32)
        event.data[0], event.data[1], event.data[2] = self._ping, self._cookie, window
        # With no event mask the message goes to the client that made the window.
        errors = _x_errors[0]
        self._x11.XSendEvent(self._display, window, 0, 0, ctypes.byref(event))
        self._x11.XSync(self._display, 0)
        if _x_errors[0] != errors:
            return False  # the window is gone
        deadline = time.monotonic() + timeout
        answer = _ClientMessage()
        while True:
            while self._x11.XPending(self._display):
                self._x11.XNextEvent(self._display, ctypes.byref(answer))
                if (answer.type == self.CLIENT_MESSAGE and answer.data[0] == self._ping
                        and answer.data[1] == self._cookie):
                    return True
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            select.select([self._x11.XConnectionNumber(self._display)], [], [], min(left, 0.5))

    def close(self):
        if self._display:
            self._x11.XCloseDisplay(self._display)
            self._display = None
