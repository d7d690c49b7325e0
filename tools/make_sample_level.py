#!/usr/bin/env python3
"""Writes the sample level in its two sizes.

    python3 tools/make_sample_level.py                  the small level into data/maps/kyr/level_a/
    python3 tools/make_sample_level.py --size play DIR  the play-size level into DIR
    python3 tools/make_sample_level.py --check          the small level made anew equals the committed one,
                                                        and so do the editors' neutral environment files

The editors' neutral environment (data/maps/environment_editor_neutral.txt
and its day environment_editor_neutral.day, for the creature and entity
plug-ins' previews) is written with the small level.

small: 3 x 2 sectors (144 x 96 m), committed in data/maps/kyr/level_a/; the
       build copies it to build/run/maps/kyr/level_small/ for the tests.
play:  24 x 8 sectors (1152 x 384 m) with the game's start point on a flat
       clearing; made by the build (target sample_level) into
       build/run/maps/kyr/level_a/, the folder the game and the editor open.
Both have sectors of 16 squares of 3 m and 4 lookup texels per square (64
lookups and 48 m per sector), which the grass, the world editor's map
display, its bitmaps and its sector records assume.

Rules for whoever adds a level file:
- One function per file, listed in LEVEL_FILES; it takes the Level and gives
  the file's bytes. Sizes come from the Level, never from constants.
- Files that a level names by a run-folder path (the days under
  maps\\kyr\\level_a\\days\\, materials) must come out identical in both
  sizes, so that the small copy in level_small resolves them too.
- Standard library only. Randomness only from level.rng(file name), one
  fixed seed per file, so that a new file changes no other file's bytes.
  Floats only through + - * / and comparisons (no math library functions,
  whose last bit may differ between machines): the same bytes on every run.
- Text files as our Save writes them: block_text() gives UTF-16 LE with
  byte-order mark, tab indentation, CR LF. Our saver indents a block's
  braces like its lines: a top-level block is "\t{", its lines "\t...",
  "\t}".
"""
import os
import random
import struct
import sys
import tempfile
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
COMMITTED = os.path.join(ROOT, "data", "maps", "kyr", "level_a")
SEED = 57


class Level:
    """The size of one level and where its few fixed places lie (metres)."""

    SECTOR_SQUARES = 16
    SQUARE_SIZE = 3.0
    LOOKUPS_PER_SQUARE = 4

    def __init__(self, name, sectors_x, sectors_z, water_material, start=None):
        self.name = name
        self.width = sectors_x * self.SECTOR_SQUARES  # squares
        self.height = sectors_z * self.SECTOR_SQUARES
        self.metres_x = self.width * self.SQUARE_SIZE
        self.metres_z = self.height * self.SQUARE_SIZE
        self.water_material = water_material
        self.start = start  # the game's start point (x, y, z), or None

    def rng(self, file_name):
        return random.Random(SEED * 1000003 + zlib.crc32(file_name.encode("ascii")))

    def valley_z(self, x, noise):
        """Centre line of the river valley across the map (it runs along x)."""
        return self.metres_z * 0.58 + self.metres_z * 0.1 * (noise.at(x, 0.0) * 2.0 - 1.0)


SIZES = {
    "small": Level("small", 3, 2, ""),
    "play": Level("play", 24, 8, ">materials\\kyr\\water\\river\\water_lake_global.material",
                  start=(1094.22, 6.56, 75.04)),
}


def block_text(lines):
    """Lines (with their tab indentation) as our saver writes them."""
    return ("\ufeff" + "".join(line + "\r\n" for line in lines)).encode("utf-16-le")


def smooth(t):
    return t * t * (3.0 - 2.0 * t)


class ValueNoise:
    """Smoothly interpolated random values on a square lattice, 0 ... 1."""

    def __init__(self, rng, cell, extent_x, extent_z):
        self.cell = cell
        self.nx = int(extent_x / cell) + 2
        self.nz = int(extent_z / cell) + 2
        self.values = [rng.random() for _ in range(self.nx * self.nz)]

    def at(self, x, z):
        gx, gz = x / self.cell, z / self.cell
        ix, iz = min(int(gx), self.nx - 2), min(int(gz), self.nz - 2)
        fx, fz = smooth(gx - ix), smooth(gz - iz)
        v = self.values
        a = v[ix + iz * self.nx] + (v[ix + 1 + iz * self.nx] - v[ix + iz * self.nx]) * fx
        b = v[ix + (iz + 1) * self.nx] + (v[ix + 1 + (iz + 1) * self.nx] - v[ix + (iz + 1) * self.nx]) * fx
        return a + (b - a) * fz


# --- Level files --------------------------------------------------------------

def map_info(level):
    """mapinfo.txt: the map's size and sector grid."""
    return block_text([
        "\t{",
        "\taddlookuptexelspersquare: %d" % level.LOOKUPS_PER_SQUARE,
        "\taddmapwidth: %d" % level.width,
        "\taddmapheight: %d" % level.height,
        "\taddsectorwidth: %d" % level.SECTOR_SQUARES,
        "\taddsectorheight: %d" % level.SECTOR_SQUARES,
        "\taddsquaresize: %f" % level.SQUARE_SIZE,
        "\twatermaterial: %s" % level.water_material,
        "\t}",
    ])


CLEARING_HEIGHT = 6.0
CLEARING_FLAT = 24.0   # radius of the flat ground around the start point
CLEARING_BLEND = 48.0  # radius where the hills are whole again
VALLEY_FLOOR = -6.0
VALLEY_HALF_WIDTH = 36.0
HEIGHT_LIMIT = 88.0    # rays from off the map enter a box of +-100 m


def ground_height(level, x, z, hills, detail, meander):
    h = 4.0 + 36.0 * hills.at(x, z) + 6.0 * detail.at(x, z)
    d = z - level.valley_z(x, meander)
    d = -d if d < 0.0 else d
    if d < VALLEY_HALF_WIDTH:
        h = VALLEY_FLOOR + (h - VALLEY_FLOOR) * smooth(d / VALLEY_HALF_WIDTH)
    if level.start:
        dx, dz = x - level.start[0], z - level.start[2]
        r2 = dx * dx + dz * dz
        if r2 <= CLEARING_FLAT * CLEARING_FLAT:
            h = CLEARING_HEIGHT
        elif r2 < CLEARING_BLEND * CLEARING_BLEND:
            t = (r2 - CLEARING_FLAT * CLEARING_FLAT) / (CLEARING_BLEND * CLEARING_BLEND - CLEARING_FLAT * CLEARING_FLAT)
            h = CLEARING_HEIGHT + (h - CLEARING_HEIGHT) * smooth(t)
    return max(-HEIGHT_LIMIT, min(HEIGHT_LIMIT, h))


