"""What a person sees on the test desktop: PNG files, quick grabs of the root window while
something short-lived is on screen, a plain desktop colour, and a compositing manager.

    grabber = RootGrabber(desktop)
    frame = grabber.grab()            # frame.pixel(x, y) -> (r, g, b)
    frame.save("lightning")           # a PNG artifact
"""

import ctypes
import os
import struct
import subprocess
import zlib

from harness import artifacts_dir, wait_until

__all__ = ["read_png", "Frame", "RootGrabber", "set_background", "start_compositor",
           "compositing"]


def read_png(path):
    """(width, height, pixel) of an 8-bit RGB or RGBA PNG; pixel(x, y) gives (r, g, b)."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height, channels = 8, b"", 0, 0, 3
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "unexpected PNG format"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        rows.append(line)
        prev = line

    def pixel(x, y):
        row = rows[y]
        return tuple(row[x * channels:x * channels + 3])

    return width, height, pixel


class Frame:
    """One grab of the screen: 32-bit pixels in the X server's order (blue, green, red, pad)."""

    def __init__(self, width, height, stride, data):
        self.width, self.height, self._stride, self._data = width, height, stride, data

    def pixel(self, x, y):
        i = y * self._stride + x * 4
        b, g, r = self._data[i], self._data[i + 1], self._data[i + 2]
        return r, g, b

    def save(self, name):
        """Writes the frame as a PNG under the artifacts; returns its path."""
        if not name.endswith(".png"):
            name += ".png"
        rows = bytearray()
        for y in range(self.height):
            rows.append(0)
            line = self._data[y * self._stride:y * self._stride + self.width * 4]
            rgb = bytearray(self.width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
            rows += rgb

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        png = (b"\x89PNG\r\n\x1a\n"
               + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
               + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))
        path = os.path.join(artifacts_dir(), name)
        with open(path, "wb") as f:
            f.write(png)
        return path


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, up to the pixel layout.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def _xlib():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XGetImage.restype = ctypes.POINTER(_XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    return x11


class RootGrabber:
    """Grabs the whole screen in a few milliseconds (the screenshot tool takes far longer to
    start), fast enough to catch a flash of a quarter of a second."""

    ALL_PLANES = 0xFFFFFFFF
    Z_PIXMAP = 2

    def __init__(self, desktop):
        self._x11 = _xlib()
        self._display = self._x11.XOpenDisplay(desktop.display.encode())
        if not self._display:
            raise RuntimeError("cannot open %s" % desktop.display)
        self._root = self._x11.XDefaultRootWindow(self._display)
        self.width, self.height = desktop.width, desktop.height

    def grab(self):
        image = self._x11.XGetImage(self._display, self._root, 0, 0, self.width, self.height,
                                    self.ALL_PLANES, self.Z_PIXMAP)
        if not image:
            raise RuntimeError("XGetImage failed")
        img = image.contents
        if img.bits_per_pixel != 32:
            raise RuntimeError("unexpected pixel size %d" % img.bits_per_pixel)
        data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
        frame = Frame(img.width, img.height, img.bytes_per_line, data)
        self._x11.XFree(img.data)
        self._x11.XFree(image)
        return frame

    def close(self):
        if self._display:
            self._x11.XCloseDisplay(self._display)
            self._display = None


def set_background(desktop, rgb):
    """Paints the desktop in one colour, so that see-through pixels show it (and black stands
    out as a fault)."""
    desktop.run(["xsetroot", "-solid", "#%02x%02x%02x" % rgb])


def compositing(desktop):
    """Whether a compositing manager owns the screen's _NET_WM_CM_S0 selection."""
    x11 = _xlib()
    display = x11.XOpenDisplay(desktop.display.encode())
    if not display:
        return False
    try:
        atom = x11.XInternAtom(display, b"_NET_WM_CM_S0", 0)
        return x11.XGetSelectionOwner(display, atom) != 0
    finally:
        x11.XCloseDisplay(display)


def start_compositor(desktop):
    """Starts xcompmgr on the desktop and waits until it composites."""
    desktop.spawn(["xcompmgr"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not wait_until(lambda: compositing(desktop)):
        raise RuntimeError("xcompmgr did not start")
