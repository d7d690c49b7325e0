#!/usr/bin/env python3
"""Writes the first in-game GUI content into data/:

  gamedata/kyr/guielements/...              control layouts (node graphs)
  gamedata/kyr/guiscripts/test/...          the test screen, a nested part and a small dialog
  gamedata/kyr/guilayouts/test.guilayout    a desktop layout of three test trees
  gamedata/kyr/guiscripts/mainmenu/...      the main menu's own pages (main, multiplayer,
                                            exit box, logo, navigation, the five
                                            character creation pages)
  gamedata/kyr/guiscripts/game/confirm_*    the yes/no boxes (plain and with an input line)
  gamedata/kyr/guiscripts/game/...          the in-game windows' trees, each root with the
                                            identifier the in-game scene finds it by
                                            (control_id); those not built yet are one flat
                                            window of its own colour (guielements/game/)
  languages/kyr/english/gui_test_screen.txt its captions and tooltips
  sounds/gui/click.wav, hover.wav           two short layout sounds

Run from the repository root: python3 tools/make_gui_content.py

With --pictures RUN_FOLDER it writes instead, into a run folder, what the
build makes and nobody commits: textures/kyr/gui.dds (the GUI atlas,
2048 x 2048 A8R8G8B8, 16 MB), textures/kyr/gui.tga (the same atlas as a
Targa), materials/kyr/gui_editor_background.tga (a small picture the GUI
editor shows behind its preview) and the four 256 x 256 colour palettes of
the appearance page, textures/kyr/color_palettes/*_palette_a.tga.
The atlas regions are listed in ATLAS; the tests read the same numbers.
"""
import math
import os
import struct
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")

# Look colours (RGB) and where each region lies on the atlas (x, y, w, h).
COLOURS = {
    "normal": 0x3060C0, "pressed": 0xC03030, "over": 0x30C060, "disabled": 0x808080,
    "panel": 0x806040, "title": 0x604020, "edit": 0x202020, "thumb": 0xD0A020,
    "track": 0x404040, "list": 0x303848, "progress_back": 0x282828, "bar": 0x20C0E0,
    "check": 0xF0E040, "arrow": 0xE0E0E0, "bead": 0xF0A020, "box": 0x5070A0,
}
FRAME_BORDER = 0x101010
ATLAS = {
    "normal": (0, 0, 8, 8), "pressed": (16, 0, 8, 8), "over": (32, 0, 8, 8), "disabled": (48, 0, 8, 8),
    "panel": (64, 0, 8, 8), "title": (80, 0, 8, 8), "edit": (96, 0, 8, 8), "thumb": (112, 0, 8, 8),
    "track": (128, 0, 8, 8), "list": (144, 0, 8, 8), "progress_back": (160, 0, 8, 8), "bar": (176, 0, 8, 8),
    "box": (192, 0, 8, 8), "check": (0, 32, 12, 12), "arrow_up": (16, 32, 16, 16), "arrow_down": (32, 32, 16, 16),
    "bead": (374, 391, 18, 18),
}
# The game client's cuts: the loading screen's step icon, status panel, tip
# frame and tip icon, the on-screen keyboard's key cap, the popup frame and
# the popup skins' pointer, fill texel, highlight frame (borders 30 and 12)
# and icon, the key-binding popup's frame (borders 14 and 16) and background.
# Caps and frames are nine-slice sources (a cap of 24 x 24 with borders 12,
# frames of 54 x 24 with borders 27 and 12); each has its own colour.
CLIENT_COLOURS = {
    "loading_step": 0xE0B040, "loading_panel": 0x504030, "tip_frame": 0x406080, "tip_icon": 0x60C0A0,
    "key_cap": 0xF0F0F0, "popup_frame": 0x705080,
    "popup_pointer": 0xC08040, "popup_texel": 0x40A0F0, "popup_highlight": 0xE0D050, "popup_icon": 0x50E080,
    "keyboard_frame": 0x8050C0, "keyboard_background": 0x283848,
}
CLIENT_ATLAS = {
    "loading_step": (624, 240, 48, 48), "loading_panel": (945, 417, 28, 32), "tip_frame": (30, 2024, 54, 24),
    "tip_icon": (720, 144, 48, 48), "key_cap": (0, 2024, 24, 24), "popup_frame": (87, 2024, 54, 24),
    "popup_pointer": (720, 352, 80, 80), "popup_texel": (304, 14, 1, 1), "popup_highlight": (436, 48, 60, 24),
    "popup_icon": (528, 320, 32, 32), "keyboard_frame": (578, 553, 28, 32),
    "keyboard_background": (0, 1525, 465, 267),
}
# The main menu's tooltip frame: a nine-slice source of 60 x 24 (corners 30
# wide, edges 12 high); its icon is the client's tip icon.
MENU_COLOURS = {"menu_tip_frame": 0x38404C}
MENU_ATLAS = {"menu_tip_frame": (256, 24, 60, 24)}
# The appearance page's picker marker: a ring three texels wide, empty inside.
CHARGEN_COLOURS = {"chargen_marker": 0xFF40FF}
CHARGEN_ATLAS = {"chargen_marker": (1760, 1700, 25, 25)}
# The options screen's looks: the value buttons (dark green, lighter under
# the mouse, darker pressed), the slider knob and the group box.
OPTIONS_COLOURS = {"option_value": 0x1E5A2A, "option_value_over": 0x2E8A3E, "option_value_pressed": 0x143C1C,
                   "option_knob": 0xE0C060, "option_box": 0x34404C}
OPTIONS_ATLAS = {"option_value": (1792, 64, 24, 24), "option_value_over": (1824, 64, 24, 24),
                 "option_value_pressed": (1856, 64, 24, 24), "option_knob": (1888, 64, 16, 24),
                 "option_box": (1920, 64, 24, 24)}
COLOURS.update(OPTIONS_COLOURS)
ATLAS.update(OPTIONS_ATLAS)
# The character panels' bars (one colour per reputation band; neutral and
# friendly also the journal's bars), the label frame, the upgrade button's
# three looks and the popup background.
PANEL_COLOURS = {"bar_hostile": 0xC02020, "bar_hated": 0xE07020, "bar_neutral": 0xC0C0C0, "bar_friendly": 0x20C040,
                 "bar_honored": 0x2040E0, "label": 0x3A3A46, "upgrade": 0xE0C020, "upgrade_over": 0xF0F080,
                 "upgrade_pressed": 0x806010, "popup_background": 0x2A2030}
PANEL_ATLAS = {"bar_hostile": (208, 0, 8, 8), "bar_hated": (224, 0, 8, 8), "bar_neutral": (240, 0, 8, 8),
               "bar_friendly": (256, 0, 8, 8), "bar_honored": (272, 0, 8, 8), "label": (288, 0, 8, 8),
               "upgrade": (1952, 64, 24, 24), "upgrade_over": (1984, 64, 24, 24),
               "upgrade_pressed": (2016, 64, 24, 24), "popup_background": (1792, 96, 24, 24)}
COLOURS.update(PANEL_COLOURS)
ATLAS.update(PANEL_ATLAS)
# The quest log's row looks, one colour per quest state.
QUEST_COLOURS = {"quest_active": 0xE0A020, "quest_completed": 0x20A0E0, "quest_not_completed": 0xA02060,
                 "quest_available": 0x60C060}
QUEST_ATLAS = {"quest_active": (1824, 96, 24, 24), "quest_completed": (1856, 96, 24, 24),
               "quest_not_completed": (1888, 96, 24, 24), "quest_available": (1920, 96, 24, 24)}
COLOURS.update(QUEST_COLOURS)
ATLAS.update(QUEST_ATLAS)
# The toolbar's end masks, plain and "active" (near a legendary item's
# hiding place).
# The spell book's faith caption: plain, and red while the player has less.
COLOURS.update({"attribute_value": 0x2A3A2A, "attribute_value_red": 0xC02828})
ATLAS.update({"attribute_value": (1824, 128, 24, 24), "attribute_value_red": (1856, 128, 24, 24)})
TOOLBAR_COLOURS = {"mask_left": 0x504030, "mask_right": 0x403050, "mask_left_active": 0xF06010,
                   "mask_right_active": 0x10F060}
TOOLBAR_ATLAS = {"mask_left": (1952, 96, 24, 24), "mask_right": (1984, 96, 24, 24),
                 "mask_left_active": (2016, 96, 24, 24), "mask_right_active": (1792, 128, 24, 24)}
COLOURS.update(TOOLBAR_COLOURS)
ATLAS.update(TOOLBAR_ATLAS)
# Cells left transparent: the plain masks show nothing; only the "active"
# ones appear near a hiding place.
CLEAR_CELLS = {"mask_left", "mask_right"}
# The save windows' row background and the effect info box's bullet: white,
# so the tints the game draws them with show as they are.
SAVE_ATLAS = {"save_row": (0, 1940, 484, 63), "infobox_bullet": (1031, 769, 6, 6)}
# The world editor's entity label frame: a 2 x 2 source of 52 x 22 (corners
# 26 wide and 11 high).
EDITOR_COLOURS = {"entity_label_frame": 0x405870}
EDITOR_ATLAS = {"entity_label_frame": (516, 580, 52, 22)}
SIZE = 2048
# The in-game windows' cells, each a flat colour of its own (the camera
# arrow is a bar along its cell's middle, so the ring shows beside it). Later
# windows add theirs here; check_hud_cells keeps them apart from every other
# cut of the atlas.
HUD_COLOURS = {"minimap_ring": 0x806040, "minimap_arrow": 0xF0F040, "minimap_dot_player": 0x20FF20,
               "minimap_dot_creature": 0xFF2020, "minimap_dot_noncombatant": 0x2080FF, "minimap_day_dial": 0x4040A0}
HUD_ATLAS = {"minimap_ring": (61, 18, 142, 142), "minimap_arrow": (1920, 1920, 128, 128),
             "minimap_dot_player": (1030, 768, 8, 8), "minimap_dot_creature": (1027, 797, 8, 8),
             "minimap_dot_noncombatant": (1050, 782, 8, 8), "minimap_day_dial": (474, 1180, 102, 102)}
# The item tooltip's small mark icons 2, 3 and 4 (its bullet is drawn from
# the 6 x 6 texels at (1031, 769), inside the player's mini-map dot).
HUD_COLOURS.update({"tooltip_mark_2": 0xE0A020, "tooltip_mark_3": 0x20A0E0, "tooltip_mark_4": 0xA020E0})
HUD_ATLAS.update({"tooltip_mark_2": (1463, 135, 23, 19), "tooltip_mark_3": (1494, 135, 23, 19),
                  "tooltip_mark_4": (1524, 135, 23, 19)})
# The item windows' frame (a white ring three texels wide, drawn tinted as a
# 2 x 2 of 16-texel corners) and the slot background behind equipped and
# dragged items.
HUD_COLOURS.update({"item_frame": 0xFFFFFF, "item_slot_back": 0x6A4A2A})
HUD_ATLAS.update({"item_frame": (528, 480, 32, 32), "item_slot_back": (1014, 817, 52, 53)})

# The passive-skill graph's link beam and the skills panel's description box
# (a 2 x 2 source of 65 x 66 texels).
HUD_COLOURS.update({"passive_beam": 0xFFFFFF, "skills_description": 0x303848})
HUD_ATLAS.update({"passive_beam": (1606, 41, 6, 6), "skills_description": (791, 533, 65, 66)})
# The world map's player arrow (19 x 15).
HUD_COLOURS.update({"map_arrow": 0xFFE040})
HUD_ATLAS.update({"map_arrow": (606, 1248, 19, 15)})
# The trading windows: the store's line background (white, drawn tinted as a
# 2 x 2 of 26 x 11 corners), its ornament, the gold coin (also the copper
# coin, tinted) and the silver coin.
HUD_COLOURS.update({"store_line": 0xFFFFFF, "store_ornament": 0x6080C0, "coin_gold": 0xFFD040,
                    "coin_silver": 0xC8C8D8})
HUD_ATLAS.update({"store_line": (516, 549, 52, 22), "store_ornament": (1004, 576, 36, 31),
                  "coin_gold": (97, 693, 23, 23), "coin_silver": (97, 723, 23, 23)})
# The conversation's answer bullet (26 x 26); its hover box is the store's
# line background above (the same 2 x 2 source of 52 x 22); the rune lock's
# two links (drawn through their layouts).
HUD_COLOURS.update({"conversation_bullet": 0xE0C060})
HUD_ATLAS.update({"conversation_bullet": (1710, 157, 26, 26)})
COLOURS.update({"unlock_link_vertical": 0x30E0E0, "unlock_link_horizontal": 0xE030E0})
ATLAS.update({"unlock_link_vertical": (1952, 160, 24, 24), "unlock_link_horizontal": (1984, 160, 24, 24)})


def check_hud_cells():
    """Stops the script when a HUD cell overlaps another HUD cell or any
    other cut of the atlas."""
    def overlap(a, b):
        return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]
    others = {}
    for table in (ATLAS, CLIENT_ATLAS, MENU_ATLAS, CHARGEN_ATLAS):
        others.update(table)
    names = sorted(HUD_ATLAS)
    for i, name in enumerate(names):
        cell = HUD_ATLAS[name]
        for other in names[i + 1:]:
            if overlap(cell, HUD_ATLAS[other]):
                sys.exit("HUD cells %s and %s overlap" % (name, other))
        for other, rect in others.items():
            if overlap(cell, rect):
                sys.exit("HUD cell %s overlaps %s" % (name, other))
        if cell[0] + cell[2] > SIZE or cell[1] + cell[3] > SIZE:
            sys.exit("HUD cell %s lies outside the atlas" % name)