def terrain_height(level):
    """level.terrain_height: (width + 1) x (height + 1) little-endian floats,
    row 0 first: value-noise hills, a valley for the rivers, and around the
    start point a clearing flat at 6 m."""
    rng = level.rng("level.terrain_height")
    hills = ValueNoise(rng, 96.0, level.metres_x, level.metres_z)
    detail = ValueNoise(rng, 24.0, level.metres_x, level.metres_z)
    meander = ValueNoise(rng, 128.0, level.metres_x, 0.0)
    s = level.SQUARE_SIZE
    out = bytearray()
    for z in range(level.height + 1):
        for x in range(level.width + 1):
            out += struct.pack("<f", ground_height(level, x * s, z * s, hills, detail, meander))
    return bytes(out)


LOCATION_TYPES = ["blacksmith", "bridge", "graveyard", "fort", "god", "house", "inn", "location", "merchant",
                  "entrance", "bookmark"]


def locations(level):
    """level.locations: one map location of each type word and one with a
    word the game does not know, spread along the map, and two map pages
    (the west and the east half of the sector grid). The map and bestiary
    panels add theirs here."""
    rng = level.rng("level.locations")
    lines = []
    words = LOCATION_TYPES + ["tower"]
    for i, word in enumerate(words):
        x = level.metres_x * (i + 0.5) / len(words)
        z = level.metres_z * (0.25 + 0.5 * rng.random())
        lines += [
            "addlocation:",
            "\t{",
            "\tname: %s %d" % (word.capitalize(), i),
            "\tposition: %f %f %f" % (x, 0.0, z),
            "\timage: gui\\map\\icon_%s.dds" % word,
            "\ttype: %s" % word,
            "\t}",
        ]
    sectors_x = level.width // level.SECTOR_SQUARES
    sectors_z = level.height // level.SECTOR_SQUARES
    half = sectors_x // 2
    pages = [("West", 0, half), ("East", half, sectors_x - half)]
    for i, (name, first, count) in enumerate(pages):
        lines += [
            "addmap:",
            "\t{",
            "\tname: %s" % name,
            "\timage: gui\\map\\page_%s.dds" % name.lower(),
            "\tsector: %d %d" % (first, 0),
            "\tsector_size: %d %d" % (count, sectors_z),
            "\tpriority: %d" % i,
            "\tmaxzoomlevel: %d" % 3,
            "\t}",
        ]
    return block_text(lines)


# --- Environment, days and rivers ----------------------------------------------

def nested_lines(items, depth):
    """A block of lines and sub-blocks as our saver indents it: the braces
    and lines of a block at `depth` carry `depth` tabs."""
    tabs = "\t" * depth
    out = [tabs + "{"]
    for item in items:
        if isinstance(item, list):
            out += nested_lines(item, depth + 1)
        else:
            out.append(tabs + item)
    out.append(tabs + "}")
    return out


AMBIENT_OUTDOOR, AMBIENT_CAVE = 0, 1
REGIONS = ["meadow", "valley", "caves"]
FIRST_ZONE = 21
# One sector of both sizes whose zone is 7, with the chest "chest_zone7"
# at its centre (the item holders' sector level).
ZONE_7_SECTOR, ZONE_7_ZONE = (1, 1), 7


def sector_cell(level, column, row):
    """(ambient, region, zone) of a sector: three regions across the map from
    west to east; the eastern region's northern half is cave."""
    columns = level.width // level.SECTOR_SQUARES
    rows = level.height // level.SECTOR_SQUARES
    region = column * len(REGIONS) // columns
    ambient = AMBIENT_CAVE if region == len(REGIONS) - 1 and row >= rows // 2 else AMBIENT_OUTDOOR
    zone = ZONE_7_ZONE if (column, row) == ZONE_7_SECTOR else FIRST_ZONE + region
    return ambient, region, zone


DAYS = [  # (ambient, day, name)
    (AMBIENT_OUTDOOR, 0, "clear"),
    (AMBIENT_OUTDOOR, 1, "rain"),
    (AMBIENT_CAVE, 0, "cave"),
]


def day_path(ambient, day):
    return "maps\\kyr\\level_a\\days\\day_%d_%d.day" % (ambient, day)


