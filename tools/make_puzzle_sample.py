#!/usr/bin/env python3
"""Writes data/tests/puzzle_a/sample.data, a state file of the tile puzzle:
exactly 2176 bytes, the 544 places (layer x 136 + column x 8 + row) as
little-endian signed 32-bit values, -1 for an empty place. The board is a
pyramid of 180 tiles: layer 0 columns 2-14 (rows 0-7), layer 1 columns 4-12
(rows 1-6), layer 2 columns 6-10 (rows 2-5), layer 3 column 8 (rows 3-4);
tile value (column + row + layer) mod 36.
Run: python3 tools/make_puzzle_sample.py"""
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LAYERS = [(2, 14, 0, 7), (4, 12, 1, 6), (6, 10, 2, 5), (8, 8, 3, 4)]


def board():
    places = [-1] * 544
    for layer, (c0, c1, r0, r1) in enumerate(LAYERS):
        for c in range(c0, c1 + 1):
            for r in range(r0, r1 + 1):
                places[layer * 136 + c * 8 + r] = (c + r + layer) % 36
    return places


def main():
    path = os.path.join(ROOT, "data", "tests", "puzzle_a", "sample.data")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(struct.pack("<544i", *board()))
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
