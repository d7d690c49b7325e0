#!/usr/bin/env python3
"""Makes the game's named fonts with our own tool_fontgen.

    make_fonts.py LIST OUT_DIR TOOL_FONTGEN [FACE_DIR]

For every line of LIST (name, face file, size in pixels, switches) it draws
the characters 33 to 255 with ImageMagick (one call for all of them), builds
the linear font image tool_fontgen reads (the characters side by side on one
baseline, separated by fully transparent columns), runs tool_fontgen on it
under Wine, and converts <name>_sorted.tga into <name>.dds, uncompressed.
OUT_DIR then holds <name>.txt and <name>.dds of every font; the images in
between are removed.

Rules of the linear image, from how tool_fontgen cuts it into glyphs:
  * between two characters at least 1 fully transparent column (3 with -o:
    the outline inks every neighbour of ink);
  * no fully transparent column inside a character (the two dots of a
    diaeresis, the strokes of a double quote): such columns get an alpha-1
    pixel on the filler row, a row inside the letters' rows;
  * every code owns ink: a code that draws nothing (controls, no-break
    space, soft hyphen) gets one alpha-1 pixel on that row.
"""
import os
import shutil
import struct
import subprocess
import sys

FIRST, LAST = 33, 255
# Cells a row of the drawing: ImageMagick refuses very wide images.
PER_ROW = 32
DEFAULT_FACES = "/usr/share/fonts/truetype/dejavu"


def convert_program():
    # The real ImageMagick, not a wrapper that may stand in front of it.
    return "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"


def read_list(path):
    fonts = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if len(fields) < 3:
                continue
            fonts.append((fields[0], fields[1], int(fields[2]), fields[3:]))
    return fonts


def draw_coverage(face, size):
    """Every character in its own cell, PER_ROW cells a row, all on the same
    baseline within their cells: (coverage bytes, image width, cell width,
    cell height, baseline)."""
    cell, height, base = size * 3, size * 2 + 4, int(size * 1.5) + 2
    count = LAST - FIRST + 1
    rows = (count + PER_ROW - 1) // PER_ROW
    mvg = ['font "%s"' % face, "font-size %d" % size, "fill white"]
    for i, code in enumerate(range(FIRST, LAST + 1)):
        text = chr(code).replace("\\", "\\\\").replace('"', '\\"')
        mvg.append('text %d,%d "%s"' % ((i % PER_ROW) * cell + size // 2, (i // PER_ROW) * height + base, text))
    width = cell * PER_ROW
    run = subprocess.run([convert_program(), "-size", "%dx%d" % (width, height * rows), "xc:black",
                          "-draw", "\n".join(mvg), "-depth", "8", "gray:-"], capture_output=True)
    if run.returncode != 0 or len(run.stdout) != width * height * rows:
        raise RuntimeError("ImageMagick could not draw %s: %s" % (face, run.stderr.decode("utf-8", "replace")))
    return run.stdout, width, cell, height, base


def linear_image(coverage, width, cell, height, base, gap, filler_rgb):
    """Columns of ARGB pixels, characters in code order."""
    filler_row = base - 2
    filler = (1 << 24) | filler_rgb

    def alpha(i, x, y):
        return coverage[((i // PER_ROW) * height + y) * width + (i % PER_ROW) * cell + x]

    columns = [[0] * height for _ in range(gap)]
    for i in range(LAST - FIRST + 1):
        inked = [x for x in range(cell) if any(alpha(i, x, y) for y in range(height))]
        if not inked:
            column = [0] * height
            column[filler_row] = filler
            columns.append(column)
        else:
            for x in range(inked[0], inked[-1] + 1):
                column = [(alpha(i, x, y) << 24) | 0xFFFFFF if alpha(i, x, y) else 0 for y in range(height)]
                if not any(column):
                    column[filler_row] = filler
                columns.append(column)
        columns.extend([0] * height for _ in range(gap))
    return columns


def write_tga(path, columns, height):
    width = len(columns)
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    rows = bytearray()
    for y in range(height):
        for column in columns:
            rows += struct.pack("<I", column[y])
    with open(path, "wb") as f:
        f.write(header)
        f.write(rows)


def make_font(name, face, size, switches, out_dir, tool):
    coverage, width, cell, height, base = draw_coverage(face, size)
    outline = "-o" in switches or "-so" in switches
    # With the outline the filler turns opaque: black keeps it in the ring's colour.
    columns = linear_image(coverage, width, cell, height, base, 3 if outline else 1, 0 if outline else 0xFFFFFF)
    image = os.path.join(out_dir, name + ".tga")
    write_tga(image, columns, height)
    # The tool works in its run folder: the image goes by its full path (drive
    # Z: is the Unix root under Wine), and the font is written beside it.
    windows_image = "Z:" + image.replace("/", "\\")
    text = os.path.join(out_dir, name + ".txt")
    sorted_image = os.path.join(out_dir, name + "_sorted.tga")
    # Wine now and then fails to start a program while a parallel build starts
    # many: such a run leaves no font and no output, and is made again.
    for attempt in range(1, 4):
        run = subprocess.run(["wine", tool, windows_image] + switches, cwd=out_dir, capture_output=True,
                             stdin=subprocess.DEVNULL)
        if os.path.exists(text) and os.path.exists(sorted_image):
            break
        sys.stderr.write("make_fonts: run %d for %s left no font (exit code %d)\n%s%s" % (
            attempt, name, run.returncode, run.stdout.decode("latin-1", "replace")[-2000:],
            run.stderr.decode("latin-1", "replace")[-2000:]))
    else:
        raise RuntimeError("tool_fontgen made no font for %s" % name)
    subprocess.run([convert_program(), sorted_image, "-define", "dds:compression=none",
                    "-define", "dds:mipmaps=0", os.path.join(out_dir, name + ".dds")], check=True)
    os.remove(image)
    os.remove(sorted_image)


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    fonts = read_list(argv[1])
    out_dir, tool = os.path.abspath(argv[2]), os.path.abspath(argv[3])
    faces = argv[4] if len(argv) > 4 else DEFAULT_FACES
    os.makedirs(out_dir, exist_ok=True)
    for name, face, size, switches in fonts:
        path = os.path.join(faces, face)
        if not os.path.exists(path):
            sys.stderr.write("make_fonts: no face %s (install fonts-dejavu-core)\n" % path)
            return 1
        make_font(name, path, size, switches, out_dir, tool)
        print("make_fonts: %s from %s at %d pixels %s" % (name, face, size, " ".join(switches)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
