#!/usr/bin/env python3
"""Writes the toolkit's big-icon atlas data/textures/icons_big.tga.

The atlas is 10 columns of 48 x 48 cells, 100 cells (480 x 480 pixels),
32-bit, stored bottom-up. Magenta 0xFF00FF is transparent: every cell keeps
a magenta margin of 4 pixels around a framed square (x and y 4 ... 43) filled
with a colour of its own, so a test can tell the colour-keyed drawing from
the blended one. Like the small atlas, every cell carries a 4 x 4 patch
whose colour names the cell, here at (40, 40): red 0xC4, green the high byte
and blue the low byte of the cell index.

Usage: python3 tools/make_big_icons.py [output path]
"""
import colorsys
import struct
import sys

CELL = 48
COLUMNS = 10
CELLS = 100
WIDTH = CELL * COLUMNS
HEIGHT = CELL * (CELLS // COLUMNS)
KEY = (255, 0, 255)
DARK = (60, 60, 60)


def fill_colour(index):
    # Hues spread over the cells, never close to the magenta key.
    r, g, b = colorsys.hsv_to_rgb((index * 0.37) % 0.8, 0.7, 0.85)
    return (int(r * 255), int(g * 255), int(b * 255))


def build():
    pixels = [KEY] * (WIDTH * HEIGHT)
    for index in range(CELLS):
        x0 = (index % COLUMNS) * CELL
        y0 = (index // COLUMNS) * CELL
        colour = fill_colour(index)
        for y in range(4, 44):
            for x in range(4, 44):
                edge = x in (4, 43) or y in (4, 43)
                pixels[(y0 + y) * WIDTH + x0 + x] = DARK if edge else colour
        code = (0xC4, (index >> 8) & 0xFF, index & 0xFF)
        for y in range(40, 44):
            for x in range(40, 44):
                pixels[(y0 + y) * WIDTH + x0 + x] = code
    return pixels


def write_tga(path, pixels):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, WIDTH, HEIGHT, 32, 8)
    rows = []
    for y in range(HEIGHT - 1, -1, -1):
        row = bytearray()
        for r, g, b in pixels[y * WIDTH:(y + 1) * WIDTH]:
            row += bytes((b, g, r, 255))
        rows.append(bytes(row))
    with open(path, "wb") as f:
        f.write(header + b"".join(rows))


if __name__ == "__main__":
    write_tga(sys.argv[1] if len(sys.argv) > 1 else "data/textures/icons_big.tga", build())