def environment_txt(level):
    """environment.txt: the ambients "outdoor" (clear and rainy days) and
    "cave", three regions without scripts, every sector's cell (columns
    outer, rows inner)."""
    body = []
    for ambient in (AMBIENT_OUTDOOR, AMBIENT_CAVE):
        days = []
        for a, d, name in DAYS:
            if a == ambient:
                days += ["addday:", ["cName: %s" % name, "cFileName: %s" % day_path(a, d), "cScriptName: "]]
        body += ["addambient:", days]
    for name in REGIONS:
        body += ["addregion:", ["name: %s" % name]]
    cells = []
    for column in range(level.width // level.SECTOR_SQUARES):
        for row in range(level.height // level.SECTOR_SQUARES):
            ambient, region, zone = sector_cell(level, column, row)
            cells += ["sector: %d %d" % (column, row),
                      ["addambient: %d" % ambient, "addregion: %d" % region, "addzone: %d" % zone]]
    body += ["sectordata:", cells]
    return block_text(nested_lines(body, 1))


# A day's curves: channel title -> keys (hour, values). Colours are four
# linear values, the rest one value of the spline (tension, continuity and
# bias 0).
COLOR_CHANNELS = ("Directional color", "Directional color 2", "Directional color 3", "Directional color 4",
                  "Ambient color", "Specular color", "Fog color")
AMBIENT_CHANNELS = ("Directional color", "Dir power", "Directional color 2", "Dir power 2", "Directional color 3",
                    "Dir power 3", "Directional color 4", "Dir power 4", "Ambient color", "Ambient power",
                    "Specular color", "Specular power")
FOG_CHANNELS = ("Fog color", "Fog near", "Fog distance", "Fog height", "Fog height lower", "Fog blend lower",
                "Fog blend upper")
WEATHER_CHANNELS = ("Patch", "Density", "Speed", "Size", "Position", "Life time", "Opacity", "Radius", "Depth",
                    "Height", "Rotation", "Rand dir", "Rendering type")


def flat(value):
    return [(0.0, value), (24.0, value)]


NEUTRAL_DAY = {
    "Directional color": flat((1.0, 1.0, 1.0, 1.0)), "Dir power": flat(1.0),
    "Directional color 2": flat((1.0, 1.0, 1.0, 1.0)), "Dir power 2": flat(0.0),
    "Directional color 3": flat((1.0, 1.0, 1.0, 1.0)), "Dir power 3": flat(0.0),
    "Directional color 4": flat((1.0, 1.0, 1.0, 1.0)), "Dir power 4": flat(0.0),
    "Ambient color": flat((1.0, 1.0, 1.0, 1.0)), "Ambient power": flat(0.3),
    "Specular color": flat((1.0, 1.0, 1.0, 1.0)), "Specular power": flat(0.0),
    "Fog color": flat((0.5, 0.5, 0.5, 1.0)), "Fog near": flat(100.0), "Fog distance": flat(100.0),
    "Fog height": flat(0.0), "Fog height lower": flat(0.0), "Fog blend lower": flat(0.0), "Fog blend upper": flat(0.0),
}


def day_curves(kind):
    c = dict(NEUTRAL_DAY)
    if kind == "clear":
        night, dawn, noon, dusk = (0.25, 0.3, 0.55, 1.0), (1.0, 0.7, 0.5, 1.0), (1.0, 0.98, 0.92, 1.0), (1.0, 0.6, 0.4, 1.0)
        c["Directional color"] = [(0.0, night), (6.0, dawn), (12.0, noon), (18.0, dusk), (24.0, night)]
        c["Dir power"] = [(0.0, 0.2), (6.0, 0.7), (12.0, 1.2), (18.0, 0.7), (24.0, 0.2)]
        c["Directional color 2"] = flat((0.45, 0.5, 0.65, 1.0))
        c["Dir power 2"] = flat(0.25)
        c["Ambient color"] = flat((0.55, 0.6, 0.7, 1.0))
        c["Ambient power"] = [(0.0, 0.15), (12.0, 0.45), (24.0, 0.15)]
        c["Specular power"] = flat(0.3)
        c["Fog color"] = [(0.0, (0.1, 0.12, 0.2, 1.0)), (12.0, (0.62, 0.72, 0.86, 1.0)), (24.0, (0.1, 0.12, 0.2, 1.0))]
        c["Fog near"] = flat(60.0)
        c["Fog distance"] = flat(100.0)
        c["Fog height"] = flat(12.0)
        c["Fog blend lower"] = flat(30.0)
    elif kind == "rain":
        c["Directional color"] = flat((0.6, 0.62, 0.68, 1.0))
        c["Dir power"] = [(0.0, 0.1), (12.0, 0.6), (24.0, 0.1)]
        c["Ambient color"] = flat((0.5, 0.52, 0.58, 1.0))
        c["Ambient power"] = flat(0.35)
        c["Specular power"] = flat(0.6)
        c["Fog color"] = flat((0.42, 0.45, 0.5, 1.0))
        c["Fog near"] = flat(15.0)
        c["Fog distance"] = flat(60.0)
        c["Fog height"] = flat(20.0)
        c["Fog blend lower"] = flat(60.0)
        c["Fog blend upper"] = flat(10.0)
    elif kind == "cave":
        c["Directional color"] = flat((0.5, 0.45, 0.4, 1.0))
        c["Dir power"] = flat(0.1)
        c["Ambient color"] = flat((0.4, 0.42, 0.5, 1.0))
        c["Ambient power"] = flat(0.15)
        c["Fog color"] = flat((0.08, 0.08, 0.1, 1.0))
        c["Fog near"] = flat(5.0)
        c["Fog distance"] = flat(40.0)
    return c


RAIN = {  # the streaks of the rainy day
    "Patch": flat(17.0), "Density": flat(30.0), "Speed": flat(1.5), "Size": flat(1.0), "Position": flat(1.0),
    "Life time": flat(1.5), "Opacity": flat(0.6), "Radius": flat(30.0), "Depth": flat(0.0), "Height": flat(1.2),
    "Rotation": flat(0.1), "Rand dir": flat(0.05), "Rendering type": flat(1.0),
}


def channel_line(title, keys):
    if title in COLOR_CHANNELS:
        kind, nodes = "float_linear4", ["addnode: %f %f %f %f %f" % ((t,) + v) for t, v in keys]
    else:
        kind, nodes = "float_tcb", ["addnode: %f %f %f %f %f" % (t, 0.0, 0.0, 0.0, v) for t, v in keys]
    return ["addtitle: %s" % title, "addskin: 0", "addflags: 0", "addcontrollertype: %s" % kind, "addchannel:", nodes]


def channel_group(title, type_code, channels, curves):
    lines = ["addtitle: %s" % title, "adddescription: ", "addtype: %s" % type_code, "addicon: 0", "addskin: 0",
             "addflags: 0"]
    for channel in channels:
        lines += ["addline:", channel_line(channel, curves[channel])]
    return lines


def day_file(curves, weather=()):
    """A .day file: "addsetdata:" and the channel set of the hours 0 to 24."""
    groups = ["setlength: %f" % 24.0,
              "addgroup:", channel_group("Ambient", "ambi", AMBIENT_CHANNELS, curves),
              "addgroup:", channel_group("Fog", "fogs", FOG_CHANNELS, curves)]
    for title, effect in weather:
        groups += ["addgroup:", channel_group(title, "wthr", WEATHER_CHANNELS, effect)]
    return block_text(nested_lines(["addsetdata:", groups], 1))


def empty_day(level):
    """days/empty.day: every channel of a day at a neutral value; the
    editor's new days start from it."""
    return day_file(NEUTRAL_DAY)


def day_writer(kind):
    def write(level):
        return day_file(day_curves(kind), [("Rain", RAIN)] if kind == "rain" else [])
    write.__doc__ = "days/day_*.day: the %s day." % kind
    return write


RIVER_LEVEL = -4.5       # the water level in the valley
RIVER_SEGMENT = 3.0      # metres per segment
RIVER_SEGMENTS = 3       # segments to each side


def level_rivers(level):
    """level.rivers: one river along the valley's centre line, a key every
    48 m (4 keys in the small level)."""
    rng = level.rng("level.terrain_height")  # the valley's meander, as the heights draw it
    ValueNoise(rng, 96.0, level.metres_x, level.metres_z)
    ValueNoise(rng, 24.0, level.metres_x, level.metres_z)
    meander = ValueNoise(rng, 128.0, level.metres_x, 0.0)
    keys = []
    step = 48.0 if level.metres_x > 400.0 else 40.0
    x, k = 12.0, 0
    while x < level.metres_x:
        keys.append("addnode: %f %f %f %f %f %f %f %f" % (
            float(k), 0.0, 0.0, 0.0, x, RIVER_LEVEL, level.valley_z(x, meander), RIVER_SEGMENT))
        x, k = x + step, k + 1
    geometry = ["segments_per_width: %d" % RIVER_SEGMENTS, "wave_amplitude: %f" % 0.05, "wave_frequency: %f" % 6.0,
                "wave_reflection_multiplier1: %f" % 0.1, "wave_reflection_multiplier2: %f" % 0.1,
                "wave_reflection_brightness: %f" % 2.0, "wave_specular_brightness: %f" % 2.0,
                "wave_specular_power: %f" % 100.0, "wave_color: %f %f %f" % (0.17, 0.28, 0.27),
                "wave_distortion: %f" % 0.2,
                "addmaterial: >materials\\kyr\\water\\river\\water_lake.material",
                "adddata:", keys]
    return block_text(nested_lines(["addgeometry:", geometry], 1))


# --- Terrain layers ------------------------------------------------------------
# Four layers: 0 grass (two grass kinds and a size range), 1 dirt, 2 rock,
# 3 sand. Masks come from the height field, one value per square (4 x 4
# texels): sand on the valley floor, rock on steep squares, dirt on the
# slopes between, grass (the base, full everywhere) elsewhere.

TERRAIN_MATERIALS = [
    "materials\\kyr\\terrain\\grass.material",
    "materials\\kyr\\terrain\\dirt.material",
    "materials\\kyr\\terrain\\rock.material",
    "materials\\kyr\\terrain\\sand.material",
]
SAND_BELOW = -2.0   # metres
ROCK_SLOPE = 1.2    # height difference across a square over its size
DIRT_SLOPE = 0.6


def graph_lines(nodes, depth):
    """A node graph as the graph saver writes it: nodes are
    (name, [(arg name, type word, value)], [(target, sub-link)])."""
    t = "\t" * depth
    out = [t + "{"]
    for name, args, links in nodes:
        out += [t + "addnode:", t + "\t{"]
        out += [t + "\taddlink: %d %d" % link for link in links]
        out += [t + "\taddnodedata:", t + "\t\t{", t + "\t\tname: " + name, t + "\t\targuments: %d" % len(args)]
        for arg_name, kind, value in args:
            out += [t + "\t\taddarg:", t + "\t\t\t{", t + "\t\t\tsetname: " + arg_name, t + "\t\t\tsettype: " + kind,
                    t + "\t\t\tsetdata: " + value, t + "\t\t\tadduserdata: -1", t + "\t\t\tadduserparam: -1",
                    t + "\t\t\t}"]
        out += [t + "\t\t}", t + "\t}"]
    return out + [t + "}"]


def layer_graph(index):
    nodes = [("Layer", [], [(1, 0)] + ([(2, 0)] if index == 0 else [])),
             ("Material", [("materialfile", "char", TERRAIN_MATERIALS[index])], [])]
    if index == 0:
        nodes += [("Grass", [("index", "int", "0"), ("blend_weight", "int", "100"), ("density", "int", "60")],
                   [(4, 0), (3, 0)]),
                  ("Range", [("min", "float", "0.600000"), ("max", "float", "1.400000")], []),
                  ("Grass", [("index", "int", "5"), ("blend_weight", "int", "100"), ("density", "int", "25")], [])]
    return nodes


def terrain_data(level):
    """level.terrain_data: one "addlayer:" and its graph per layer."""
    lines = ["\t{"]
    for i in range(len(TERRAIN_MATERIALS)):
        lines += ["\taddlayer:"] + graph_lines(layer_graph(i), 1)
    return block_text(lines + ["\t}"])


def square_kinds(level):
    """Per square (row-major), the layer above the base: 1 dirt, 2 rock,
    3 sand or 0 none."""
    data = terrain_height(level)
    w = level.width + 1
    h = [struct.unpack_from("<f", data, 4 * i)[0] for i in range(w * (level.height + 1))]
    kinds = []
    for z in range(level.height):
        for x in range(level.width):
            c = [h[x + z * w], h[x + 1 + z * w], h[x + (z + 1) * w], h[x + 1 + (z + 1) * w]]
            slope = (max(c) - min(c)) / level.SQUARE_SIZE
            if max(c) < SAND_BELOW:
                kinds.append(3)
            elif slope > ROCK_SLOPE:
                kinds.append(2)
            elif slope > DIRT_SLOPE:
                kinds.append(1)
            else:
                kinds.append(0)
    return kinds


def mask_column_text(column):
    if all(v == 255 for v in column):
        return "full"
    if all(v == 0 for v in column):
        return "empty"
    return "".join("%02x" % v for v in column)


def terrain_chunks(level):
    """level.terrain_chunks as the terrain's Save writes it."""
    kinds = square_kinds(level)
    n, per = level.SECTOR_SQUARES, level.LOOKUPS_PER_SQUARE
    lines = ["\t{", "\taddterraincache:", "\t\t{"]
    for r in range(level.height // n):
        for c in range(level.width // n):
            lines += ["\t\taddsector: %d %d" % (c, r), "\t\t\t{"]
            for layer in range(len(TERRAIN_MATERIALS)):
                columns = []
                for mx in range(64):
                    sx = c * n + mx // per
                    columns.append([255 if layer == 0 or kinds[sx + (r * n + mz // per) * level.width] == layer
                                    else 0 for mz in range(64)])
                if layer and all(v == 0 for col in columns for v in col):
                    continue
                lines += ["\t\t\taddlayer: %d" % layer, "\t\t\t\t{"]
                lines += ["\t\t\t\tadddata: " + mask_column_text(col) for col in columns]
                lines += ["\t\t\t\t}"]
            lines += ["\t\t\t}"]
    return block_text(lines + ["\t\t}", "\t}"])


# --- level.ai: the navigation graph and the creature emitters ------------------

AI_LINK_DISTANCE = 5.0   # the world editor links nodes closer than this
AI_SPACING = {"small": 4.0, "play": 3.0}  # the play size holds about 50,000 nodes
CREATURES = "gamedata\\kyr\\creatures\\level_a\\monsters\\"


def f32(value):
    """The float the game stores, so that "%f" prints what its saver prints."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


class GroundHeights:
    """The heights of level.terrain_height at any point (the same noise)."""

    def __init__(self, level):
        rng = level.rng("level.terrain_height")
        self.level = level
        self.hills = ValueNoise(rng, 96.0, level.metres_x, level.metres_z)
        self.detail = ValueNoise(rng, 24.0, level.metres_x, level.metres_z)
        self.meander = ValueNoise(rng, 128.0, level.metres_x, 0.0)

    def at(self, x, z):
        return f32(ground_height(self.level, x, z, self.hills, self.detail, self.meander))

    def walkable(self, x, z):
        return self.at(x, z) > VALLEY_FLOOR + 1.0


class NavigationGraph:
    """Nodes added one by one and linked both ways to every earlier node
    within the link distance, as the world editor's node tool does (a list
    keeps at most 20 neighbours)."""

    def __init__(self):
        self.nodes, self.lists, self.cells = [], [], {}

    def cell(self, x, z):
        return (int(x // AI_LINK_DISTANCE), int(z // AI_LINK_DISTANCE))

    def add(self, x, y, z):
        n = len(self.nodes)
        cx, cz = self.cell(x, z)
        near = []
        for i in range(cx - 1, cx + 2):
            for j in range(cz - 1, cz + 2):
                near += self.cells.get((i, j), [])
        self.nodes.append((x, y, z))
        self.lists.append([])
        for q in sorted(near):
            qx, qy, qz = self.nodes[q]
            d2 = (qx - x) * (qx - x) + (qy - y) * (qy - y) + (qz - z) * (qz - z)
            if d2 < AI_LINK_DISTANCE * AI_LINK_DISTANCE:
                self.link(n, q)
                self.link(q, n)
        self.cells.setdefault((cx, cz), []).append(n)
        return n

    def link(self, a, b):
        if b not in self.lists[a] and len(self.lists[a]) < 20:
            self.lists[a].append(b)

    def lines(self):
        out = []
        for x, y, z in self.nodes:
            out += ["\taddnode:", "\t\t{", "\t\taddposition: %f %f %f" % (x, y, z), "\t\taddflags: 0", "\t\t}"]
        for neighbours in self.lists:
            out += ["\taddedge:", "\t\t{"] + ["\t\taddedge: %d" % n for n in neighbours] + ["\t\t}"]
        return out


def navigation_graph(level, ground):
    """Nodes every few metres over the walkable ground, one node with a full
    list of 20 (a hub ringed by 20 close nodes) and one isolated node in the
    river."""
    graph = NavigationGraph()
    step = AI_SPACING[level.name]
    half = step / 2.0
    columns, rows = int(level.metres_x / step), int(level.metres_z / step)
    for j in range(rows):
        for i in range(columns):
            x, z = half + i * step, half + j * step
            if ground.walkable(x, z):
                graph.add(x, ground.at(x, z), z)
    hub_x, hub_z = half + step * (columns // 4), half + step * (rows // 5)
    for dz in (-2.0, -1.0, 0.0, 1.0, 2.0):
        for dx in (-2.0, -1.0, 0.0, 1.0, 2.0):
            if (dx, dz) != (0.0, 0.0) and (dx * dx != 4.0 or dz * dz != 4.0):
                graph.add(hub_x + dx, ground.at(hub_x + dx, hub_z + dz), hub_z + dz)
    river_x = level.metres_x * 0.5 + 1.0
    river_z = f32(level.valley_z(river_x, ground.meander) + 1.0)
    graph.add(river_x, ground.at(river_x, river_z), river_z)
    return graph


def emitter_lines(creature, position, flags=(), name="", path=(), locations=(), on_damage=()):
    x, y, z = position
    out = ["\taddcreatureemitter:", "\t\t{", "\t\tsetaigroup: -1",
           "\t\taddvs: %f %f %f 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000"
           % (x, y, z),
           "\t\tsetcreature: %s" % (CREATURES + creature), "\t\tsetscript: ", "\t\tsetname: %s" % name]
    out += ["\t\tflag: %s" % f for f in ("hidden_on_minimap", "unique", "attack_hidden", "script_spawn", "static")
            if f in flags]
    if path:
        out += ["\t\taddpath:", "\t\t\t{"]
        for px, py, pz in path:
            out += ["\t\t\taddnode:", "\t\t\t\t{", "\t\t\t\taddposition: %f %f %f" % (px, py, pz),
                    "\t\t\t\taddflags: 0", "\t\t\t\t}"]
        out += ["\t\t\t}"]
    out += ["\t\taddlocation: %f %f %f" % p for p in locations]
    for health, action, param, obj in on_damage:
        out += ["\t\taddondamage:", "\t\t\t{", "\t\t\thealth: %d" % health, "\t\t\taction: %s" % action,
                "\t\t\tparam: %d" % param, "\t\t\tentity: ", "\t\t\tanimation: ",
                "\t\t\tobject: %s" % (CREATURES + obj if obj else ""), "\t\t\t}"]
    return out + ["\t\t}"]


def emitters(level, ground):
    """A plain emitter with a patrol path, a unique one, a named script-spawn
    one, a static one, and one with locations and the four on-damage
    actions, each in a sector of its own."""
    def on_ground(fx, fz):
        x, z = f32(level.metres_x * fx), f32(level.metres_z * fz)
        return (x, ground.at(x, z), z)

    def patrol(fx, fz):
        return [on_ground(fx + dx, fz) for dx in (0.0, 0.02, 0.04)]

    varr_places = [on_ground(0.80 + 0.03 * i, 0.8) for i in range(3)]
    return (emitter_lines("forest_wolf\\male_a.creature", on_ground(0.15, 0.2), path=patrol(0.15, 0.25))
            + emitter_lines("bear\\brown\\male_a.creature", on_ground(0.5, 0.2), flags=("unique",))
            + emitter_lines("fire_elemental\\fire_elemental_a.creature", on_ground(0.85, 0.2),
                            flags=("script_spawn",), name="crypt guardian")
            + emitter_lines("kolpia\\kolpia.creature", on_ground(0.15, 0.85), flags=("static", "hidden_on_minimap"))
            + emitter_lines("varr\\varr\\male_a.creature", on_ground(0.8, 0.85), name="varr chief",
                            locations=varr_places,
                            on_damage=[(75, "random_teleport", 0, ""), (50, "location_teleport", 1, ""),
                                       (25, "spawn_creature", 2, "spiders\\black_widow\\young_a.creature"),
                                       (0, "spawn_creature_on_any_damage", 0, "zombie\\crumbling_zombie.creature")]))


# The combat creatures (tools/make_creatures.py), more than their awareness
# of 18 m from every other emitter. The marauder and the bone golem stand in
# the first column and the shade caster and the war priest in the last, so
# that a focus at the other end of the small level lets their sectors go
# (and a kill can respawn when they come back).
COMBAT_EMITTERS = [("combat\\marauder.creature", 0.0417, 0.0625), ("combat\\bone_golem.creature", 0.2917, 0.7812),
                   ("combat\\summoner.creature", 0.5, 0.4583), ("combat\\shade_caster.creature", 0.6944, 0.375),
                   ("combat\\war_priest.creature", 0.9583, 0.375)]


def combat_emitters(level, ground):
    """One plain emitter for each combat creature."""
    out = []
    for creature, fx, fz in COMBAT_EMITTERS:
        x, z = f32(level.metres_x * fx), f32(level.metres_z * fz)
        out += emitter_lines(creature, (x, ground.at(x, z), z))
    return out


TWIN_CREATURE = "spiders\\black_widow\\young_a.creature"


def twin_emitters(level, ground):
    """Two script-spawn emitters of one name ("twin_emitter"), a few metres
    apart in one sector: the creature-emitter nodes spawn both at once."""
    out = []
    for fx in (0.30, 0.32):
        x, z = f32(level.metres_x * fx), f32(level.metres_z * 0.55)
        out += emitter_lines(TWIN_CREATURE, (x, ground.at(x, z), z), flags=("script_spawn",),
                             name="twin_emitter")
    return out


# The emitter the temporary-entity samples place things on (a script-spawn
# one: it spawns nothing by itself).
SCRIPT_EMITTERS = [("script_emitter_a", (10.0, 0.0, 20.0))]


def script_emitters(level, ground):
    """The named emitters of the script samples."""
    out = []
    for name, position in SCRIPT_EMITTERS:
        out += emitter_lines("forest_wolf\\male_a.creature", position, flags=("script_spawn",), name=name)
    return out


def level_ai(level):
    """level.ai: the navigation graph, then the creature emitters."""
    ground = GroundHeights(level)
    return block_text(["\t{"] + navigation_graph(level, ground).lines() + emitters(level, ground) +
                      combat_emitters(level, ground) + twin_emitters(level, ground) +
                      script_emitters(level, ground) + ["\t}"])


# One writer per level file, in the level folder. Later issues add theirs
# here: terrain layers and chunks, environment and days, rivers, level data,
# AI, locations, world list entries.
# --- Level content ------------------------------------------------------------

LEVEL_COMPOSITES = ["entities\\prop.entity", "entities\\gem.entity", "entities\\all_components.entity"]
# The words a level file carries, in the order our Save writes them (the
# run-time words timed, destroyonanimend and localplayer are never saved;
# editorhelper and donotraycastunlessscripted share a bit and come together).
SAVED_FLAGS = ["dynamic", "moveable", "temporary", "editorhelper", "noraycast", "nocastshadows",
               "noreceiveshadows", "doesnotglow", "colider", "alphablended", "manualactivation",
               "donotraycastunlessscripted"]
# Orientations about the vertical axis whose values print exactly: right
# and front axes.
TURNS = [((1.0, 0.0, 0.0), (0.0, 0.0, 1.0)), ((0.0, 0.0, -1.0), (1.0, 0.0, 0.0)),
         ((0.6, 0.0, -0.8), (0.8, 0.0, 0.6)), ((-1.0, 0.0, 0.0), (0.0, 0.0, -1.0))]
COUNTER_SCRIPT = "scripts\\tests\\counter.script"


def guid_text(rng):
    return "%08x-%04x-%04x-%04x-%012x" % (rng.getrandbits(32), rng.getrandbits(16), rng.getrandbits(16),
                                          rng.getrandbits(16), rng.getrandbits(48))


def instance_lines(x, y, z, turn, composite, name, guid, script, flags):
    """One "addcompositeinstance:" block as the level's Save writes it."""
    right, front = turn
    data = [x, y, z] + list(right) + [0.0, 1.0, 0.0] + list(front)
    lines = ["\taddcompositeinstance:", "\t\t{", "\t\taddvs:", "\t\t\t{",
             "\t\t\tdata: " + " ".join("%f" % v for v in data), "\t\t\t}",
             "\t\taddcompositefile: %s" % composite, "\t\taddname: %s" % name, "\t\taddguid: %s" % guid]
    if script:
        lines.append("\t\taddscript: %s" % script)
    if "editorhelper" in flags or "donotraycastunlessscripted" in flags:
        flags = flags + ["editorhelper", "donotraycastunlessscripted"]
    lines += ["\t\taddflag: %s" % word for word in SAVED_FLAGS if word in flags]
    return lines + ["\t\t}"]


def special_instances(level):
    """The hand-placed instances of both sizes: named, scripted, one per
    saved flag word, manual-activation, dynamic and alpha-blended ones, two
    named instances sharing one composite, and one on a sector border."""
    out = [
        ("lamp", 0, "", []), ("chest", 1, "", ["colider"]), ("counter", 1, COUNTER_SCRIPT, []),
        ("", 2, COUNTER_SCRIPT, ["noraycast"]), ("", 2, "", ["manualactivation"]),
        ("gate", 0, "", ["manualactivation", "colider"]), ("", 0, "", ["dynamic"]),
        ("", 1, "", ["alphablended"]), ("", 2, "", ["dynamic", "alphablended", "nocastshadows"]),
    ]
    out += [("", i % 3, "", [word]) for i, word in enumerate(SAVED_FLAGS)
            if word not in ("donotraycastunlessscripted",)]
    return out


LEVEL_SCRIPT = "scripts\\kyr\\level_a\\level.script"
# The scripted entities of both sizes (but `SMALL_ONLY`): (ID, composite,
# script), the scripts under scripts\kyr\level_a\ (tools/make_sample_scripts.py).
SCRIPTED_ENTITIES = [
    ("lever_01", "entities\\kyr\\level_a\\lever.entity", "lever"),
    ("chest_01", LEVEL_COMPOSITES[1], "chest"),
    ("shop_01", LEVEL_COMPOSITES[0], "shop"),
    ("sign_01", LEVEL_COMPOSITES[1], "sign"),
    ("ambience_01", LEVEL_COMPOSITES[1], "ambience"),
    ("lamp_01", "entities\\kyr\\level_a\\lamp.entity", "lamp"),
    ("door_01", LEVEL_COMPOSITES[0], "door"),
    ("crate_01", "entities\\kyr\\level_a\\crate.entity", "crate"),
    ("villager_01", LEVEL_COMPOSITES[0], "villager"),
    ("reward_01", LEVEL_COMPOSITES[0], "reward"),
    ("shrine_01", LEVEL_COMPOSITES[0], "shrine"),
    ("bed_01", LEVEL_COMPOSITES[1], "bed"),
    ("chest_zone7", LEVEL_COMPOSITES[1], "chest_zone7"),
    ("house_01", LEVEL_COMPOSITES[0], "house"),
    ("counter_01", LEVEL_COMPOSITES[0], "counter"),
]
# Scripted entities of the small level alone: the counter serves the
# in-game tests' save-game round trip.
SMALL_ONLY = {"counter_01"}
# The player house's furnishings (switched on when bought, so each is a
# manual-activation instance), both extra drum entities and the wolf markers
# a to c (found by name, never shown).
HOUSE_UPGRADES = (["carpet_" + c for c in "abcdefgh"] + ["table_" + c for c in "abc"] +
                  ["weapons_" + c for c in "abcd"] + ["closet_" + c for c in "abcdef"] +
                  ["herb_" + c for c in "abc"] + ["bust_a", "swordfish_a"] + ["book_" + c for c in "abcd"] +
                  ["bed_a", "drums_a"] + ["trophy_" + c for c in "abcdefg"] +
                  ["forge_a", "boxes_a", "bedroll_a", "bedroll_b", "archery_a", "gong_a", "ship_a", "oracle_a"])
HOUSE_ENTITIES = HOUSE_UPGRADES + ["drums_a1", "drums_a2"] + ["wolf_" + c for c in "abc"]


# The house object stands beside the first row of furnishings, so that a
# player at it sees the first carpet appear when it is bought; the door and
# the villager stand in a row of their own in front of the first, out of
# the marauder's awareness (18 m; `COMBAT_EMITTERS`).
HOUSE_OBJECT = (11.0, 36.0)
APART = {"house_01": HOUSE_OBJECT, "door_01": (14.0, 22.0), "villager_01": (22.0, 22.0)}
# In the play-size level the objects a player visits first stand on the
# flat river bank by the start (the game streams the sectors around the
# player, so these are the ones a prepared save beside the start reaches):
# a row of them 6 m apart,
# and the house object before the furnishings' rows.
NEAR_START = {"shop_01": (1080.0, 68.0), "door_01": (1086.0, 68.0), "villager_01": (1092.0, 68.0),
              "chest_01": (1098.0, 68.0), "house_01": (1077.0, 84.0)}
HOUSE_ROWS = {"small": (14.0, 36.0), "play": (1080.0, 84.0)}


def scripted_position(level, i, name):
    """(x, z) of scripted entity i: a row near the first sector's centre;
    "chest_zone7" at the centre of the zone-7 sector, the house object, the
    door and the villager apart (`APART`); in the play-size level those a
    player visits first by the start (`NEAR_START`)."""
    if name == "chest_zone7":
        sector = level.SECTOR_SQUARES * level.SQUARE_SIZE
        return sector * (ZONE_7_SECTOR[0] + 0.5), sector * (ZONE_7_SECTOR[1] + 0.5)
    if level.start is not None and name in NEAR_START:
        return NEAR_START[name]
    if name in APART:
        return APART[name]
    return 14.0 + 4.0 * i, 30.0


def scripted_instances(level):
    """The level's script line and its scripted entities at their places
    on the ground, where a player can see and click them (with a random
    stream of their own, so that the other instances keep theirs)."""
    rng = level.rng("level.level_data scripted")
    ground = GroundHeights(level)
    lines = []
    for i, (name, composite, script) in enumerate(SCRIPTED_ENTITIES):
        if level.start is not None and name in SMALL_ONLY:
            continue
        x, z = scripted_position(level, i, name)
        lines += instance_lines(x, ground.at(x, z), z, TURNS[0], composite, name, guid_text(rng),
                                "scripts\\kyr\\level_a\\%s.script" % script, [])
    return lines


def level_data(level):
    """level.level_data: the special instances spread over the first sectors,
    then plain props, gems and all-component entities: about 40 in the small
    level, about 5,000 in the play-size one."""
    rng = level.rng("level.level_data")
    sector = level.SECTOR_SQUARES * level.SQUARE_SIZE
    lines = ["\t{", "\taddscript: " + LEVEL_SCRIPT]
    specials = special_instances(level)
    for i, (name, composite, script, flags) in enumerate(specials):
        x = sector * (i % 3) + 4.0 + 2.0 * (i // 3)
        z = sector * ((i // 3) % 2) + 6.0 + 1.5 * (i % 5)
        if i == 0:
            x = sector  # exactly on the border of the first two columns
        lines += instance_lines(x, 0.0, z, TURNS[i % len(TURNS)], LEVEL_COMPOSITES[composite], name,
                                guid_text(rng), script, flags)
    plain = 20 if level.start is None else 4990 - len(specials)
    for i in range(plain):
        x = rng.randrange(4 * level.width) * 0.75
        z = rng.randrange(4 * level.height) * 0.75
        lines += instance_lines(x, 0.0, z, TURNS[rng.randrange(len(TURNS))], LEVEL_COMPOSITES[rng.randrange(3)],
                                "", guid_text(rng), "", [])
    lines += scripted_instances(level)
    lines += house_instances(level)
    return block_text(lines + ["\t}"])


def house_instances(level):
    """The house entities on the ground in rows of 16 beside the scripted
    row (in the play-size level by the start), 1.5 apart (a random stream
    of their own)."""
    rng = level.rng("level.level_data house")
    ground = GroundHeights(level)
    lines = []
    for i, name in enumerate(HOUSE_ENTITIES):
        composite = LEVEL_COMPOSITES[1 if name.startswith("wolf_") else 0]
        x0, z0 = HOUSE_ROWS["small" if level.start is None else "play"]
        x, z = x0 + 1.5 * (i % 16), z0 + 1.5 * (i // 16)
        lines += instance_lines(x, ground.at(x, z), z, TURNS[0], composite, "playerhouse\\" + name,
                                guid_text(rng), "", ["manualactivation"])
    return lines


# --- Editor files ----------------------------------------------------------------


# Sector locks of the world editor (editinfo.txt): (column, row) -> flag words.
EDIT_INFO_FLAGS = {
    (0, 0): ["markedforlocking"],
    (1, 0): ["locked"],
    (2, 1): ["markedforlocking", "locked"],
}


def edit_info(level):
    """editinfo.txt: every sector in row order as the world editor saves it;
    one sector marked for locking, one locked and one with both flags, the
    rest free."""
    lines = ["\t{"]
    for row in range(level.height // level.SECTOR_SQUARES):
        for column in range(level.width // level.SECTOR_SQUARES):
            lines += ["\taddsectorinfo: %d %d" % (column, row), "\t\t{"]
            lines += ["\t\tflag: %s" % word for word in EDIT_INFO_FLAGS.get((column, row), [])]
            lines += ["\t\t}"]
    return block_text(lines + ["\t}"])


LEVEL_FILES = [
    ("mapinfo.txt", map_info),
    ("level.terrain_height", terrain_height),
    ("level.terrain_data", terrain_data),
    ("level.terrain_chunks", terrain_chunks),
    ("level.locations", locations),
    ("environment.txt", environment_txt),
    ("days/empty.day", empty_day),
    ("days/day_0_0.day", day_writer("clear")),
    ("days/day_0_1.day", day_writer("rain")),
    ("days/day_1_0.day", day_writer("cave")),
    ("level.rivers", level_rivers),
    ("level.ai", level_ai),
    ("level.level_data", level_data),
    ("editinfo.txt", edit_info),
]


# The editors' neutral environment: one ambient with one day of the neutral
# light (the empty day's channels), no regions, no sector cells.
EDITOR_FOLDER = os.path.join(ROOT, "data", "maps")
EDITOR_DAY = "maps\\environment_editor_neutral.day"


def editor_environment():
    body = ["addambient:", ["addday:", ["cName: neutral", "cFileName: %s" % EDITOR_DAY, "cScriptName: "]]]
    return block_text(nested_lines(body, 1))


EDITOR_FILES = [
    ("environment_editor_neutral.txt", editor_environment),
    ("environment_editor_neutral.day", lambda: day_file(NEUTRAL_DAY)),
]


def write_editor_files(folder):
    os.makedirs(folder, exist_ok=True)
    for name, writer in EDITOR_FILES:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(writer())


def write_level(level, folder):
    for name, writer in LEVEL_FILES:
        path = os.path.join(folder, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        data = writer(level)
        with open(path, "wb") as f:
            f.write(data)


def committed_files():
    found = []
    for base, _, files in os.walk(COMMITTED):
        found += [os.path.relpath(os.path.join(base, f), COMMITTED) for f in files]
    return sorted(found)


def check():
    """0 when a fresh small level equals the committed files byte for byte."""
    with tempfile.TemporaryDirectory() as folder:
        write_level(SIZES["small"], folder)
        fresh = []
        for base, _, files in os.walk(folder):
            fresh += [os.path.relpath(os.path.join(base, f), folder) for f in files]
        fresh.sort()
        failures = []
        if fresh != committed_files():
            failures.append("files differ: made %s, committed %s" % (fresh, committed_files()))
        for name in fresh:
            committed = os.path.join(COMMITTED, name)
            if os.path.exists(committed):
                with open(os.path.join(folder, name), "rb") as a, open(committed, "rb") as b:
                    if a.read() != b.read():
                        failures.append("%s differs from the committed file" % name)
    for name, writer in EDITOR_FILES:
        path = os.path.join(EDITOR_FOLDER, name)
        if not os.path.exists(path) or open(path, "rb").read() != writer():
            failures.append("%s differs from the committed file" % name)
    for line in failures:
        print(line)
    if failures:
        print("run python3 tools/make_sample_level.py and commit data/maps/kyr/level_a/ and "
              "data/maps/environment_editor_neutral.*")
    return 1 if failures else 0


def main(args):
    if args == ["--check"]:
        return check()
    size = "small"
    if len(args) >= 2 and args[0] == "--size":
        size, args = args[1], args[2:]
    # An option it does not know (--help among them) is never taken for a folder.
    if size not in SIZES or len(args) > 1 or (args and args[0].startswith("-")):
        print(__doc__)
        return 2
    write_level(SIZES[size], args[0] if args else COMMITTED)
    if not args:
        write_editor_files(EDITOR_FOLDER)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
