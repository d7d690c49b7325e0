#!/usr/bin/env python3
"""Writes the toolkit's icon atlas data/textures/icons.tga.

The atlas is 20 columns of 20 x 20 cells, 800 cells (400 x 800 pixels),
32-bit, stored bottom-up. Magenta 0xFF00FF is transparent. Every cell carries
a 4 x 4 patch at (16, 16) whose colour names the cell: red 0xC3, green the
high byte and blue the low byte of the cell index, so a test can read back
which icon was drawn where. The icons the toolkit draws get simple pictures;
the other cells hold only a thin grey frame and their patch.

Usage: python3 tools/make_icons.py [output path]
"""
import colorsys
import struct
import sys

CELL = 20
COLUMNS = 20
CELLS = 800
WIDTH = CELL * COLUMNS
HEIGHT = CELL * (CELLS // COLUMNS)
KEY = (255, 0, 255)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
DARK = (60, 60, 60)
YELLOW = (230, 190, 60)
GREEN = (40, 160, 60)


class Cell:
    def __init__(self, pixels, index):
        self.pixels = pixels
        self.x0 = (index % COLUMNS) * CELL
        self.y0 = (index // COLUMNS) * CELL

    def put(self, x, y, color):
        if 0 <= x < CELL and 0 <= y < CELL and not (x >= 16 and y >= 16):
            self.pixels[(self.y0 + y) * WIDTH + self.x0 + x] = color

    def rect(self, x0, y0, x1, y1, color, fill=False):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if fill or x in (x0, x1) or y in (y0, y1):
                    self.put(x, y, color)

    def line(self, x0, y0, x1, y1, color):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for s in range(steps + 1):
            self.put(round(x0 + (x1 - x0) * s / steps), round(y0 + (y1 - y0) * s / steps), color)


def arrow(c, direction):
    # A filled triangle pointing in the direction ("up", "down", "left", "right").
    for i in range(6):
        for j in range(-i, i + 1):
            if direction == "down":
                c.put(10 + j, 13 - i, BLACK)
            elif direction == "up":
                c.put(10 + j, 6 + i, BLACK)
            elif direction == "right":
                c.put(13 - i, 10 + j, BLACK)
            else:
                c.put(6 + i, 10 + j, BLACK)


def check_box(c, on):
    c.rect(4, 4, 15, 15, WHITE, fill=True)
    c.rect(4, 4, 15, 15, DARK)
    if on:
        c.line(6, 10, 9, 13, BLACK)
        c.line(9, 13, 14, 6, BLACK)
        c.line(6, 9, 9, 12, BLACK)
        c.line(9, 12, 14, 5, BLACK)


def folder(c, open_):
    c.rect(2, 5, 8, 7, YELLOW, fill=True)
    c.rect(2, 7, 17, 15, YELLOW, fill=True)
    c.rect(2, 7, 17, 15, DARK)
    if open_:
        c.line(4, 10, 17, 10, DARK)


def expand_box(c, open_):
    c.rect(5, 5, 13, 13, WHITE, fill=True)
    c.rect(5, 5, 13, 13, GREY)
    c.line(7, 9, 11, 9, BLACK)
    if not open_:
        c.line(9, 7, 9, 11, BLACK)


def connector(c, kind):
    # Tree lines: 409 an end corner, 410 a branch, 411 a straight line.
    c.line(9, 0, 9, 9 if kind == 409 else 19, GREY)
    if kind in (409, 410):
        c.line(9, 9, 19, 9, GREY)


def transport(c, kind):
    if kind == "play":
        for i in range(8):
            c.line(6, 4 + i // 2, 6 + i, 4 + i // 2, BLACK)
            c.line(6, 15 - i // 2, 6 + i, 15 - i // 2, BLACK)
        c.rect(6, 4, 7, 15, BLACK, fill=True)
    elif kind == "stop":
        c.rect(5, 5, 14, 14, BLACK, fill=True)
    elif kind == "pause":
        c.rect(5, 5, 8, 14, BLACK, fill=True)
        c.rect(11, 5, 14, 14, BLACK, fill=True)
    elif kind == "record":
        for y in range(20):
            for x in range(20):
                if (x - 9.5) ** 2 + (y - 9.5) ** 2 <= 25:
                    c.put(x, y, (200, 0, 0))
    elif kind == "begin":
        c.rect(4, 5, 5, 14, BLACK, fill=True)
        arrow(c, "left")
    elif kind == "end":
        c.rect(14, 5, 15, 14, BLACK, fill=True)
        arrow(c, "right")


def hue(c, index):
    r, g, b = colorsys.hsv_to_rgb((index - 520) / 40.0, 1.0, 1.0)
    c.rect(3, 3, 15, 15, (int(r * 255), int(g * 255), int(b * 255)), fill=True)
    c.rect(3, 3, 15, 15, DARK)


PICTURES = {
    0: lambda c: arrow(c, "left"),
    1: lambda c: arrow(c, "right"),
    2: lambda c: arrow(c, "down"),
    3: lambda c: arrow(c, "up"),
    4: lambda c: folder(c, False),
    5: lambda c: folder(c, True),
    34: lambda c: arrow(c, "right"),
    35: lambda c: arrow(c, "left"),
    100: lambda c: transport(c, "play"),
    101: lambda c: transport(c, "stop"),
    102: lambda c: transport(c, "pause"),
    103: lambda c: transport(c, "record"),
    104: lambda c: transport(c, "begin"),
    105: lambda c: transport(c, "end"),
    117: lambda c: check_box(c, False),
    118: lambda c: check_box(c, True),
    240: lambda c: expand_box(c, False),
    241: lambda c: expand_box(c, True),
    409: lambda c: connector(c, 409),
    410: lambda c: connector(c, 410),
    411: lambda c: connector(c, 411),
    412: lambda c: expand_box(c, False),
    413: lambda c: expand_box(c, True),
}


def build():
    pixels = [KEY] * (WIDTH * HEIGHT)
    for index in range(CELLS):
        c = Cell(pixels, index)
        if index in PICTURES:
            PICTURES[index](c)
        elif 520 <= index <= 559:
            hue(c, index)
        else:
            c.rect(1, 1, 14, 14, (170, 170, 170))
        code = (0xC3, (index >> 8) & 0xFF, index & 0xFF)
        for y in range(16, 20):
            for x in range(16, 20):
                pixels[(c.y0 + y) * WIDTH + c.x0 + x] = code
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
    write_tga(sys.argv[1] if len(sys.argv) > 1 else "data/textures/icons.tga", build())
