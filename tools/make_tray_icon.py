#!/usr/bin/env python3
"""Writes the 32 x 32 icon the GUI tests show in the notification area:
core/tests/gui/core_gui_tray.ico (a green disc on a transparent ground,
32-bit with an all-clear AND mask).

Usage: python3 tools/make_tray_icon.py [output path]
"""
import struct
import sys

SIZE = 32


def build():
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for y in range(SIZE - 1, -1, -1):
        for x in range(SIZE):
            inside = (x - 15.5) ** 2 + (y - 15.5) ** 2 <= 14 ** 2
            pixels += bytes((60, 170, 40, 255)) if inside else bytes((0, 0, 0, 0))
    mask = bytes(SIZE * SIZE // 8)
    image = header + bytes(pixels) + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 22)
    return directory + image


if __name__ == "__main__":
    with open(sys.argv[1] if len(sys.argv) > 1 else "core/tests/gui/core_gui_tray.ico", "wb") as f:
        f.write(build())