def hud_cells(put):
    for name, (x0, y0, w, h) in HUD_ATLAS.items():
        for y in range(h):
            for x in range(w):
                if name == "item_frame" and min(x, y, w - 1 - x, h - 1 - y) >= 3:
                    continue
                if name != "minimap_arrow" or abs(x - w // 2) < 8:
                    put(x0 + x, y0 + y, 0xFF000000 | HUD_COLOURS[name])


def atlas_pixels():
    px = [0] * (SIZE * SIZE)

    def put(x, y, argb):
        px[y * SIZE + x] = argb

    for name, (x0, y0, w, h) in ATLAS.items():
        for y in range(h):
            for x in range(w):
                if name.startswith("arrow"):
                    # A triangle pointing up or down, centred.
                    row = y if name == "arrow_up" else h - 1 - y
                    half = row // 2
                    inside = abs(x - w // 2) <= half and 2 <= row <= h - 3
                    if inside:
                        put(x0 + x, y0 + y, 0xFF000000 | COLOURS["arrow"])
                elif name == "check":
                    # A thick tick mark.
                    on = abs((x - 1) - (y - 5) * 1) <= 1 and x <= 4 or abs((x - 4) + (y - 9)) <= 1 and x >= 4
                    if on:
                        put(x0 + x, y0 + y, 0xFF000000 | COLOURS["check"])
                elif name in CLEAR_CELLS:
                    pass  # fully transparent
                elif name == "bead":
                    cx, cy = (w - 1) / 2.0, (h - 1) / 2.0
                    if math.hypot(x - cx, y - cy) <= w / 2.0:
                        put(x0 + x, y0 + y, 0xFF000000 | COLOURS["bead"])
                else:
                    # A frame: a one-texel dark ring around the look colour, so
                    # the stretched seams carry the look colour.
                    ring = x == 0 or y == 0 or x == w - 1 or y == h - 1
                    put(x0 + x, y0 + y, 0xFF000000 | (FRAME_BORDER if ring else COLOURS[name]))
    client_cuts(put)
    chargen_cuts(put)
    # The info box's bullet shares its cell with the mini-map's player dot;
    # the dot's colour is the one both are drawn with.
    save_cuts(put)
    check_hud_cells()
    hud_cells(put)
    framed = dict(MENU_COLOURS, **EDITOR_COLOURS)
    for name, (x0, y0, w, h) in list(MENU_ATLAS.items()) + list(EDITOR_ATLAS.items()):
        for y in range(h):
            for x in range(w):
                ring = x == 0 or y == 0 or x == w - 1 or y == h - 1
                put(x0 + x, y0 + y, 0xFF000000 | (FRAME_BORDER if ring else framed[name]))
    return px


def client_cuts(put):
    """The client's cuts in their colours; the key cap's corners are cut off
    (transparent), so caps look rounded."""
    for name, (x0, y0, w, h) in CLIENT_ATLAS.items():
        for y in range(h):
            for x in range(w):
                if name == "key_cap" and min(x, w - 1 - x) + min(y, h - 1 - y) < 2:
                    continue
                put(x0 + x, y0 + y, 0xFF000000 | CLIENT_COLOURS[name])


def save_cuts(put):
    for x0, y0, w, h in SAVE_ATLAS.values():
        for y in range(h):
            for x in range(w):
                put(x0 + x, y0 + y, 0xFFFFFFFF)


def chargen_cuts(put):
    for name, (x0, y0, w, h) in CHARGEN_ATLAS.items():
        for y in range(h):
            for x in range(w):
                if min(x, y, w - 1 - x, h - 1 - y) < 3:
                    put(x0 + x, y0 + y, 0xFF000000 | CHARGEN_COLOURS[name])


def write_dds(path, width, height, px):
    flags = 0x1 | 0x2 | 0x4 | 0x8 | 0x1000  # caps, height, width, pitch, pixel format
    header = struct.pack("<4sIIIIIII", b"DDS ", 124, flags, height, width, width * 4, 0, 0)
    header += b"\0" * 44
    header += struct.pack("<IIIIIIII", 32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    header += struct.pack("<IIIII", 0x1000, 0, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(header)
        f.write(struct.pack("<%dI" % len(px), *px))


class Graph:
    """A node graph in the block text form: nodes with typed arguments and
    ordered links (a node's link i is its output slot i)."""

    def __init__(self):
        self.nodes = []

    def add(self, node_name, **args):
        self.nodes.append([node_name, list(args.items()), []])
        return len(self.nodes) - 1

    def link(self, src, slot, dst):
        links = self.nodes[src][2]
        while len(links) <= slot:
            links.append(None)
        links[slot] = dst
        return self

    def text(self):
        out = ["{"]
        for name, args, links in self.nodes:
            out += ["\taddnode:", "\t{"]
            for l in links:
                out.append("\t\taddlink: %d %d" % ((l, 0) if l is not None else (-1, -1)))
            out += ["\t\taddnodedata:", "\t\t{", "\t\t\tname: %s" % name, "\t\t\targuments: %d" % len(args)]
            for key, value in args:
                if isinstance(value, bool):
                    kind, data = "bool", "1" if value else "0"
                elif isinstance(value, int):
                    kind, data = "int", str(value)
                elif isinstance(value, float):
                    kind, data = "float", "%f" % value
                else:
                    kind, data = "char", value
                out += ["\t\t\taddarg:", "\t\t\t{", "\t\t\t\tsetname: %s" % key, "\t\t\t\tsettype: %s" % kind,
                        "\t\t\t\tsetdata: %s" % data, "\t\t\t\tadduserdata: 0", "\t\t\t\tadduserparam: 0", "\t\t\t}"]
            out += ["\t\t}", "\t}"]
        out.append("}")
        return "\r\n".join(out) + "\r\n"

    def save(self, *parts):
        path = os.path.join(ROOT, *parts)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", newline="") as f:
            f.write(self.text())


def rgb(g, colour, alpha=1.0):
    return g.add("Rendering", alpha=alpha, r=(colour >> 16) & 255, g=(colour >> 8) & 255, b=colour & 255,
                 rendertype=0)


def frame(g, region, colour_key=None, border=0):
    x, y, w, h = ATLAS[region]
    n = g.add("Bitmap: 2x2", texture_x=x, texture_y=y, texture_leftwidth=w // 2, texture_rightwidth=w // 2,
              texture_topheight=h // 2, texture_bottomheight=h // 2, active=True, name=region)
    g.link(n, 2, rgb(g, 0xFFFFFF))
    if border:
        g.link(n, 1, g.add("Alignment", border_left=border, border_top=border, border_right=border,
                           border_bottom=border))
    return n


def caption(g, font="fonts\\tahoma_8.txt", align_x=1, align_y=1, colour=0xFFFFFF):
    n = g.add("Font", fontfile=font, kerning=0, name="caption")
    g.link(n, 1, g.add("Alignment", align_x=align_x, align_y=align_y))
    g.link(n, 2, rgb(g, colour))
    return n


def states(g, control, looks):
    """One "State" per entry of looks: four first nodes (None: empty)."""
    for i, four in enumerate(looks):
        s = g.add("State %d" % i)
        for j, first in enumerate(four):
            if first is not None:
                g.link(s, j, first)
        g.link(control, i, s)


def sounds(g, click, hover):
    events = g.add("Events")
    mouse = g.add("Mouse Events")
    left = g.add("Button")
    g.link(events, 0, mouse).link(mouse, 0, left)
    g.link(left, 1, g.add("PlaySound", soundfile=click))
    g.link(mouse, 13, g.add("PlaySound", soundfile=hover))


CLICK = "sounds\\gui\\click.wav"
HOVER = "sounds\\gui\\hover.wav"
ELEMENTS = ("gamedata", "kyr", "guielements")


def button_layout():
    g = Graph()
    c = g.add("Control")
    looks = [frame(g, k) for k in ("normal", "pressed", "over", "disabled")]
    text = caption(g)
    states(g, c, [looks, [text] * 4])
    sounds(g, CLICK, HOVER)
    g.save(*ELEMENTS, "button", "static_button.guielement")


def checkbox_layout(name="checkbox_options.guielement", caption_left=20):
    # Stream 0: the box; stream 1: the tick, only in the ticked (pressed)
    # look; stream 2: the caption right of the box, caption_left from the
    # left edge (None: no caption).
    g = Graph()
    c = g.add("Control")
    box = [frame(g, "box") for _ in range(4)]
    x, y, w, h = ATLAS["check"]
    tick = g.add("Bitmap: Icon", texture_x=x, texture_y=y, texture_width=w, texture_height=h, active=True,
                 name="tick")
    g.link(tick, 1, g.add("Alignment", offset_x=2, align_y=1))
    g.link(tick, 2, rgb(g, 0xFFFFFF))
    streams = [box, [None, tick, None, None]]
    if caption_left is not None:
        text = caption(g, align_x=0)
        g.link(text, 1, g.add("Alignment", border_left=caption_left, align_y=1))
        streams.append([text] * 4)
    states(g, c, streams)
    sounds(g, CLICK, HOVER)
    g.save(*ELEMENTS, "checkbox", name)


def simple_layout(parts, region, looks=None):
    g = Graph()
    c = g.add("Control")
    states(g, c, [[frame(g, p) for p in (looks or [region] * 4)]])
    g.save(*ELEMENTS, *parts)


def arrow_layout(name, region):
    g = Graph()
    c = g.add("Control")
    backs = [frame(g, k) for k in ("normal", "pressed", "over", "disabled")]
    x, y, w, h = ATLAS[region]
    icons = []
    for _ in range(4):
        n = g.add("Bitmap: Icon", texture_x=x, texture_y=y, texture_width=w, texture_height=h, active=True)
        g.link(n, 1, g.add("Alignment", align_x=1, align_y=1))
        icons.append(n)
    states(g, c, [backs, icons])
    sounds(g, CLICK, HOVER)
    g.save(*ELEMENTS, name)


def progress_layout(region="bar", name="experience_progress_small.guielement"):
    g = Graph()
    c = g.add("Control")
    x, y, w, h = ATLAS[region]
    bars = []
    for _ in range(4):
        n = g.add("Bitmap: 2x1", texture_x=x, texture_y=y, texture_leftwidth=w // 2, texture_rightwidth=w // 2,
                  texture_height=h, active=True, name="bar")
        bars.append(n)
    text = caption(g)
    states(g, c, [[frame(g, "progress_back") for _ in range(4)], bars, [text] * 4])
    g.save(*ELEMENTS, "progress", name)


def edit_layout():
    g = Graph()
    c = g.add("Control")
    text = caption(g, align_x=0)
    g.link(text, 1, g.add("Alignment", border_left=4, align_y=1))
    states(g, c, [[frame(g, "edit") for _ in range(4)], [text] * 4])
    g.save(*ELEMENTS, "edit", "edit_line.guielement")


def layouts():
    button_layout()
    checkbox_layout()
    simple_layout(("scroll_bar.guielement",), "track")
    arrow_layout("scroll_bar_up.guielement", "arrow_up")
    arrow_layout("scroll_bar_down.guielement", "arrow_down")
    simple_layout(("scroll_bar_mid.guielement",), "thumb")
    simple_layout(("slider", "slider_thumb.guielement"), "thumb")
    simple_layout(("slider", "slider_track.guielement"), "track")
    simple_layout(("list", "list_back.guielement"), "list")
    simple_layout(("panel", "panel_frame.guielement"), "panel")
    simple_layout(("panel", "panel_client.guielement"), "list")
    progress_layout()
    edit_layout()
    # The panel's title: the title colour with a caption.
    g = Graph()
    c = g.add("Control")
    states(g, c, [[frame(g, "title") for _ in range(4)], [caption(g)] * 4])
    g.save(*ELEMENTS, "panel", "panel_title.guielement")


E = "gamedata\\kyr\\guielements\\"


def control(g, kind, parent, x, y, w, h, name, state="", **extra):
    n = g.add(kind, x=x, y=y, width=w, height=h, name=name, state=state, **extra)
    g.link(n, 0, parent)
    return n


def test_screen():
    g = Graph()
    desktop = g.add("Desktop")
    panel = control(g, "Panel Window", desktop, 40, 30, 720, 540, "test_panel", E + "panel\\panel_frame.guielement",
                    title_height=24, status_height=0, hor_border=8, vert_border=8, control_btn_width=0,
                    control_btn_border=0, size_btn_width=0, title_state=E + "panel\\panel_title.guielement",
                    client_state=E + "panel\\panel_client.guielement", title="gui\\test\\panel_title")
    button = E + "button\\static_button.guielement"
    ok = control(g, "Button", panel, 20, 40, 120, 30, "button_ok", button, title="gui\\test\\button_ok")
    control(g, "Button", panel, 160, 40, 120, 30, "button_cancel", button, title="gui\\test\\button_cancel")
    control(g, "Button", panel, 300, 40, 120, 30, "button_disabled", button, title="-")
    control(g, "CheckBox", panel, 20, 90, 200, 20, "check_sound", E + "checkbox\\checkbox_options.guielement",
            title="gui\\test\\check_sound")
    control(g, "List", panel, 20, 130, 260, 160, "list_items", E + "list\\list_back.guielement", scroll_width=16,
            scroll_rightborder=0, scroll_topborder=0, scroll_bottomborder=0,
            state_scrollback=E + "scroll_bar.guielement", state_scrollup=E + "scroll_bar_up.guielement",
            state_scrollmid=E + "scroll_bar_mid.guielement", state_scrolldown=E + "scroll_bar_down.guielement")
    control(g, "Slider", panel, 320, 130, 300, 20, "slider_volume", E + "slider\\slider_track.guielement",
            state_button=E + "slider\\slider_thumb.guielement")
    control(g, "Scrollbar", panel, 640, 130, 20, 200, "scroll_side", E + "scroll_bar.guielement",
            state_up=E + "scroll_bar_up.guielement", state_mid=E + "scroll_bar_mid.guielement",
            state_down=E + "scroll_bar_down.guielement")
    control(g, "Progress", panel, 320, 180, 200, 16, "progress_xp",
            E + "progress\\experience_progress_small.guielement")
    control(g, "Edit", panel, 320, 220, 240, 24, "edit_name", E + "edit\\edit_line.guielement")
    nested = g.add("Nested Control", filename="gamedata\\kyr\\guiscripts\\test\\test_part.guiscript")
    g.link(nested, 0, panel)
    tip = g.add("Tooltip", id=7, text="gui\\test\\tooltip_ok")
    g.link(tip, 0, ok)
    area = g.add("Client Area", border_left=4, border_right=4, border_top=4, border_bottom=4)
    g.link(area, 0, panel)
    gizmo = g.add("Gizmo", filename="gizmos\\bead_rope.guigizmo", x=0, y=0)
    g.link(gizmo, 0, panel)
    g.save("gamedata", "kyr", "guiscripts", "test", "test_screen.guiscript")

    part = Graph()
    top = part.add("Desktop")
    control(part, "Button", top, 20, 320, 160, 30, "button_nested", button, title="gui\\test\\button_nested")
    control(part, "Window", top, 200, 320, 100, 30, "window_plain")
    part.save("gamedata", "kyr", "guiscripts", "test", "test_part.guiscript")


def test_dialog():
    g = Graph()
    desktop = g.add("Desktop")
    panel = control(g, "Window", desktop, 0, 0, 301, 121, "dialog_window", E + "panel\\panel_client.guielement")
    control(g, "Button", panel, 20, 40, 120, 30, "dialog_ok", E + "button\\static_button.guielement",
            title="gui\\test\\button_ok")
    g.save("gamedata", "kyr", "guiscripts", "test", "test_dialog.guiscript")


def test_layout():
    g = Graph()
    desktop = g.add("Desktop", width=1024, height=768, use_current=False)
    T = "gamedata\\kyr\\guiscripts\\test\\"
    entries = [
        ("centred", T + "test_dialog.guiscript", 1, 1, True),
        ("corner", T + "test_dialog.guiscript", 2, 2, True),
        ("hidden", T + "test_screen.guiscript", 0, 0, False),
    ]
    for name, script, ax, ay, visible in entries:
        e = g.add("Layout Entry", guiscript=script, name=name, offset_x=0, offset_y=0, align_horizontal=ax,
                  align_vertical=ay, visible=visible, flag_z_changeable=True)
        g.link(e, 0, desktop)
    g.save("gamedata", "kyr", "guilayouts", "test.guilayout")


M = "gamedata\\kyr\\guiscripts\\mainmenu\\"
BUTTON = E + "button\\static_button.guielement"
PANEL = E + "panel\\panel_client.guielement"


def menu_buttons(g, parent, names, x, y0, w=200, h=30, step=40, tips=None):
    for i, name in enumerate(names):
        b = control(g, "Button", parent, x, y0 + step * i, w, h, name, BUTTON,
                    title="game\\game_ex\\mainmenu_" + name)
        if tips and name in tips:
            g.link(g.add("Tooltip", id=tips[name]), 0, b)


def mainmenu_pages():
    """The main menu's own pages; every button caption is a language key."""
    g = Graph()
    top = g.add("Desktop")
    w = control(g, "Window", top, 0, 0, 300, 320, "mainmenu_main", PANEL)
    menu_buttons(g, w, ["newgame", "loadgame", "multiplayer", "options", "news", "credits", "exit"], 50, 20,
                 tips={"newgame": 0, "multiplayer": 1, "options": 2, "credits": 3, "exit": 4})
    g.save("gamedata", "kyr", "guiscripts", "mainmenu", "mainmenu_main.guiscript")

    g = Graph()
    top = g.add("Desktop")
    w = control(g, "Window", top, 0, 0, 300, 200, "mainmenu_multiplayer", PANEL)
    menu_buttons(g, w, ["createserver", "joinserver", "back", "controls"], 50, 20,
                 tips={"createserver": 11, "joinserver": 10})
    g.save("gamedata", "kyr", "guiscripts", "mainmenu", "mainmenu_multiplayer.guiscript")

    g = Graph()
    top = g.add("Desktop")
    w = control(g, "Window", top, 0, 0, 320, 140, "mainmenu_confirm", PANEL)
    control(g, "Button", w, 20, 20, 280, 30, "title", E + "panel\\panel_title.guielement",
            title="game\\game_ex\\mainmenu_exit_question")
    control(g, "Button", w, 290, 4, 26, 26, "x2", BUTTON, title="game\\game_ex\\mainmenu_close")
    control(g, "Button", w, 30, 80, 120, 30, "yes", BUTTON, title="game\\game_ex\\mainmenu_yes")
    control(g, "Button", w, 170, 80, 120, 30, "no", BUTTON, title="game\\game_ex\\mainmenu_no")
    g.save("gamedata", "kyr", "guiscripts", "mainmenu", "mainmenu_confirm.guiscript")

    g = Graph()
    top = g.add("Desktop")
    control(g, "Window", top, 0, 0, 400, 100, "mainmenu_logo", PANEL)
    g.save("gamedata", "kyr", "guiscripts", "mainmenu", "mainmenu_logo.guiscript")

    g = Graph()
    top = g.add("Desktop")
    w = control(g, "Window", top, 0, 0, 330, 50, "mainmenu_navigate", PANEL)
    for i, name in enumerate(["zoomin", "zoomout", "rotateleft", "rotateright", "reset"]):
        control(g, "Button", w, 10 + 64 * i, 10, 56, 30, name, BUTTON, title="game\\game_ex\\navigate_" + name)
    g.save("gamedata", "kyr", "guiscripts", "mainmenu", "mainmenu_navigate.guiscript")


# The main menu's pages that other pages' work fills: until then one bare
# window each (name, path parts, width, height), so the menu can show and
# place every page.
LATER_PAGES = [
]


def later_pages():
    for name, parts, w, h in LATER_PAGES:
        g = Graph()
        top = g.add("Desktop")
        control(g, "Window", top, 0, 0, w, h, name, PANEL, **game_root_id(name))
        g.save("gamedata", "kyr", "guiscripts", *parts)


# [SECTION] Character creation
CHECKBOX = E + "checkbox\\checkbox_options.guielement"
# The difficulty buttons' caption leaves room for the icon the pages draw;
# the custom difficulty's choices have no caption.
ICON_CHECKBOX = E + "checkbox\\checkbox_icon.guielement"
CHOICE_CHECKBOX = E + "checkbox\\checkbox_choice.guielement"
TITLE = E + "panel\\panel_title.guielement"
CHARGEN_KEY = "game\\game_ex\\mainmenu_chargen_"


def chargen_frame(name, w, h, title):
    """A page window with "x", "panel_title", "previous" and "next"."""
    g = Graph()
    top = g.add("Desktop")
    page = control(g, "Window", top, 0, 0, w, h, name, PANEL)
    control(g, "Button", page, 20, 8, w - 60, 24, "panel_title", TITLE, title=CHARGEN_KEY + title)
    control(g, "Button", page, w - 32, 6, 26, 26, "x", BUTTON, title="game\\game_ex\\mainmenu_close")
    control(g, "Button", page, 20, h - 44, 120, 30, "previous", BUTTON, title=CHARGEN_KEY + "previous")
    control(g, "Button", page, w - 140, h - 44, 120, 30, "next", BUTTON, title=CHARGEN_KEY + "next")
    return g, page


def chargen_label(g, page, x, y, w, name, title="-"):
    return control(g, "Button", page, x, y, w, 24, name, TITLE, title=title)


def chargen_racegender():
    g, page = chargen_frame("mainmenu_chargen_racegender", 360, 500, "racegender_title")
    for i, name in enumerate(["humanmale", "humanfemale", "elfmale", "elffemale", "danianmale", "danianfemale"]):
        control(g, "CheckBox", page, 20 + 170 * (i % 2), 50 + 40 * (i // 2), 150, 34, name, CHECKBOX,
                title=CHARGEN_KEY + name)
    # After the buttons: a page's earlier children lie over its later ones,
    # and the frame behind the buttons must not cover them (nor take their
    # clicks).
    control(g, "Window", page, 10, 40, 340, 130, "background", E + "list\\list_back.guielement")
    control(g, "List", page, 10, 180, 340, 260, "list", E + "list\\list_back.guielement", scroll_width=0,
            scroll_rightborder=0, scroll_topborder=0, scroll_bottomborder=0, line_height=32, num_lines=1)
    g.save("gamedata", "kyr", "guiscripts", "mainmenu", "mainmenu_chargen_racegender.guiscript")


def chargen_abilityscores():
    g, page = chargen_frame("mainmenu_chargen_abilityscores", 360, 500, "abilityscores_title")
    for i, name in enumerate(["str", "dex", "vit", "int", "cha"]):
        y = 50 + 40 * i
        chargen_label(g, page, 20, y, 150, name + "_title", CHARGEN_KEY + name)
        chargen_label(g, page, 180, y, 50, name)
        control(g, "Button", page, 240, y - 2, 40, 28, name + "_down", BUTTON, title=CHARGEN_KEY + "down")
        control(g, "Button", page, 290, y - 2, 40, 28, name + "_pt", BUTTON, title=CHARGEN_KEY + "up")
    chargen_label(g, page, 20, 250, 150, "pointsleft_title", CHARGEN_KEY + "pointsleft")
    chargen_label(g, page, 180, 250, 50, "pointsleft")
    chargen_label(g, page, 20, 290, 150, "health_title", CHARGEN_KEY + "health")
    chargen_label(g, page, 180, 290, 100, "health")
    chargen_label(g, page, 20, 330, 150, "faith_title", CHARGEN_KEY + "faith")
    chargen_label(g, page, 180, 330, 100, "faith")
    control(g, "Button", page, 20, 380, 150, 30, "randomize", BUTTON, title=CHARGEN_KEY + "randomize")
    control(g, "Button", page, 190, 380, 150, 30, "reset", BUTTON, title=CHARGEN_KEY + "reset")
    g.save("gamedata", "kyr", "guiscripts", "mainmenu", "mainmenu_chargen_abilityscores.guiscript")


def chargen_appearance():
    """The palette areas are buttons without a look: the page draws them."""
    g, page = chargen_frame("mainmenu_chargen_appearance", 360, 500, "appearance_title")
    for i, part in enumerate(["head", "hair"]):
        y = 50 + 40 * i
        control(g, "Button", page, 20, y, 40, 30, "prev_" + part, BUTTON, title=CHARGEN_KEY + "prev")
        chargen_label(g, page, 70, y + 3, 220, part + "_title", CHARGEN_KEY + part)
        control(g, "Button", page, 300, y, 40, 30, "next_" + part, BUTTON, title=CHARGEN_KEY + "next_style")
    chargen_label(g, page, 20, 140, 320, "headcolor_title", CHARGEN_KEY + "skincolor")
    control(g, "Button", page, 52, 170, 256, 100, "headcolor")
    chargen_label(g, page, 20, 285, 320, "haircolor_title", CHARGEN_KEY + "haircolor")
    control(g, "Button", page, 52, 315, 256, 100, "haircolor")
    g.save("gamedata", "kyr", "guiscripts", "mainmenu", "mainmenu_chargen_appearance.guiscript")


def chargen_name():
    g, page = chargen_frame("mainmenu_chargen_name", 360, 500, "name_title")
    chargen_label(g, page, 20, 50, 320, "nametitle", CHARGEN_KEY + "nametitle")
    control(g, "Edit", page, 20, 84, 320, 24, "name", E + "edit\\edit_line.guielement")
    control(g, "Button", page, 20, 116, 200, 30, "generatename", BUTTON, title=CHARGEN_KEY + "generatename")
    for i, name in enumerate(["easy", "normal", "hard", "legendary", "custom"]):
        control(g, "CheckBox", page, 20, 170 + 44 * i, 240, 34, name, ICON_CHECKBOX, title=CHARGEN_KEY + name)
    g.save("gamedata", "kyr", "guiscripts", "mainmenu", "mainmenu_chargen_name.guiscript")


CUSTOM_ROWS = ["monsterhealth", "monsterfaith", "respawn", "maxlevel", "experience", "regeneration", "itemcost",
               "row8"]


def chargen_custom_difficulty():
    """Eight rows of four buttons "11" ... "84" beside the row captions."""
    g = Graph()
    top = g.add("Desktop")
    page = control(g, "Window", top, 0, 0, 340, 420, "mainmenu_chargen_custom_difficulty", PANEL)
    control(g, "Button", page, 20, 8, 300, 24, "panel_title", TITLE, title=CHARGEN_KEY + "custom_title")
    for r, row in enumerate(CUSTOM_ROWS):
        y = 44 + 44 * r
        chargen_label(g, page, 10, y + 5, 150, "row_" + row, CHARGEN_KEY + "custom_" + row)
        for c in range(4):
            control(g, "CheckBox", page, 166 + 42 * c, y, 38, 34, "%d%d" % (r + 1, c + 1), CHOICE_CHECKBOX,
                    title="")
    g.save("gamedata", "kyr", "guiscripts", "mainmenu", "mainmenu_chargen_custom_difficulty.guiscript")


def chargen_marker():
    g = Graph()
    c = g.add("Control")
    x, y, w, h = CHARGEN_ATLAS["chargen_marker"]
    looks = []
    for _ in range(4):
        n = g.add("Bitmap: Icon", texture_x=x, texture_y=y, texture_width=w, texture_height=h, active=True,
                  name="marker")
        g.link(n, 2, rgb(g, 0xFFFFFF))
        looks.append(n)
    states(g, c, [looks])
    g.save(*ELEMENTS, "craft", "list_box_button_a.guielement")


def chargen_pages():
    checkbox_layout("checkbox_icon.guielement", 36)
    checkbox_layout("checkbox_choice.guielement", None)
    chargen_racegender()
    chargen_abilityscores()
    chargen_appearance()
    chargen_name()
    chargen_custom_difficulty()
    chargen_marker()


# The palettes of the appearance page, 256 x 256: hue across, brightness
# down, half of each pixel the palette's own base colour. The menu tests
# compute the same formula.
PALETTE_BASES = {"human": (224, 176, 144), "danian": (144, 160, 192), "elven": (208, 224, 176),
                 "hair": (128, 96, 64)}


def palette_pixel(base, x, y):
    out = []
    for k in range(3):
        t = (x / 256.0 + k / 3.0) % 1.0
        hue = min(max(abs(t * 6.0 - 3.0) - 1.0, 0.0), 1.0)
        v = 1.0 - y / 320.0
        out.append(int(255.0 * v * (0.5 * hue + 0.5 * base[k] / 255.0) + 0.5))
    return 0xFF000000 | out[0] << 16 | out[1] << 8 | out[2]


def chargen_palettes(run_folder):
    folder = os.path.join(run_folder, "textures", "kyr", "color_palettes")
    for name, base in PALETTE_BASES.items():
        px = [palette_pixel(base, x, y) for y in range(256) for x in range(256)]
        write_tga(os.path.join(folder, name + "_palette_a.tga"), 256, 256, px)


def options_layouts():
    """The options screen's layouts: the box of its pages, groups and
    sliders, its check box, the value buttons and the slider knob."""
    simple_layout(("2x2_box.guielement",), "option_box")
    # The store boxes the HUD frames its tooltips and curse icons with.
    simple_layout(("2x2_store_box_c.guielement",), "box")
    simple_layout(("2x2_store_box_d.guielement",), "box")
    checkbox_layout("checkbox_a.guielement")
    g = Graph()
    c = g.add("Control")
    looks = [frame(g, k) for k in ("option_value", "option_value_pressed", "option_value_over", "disabled")]
    states(g, c, [looks, [caption(g)] * 4])
    sounds(g, CLICK, HOVER)
    g.save(*ELEMENTS, "button", "darkgreen_option_long.guielement")
    simple_layout(("options_button.guielement",), "option_knob")


def options_screen():
    """game\\options_b.guiscript: the options window with "root" holding the
    tabs "button1" ... "button5", the close button "x", the page windows
    "ch1" ... "ch5" and the buttons below them (captions come from the
    screen's texts)."""
    g = Graph()
    top = g.add("Desktop")
    w = control(g, "Window", top, 0, 0, 640, 480, "options_b", PANEL, **game_root_id("options_b"))
    root = control(g, "Window", w, 0, 0, 640, 480, "root")
    for i in range(5):
        control(g, "Button", root, 10 + 118 * i, 10, 112, 28, "button%d" % (i + 1), BUTTON)
    control(g, "Button", root, 606, 4, 26, 26, "x", BUTTON, title="game\\game_ex\\mainmenu_close")
    for i in range(5):
        control(g, "Window", root, 10, 46, 620, 364, "ch%d" % (i + 1))
    for i, name in enumerate(["savegame", "loadgame", "mainmenu", "exitgame"]):
        control(g, "Button", root, 10 + 157 * i, 420, 150, 30, name, BUTTON)
    g.save("gamedata", "kyr", "guiscripts", "game", "options_b.guiscript")


# The in-game scene's trees under guiscripts\game\ by root identifier: (id,
# file, x, y, width, height) for an 800 x 600 view. The scene binds each
# window to the desktop child of its identifier, so every root carries it.
GAME_TREES = [
    (0, "toolbar", 95, 525, 610, 70), (1, "portrait_bar", 580, 0, 220, 90), (2, "skills", 0, 0, 300, 400),
    (3, "minimap_toolbar", 620, 100, 180, 180), (4, "chat", 0, 52, 800, 120), (5, "bug_report", 0, 0, 800, 600),
    (6, "character_new", 20, 40, 340, 480), (7, "equipment_new", 420, 40, 680, 620), (8, "pick_up", 60, 100, 300, 260),
    (9, "map_b", 25, 25, 750, 550), (10, "achievements", 120, 80, 560, 440), (11, "tooltip_button", 750, 200, 40, 40),
    (12, "tooltip_window", 340, 200, 440, 160), (13, "options_b", 100, 75, 600, 450),
    (14, "reputation", 220, 100, 360, 400), (15, "store", 100, 80, 600, 440), (16, "text_display", 101, 90, 598, 420),
    (17, "skill_bar", 437, 109, 353, 60), (18, "spellbook\\spellbook", 120, 90, 560, 420),
    (19, "console", 10, 350, 500, 200), (20, "quest_log", 170, 90, 460, 420), (21, "conversation_ex", 200, 100, 600, 300),
    (22, "bestiary", 200, 100, 520, 500), (23, "confirm_panel", 0, 0, 800, 600), (24, "confirm_edit", 0, 0, 800, 600),
    (25, "load_game", 150, 90, 500, 420), (26, "save_game", 150, 90, 500, 420), (27, "watch", 680, 450, 120, 150),
    (28, "legendary_items", 190, 120, 420, 360), (29, "defeated", 200, 200, 400, 200),
    (30, "enemy_bar", 250, 0, 300, 40), (31, "gods", 190, 120, 420, 360), (32, "puzzle_a", 128, 140, 544, 320),
    (33, "unlock", 250, 170, 300, 260), (34, "playerhouse", 190, 120, 420, 360), (35, "teleport", 220, 140, 360, 320),
]
# Trees that other functions of this script write (their roots take the
# identifier through game_root_id).
BUILT_GAME_TREES = {"options_b", "load_game", "save_game", "defeated", "bug_report", "confirm_panel", "confirm_edit",
                    "console", "chat", "portrait_bar", "minimap_toolbar", "enemy_bar", "gods"}
BUILT_GAME_TREES |= {"tooltip_button", "tooltip_window", "text_display", "watch"}
BUILT_GAME_TREES |= {"achievements", "character_new", "reputation", "skills"}
BUILT_GAME_TREES |= {"equipment_new", "pick_up"}
BUILT_GAME_TREES |= {"store", "playerhouse"}
BUILT_GAME_TREES |= {"teleport", "quest_log", "toolbar", "spellbook"}
BUILT_GAME_TREES |= {"map_b", "bestiary"}
BUILT_GAME_TREES |= {"legendary_items"}
BUILT_GAME_TREES |= {"conversation_ex", "puzzle_a", "unlock"}


def game_root_id(name):
    """The control_id argument of an in-game tree's root, or none."""
    for tree_id, file_name, _, _, _, _ in GAME_TREES:
        if file_name.split("\\")[-1] == name:
            return {"control_id": tree_id}
    return {}


def game_tree_colour(tree_id):
    """A colour of its own per tree: hues around the circle, mid brightness."""
    h = (tree_id * 0.61803398875) % 1.0
    r, g, b = [int(60 + 150 * (0.5 + 0.5 * math.cos(2 * math.pi * (h - k / 3.0)))) for k in range(3)]
    return (r << 16) | (g << 8) | b


# The near-white key cap of the client's cuts: a flat fill that takes the
# layout's colour.
FLAT_REGION = "key_cap"


def flat_layout(name, colour):
    g = Graph()
    c = g.add("Control")
    x, y, w, h = CLIENT_ATLAS[FLAT_REGION]
    n = g.add("Bitmap: 2x2", texture_x=x, texture_y=y, texture_leftwidth=w // 2, texture_rightwidth=w // 2,
              texture_topheight=h // 2, texture_bottomheight=h // 2, active=True, name="flat")
    g.link(n, 2, rgb(g, colour))
    # One look for every state of the window.
    states(g, c, [[n] * 4])
    g.save(*ELEMENTS, "game", name + ".guielement")


def game_trees():
    for tree_id, file_name, x, y, w, h in GAME_TREES:
        name = file_name.split("\\")[-1]
        if name in BUILT_GAME_TREES:
            continue
        flat_layout(name, game_tree_colour(tree_id))
        g = Graph()
        top = g.add("Desktop")
        control(g, "Window", top, x, y, w, h, name, E + "game\\" + name + ".guielement", control_id=tree_id)
        g.save("gamedata", "kyr", "guiscripts", "game", *(file_name + ".guiscript").split("\\"))


def creature_display_tree():
    """The creature display (tree 30): the captions "name" and "level" and the
    bars "health" and "mana" on the tree's own colour."""
    flat_layout("enemy_bar", game_tree_colour(30))
    _, _, x, y, w, h = [t for t in GAME_TREES if t[1] == "enemy_bar"][0]
    g = Graph()
    top = g.add("Desktop")
    root = control(g, "Window", top, x, y, w, 64, "enemy_bar", E + "game\\enemy_bar.guielement",
                   **game_root_id("enemy_bar"))
    control(g, "Button", root, 10, 4, 230, 20, "name", BUTTON, title="-")
    control(g, "Button", root, 246, 4, 44, 20, "level", BUTTON, title="-")
    bar = E + "progress\\experience_progress_small.guielement"
    control(g, "Progress", root, 10, 28, 280, 14, "health", bar)
    control(g, "Progress", root, 10, 46, 280, 12, "mana", bar)
    g.save("gamedata", "kyr", "guiscripts", "game", "enemy_bar.guiscript")


GODS_SLOTS = ["slot_a", "slot_b", "slot_c", "slot_d"]


def gods_tree():
    """The shrine of the gods (tree 31): "top_title", the close button "x",
    four slot windows each holding "insetimage", "insettitle", "insettext"
    and "insetprogress", the "textbox", the level bar and caption, and the
    "sacrifice" button."""
    flat_layout("gods", game_tree_colour(31))
    _, _, x, y, w, h = [t for t in GAME_TREES if t[1] == "gods"][0]
    g = Graph()
    top = g.add("Desktop")
    root = control(g, "Window", top, x, y, w, h, "gods", E + "game\\gods.guielement", **game_root_id("gods"))
    control(g, "Button", root, 20, 8, 340, 24, "top_title", E + "panel\\panel_title.guielement", title="-")
    control(g, "Button", root, 386, 6, 26, 26, "x", BUTTON, title="game\\game_ex\\mainmenu_close")
    bar = E + "progress\\experience_progress_small.guielement"
    for i, name in enumerate(GODS_SLOTS):
        slot = control(g, "Window", root, 20, 40 + 62 * i, 380, 58, name)
        control(g, "Window", slot, 0, 0, 56, 56, "insetimage")
        control(g, "Button", slot, 62, 2, 310, 18, "insettitle", BUTTON, title="-")
        control(g, "Button", slot, 62, 20, 310, 16, "insettext", BUTTON, title="-")
        control(g, "Progress", slot, 62, 40, 310, 12, "insetprogress", bar)
    control(g, "Window", root, 20, 290, 380, 10, "textbox")
    control(g, "Progress", root, 20, 300, 250, 14, "levelprogress", bar)
    control(g, "Button", root, 20, 318, 250, 20, "leveltext", BUTTON, title="-")
    control(g, "Button", root, 290, 306, 110, 30, "sacrifice", BUTTON, title="game\\gods\\sacrifice")
    g.save("gamedata", "kyr", "guiscripts", "game", "gods.guiscript")


def panel_layouts():
    """The character panels' looks: the five bars, the left and right
    labels, the skill upgrade button and the popup background."""
    for band in ("hostile", "hated", "neutral", "friendly", "honored"):
        progress_layout("bar_" + band, band + "_progress.guielement")
    for name, align in (("static_button_left.guielement", 0), ("static_button_right.guielement", 2)):
        g = Graph()
        c = g.add("Control")
        text = caption(g, align_x=align)
        g.link(text, 1, g.add("Alignment", border_left=6, border_right=6, align_x=align, align_y=1))
        states(g, c, [[frame(g, "label") for _ in range(4)], [text] * 4])
        g.save(*ELEMENTS, "button", name)
    g = Graph()
    c = g.add("Control")
    states(g, c, [[frame(g, k) for k in ("upgrade", "upgrade_pressed", "upgrade_over", "disabled")]])
    sounds(g, CLICK, HOVER)
    g.save(*ELEMENTS, "button", "upgrade_skill.guielement")
    simple_layout(("windows", "window_popup_background.guielement"), "popup_background")


def panel_root(name):
    _, _, x, y, w, h = [t for t in GAME_TREES if t[1].split("\\")[-1] == name][0]
    flat_layout(name, game_tree_colour(game_root_id(name)["control_id"]))
    g = Graph()
    top = g.add("Desktop")
    return g, control(g, "Window", top, x, y, w, h, name, E + "game\\" + name + ".guielement", **game_root_id(name))


CHARACTER_ROWS = [("str", "str_pt"), ("dex", "dex_pt"), ("vit", "vit_pt"), ("cha", "cha_pt"), ("int", "int_pt")]
CHARACTER_SCORES = ["attack", "armor", "damage", "defense", "health", "faith"]
CHARACTER_RESISTANCES = ["cold", "fire", "electricity", "acid", "poison", "disease", "magic"]


def character_panel_trees():
    """The journal (tree 10: "x", "title", the "back" the groups are built
    in, "achpoints"), the character sheet (tree 6: its 32 captions, raise
    buttons and bars), the reputation window (tree 14: "x" and the drawn
    "list") and the skills panel (tree 2: "x", "panel_title", "points",
    "back")."""
    g, r = panel_root("achievements")
    control(g, "Button", r, 20, 8, 480, 24, "title", TITLE, title="-")
    control(g, "Button", r, 526, 6, 26, 26, "x", BUTTON, title="x")
    control(g, "Window", r, 10, 40, 540, 350, "back")
    control(g, "Progress", r, 10, 400, 540, 20, "achpoints", E + "progress\\friendly_progress.guielement")
    g.save("gamedata", "kyr", "guiscripts", "game", "achievements.guiscript")

    g, r = panel_root("character_new")
    control(g, "Button", r, 20, 8, 250, 22, "name", BUTTON, title="-")
    control(g, "Button", r, 306, 6, 26, 26, "x", BUTTON, title="x")
    control(g, "Button", r, 20, 34, 120, 20, "race", BUTTON, title="-")
    control(g, "Button", r, 150, 34, 60, 20, "level", BUTTON, title="-")
    control(g, "Progress", r, 20, 58, 300, 14, "expbar", E + "progress\\experience_progress_small.guielement")
    for i, (name, raise_name) in enumerate(CHARACTER_ROWS):
        control(g, "Button", r, 20, 80 + 30 * i, 80, 24, name, BUTTON, title="-")
        control(g, "Button", r, 106, 80 + 30 * i, 24, 24, raise_name, BUTTON, title="+")
    control(g, "Button", r, 20, 232, 110, 22, "pointsleft", BUTTON, title="-")
    for i, name in enumerate(CHARACTER_SCORES):
        control(g, "Button", r, 170, 80 + 26 * i, 150, 22, name, BUTTON, title="-")
    for i, name in enumerate(CHARACTER_RESISTANCES):
        control(g, "Button", r, 20 + 100 * (i % 3), 270 + 28 * (i // 3), 90, 22, name, BUTTON, title="-")
    for i, name in enumerate(("gold", "silver", "copper")):
        control(g, "Button", r, 20 + 100 * i, 440, 90, 22, name, BUTTON, title="-")
    g.save("gamedata", "kyr", "guiscripts", "game", "character_new.guiscript")

    g, r = panel_root("reputation")
    control(g, "Button", r, 326, 6, 26, 26, "x", BUTTON, title="x")
    drawn_list(g, r, 10, 40, 470, 350, "list")
    g.save("gamedata", "kyr", "guiscripts", "game", "reputation.guiscript")

    g, r = panel_root("skills")
    control(g, "Button", r, 20, 8, 240, 24, "panel_title", TITLE, title="-")
    control(g, "Button", r, 266, 6, 26, 26, "x", BUTTON, title="x")
    control(g, "Window", r, 10, 40, 280, 320, "back")
    control(g, "Button", r, 20, 366, 260, 24, "points", BUTTON, title="-")
    g.save("gamedata", "kyr", "guiscripts", "game", "skills.guiscript")


def travel_and_quest_trees():
    """The teleport list (tree 35: "x", "title", the drawn "list" of 64
    pixel lines, "teleport" and "cancel") and the quest log (tree 20: "x",
    the captions "quest_title", "character_name" and "location", the four
    view buttons, the drawn "questlist" and "description"); the quest rows'
    four looks."""
    for name in ("quest_active", "quest_completed", "quest_not_completed", "quest_available"):
        simple_layout(("panels", name + "_button.guielement"), name)
    g, r = panel_root("teleport")
    control(g, "Button", r, 20, 8, 280, 24, "title", TITLE, title="-")
    control(g, "Button", r, 326, 6, 26, 26, "x", BUTTON, title="x")
    drawn_list(g, r, 10, 40, 340, 220, "list")
    control(g, "Button", r, 20, 276, 150, 30, "teleport", BUTTON, title="Teleport")
    control(g, "Button", r, 190, 276, 150, 30, "cancel", BUTTON, title="Cancel")
    g.save("gamedata", "kyr", "guiscripts", "game", "teleport.guiscript")

    g, r = panel_root("quest_log")
    control(g, "Button", r, 426, 6, 26, 26, "x", BUTTON, title="x")
    for i, name in enumerate(("sort_active", "sort_solved", "sort_failed", "sort_available")):
        control(g, "Button", r, 10 + 110 * i, 36, 104, 24, name, BUTTON, title=name.split("_")[1].title())
    drawn_list(g, r, 10, 66, 440, 150, "questlist")
    control(g, "Button", r, 10, 222, 440, 22, "quest_title", BUTTON, title="-")
    control(g, "Button", r, 10, 246, 215, 22, "character_name", BUTTON, title="-")
    control(g, "Button", r, 235, 246, 215, 22, "location", BUTTON, title="-")
    drawn_list(g, r, 10, 272, 440, 140, "description")
    g.save("gamedata", "kyr", "guiscripts", "game", "quest_log.guiscript")


def toolbar_tree():
    """The toolbar (tree 0): the ten slot buttons "w0" ... "w9", "up" and
    "down" beside the set number "set" at the right end, and the experience
    bar "exp"; the four end masks (the plain ones transparent)."""
    for name in ("mask_left", "mask_right", "mask_left_active", "mask_right_active"):
        simple_layout(("toolbar", name + ".guielement"), name)
    g, r = panel_root("toolbar")
    # The slots wear the tree's own look, so the bar shows its colour.
    for p in range(10):
        control(g, "Button", r, 4 + 57 * p, 2, 52, 56, "w%d" % p, E + "game\\toolbar.guielement", title="")
    control(g, "Button", r, 578, 2, 26, 20, "up", BUTTON, title="+")
    control(g, "Button", r, 578, 24, 26, 18, "set", BUTTON, title="1")
    control(g, "Button", r, 578, 44, 26, 20, "down", BUTTON, title="-")
    control(g, "Progress", r, 4, 60, 566, 8, "exp", E + "progress\\experience_progress_small.guielement")
    g.save("gamedata", "kyr", "guiscripts", "game", "toolbar.guiscript")


def spellbook_tree():
    """The spell book (tree 18): "title", "x", the "box" holding the level
    slots ("icon_0", "icon_1" of "level_box") and the six effect boxes
    ("icon_0" and "description" each), the area check boxes in "area_box",
    the spell level bar "progress", the name "edit" with "randomname", the
    icon strip "icons_box" with "icon_up" and "icon_down", the captions
    "faith" and "level" (with "level_up" and "level_down"), and the two
    create buttons; the faith caption's two looks."""
    for name in ("attribute_value", "attribute_value_red"):
        g = Graph()
        c = g.add("Control")
        text = caption(g)
        states(g, c, [[frame(g, name) for _ in range(4)], [text] * 4])
        g.save(*ELEMENTS, "panels", name + ".guielement")
    g, r = panel_root("spellbook")
    control(g, "Button", r, 20, 8, 480, 24, "title", TITLE, title="-")
    control(g, "Button", r, 526, 6, 26, 26, "x", BUTTON, title="x")
    box = control(g, "Window", r, 10, 40, 540, 250, "box")
    level = control(g, "Window", box, 10, 2, 120, 56, "level_box")
    control(g, "Button", level, 0, 0, 56, 56, "icon_0", BUTTON, title="")
    control(g, "Button", level, 60, 0, 56, 56, "icon_1", BUTTON, title="")
    for k in range(6):
        e = control(g, "Window", box, 10 + 265 * (k % 2), 64 + 60 * (k // 2), 260, 56, "effect%d_box" % k)
        control(g, "Button", e, 0, 0, 56, 56, "icon_0", BUTTON, title="")
        control(g, "Window", e, 60, 0, 196, 56, "description")
    area = control(g, "Window", r, 10, 296, 540, 24, "area_box")
    for i, name in enumerate(("check_caster", "check_creature", "check_area")):
        control(g, "CheckBox", area, 180 * i, 0, 170, 24, name, CHECKBOX, title=name.split("_")[1].title())
    control(g, "Progress", r, 10, 324, 300, 12, "progress", E + "progress\\experience_progress_small.guielement")
    control(g, "Button", r, 320, 320, 40, 20, "level", BUTTON, title="1")
    control(g, "Button", r, 364, 320, 20, 20, "level_up", BUTTON, title="+")
    control(g, "Button", r, 388, 320, 20, 20, "level_down", BUTTON, title="-")
    control(g, "Button", r, 420, 320, 120, 20, "faith", E + "panels\\attribute_value.guielement", title="0")
    control(g, "Edit", r, 10, 344, 300, 24, "edit", E + "edit\\edit_line.guielement")
    control(g, "Button", r, 316, 344, 100, 24, "randomname", BUTTON, title="Random")
    control(g, "Window", r, 10, 372, 400, 40, "icons_box")
    control(g, "Button", r, 414, 372, 20, 18, "icon_up", BUTTON, title="+")
    control(g, "Button", r, 414, 392, 20, 18, "icon_down", BUTTON, title="-")
    control(g, "Button", r, 440, 372, 110, 40, "createspell", BUTTON, title="Create")
    control(g, "Button", r, 440, 344, 110, 24, "createspell_off", BUTTON, title="-")
    g.save("gamedata", "kyr", "guiscripts", "game", "spellbook", "spellbook.guiscript")
def world_map_trees():
    """The world map (tree 9: "root" with "x", "size", the view "map", the
    title "title" in "title_parent", "position" in "position_parent",
    "resize", the "bookmark" and "bookmark_erase" buttons, "filter" and the
    "zoomslider"; the map lays them out itself) and the bestiary (tree 22:
    "x" and the drawn "list")."""
    # Laid out as the map lays itself out in the 800 x 600 view (750 x 550);
    # the bookmark buttons, which it does not move, sit under the view.
    g, w = panel_root("map_b")
    W, H = 750, 550
    root = control(g, "Window", w, 0, 0, W, H, "root")
    control(g, "Button", root, W - 53, 16, 28, 28, "x", BUTTON, title="x")
    control(g, "Button", root, W - 85, 16, 28, 28, "size", BUTTON, title="<")
    # The view is a button without a look: a press on it takes the mouse
    # focus, which the map's dragging follows.
    control(g, "Button", root, 23, 48, W - 46, H - 100, "map")
    parent = control(g, "Window", root, 28, 17, W - 113, 32, "title_parent")
    control(g, "Button", parent, 10, 5, W - 113 - 52, 17, "title", BUTTON, title="-")
    parent = control(g, "Window", root, 119, H - 39, 125, 16, "position_parent")
    control(g, "Button", parent, 0, 0, 125, 16, "position", BUTTON, title="-")
    control(g, "Window", root, W - 20, H - 20, 16, 16, "resize")
    control(g, "Button", root, 20, H - 48, 96, 20, "bookmark", BUTTON, title="-")
    control(g, "Button", root, 20, H - 26, 96, 20, "bookmark_erase", BUTTON, title="-")
    control(g, "Button", root, W - 176, H - 46, 150, 29, "filter", BUTTON, title="Filter")
    control(g, "Slider", root, 245, H - 48, W - 455, 36, "zoomslider", E + "slider\\slider_track.guielement",
            state_button=E + "slider\\slider_thumb.guielement")
    g.save("gamedata", "kyr", "guiscripts", "game", "map_b.guiscript")

    g, r = panel_root("bestiary")
    control(g, "Button", r, 486, 6, 26, 26, "x", BUTTON, title="x")
    # The creature page is 470 high with its back link at 435: the list shows
    # it whole.
    drawn_list(g, r, 10, 28, 440, 466, "list")
    g.save("gamedata", "kyr", "guiscripts", "game", "bestiary.guiscript")


def legendary_items_tree():
    """The legendary items (tree 28), 440 x 480: the category caption "sort"
    and its menu button "sort_button", "x", the icon panel "main" with
    "item_0" ... "item_23" (8 x 3 cells of 52), the introduction "list" and
    the drawn page list "list_r"."""
    flat_layout("legendary_items", game_tree_colour(28))
    g = Graph()
    r = control(g, "Window", g.add("Desktop"), 200, 100, 440, 480, "legendary_items",
                E + "game\\legendary_items.guielement", **game_root_id("legendary_items"))
    control(g, "Button", r, 20, 8, 200, 24, "sort", TITLE, title="-")
    control(g, "Button", r, 226, 8, 100, 24, "sort_button", BUTTON,
            title="game\\game_ex\\legendaryitems\\sort_button")
    control(g, "Button", r, 408, 6, 26, 26, "x", BUTTON, title="game\\game_ex\\mainmenu_close")
    main = control(g, "Window", r, 10, 38, 420, 162, "main")
    for k in range(24):
        control(g, "Window", main, 2 + 52 * (k % 8), 2 + 52 * (k // 8), 52, 52, "item_%d" % k)
    drawn_list(g, r, 10, 204, 420, 64, "list")
    drawn_list(g, r, 10, 272, 420, 200, "list_r")
    g.save("gamedata", "kyr", "guiscripts", "game", "legendary_items.guiscript")


def crafting_test_tree():
    """The crafting window's test tree (guiscripts\\test\\crafting.guiscript,
    640 x 560; nothing in the game opens it): "x", "craft", "skill",
    "title", "decor", "resources" with "resource_0" ... "resource_9",
    "recipe_0" ... "recipe_47" (12 x 4 cells of 40), the drawn "recipes"
    and "tooltip" lists, "next" and "prev"."""
    flat_layout("crafting", 0x3A3024)
    g = Graph()
    r = control(g, "Window", g.add("Desktop"), 40, 20, 640, 560, "crafting", E + "game\\crafting.guielement")
    control(g, "Button", r, 20, 8, 300, 24, "title", TITLE, title="-")
    control(g, "Button", r, 608, 6, 26, 26, "x", BUTTON, title="game\\game_ex\\mainmenu_close")
    control(g, "Button", r, 330, 8, 120, 24, "skill", BUTTON, title="game\\game_ex\\craftingpanel_skillbutton")
    control(g, "Window", r, 0, 0, 10, 10, "decor")
    for k in range(48):
        control(g, "Button", r, 10 + 40 * (k % 12), 40 + 40 * (k // 12), 40, 40, "recipe_%d" % k)
    control(g, "Button", r, 500, 40, 60, 24, "prev", BUTTON, title="game\\game_ex\\craftingpanel_prev")
    control(g, "Button", r, 570, 40, 60, 24, "next", BUTTON, title="game\\game_ex\\craftingpanel_next")
    drawn_list(g, r, 10, 204, 300, 200, "recipes")
    drawn_list(g, r, 320, 204, 310, 200, "tooltip")
    res = control(g, "Window", r, 10, 410, 620, 100, "resources")
    for k in range(10):
        control(g, "Button", res, 4 + 61 * k, 4, 58, 58, "resource_%d" % k)
    control(g, "Button", r, 260, 520, 120, 30, "craft", BUTTON, title="game\\game_ex\\craftingpanel_craft")
    g.save("gamedata", "kyr", "guiscripts", "test", "crafting.guiscript")


def world_map_pictures(run_folder):
    """The fog patch (fogofwar.tga, 64 x 64, dark grey fading out to its
    rim), the route dot (map_dot.dds, 16 x 16 white disc) and the
    destination marker (map_x.dds, 40 x 48 red)."""
    folder = os.path.join(run_folder, "textures", "kyr")
    fog = []
    for y in range(64):
        for x in range(64):
            d = math.hypot(x - 31.5, y - 31.5) / 32.0
            a = int(255 * max(0.0, min(1.0, (1.0 - d) * 2.0)))
            fog.append((a << 24) | 0x202020)
    write_tga(os.path.join(folder, "fogofwar.tga"), 64, 64, fog)
    dot = [(0xFFFFFFFF if math.hypot(x - 7.5, y - 7.5) <= 7.5 else 0) for y in range(16) for x in range(16)]
    write_dds(os.path.join(folder, "map_dot.dds"), 16, 16, dot)
    write_dds(os.path.join(folder, "map_x.dds"), 40, 48, [0xFFE02020] * (40 * 48))
    # The bestiary pictures the sample creatures name (image_file).
    os.makedirs(os.path.join(folder, "bestiary"), exist_ok=True)
    for name, colour in (("crumbling_zombie", 0xFF30C060), ("combat_marauder", 0xFFC06030)):
        write_dds(os.path.join(folder, "bestiary", name + ".dds"), 32, 64, [colour] * (32 * 64))


def passive_skills_test_tree():
    """The passive-skill graph's window for the tests only (nothing in the
    game binds one): "root" with the close button "x", the view "map", the
    title "title" in "title_parent", the "menu" button, the width toggle
    "width" and the "zoomslider"."""
    g = Graph()
    top = g.add("Desktop")
    w = control(g, "Window", top, 25, 25, 700, 500, "passive_skills", PANEL)
    root = control(g, "Window", w, 0, 0, 700, 500, "root")
    control(g, "Button", root, 647, 16, 28, 28, "x", BUTTON, title="x")
    control(g, "Button", root, 615, 16, 28, 28, "width", BUTTON, title=">")
    control(g, "Window", root, 23, 48, 654, 400, "map")
    parent = control(g, "Window", root, 28, 17, 587, 32, "title_parent")
    control(g, "Button", parent, 10, 5, 535, 17, "title", BUTTON, title="-")
    control(g, "Button", root, 524, 454, 150, 29, "menu", BUTTON, title="Menu")
    control(g, "Slider", root, 245, 452, 245, 36, "zoomslider", E + "slider\\slider_track.guielement",
            state_button=E + "slider\\slider_thumb.guielement")
    g.save("gamedata", "kyr", "guiscripts", "test", "passive_skills.guiscript")


def puzzle_b_test_tree():
    """The dice game's board for the tests only (the game binds no tree to
    it): the close button "x", the "board" it draws into (68 + 640 + 4
    wide, 3 + 448 high), the "roll" button and the two bet buttons."""
    g = Graph()
    top = g.add("Desktop")
    root = control(g, "Window", top, 20, 20, 760, 560, "puzzle_b", PANEL)
    control(g, "Button", root, 728, 4, 26, 26, "x", BUTTON, title="game\\game_ex\\mainmenu_close")
    control(g, "Window", root, 10, 36, 720, 460, "board")
    control(g, "Button", root, 20, 510, 200, 30, "roll", BUTTON, title="-")
    control(g, "Button", root, 260, 510, 160, 30, "lower_bet", BUTTON, title="-")
    control(g, "Button", root, 440, 510, 160, 30, "increase_bet", BUTTON, title="-")
    g.save("gamedata", "kyr", "guiscripts", "test", "puzzle_b.guiscript")


def panel_pictures(run_folder):
    """The dice game's board background and its second picture (the
    running-out overlay is the cooldown texture of
    tools/make_program_media.py; the information box's separators are the
    item tooltip's dividers, tooltip_pictures)."""
    folder = os.path.join(run_folder, "textures", "kyr")
    w, h = 708, 448
    back = []
    for y in range(h):
        for x in range(w):
            on = ((x // 64) + (y // 64)) % 2
            back.append(0xFF0E4020 if on else 0xFF185830)
    write_tga(os.path.join(folder, "gambling_back.tga"), w, h, back)
    write_tga(os.path.join(folder, "puzzle_a.tga"), 64, 64, [0xFF806040] * 4096)
    character_panel_pictures(run_folder)


def cell_colour(i):
    """A colour of its own per icon cell: hues around the circle."""
    h = (i * 0.61803398875) % 1.0
    r, g, b = [int(40 + 200 * (0.5 + 0.5 * math.cos(2 * math.pi * (h - k / 3.0)))) for k in range(3)]
    return 0xFF000000 | (r << 16) | (g << 8) | b


def character_panel_pictures(run_folder):
    """The journal's icons (achievements.dds, 8 x 8 cells of 64 texels, cell
    i in cell_colour(i)), the reputation rows' pictures (403 x 81, one
    colour each), the passive-skill graph's background (splashscreens\\
    main.tga) and the map icons (map_icons_48.tga, 10 cells of 48 texels per
    row, two rows, cell i in cell_colour(i + 64))."""
    folder = os.path.join(run_folder, "textures", "kyr")
    px = [cell_colour((y // 64) * 8 + x // 64) for y in range(512) for x in range(512)]
    write_dds(os.path.join(folder, "achievements.dds"), 512, 512, px)
    for letter, colour in (("a", 0xFF8040A0), ("b", 0xFF40A080), ("c", 0xFFA08040)):
        write_tga(os.path.join(folder, "reputation", "reputation_%s.tga" % letter), 403, 81, [colour] * (403 * 81))
    write_tga(os.path.join(folder, "splashscreens", "main.tga"), 64, 64, [0xFF606880] * 4096)
    px = [cell_colour(64 + (y // 48) * 10 + x // 48) for y in range(96) for x in range(480)]
    write_tga(os.path.join(folder, "map_icons_48.tga"), 480, 96, px)


# The inventory's equipment controls: (name, column, row) in "active_items".
EQUIPMENT_CONTROLS = [("helmet", 0, 0), ("amulet", 0, 1), ("torso", 0, 2), ("gauntlets", 0, 3), ("main_hand", 0, 4),
                      ("pants", 0, 5), ("boots", 0, 6), ("quiver", 0, 7), ("ring_left", 1, 0),
                      ("ring_right", 1, 1), ("bracers", 1, 2), ("off_hand", 1, 3), ("relic_a", 1, 4),
                      ("relic_b", 1, 5), ("relic_c", 1, 6), ("relic_d", 1, 7)]
# The weight bar's four looks, one colour each: below half the limit, then
# light orange, orange and red.
WEIGHT_LAYOUTS = [("weight", 0x40B040), ("weight_light_orange", 0xFFC080), ("weight_orange", 0xFF8000),
                  ("weight_red", 0xE02020)]
INVENTORY_KEYS = "game\\game_ex\\inventory_"


def weight_layouts():
    """gamedata\\kyr\\guielements\\panels\\weight*.guielement: a dark back and the
    bar in the layout's colour (the near-white key cap tinted)."""
    x, y, w, h = CLIENT_ATLAS[FLAT_REGION]
    for name, colour in WEIGHT_LAYOUTS:
        g = Graph()
        c = g.add("Control")
        bars = []
        for _ in range(4):
            n = g.add("Bitmap: 2x1", texture_x=x, texture_y=y, texture_leftwidth=w // 2, texture_rightwidth=w // 2,
                      texture_height=h, active=True, name="bar")
            g.link(n, 2, rgb(g, colour))
            bars.append(n)
        states(g, c, [[frame(g, "progress_back") for _ in range(4)], bars])
        g.save(*ELEMENTS, "panels", name + ".guielement")


def inventory_tree():
    """The inventory (tree 7), 680 x 620: "title", "x", "active_items" with
    the 16 equipment controls (56 x 57; the window's own colour shows in its
    top-left 70 x 70, where the play-through looks for an opened panel), "items_background" (354 x 502, so
    the 350 x 500 grid lies at its (2, 1)), the bag buttons "bag_1" ...
    "bag_15" in three columns, the money captions, the "weight" bar and the
    four sort buttons."""
    flat_layout("equipment_new", game_tree_colour(7))
    g = Graph()
    top = g.add("Desktop")
    root = control(g, "Window", top, 420, 40, 680, 620, "equipment_new", E + "game\\equipment_new.guielement",
                   **game_root_id("equipment_new"))
    control(g, "Button", root, 80, 6, 300, 24, "title", E + "panel\\panel_title.guielement",
            title=INVENTORY_KEYS + "title")
    control(g, "Button", root, 648, 4, 26, 26, "x", BUTTON, title="game\\game_ex\\mainmenu_close")
    active = control(g, "Window", root, 8, 70, 124, 460, "active_items")
    for name, column, row in EQUIPMENT_CONTROLS:
        control(g, "Button", active, 4 + 60 * column, 2 + 57 * row, 56, 57, name)
    control(g, "Button", root, 140, 36, 354, 502, "items_background")
    for b in range(15):
        control(g, "Button", root, 500 + 58 * (b % 3), 36 + 58 * (b // 3), 56, 56, "bag_%d" % (b + 1))
    for i, name in enumerate(("gold", "silver", "copper")):
        control(g, "Button", root, 140 + 90 * i, 546, 80, 20, name, BUTTON, title="-")
    control(g, "Progress", root, 140, 574, 354, 16, "weight", E + "panels\\weight.guielement")
    for i, name in enumerate(("sort_asc", "sort_desc", "sort_ident", "sort_price")):
        control(g, "Button", root, 500 + 90 * (i % 2), 330 + 32 * (i // 2), 84, 26, name, BUTTON,
                title=INVENTORY_KEYS + name)
    g.save("gamedata", "kyr", "guiscripts", "game", "equipment_new.guiscript")


def pick_up_tree():
    """The loot container (tree 8), 300 x 360: "title", "x",
    "items_background" at (31, 66), 252 x 251, so that its frame cells (+1,
    +1) and its mouse cells (+2, +1) meet the icon cells the window draws at
    (32, 67) of its client rectangle, and "take_all" below."""
    flat_layout("pick_up", game_tree_colour(8))
    g = Graph()
    top = g.add("Desktop")
    root = control(g, "Window", top, 60, 100, 300, 360, "pick_up", E + "game\\pick_up.guielement",
                   **game_root_id("pick_up"))
    control(g, "Button", root, 20, 6, 240, 24, "title", E + "panel\\panel_title.guielement",
            title="game\\game_ex\\pickup_title")
    control(g, "Button", root, 268, 4, 26, 26, "x", BUTTON, title="game\\game_ex\\mainmenu_close")
    control(g, "Button", root, 31, 66, 252, 251, "items_background")
    control(g, "Button", root, 90, 324, 120, 28, "take_all", BUTTON, title="game\\game_ex\\pickup_take_all")
    g.save("gamedata", "kyr", "guiscripts", "game", "pick_up.guiscript")


def store_tree():
    """The store (tree 15), 600 x 440: "x", the drawn lists "inventory"
    (right) and "merchant" (left), 285 x 330 each (six 54-pixel lines), the
    inventory after the merchant in the tree, so that it draws first (a
    window draws its children from the last to the first), the four trade
    buttons and the money captions."""
    g, r = panel_root("store")
    control(g, "Button", r, 20, 6, 300, 24, "title", TITLE, title="game\\game_ex\\store_title")
    control(g, "Button", r, 568, 4, 26, 26, "x", BUTTON, title="game\\game_ex\\mainmenu_close")
    drawn_list(g, r, 10, 40, 285, 330, "merchant")
    drawn_list(g, r, 305, 40, 285, 330, "inventory")
    for i, name in enumerate(("buy", "buy_all")):
        control(g, "Button", r, 10 + 145 * i, 378, 140, 26, name, BUTTON, title="game\\game_ex\\store_" + name)
    for i, name in enumerate(("sell", "sell_all")):
        control(g, "Button", r, 305 + 145 * i, 378, 140, 26, name, BUTTON, title="game\\game_ex\\store_" + name)
    for i, name in enumerate(("gold", "silver", "copper")):
        control(g, "Button", r, 305 + 95 * i, 410, 90, 22, name, BUTTON, title="-")
    g.save("gamedata", "kyr", "guiscripts", "game", "store.guiscript")


def playerhouse_tree():
    """The player house (tree 34), 420 x 360: "x", six offer windows
    "item_0" ... "item_5" (195 x 88, two columns) each with its
    "item_title" and "item_buy", and "prev", "page" and "next" below."""
    g, r = panel_root("playerhouse")
    control(g, "Button", r, 20, 6, 300, 24, "title", TITLE, title="game\\game_ex\\playerhouse_title")
    control(g, "Button", r, 388, 4, 26, 26, "x", BUTTON, title="game\\game_ex\\mainmenu_close")
    for i in range(6):
        o = control(g, "Window", r, 10 + 205 * (i % 2), 40 + 95 * (i // 2), 195, 88, "item_%d" % i)
        control(g, "Button", o, 6, 6, 183, 24, "item_title", BUTTON, title="-")
        control(g, "Button", o, 6, 58, 70, 24, "item_buy", BUTTON, title="game\\game_ex\\playerhouse_buy")
    control(g, "Button", r, 10, 328, 60, 24, "prev", BUTTON, title="game\\game_ex\\playerhouse_prev")
    control(g, "Button", r, 170, 328, 80, 24, "page", BUTTON, title="-")
    control(g, "Button", r, 350, 328, 60, 24, "next", BUTTON, title="game\\game_ex\\playerhouse_next")
    g.save("gamedata", "kyr", "guiscripts", "game", "playerhouse.guiscript")


def item_windows():
    weight_layouts()
    inventory_tree()
    pick_up_tree()
    store_tree()
    playerhouse_tree()
    world_window_trees()


def world_window_trees():
    """The rune lock (tree 33, 420 x 490): "title", "x", the "area" holding
    the 25 slots "item0" ... "item24" (52 x 54, 83 and 85 pixels apart, so
    the links fill the gaps) and "unlock"; the conversation (tree 21):
    "character_name", the hidden "x" and the drawn "npclist"; the tile
    puzzle (tree 32, 820 x 520): "x", the board "area" and "progress"; the
    layouts the lock loads (only the links are drawn)."""
    simple_layout(("spellbook", "link_vertical.guielement"), "unlock_link_vertical")
    simple_layout(("spellbook", "link_horizontal.guielement"), "unlock_link_horizontal")
    for parts in (("panels", "single_item_background.guielement"), ("arrus12_basic.guielement",),
                  ("craft", "text_box_short.guielement")):
        simple_layout(parts, "label")
    g, r = panel_root_sized("unlock", 420, 490)
    control(g, "Button", r, 20, 8, 340, 24, "title", TITLE, title="-")
    control(g, "Button", r, 386, 6, 26, 26, "x", BUTTON, title="x")
    area = control(g, "Window", r, 18, 40, 384, 394, "area")
    for k in range(25):
        control(g, "Button", area, 83 * (k % 5), 85 * (k // 5), 52, 54, "item%d" % k, BUTTON, title="")
    control(g, "Button", r, 150, 448, 120, 30, "unlock", BUTTON, title="-")
    g.save("gamedata", "kyr", "guiscripts", "game", "unlock.guiscript")

    g, r = panel_root_sized("conversation_ex", 600, 300)
    control(g, "Button", r, 20, 8, 400, 24, "character_name", TITLE, title="-")
    control(g, "Button", r, 566, 6, 26, 26, "x", BUTTON, title="x")
    drawn_list(g, r, 10, 40, 580, 250, "npclist")
    g.save("gamedata", "kyr", "guiscripts", "game", "conversation_ex.guiscript")

    g, r = panel_root_sized("puzzle_a", 820, 520)
    control(g, "Button", r, 786, 6, 26, 26, "x", BUTTON, title="x")
    control(g, "Window", r, 8, 36, 800, 452, "area")
    control(g, "Progress", r, 8, 496, 400, 16, "progress", E + "progress\\experience_progress_small.guielement")
    g.save("gamedata", "kyr", "guiscripts", "game", "puzzle_a.guiscript")


def panel_root_sized(name, w, h):
    """A tree's root at its table place with a size of its own."""
    _, _, x, y, _, _ = [t for t in GAME_TREES if t[1] == name][0]
    flat_layout(name, game_tree_colour(game_root_id(name)["control_id"]))
    g = Graph()
    top = g.add("Desktop")
    return g, control(g, "Window", top, x, y, w, h, name, E + "game\\" + name + ".guielement", **game_root_id(name))


# The rune lock's emblems, one colour each, 96 x 48.
UNLOCK_EMBLEMS = [("unlock_perun.tga", 0xFFE04020), ("unlock_svarog.tga", 0xFF20C0E0),
                  ("unlock_veles.tga", 0xFF40E040), ("unlock_activation.tga", 0xFFE0E040)]


def item_window_pictures(run_folder):
    """The inventory's grid background (350 x 500, dark with a lighter line
    every 50 pixels), its usable cell (50 x 50) and the toolbar mark's glow
    (a gold ring in the top-left 64 x 64 texels)."""
    folder = os.path.join(run_folder, "textures", "kyr")
    back = [0xFF000000 | (0x303848 if x % 50 == 0 or y % 50 == 0 else 0x182028) for y in range(500)
            for x in range(350)]
    write_tga(os.path.join(folder, "inventory_background.tga"), 350, 500, back)
    write_tga(os.path.join(folder, "inventory_itemslot.tga"), 50, 50, [0xFF2C4C6C] * 2500)
    glow = []
    for y in range(64):
        for x in range(64):
            r = math.hypot(x - 31.5, y - 31.5)
            glow.append(0xFFF0C040 if 26 <= r <= 31 else 0x00F0C040)
    write_tga(os.path.join(folder, "glow_selected_item_a.tga"), 64, 64, glow)
    for name, colour in UNLOCK_EMBLEMS:
        write_tga(os.path.join(folder, name), 96, 48, [colour] * (96 * 48))


ACCOUNT_KEYS = "game\\game_ex\\mainmenu_chargen_chooseaccount_"


def drawn_list(g, parent, x, y, w, h, name):
    """A list the page draws itself: the list frame and the scroll bar."""
    return control(g, "List", parent, x, y, w, h, name, E + "list\\list_back.guielement", scroll_width=16,
                   scroll_rightborder=0, scroll_topborder=0, scroll_bottomborder=0,
                   state_scrollback=E + "scroll_bar.guielement", state_scrollup=E + "scroll_bar_up.guielement",
                   state_scrollmid=E + "scroll_bar_mid.guielement", state_scrolldown=E + "scroll_bar_down.guielement")


def account_pages():
    """The account page and the world list beside it (their lists are drawn
    by the pages), and the highlight of a drawn list's line."""
    g = Graph()
    top = g.add("Desktop")
    w = control(g, "Window", top, 0, 0, 360, 500, "mainmenu_account", PANEL)
    control(g, "Button", w, 20, 10, 300, 30, "panel_title", E + "panel\\panel_title.guielement",
            title=ACCOUNT_KEYS + "title")
    control(g, "Button", w, 326, 10, 26, 26, "x", BUTTON, title="game\\game_ex\\mainmenu_close")
    drawn_list(g, w, 20, 50, 320, 330, "accountlist")
    for i, name in enumerate(["createaccount", "deleteaccount", "previous", "next"]):
        control(g, "Button", w, 20 + 170 * (i % 2), 395 + 50 * (i // 2), 150, 30, name, BUTTON,
                title=ACCOUNT_KEYS + name)
    g.save("gamedata", "kyr", "guiscripts", "mainmenu", "mainmenu_account.guiscript")

    g = Graph()
    top = g.add("Desktop")
    w = control(g, "Window", top, 0, 0, 300, 400, "mainmenu_serverlist", PANEL)
    control(g, "Button", w, 20, 10, 260, 30, "panel_title", E + "panel\\panel_title.guielement",
            title="game\\game_ex\\mainmenu_serverlist_title")
    drawn_list(g, w, 20, 50, 260, 330, "list")
    g.save("gamedata", "kyr", "guiscripts", "mainmenu", "mainmenu_serverlist.guiscript")

    g = Graph()
    c = g.add("Control")
    states(g, c, [[frame(g, "box") for _ in range(4)]])
    g.save(*ELEMENTS, "2x2_store_box_c.guielement")


def news_page():
    """The news page: a close button and the list the page draws the text in."""
    g = Graph()
    top = g.add("Desktop")
    w = control(g, "Window", top, 0, 0, 500, 400, "mainmenu_news", PANEL)
    control(g, "Button", w, 20, 10, 440, 30, "panel_title", E + "panel\\panel_title.guielement",
            title="game\\game_ex\\mainmenu_news_title")
    control(g, "Button", w, 466, 10, 26, 26, "x", BUTTON, title="game\\game_ex\\mainmenu_close")
    drawn_list(g, w, 20, 50, 460, 330, "list")
    g.save("gamedata", "kyr", "guiscripts", "mainmenu", "mainmenu_news.guiscript")


def hud_console_chat():
    """The message console (its log drawn into the list "text") and the
    command line (the direct child "edit") of the HUD."""
    for name, colour in (("console", 0x203040), ("chat", game_tree_colour(4))):
        flat_layout(name, colour)
    _, _, x, y, w, h = [t for t in GAME_TREES if t[1] == "console"][0]
    g = Graph()
    top = g.add("Desktop")
    root = control(g, "Window", top, x, y, w, h, "console", E + "game\\console.guielement", **game_root_id("console"))
    control(g, "List", root, 0, 0, w, h, "text", scroll_width=16)
    g.save("gamedata", "kyr", "guiscripts", "game", "console.guiscript")
    _, _, x, y, w, h = [t for t in GAME_TREES if t[1] == "chat"][0]
    g = Graph()
    top = g.add("Desktop")
    root = control(g, "Window", top, x, y, w, h, "chat", E + "game\\chat.guielement", **game_root_id("chat"))
    control(g, "Edit", root, 200, 10, 400, 24, "edit", E + "edit\\edit_line.guielement")
    g.save("gamedata", "kyr", "guiscripts", "game", "chat.guiscript")


def hud_portrait_bar():
    """The portrait bar: the captions "name" and "level" and the bars
    "health" and "mana" on the tree's own colour."""
    flat_layout("portrait_bar", game_tree_colour(1))
    _, _, x, y, w, h = [t for t in GAME_TREES if t[1] == "portrait_bar"][0]
    g = Graph()
    top = g.add("Desktop")
    root = control(g, "Window", top, x, y, w, h, "portrait_bar", E + "game\\portrait_bar.guielement",
                   **game_root_id("portrait_bar"))
    control(g, "Button", root, 10, 6, 150, 20, "name", BUTTON, title="-")
    control(g, "Button", root, 166, 6, 44, 20, "level", BUTTON, title="-")
    bar = E + "progress\\experience_progress_small.guielement"
    control(g, "Progress", root, 10, 34, 200, 18, "health", bar)
    control(g, "Progress", root, 10, 60, 200, 18, "mana", bar)
    g.save("gamedata", "kyr", "guiscripts", "game", "portrait_bar.guiscript")


def hud_tips_texts_watch():
    """The tip button ("tooltip", "profiler"), the tip window ("title", "x";
    the icon and tip are drawn at its client origin + (12, 20)), the text
    display ("title", "x", "image" for the picture's 543 x 118 corner, the
    drawn "list", "ok") and the watch ("top" with the captions "time" and
    "date", "bottom" the 102 x 102 dial is drawn on)."""
    def root(name):
        _, _, x, y, w, h = [t for t in GAME_TREES if t[1] == name][0]
        flat_layout(name, game_tree_colour(game_root_id(name)["control_id"]))
        g = Graph()
        top = g.add("Desktop")
        r = control(g, "Window", top, x, y, w, h, name, E + "game\\" + name + ".guielement", **game_root_id(name))
        return g, r

    def save(g, name):
        g.save("gamedata", "kyr", "guiscripts", "game", name + ".guiscript")

    g, r = root("tooltip_button")
    control(g, "Button", r, 0, 0, 40, 18, "tooltip", BUTTON, title="?")
    control(g, "Button", r, 0, 22, 40, 18, "profiler", BUTTON, title="P")
    save(g, "tooltip_button")
    g, r = root("tooltip_window")
    control(g, "Button", r, 70, 2, 300, 16, "title", BUTTON, title="-")
    control(g, "Button", r, 412, 2, 24, 16, "x", BUTTON, title="x")
    save(g, "tooltip_window")
    g, r = root("text_display")
    control(g, "Button", r, 60, 8, 478, 24, "title", E + "panel\\panel_title.guielement", title="-")
    control(g, "Button", r, 566, 8, 24, 24, "x", BUTTON, title="x")
    control(g, "Window", r, 27, 40, 543, 118, "image")
    drawn_list(g, r, 45, 168, 508, 200, "list")
    control(g, "Button", r, 249, 380, 100, 30, "ok", BUTTON, title="game\\game_ex\\textdisplay_ok")
    save(g, "text_display")
    g, r = root("watch")
    top = control(g, "Window", r, 0, 0, 120, 40, "top")
    control(g, "Button", top, 4, 2, 112, 18, "time", BUTTON, title="-")
    control(g, "Button", top, 4, 20, 112, 18, "date", BUTTON, title="-")
    control(g, "Window", r, 9, 44, 102, 102, "bottom")
    save(g, "watch")


MINIMAP_BUTTONS = ["character", "inventory", "journal", "reputation", "spellbook", "map", "options", "legendary",
                   "questlog", "bestiary", "skill"]


def hud_minimap():
    """The mini-map at the view's top-left (its drawings use fixed screen
    pixels): the "compass" the map is drawn into, the "watchback" of the day
    dial, the captions "time" and "location", the zoom buttons (with their
    tip texts) and a column of the eleven panel buttons."""
    g = Graph()
    top = g.add("Desktop")
    root = control(g, "Window", top, 0, 0, 200, 340, "minimap_toolbar", **game_root_id("minimap_toolbar"))
    control(g, "Window", root, 11, 18, 141, 132, "compass")
    control(g, "Window", root, 40, 236, 78, 76, "watchback")
    control(g, "Button", root, 4, 0, 150, 16, "time", BUTTON, title="-")
    control(g, "Button", root, 4, 154, 150, 18, "location", BUTTON, title="-")
    for name, x, title in (("zoom_in", 130, "+"), ("zoom_out", 100, "-")):
        button = control(g, "Button", root, x, 176, 24, 24, name, BUTTON, title=title)
        g.link(g.add("Tooltip", text="game\\game_ex\\minimap_" + name), 0, button)
    for i, name in enumerate(MINIMAP_BUTTONS):
        control(g, "Button", root, 164, 10 + 28 * i, 26, 26, name, BUTTON, title="-")
    g.save("gamedata", "kyr", "guiscripts", "game", "minimap_toolbar.guiscript")


def confirm_boxes():
    """The yes/no boxes: a window over the whole view holding the visible
    box "msgbox"; the input box adds the line "edit"."""
    for name, with_edit in (("confirm_panel", False), ("confirm_edit", True)):
        g = Graph()
        top = g.add("Desktop")
        screen = control(g, "Window", top, 0, 0, 800, 600, name, **game_root_id(name))
        box = control(g, "Window", screen, 0, 0, 360, 190 if with_edit else 150, "msgbox", PANEL)
        control(g, "Button", box, 20, 15, 320, 24, "title_top", E + "panel\\panel_title.guielement", title="-")
        control(g, "Button", box, 20, 45, 320, 24, "title", E + "panel\\panel_title.guielement", title="-")
        y = 110 if with_edit else 90
        if with_edit:
            control(g, "Edit", box, 20, 75, 320, 24, "edit", E + "edit\\edit_line.guielement")
        control(g, "Button", box, 40, y, 120, 30, "yes", BUTTON, title="game\\game_ex\\mainmenu_yes")
        control(g, "Button", box, 200, y, 120, 30, "no", BUTTON, title="game\\game_ex\\mainmenu_no")
        control(g, "Button", box, 330, 4, 26, 26, "back", BUTTON, title="game\\game_ex\\mainmenu_close")
        g.save("gamedata", "kyr", "guiscripts", "game", name + ".guiscript")


LIST = E + "list\\list_back.guielement"
LIST_BAR = dict(scroll_width=16, scroll_rightborder=0, scroll_topborder=0, scroll_bottomborder=0,
                state_scrollback=E + "scroll_bar.guielement", state_scrollup=E + "scroll_bar_up.guielement",
                state_scrollmid=E + "scroll_bar_mid.guielement", state_scrolldown=E + "scroll_bar_down.guielement")


def save_windows():
    """The load and save windows: the list of saves (drawn by the game), the
    screenshot frame and their buttons; the save window adds the name line
    and the delete button."""
    for name, with_save in (("load_game", False), ("save_game", True)):
        g = Graph()
        top = g.add("Desktop")
        w = control(g, "Window", top, 0, 0, 500, 420, name, PANEL, **game_root_id(name))
        key = "game\\game_ex\\savegamepanel_"
        control(g, "Button", w, 20, 8, 440, 24, "title", TITLE, title=key + ("title_save" if with_save else "title_load"))
        control(g, "Button", w, 468, 6, 26, 26, "x", BUTTON, title="game\\game_ex\\mainmenu_close")
        control(g, "List", w, 10, 40, 300, 330, "list", LIST, **LIST_BAR)
        control(g, "Window", w, 320, 40, 170, 106, "screenshot")
        control(g, "Button", w, 320, 150, 170, 24, "location", TITLE, title="-")
        if with_save:
            control(g, "Button", w, 320, 190, 170, 24, "save_static", TITLE, title=key + "name")
            control(g, "Edit", w, 320, 220, 170, 24, "edit", E + "edit\\edit_line.guielement")
            control(g, "Button", w, 320, 190, 170, 24, "delete_static", TITLE, title=key + "delete_static")
            control(g, "Button", w, 320, 220, 170, 30, "delete", BUTTON, title=key + "delete")
            control(g, "Button", w, 20, 380, 120, 30, "save", BUTTON, title=key + "save")
        else:
            control(g, "Button", w, 20, 380, 120, 30, "load", BUTTON, title=key + "load")
        control(g, "Button", w, 360, 380, 120, 30, "cancel", BUTTON, title=key + "cancel")
        g.save("gamedata", "kyr", "guiscripts", "game", name + ".guiscript")


def defeated_and_bug_report():
    """The defeated screen (a window over the view holding "msgbox") and the
    bug-report box."""
    g = Graph()
    top = g.add("Desktop")
    screen = control(g, "Window", top, 0, 0, 800, 600, "defeated", **game_root_id("defeated"))
    box = control(g, "Window", screen, 0, 0, 360, 200, "msgbox", PANEL)
    control(g, "Button", box, 20, 15, 320, 24, "title", TITLE, title="game\\game_ex\\defeated_title")
    for i, name in enumerate(("regenerate", "loadgame", "mainmenu")):
        control(g, "Button", box, 80, 55 + 40 * i, 200, 30, name, BUTTON, title="game\\game_ex\\defeated_" + name)
    control(g, "Button", box, 330, 4, 26, 26, "back", BUTTON, title="game\\game_ex\\mainmenu_close")
    g.save("gamedata", "kyr", "guiscripts", "game", "defeated.guiscript")

    g = Graph()
    top = g.add("Desktop")
    w = control(g, "Window", top, 150, 100, 500, 400, "bug_report", PANEL, **game_root_id("bug_report"))
    control(g, "Edit", w, 20, 40, 460, 300, "bug_report", E + "edit\\edit_line.guielement")
    control(g, "Button", w, 20, 355, 140, 30, "sendreport", BUTTON, title="game\\game_ex\\bugreport_send")
    control(g, "Button", w, 340, 355, 140, 30, "back", BUTTON, title="game\\game_ex\\bugreport_back")
    control(g, "Button", w, 468, 6, 26, 26, "x", BUTTON, title="game\\game_ex\\mainmenu_close")
    g.save("gamedata", "kyr", "guiscripts", "game", "bug_report.guiscript")


def write_tga(path, width, height, px):
    """32-bit uncompressed Targa, top row first."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    with open(path, "wb") as f:
        f.write(header)
        f.write(struct.pack("<%dI" % len(px), *px))


def background_pixels(size=64):
    """A soft blue-grey checker the GUI editor can show behind the preview."""
    px = []
    for y in range(size):
        for x in range(size):
            on = ((x // 8) + (y // 8)) % 2
            px.append(0xFF000000 | (0x404858 if on else 0x303440))
    return px


def pictures(run_folder):
    atlas = atlas_pixels()
    os.makedirs(os.path.join(run_folder, "textures", "kyr"), exist_ok=True)
    write_dds(os.path.join(run_folder, "textures", "kyr", "gui.dds"), SIZE, SIZE, atlas)
    write_tga(os.path.join(run_folder, "textures", "kyr", "gui.tga"), SIZE, SIZE, atlas)
    write_tga(os.path.join(run_folder, "materials", "kyr", "gui_editor_background.tga"), 64, 64,
              background_pixels())
    chargen_palettes(run_folder)
    hud_pictures(run_folder)
    tooltip_pictures(run_folder)
    text_display_picture(run_folder)
    # The creature display's info-box separators among the panels' pictures.
    panel_pictures(run_folder)
    item_window_pictures(run_folder)
    # The toolbar's lens: a soft white disc.
    lens = []
    for y in range(64):
        for x in range(64):
            r = math.hypot(x - 31.5, y - 31.5) / 32.0
            v = int(255 * max(0.0, 1.0 - r))
            lens.append(0xFF000000 | (v << 16) | (v << 8) | v)
    os.makedirs(os.path.join(run_folder, "materials", "kyr", "sfx"), exist_ok=True)
    write_dds(os.path.join(run_folder, "materials", "kyr", "sfx", "toolbar_lens_a.dds"), 64, 64, lens)
    world_map_pictures(run_folder)
    return 0


# The first map's introduction picture: its top-left 543 x 118 corner (the
# part the text display draws) in one colour, the rest in another.
INTRO_PICTURE = ("kordens_fall.tga", 1024, 256, 543, 118, 0x30A0C0, 0x602020)


def text_display_picture(run_folder):
    name, w, h, cw, ch, corner, rest = INTRO_PICTURE
    px = [0xFF000000 | (corner if x < cw and y < ch else rest) for y in range(h) for x in range(w)]
    write_tga(os.path.join(run_folder, "textures", "kyr", "textdisplays", name), w, h, px)


def hud_pictures(run_folder, size=128):
    """The mini-map's round mask (white, opaque inside the circle) and the
    level-up glow (a soft gold disc)."""
    mask, glow = [], []
    c = (size - 1) / 2.0
    for y in range(size):
        for x in range(size):
            r = math.hypot(x - c, y - c) / (size / 2.0)
            mask.append(0xFFFFFFFF if r <= 1.0 else 0x00FFFFFF)
            a = int(max(0.0, 1.0 - r) * 255)
            glow.append((a << 24) | 0xF0C040)
    folder = os.path.join(run_folder, "textures", "kyr")
    write_tga(os.path.join(folder, "minimap_mask.tga"), size, size, mask)
    write_tga(os.path.join(folder, "glow_level_up_a.tga"), size, size, glow)


def tooltip_pictures(run_folder):
    """The item tooltip's dividers: a vertical and a horizontal line of 64
    texels, light in the middle and fading to the ends."""
    line = []
    for i in range(64):
        a = int(255 * min(1.0, min(i, 63 - i) / 16.0))
        line.append((a << 24) | 0xD0C8B0)
    folder = os.path.join(run_folder, "textures", "kyr")
    write_tga(os.path.join(folder, "separator_vertical.tga"), 1, 64, line)
    write_tga(os.path.join(folder, "separator_horizontal.tga"), 64, 1, line)


def language():
    texts = [
        ("gui\\test\\panel_title", "Test panel"),
        ("gui\\test\\button_ok", "OK"),
        ("gui\\test\\button_cancel", "Cancel"),
        ("gui\\test\\button_nested", "Nested"),
        ("gui\\test\\check_sound", "Sound on"),
        ("gui\\test\\tooltip_ok", "Accept the settings"),
    ]
    lines = ["// Captions and tooltips of the GUI test screen (gamedata\\kyr\\guiscripts\\test)."]
    for key, text in texts:
        lines += ["addkey: " + key, "{", text, "}"]
    path = os.path.join(ROOT, "languages", "kyr", "english", "gui_test_screen.txt")
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + ("\r\n".join(lines) + "\r\n").encode("utf-16-le"))


def wav(path, hz, ms):
    rate, frames = 22050, 22050 * ms // 1000
    data = b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * hz * i / rate) * (1 - i / frames)))
                    for i in range(frames))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16))
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--pictures":
        return pictures(sys.argv[2])
    check_hud_cells()
    layouts()
    test_screen()
    test_dialog()
    test_layout()
    mainmenu_pages()
    later_pages()
    chargen_pages()
    account_pages()
    news_page()
    confirm_boxes()
    hud_console_chat()
    hud_portrait_bar()
    hud_minimap()
    creature_display_tree()
    gods_tree()
    item_windows()
    puzzle_b_test_tree()
    panel_layouts()
    character_panel_trees()
    travel_and_quest_trees()
    toolbar_tree()
    spellbook_tree()
    world_map_trees()
    legendary_items_tree()
    crafting_test_tree()
    passive_skills_test_tree()
    save_windows()
    defeated_and_bug_report()
    # The effect info box's background.
    flat_layout("effect_infobox", 0x2A3040)
    hud_tips_texts_watch()
    options_layouts()
    options_screen()
    game_trees()
    language()
    wav(os.path.join(ROOT, "sounds", "gui", "click.wav"), 880, 60)
    wav(os.path.join(ROOT, "sounds", "gui", "hover.wav"), 1320, 30)
    return 0


if __name__ == "__main__":
    sys.exit(main())
