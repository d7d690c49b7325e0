#!/usr/bin/env python3
"""Writes the effect designer's patch atlases into a run folder (made by the
build, not committed):

  materials/kyr/sfx/particles_64x64.tga     2048 x 2048, 32 x 32 cells of 64 x 64
  materials/kyr/sfx/particles_64x64_b.tga   the same with another patch blue

Cell n (column n & 31, row n >> 5) has the colour of the particle atlas's
cell n (materials/kyr/sfx/particles_64x64.dds: red column / 31, green
row / 31, blue 0.5), opaque inside a disc of radius 28 around the cell's
centre and clear outside it, and an 8 x 8 index patch at (28, 28) inside
the cell in the colour (n & 255, 0x80 | n >> 8, blue), blue 0xA0 in the
first atlas and 0x50 in the second, so a test can read back which cell was
copied. 32-bit run-length TGA files stored top-down.

Usage: python3 tools/make_effect_editor_atlases.py RUN_FOLDER
"""
import math
import os
import struct
import sys

CELLS = 32
CELL = 64
RADIUS = 28.0
PATCH_AT = 28
PATCH = 8
FILES = [("particles_64x64.tga", 0xA0), ("particles_64x64_b.tga", 0x50)]


def q(value):
    return int(round(value * 255.0))


def cell_colour(n):
    return q((n & 31) / 31.0), q((n >> 5) / 31.0), q(0.5)


def disc_span(v):
    """The first and the end column of the disc on cell row v."""
    dy = v + 0.5 - CELL / 2.0
    if abs(dy) >= RADIUS:
        return 0, 0
    half = math.sqrt(RADIUS * RADIUS - dy * dy)
    first = int(math.ceil(CELL / 2.0 - half - 0.5))
    return first, int(math.floor(CELL / 2.0 + half - 0.5)) + 1


def cell_runs(n, v, blue):
    """The runs (pixel, count) of cell row v of cell n."""
    r, g, b = cell_colour(n)
    clear, solid = bytes((b, g, r, 0)), bytes((b, g, r, 255))
    first, end = disc_span(v)
    runs = [(clear, first), (solid, end - first), (clear, CELL - end)]
    if PATCH_AT <= v < PATCH_AT + PATCH:
        patch = bytes((blue, 0x80 | (n >> 8), n & 255, 255))
        runs = [(clear, first), (solid, PATCH_AT - first), (patch, PATCH), (solid, end - PATCH_AT - PATCH),
                (clear, CELL - end)]
    return [run for run in runs if run[1] > 0]


def packets(runs):
    out = bytearray()
    for pixel, count in runs:
        while count > 0:
            n = min(count, 128)
            out += bytes((0x80 | (n - 1),)) + pixel
            count -= n
    return out


def atlas(blue):
    size = CELLS * CELL
    # Image descriptor 0x28: 8 alpha bits, first row at the top.
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, size, size, 32, 0x28)
    body = bytearray()
    for y in range(size):
        runs = []
        for column in range(CELLS):
            runs += cell_runs((y // CELL) * CELLS + column, y % CELL, blue)
        body += packets(runs)
    return header + bytes(body)


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    folder = os.path.join(argv[1], "materials", "kyr", "sfx")
    os.makedirs(folder, exist_ok=True)
    for name, blue in FILES:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(atlas(blue))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
