#!/usr/bin/env python3
"""Writes media files the programs load by fixed names. One function per file
(later work adds its own beside them):

  data/textures/sky_cloudy.dds   a small cloudy-sky cube map (six 32 x 32
                                 faces, 32-bit, no mip levels): blue above,
                                 grey-white sides with seeded clouds, dark below

Usage: python3 tools/make_program_media.py [repository root]
"""
import os
import random
import struct
import sys


def dds_cube(size, face_pixels):
    """An uncompressed A8R8G8B8 cube map; face_pixels(face, x, y) -> (r, g, b)."""
    fields = [124, 0x100F, size, size, size * 4, 0, 0] + [0] * 11
    fields += [32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000]
    fields += [0x1008, 0xFE00, 0, 0, 0]
    header = b"DDS " + struct.pack("<31I", *fields)
    faces = bytearray()
    for face in range(6):  # +x, -x, +y, -y, +z, -z
        for y in range(size):
            for x in range(size):
                r, g, b = face_pixels(face, x, y)
                faces += bytes((b, g, r, 255))
    return header + bytes(faces)


def sky_cloudy_dds():
    rnd = random.Random(2026)
    clouds = [[rnd.random() for _ in range(32)] for _ in range(32)]

    def pixel(face, x, y):
        if face == 2:  # up
            return 90, 130, 200
        if face == 3:  # down
            return 40, 44, 50
        t = y / 31.0  # sides: sky at the top to haze at the horizon
        c = clouds[y][x] * (1.0 - t)
        base = (110 + 100 * t, 140 + 80 * t, 200 + 30 * t)
        return tuple(min(255, int(v + 60 * c)) for v in base)

    return dds_cube(32, pixel)


FILES = [
    ("textures/sky_cloudy.dds", sky_cloudy_dds),
]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    data = os.path.join(root, "data")
    for path, make in FILES:
        target = os.path.join(data, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()
