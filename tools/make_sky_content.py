#!/usr/bin/env python3
"""Writes the environment's sky content of data/:

    materials/sky_cloudy.dds, textures/sky_cloudy.dds
        the sky dome's texture (both paths name it), 256 x 128 A8R8G8B8: a
        blue gradient, pale at the horizon (the bottom row), with soft
        clouds of value noise
    materials/kyr/ambients/cubemap_overcast.dds
        the ambient cube map of the editor's previews and the client's
        models, six faces of 32 x 32 A8R8G8B8 (+x, -x, +y, -y, +z, -z):
        an overcast grey, bright above, dark below

sky_textures(files) fills a dict of path -> bytes, the hook through which
the world's render content generator (tools/make_world_render_content.py)
takes them. Integer arithmetic only: the same bytes on every machine.
Run: python3 tools/make_sky_content.py   (--check compares the committed
files with a fresh run)."""
import os
import struct
import sys

from generated_files import write_or_check

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
SKY_WIDTH, SKY_HEIGHT = 256, 128
CUBE_SIZE = 32


def dds_header(width, height, caps, caps2):
    return struct.pack("<4sIIIIIII44xIIIIIIII5I", b"DDS ", 124, 0x1007, height, width, 0, 0, 0,
                       32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, caps, caps2, 0, 0, 0)


def bgra(pixels):
    return b"".join(struct.pack("<BBBB", b, g, r, a) for (r, g, b, a) in pixels)


def lattice(ix, iy, seed):
    """A value 0 ... 255 for a lattice point (an integer hash)."""
    h = (ix * 374761393 + iy * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return (h ^ (h >> 16)) & 0xFF


def noise(x, y, cell, seed):
    """Value noise 0 ... 255, bilinear between lattice points, wrapping
    around the sky's width."""
    cells_x = SKY_WIDTH // cell
    ix, iy, fx, fy = x // cell, y // cell, x % cell, y % cell
    a = lattice(ix % cells_x, iy, seed)
    b = lattice((ix + 1) % cells_x, iy, seed)
    c = lattice(ix % cells_x, iy + 1, seed)
    d = lattice((ix + 1) % cells_x, iy + 1, seed)
    top = a * (cell - fx) + b * fx
    bottom = c * (cell - fx) + d * fx
    return (top * (cell - fy) + bottom * fy) // (cell * cell)


def sky_pixel(x, y):
    t = y * 255 // (SKY_HEIGHT - 1)  # 0 at the zenith, 255 at the horizon
    r, g, b = 60 + 140 * t // 255, 110 + 110 * t // 255, 200 + 40 * t // 255
    n = (noise(x, y, 32, 1) * 2 + noise(x, y, 8, 2)) // 3
    cloud = max(0, n - 120) * 2  # 0 ... 270: thin wisps, a few denser clouds
    cloud = min(cloud, 230) * (255 - t // 2) // 255
    mix = lambda c: c + (245 - c) * cloud // 255
    return (mix(r), mix(g), mix(b), 255)


def sky():
    pixels = [sky_pixel(x, y) for y in range(SKY_HEIGHT) for x in range(SKY_WIDTH)]
    return dds_header(SKY_WIDTH, SKY_HEIGHT, 0x1000, 0) + bgra(pixels)


def cube_face(face):
    """Brightness by the height of each texel's direction: the +y face
    bright, -y dark, the sides a gradient from top to bottom."""
    out = []
    for y in range(CUBE_SIZE):
        for x in range(CUBE_SIZE):
            if face == 2:
                v = 215
            elif face == 3:
                v = 70
            else:
                v = 200 - 120 * y // (CUBE_SIZE - 1)
            out.append((v, v, v + 8, 255))
    return out


def cubemap():
    body = b"".join(bgra(cube_face(f)) for f in range(6))
    # Complex texture, a cube map with all six faces.
    return dds_header(CUBE_SIZE, CUBE_SIZE, 0x1008, 0xFE00) + body


def sky_textures(files):
    image = sky()
    files["materials/sky_cloudy.dds"] = image
    files["textures/sky_cloudy.dds"] = image
    files["materials/kyr/ambients/cubemap_overcast.dds"] = cubemap()


def main():
    files = {}
    sky_textures(files)
    return write_or_check(ROOT, files, "make_sky_content.py", "--check" in sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
