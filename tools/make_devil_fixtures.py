#!/usr/bin/python3
"""Image fixtures of the image library's tests, made with ImageMagick from
one known pattern: PSDs (8-bit RGB and RGBA, 16-bit RGB, grey; raw and RLE)
and the same pattern as PNG, BMP and JPG, and as a run-length TGA of our own; and large.psd, a 2048 x 2048
RLE PSD of bands and noise for the benchmark.

The pattern, 16 x 8: pixel (x, y) is (16x, 32y, 255 - 16x); in the RGBA
files the 4 x 2 block at the top left is fully transparent. The grey
pattern is 16x + y. Nothing here is committed: the build writes them.

usage: make_devil_fixtures.py OUTPUT_FOLDER [CONVERT]
"""
import os
import subprocess
import sys

W, H = 16, 8


def rgba_pattern():
    b = bytearray()
    for y in range(H):
        for x in range(W):
            b += bytes((x * 16, y * 32, 255 - x * 16, 0 if (x < 4 and y < 2) else 255))
    return bytes(b)


def grey_pattern():
    return bytes(x * 16 + y for y in range(H) for x in range(W))


def pattern_tga():
    """The RGBA pattern as a run-length 32-bit TGA stored bottom-up (written
    here: the ImageMagick here marks its TGA rows bottom-up but writes them
    top first)."""
    import struct
    rgba = rgba_pattern()
    out = bytearray(struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, W, H, 32, 8))
    for y in reversed(range(H)):
        x = 0
        while x < W:
            n = 1
            at = (y * W + x) * 4
            while x + n < W and n < 128 and rgba[at + 4 * n:at + 4 * n + 4] == rgba[at:at + 4]:
                n += 1
            r, g, b, a = rgba[at:at + 4]
            out += bytes((0x80 | (n - 1), b, g, r, a))
            x += n
    return bytes(out)


def large_pattern():
    """2048 x 2048 RGB: runs of equal pixels and seeded noise, as artwork has."""
    import random
    rnd = random.Random(2048)
    rows = []
    for band in range(16):
        flat = bytes((band * 16, 128, 255 - band * 16)) * 2048
        noisy = bytes(rnd.getrandbits(8) for _ in range(2048 * 3))
        rows.append((flat * 96) + (noisy * 32))
    return b"".join(rows)


# (file, source, options)
VARIANTS = [
    ("rgb8_raw.psd", "rgba", ["-alpha", "off", "-depth", "8", "-compress", "None"]),
    ("rgb8_rle.psd", "rgba", ["-alpha", "off", "-depth", "8", "-compress", "RLE"]),
    ("rgba8_raw.psd", "rgba", ["-depth", "8", "-compress", "None"]),
    ("rgba8_rle.psd", "rgba", ["-depth", "8", "-compress", "RLE"]),
    ("rgb16_raw.psd", "rgba", ["-alpha", "off", "-depth", "16", "-compress", "None"]),
    ("rgb16_rle.psd", "rgba", ["-alpha", "off", "-depth", "16", "-compress", "RLE"]),
    ("grey8_raw.psd", "gray", ["-type", "Grayscale", "-compress", "None"]),
    ("grey8_rle.psd", "gray", ["-type", "Grayscale", "-compress", "RLE"]),
    ("pattern.png", "rgba", []),
    ("pattern.bmp", "rgba", ["-alpha", "off"]),
    ("pattern.jpg", "rgba", ["-alpha", "off", "-quality", "95"]),
]


def main():
    out = sys.argv[1]
    convert = sys.argv[2] if len(sys.argv) > 2 else "convert"
    os.makedirs(out, exist_ok=True)
    sources = {"rgba": os.path.join(out, "pattern.rgba"), "gray": os.path.join(out, "pattern.gray")}
    with open(sources["rgba"], "wb") as f:
        f.write(rgba_pattern())
    with open(sources["gray"], "wb") as f:
        f.write(grey_pattern())
    large = os.path.join(out, "large.rgb")
    with open(large, "wb") as f:
        f.write(large_pattern())
    subprocess.run([convert, "-size", "2048x2048", "-depth", "8", "rgb:" + large, "-compress", "RLE",
                    os.path.join(out, "large.psd")], check=True)
    os.remove(large)
    with open(os.path.join(out, "pattern.tga"), "wb") as f:
        f.write(pattern_tga())
    for name, source, options in VARIANTS:
        target = os.path.join(out, name)
        if os.path.exists(target):
            os.remove(target)
        cmd = [convert, "-size", "%dx%d" % (W, H), "-depth", "8", "%s:%s" % (source, sources[source])]
        subprocess.run(cmd + options + [target], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
