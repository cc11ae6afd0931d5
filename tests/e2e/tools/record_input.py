"""Runs inside a terminal and records what the terminal sends it, byte for byte, to a file.

    record_input.py <file>

The terminal is put into non-canonical mode without echo, so that every byte arrives at once
and nothing is drawn; carriage returns still become line feeds, as a shell would read a pasted
line break. The file is created empty before the first byte, so a test knows the program runs.
"""

import os
import sys
import termios


def main():
    path = sys.argv[1]
    fd = sys.stdin.fileno()
    attrs = termios.tcgetattr(fd)
    attrs[3] &= ~(termios.ICANON | termios.ECHO | termios.ISIG | termios.IEXTEN)
    attrs[0] |= termios.ICRNL
    attrs[6][termios.VMIN] = 1
    attrs[6][termios.VTIME] = 0
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    with open(path, "wb", buffering=0) as out:
        while True:
            data = os.read(fd, 4096)
            if not data:
                break
            out.write(data)


if __name__ == "__main__":
    main()
