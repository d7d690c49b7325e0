#!/usr/bin/env python3
"""Writes the terrain's textures into a run folder (made by the build, not
committed):

    python3 tools/make_terrain_content.py RUN_FOLDER

- textures/kyr/terrain/{grass,dirt,rock,sand}.tga: 128 x 128 patterns, one
  base colour each with a seeded speckle, tiling (the layers repeat them
  eight times across a sector);
- textures/kyr/nature/grass/grass_a.tga: the grass atlas, 4 columns x 8 rows
  of 64 x 64 sprites (sprite n in column n mod 4, row n / 4, row 0 at the
  top), blades on a transparent ground. The 4 x 4 texels in each sprite's
  bottom-left corner are an opaque colour patch that encodes its number:
  red = 8 n, green = 255 - 8 n, blue = 64, so a test that reads a drawn
  sprite back knows which one it saw.

The materials that name these files are committed under data/materials/.
Standard library only; the same bytes on every run.
"""
import os
import random
import struct
import sys

PATTERNS = {
    "grass": (70, 120, 40),
    "dirt": (110, 80, 50),
    "rock": (120, 120, 115),
    "sand": (200, 180, 130),
}
SIZE = 128
SPRITE = 64


def tga(width, height, rows, alpha):
    """An uncompressed TGA, top row first; rows hold (r, g, b, a) tuples."""
    bits = 32 if alpha else 24
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, bits, 0x28 if alpha else 0x20)
    out = bytearray(header)
    for row in rows:
        for r, g, b, a in row:
            out += bytes((b, g, r, a) if alpha else (b, g, r))
    return bytes(out)


def pattern(name):
    rng = random.Random(name)
    base = PATTERNS[name]
    rows = []
    for _ in range(SIZE):
        row = []
        for _ in range(SIZE):
            d = rng.randint(-18, 18)
            row.append(tuple(max(0, min(255, c + d)) for c in base) + (255,))
        rows.append(row)
    return tga(SIZE, SIZE, rows, False)


def sprite_texel(n, x, y, rng_values):
    """Texel (x, y) of sprite n, y = 0 at the top."""
    if x < 4 and y >= SPRITE - 4:
        return (8 * n, 255 - 8 * n, 64, 255)
    # Blades: thin wedges from the bottom, one per eighth of the width.
    for k in range(8):
        centre = 4 + k * 8 + rng_values[k]
        top = 8 + (rng_values[k] * 3 + n) % 24
        if y >= top:
            half = 1 + (y - top) * 2 // (SPRITE - top)
            if abs(x - centre) <= half:
                shade = 90 + (y - top) * 100 // (SPRITE - top)
                return (40 + n * 2, shade + 40, 30, 255)
    return (0, 0, 0, 0)


def grass_atlas():
    rows = []
    for sy in range(8):
        lines = [[] for _ in range(SPRITE)]
        for sx in range(4):
            n = sy * 4 + sx
            rng = random.Random(1000 + n)
            values = [rng.randint(0, 3) for _ in range(8)]
            for y in range(SPRITE):
                lines[y] += [sprite_texel(n, x, y, values) for x in range(SPRITE)]
        rows += lines
    return tga(4 * SPRITE, 8 * SPRITE, rows, True)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    with open(path, "wb") as f:
        f.write(data)


def main(args):
    if len(args) != 1:
        print(__doc__)
        return 2
    root = args[0]
    for name in PATTERNS:
        write(os.path.join(root, "textures", "kyr", "terrain", name + ".tga"), pattern(name))
    write(os.path.join(root, "textures", "kyr", "nature", "grass", "grass_a.tga"), grass_atlas())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
