#!/usr/bin/env python3
"""A user's hand on the X display of $DISPLAY, for tests and scripts that drive the real program from outside:
where a top-level window is, and pointer clicks and key presses through the XTEST extension (libXtst, which
Qt WebEngine already needs). Standard library only.

    xinput.py window TITLE               prints "x y width height" of the top-level window titled TITLE (exit 1:
                                         none)
    xinput.py click X Y                  moves the pointer to the screen point and clicks the left button
    xinput.py click-view TITLE W H X Y   clicks the point (X, Y) of a view W x H that fills the bottom right of
                                         the window TITLE (a page in the browser window)
    xinput.py key KEYS                   presses and releases keys, for example Return
    xinput.py key-in TITLE KEYS [S]      waits up to S seconds (60) for the window TITLE, lets it take the focus,
                                         then presses the keys (exit 1: no such window)

KEYS is one or more chords separated by spaces, each one or more key names joined by "+" (held down in order and
let go in reverse): "Return", "Control_L+w", "Alt_L+d Return".
"""

import ctypes
import re
import subprocess
import sys
import time


WAIT_S = 60


def window(title, display=None):
    """(x, y, width, height) of the top-level window titled `title`, or None."""
    args = ['-display', display] if display else []
    tree = subprocess.run(['xwininfo', '-root', '-children'] + args, check=True, capture_output=True,
                          text=True).stdout
    found = re.search(r'^\s*(0x[0-9a-f]+) "%s":' % re.escape(title), tree, re.M)
    if not found:
        return None
    info = subprocess.run(['xwininfo', '-id', found.group(1)] + args, check=True, capture_output=True,
                          text=True).stdout
    if 'IsViewable' not in info:
        return None

    def number(label):
        return int(re.search(r'%s:\s*(-?\d+)' % label, info).group(1))
    return (number('Absolute upper-left X'), number('Absolute upper-left Y'), number('Width'), number('Height'))


class Hand:
    """Pointer and keys of one display through XTEST."""

    def __init__(self, display=None):
        self.x11 = ctypes.CDLL('libX11.so.6')
        self.xtst = ctypes.CDLL('libXtst.so.6')
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode() if display else None)
        if not self.display:
            raise RuntimeError('cannot open the X display')

    def close(self):
        self.x11.XCloseDisplay(self.display)

    def _sync(self):
        self.x11.XSync(self.display, 0)

    def click(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, int(x), int(y), 0)
        self._sync()
        # A moment over the point, as a hand rests, so that the program sees the pointer arrive first.
        time.sleep(0.1)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self._sync()
        time.sleep(0.05)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self._sync()

    def _code(self, name):
        code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))
        if not code:
            raise RuntimeError('no key ' + name)
        return code

    def key(self, keys):
        for chord in keys.split():
            codes = [self._code(name) for name in chord.split('+')]
            for code in codes:
                self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
                self._sync()
                time.sleep(0.05)
            for code in reversed(codes):
                self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
                self._sync()


def wait_for_window(title, display=None, seconds=WAIT_S):
    deadline = time.time() + seconds
    while time.time() < deadline:
        found = window(title, display)
        if found:
            return found
        time.sleep(0.1)
    return None


def main(argv):
    if len(argv) == 7 and argv[1] == 'click-view':
        found = window(argv[2])
        if not found:
            return 1
        x, y, width, height = found
        hand = Hand()
        hand.click(x + width - int(argv[3]) + int(argv[5]), y + height - int(argv[4]) + int(argv[6]))
        hand.close()
        return 0
    if len(argv) in (4, 5) and argv[1] == 'key-in':
        if not wait_for_window(argv[2], seconds=float(argv[4]) if len(argv) == 5 else WAIT_S):
            return 1
        # A new window takes the focus once it is shown.
        time.sleep(1)
        hand = Hand()
        hand.key(argv[3])
        hand.close()
        return 0
    if len(argv) == 3 and argv[1] == 'window':
        found = window(argv[2])
        if not found:
            return 1
        print('%d %d %d %d' % found)
        return 0
    if len(argv) == 4 and argv[1] == 'click':
        hand = Hand()
        hand.click(int(argv[2]), int(argv[3]))
        hand.close()
        return 0
    if len(argv) == 3 and argv[1] == 'key':
        hand = Hand()
        hand.key(argv[2])
        hand.close()
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
