#!/usr/bin/env python3
"""Writes the editor program's own content:

  data/plugins/skins/default/editor_*.tga   the tool window's six skin pictures
  data/textures/editor/splash_kyr.tga       the splash picture
  data/textures/editor/dialog_login*.tga    the login dialog's six pictures
  data/textures/editor/script_icon.tga      the world editor's icon over scripted entities
  data/textures/editor/dialog_header.tga,   the header and footer of the world editor's
    dialog_footer.tga                       name dialogs
  data/config/kyr_editor.txt                the default window places
  data/config/plugin_material.txt           the material plug-in's defaults: node previews on
                                            (gui\render_shader_preview 1), empty recent lists
  data/config/plugin_gui.txt                the GUI editor's settings tree (no keys yet)
  data/config/plugin_effecteditor.txt       the effects editor's settings tree (no keys)
  data/config/plugin_effecteditor_keytable.txt
                                            its key table: Q turns the model frame clockwise
                                            ("rotatemodelcw"), E counter-clockwise
  data/config/plugin_flare.txt              the lens-flare editor's settings tree (no keys)
  data/config/plugin_creature.txt           the creature designer's settings tree (no keys)
  data/config/plugin_entity.txt             the entity editor's settings tree (no keys)
  data/config/plugin_entity_keytable.txt    its key table: Q turns the placed model clockwise
                                            ("rotatemodelcw"), E counter-clockwise
  data/config/plugin_world.txt              the world editor's settings: the level to edit
                                            (files\map "maps\kyr\level_a")
  data/textures/editor/ai_nodes.tga         the AI editor's sprites: 64 x 64, clear but for
                                            the node sprite, an opaque white 32 x 32 square
                                            at (32, 32), and the identification patch
  data/config/plugin_world_keytable.txt     its key table: the 28 tool actions bound as
                                            PLUGIN_WORLD_KEYS lists them

Pictures are 32-bit run-length TGA files (stored bottom-up) in plain colours with a
4 x 4 identification patch at (4, 4) from the top-left corner, as the icon
atlas marks its cells: red 0xC3, green 0xE0 and blue the picture's number in
the table below, so a test can read back which picture was drawn where.

The settings file places the main window at (100, 100), 900 x 600, and the
tool window beside it at (1010, 100), 500 x 600, on the 1680 x 1050 display.

Usage: python3 tools/make_editor_content.py [repository root]
"""
import os
import struct
import sys

PATCH = 4
PATCH_AT = 4

# (path below data/, width, height, background colour)
PICTURES = [
    ("plugins/skins/default/editor_top_left.tga", 360, 40, (70, 82, 96)),
    ("plugins/skins/default/editor_top_middle.tga", 512, 40, (203, 205, 210)),
    ("plugins/skins/default/editor_top_right.tga", 108, 40, (70, 82, 96)),
    ("plugins/skins/default/editor_bottom_left.tga", 360, 40, (96, 70, 70)),
    ("plugins/skins/default/editor_bottom_middle.tga", 512, 40, (203, 205, 210)),
    ("plugins/skins/default/editor_bottom_right.tga", 108, 40, (96, 70, 70)),
    ("textures/editor/splash_kyr.tga", 455, 290, (40, 0, 0)),
    ("textures/editor/dialog_login.tga", 455, 295, (30, 30, 40)),
    ("textures/editor/dialog_login_server_edit.tga", 256, 32, (20, 20, 20)),
    ("textures/editor/dialog_login_login_edit.tga", 256, 32, (20, 20, 20)),
    ("textures/editor/dialog_login_password_edit.tga", 256, 32, (20, 20, 20)),
    ("textures/editor/dialog_login_x.tga", 61, 39, (120, 20, 20)),
    ("textures/editor/dialog_login_ok.tga", 80, 33, (20, 100, 20)),
    ("textures/editor/script_icon.tga", 32, 32, (40, 90, 200)),
    ("textures/editor/dialog_header.tga", 455, 62, (60, 66, 80)),
    ("textures/editor/dialog_footer.tga", 455, 40, (80, 66, 60)),
]

SETTINGS = [
    ("windows", [("positioning", [], [("main_window", "100 100 900 600"), ("tool_window", "1010 100 500 600")])], []),
]


def picture(width, height, color, number):
    rows = []
    for y in range(height):  # top row first
        row = bytearray()
        for x in range(width):
            inside = PATCH_AT <= x < PATCH_AT + PATCH and PATCH_AT <= y < PATCH_AT + PATCH
            r, g, b = (0xC3, 0xE0, number) if inside else color
            row += bytes((b, g, r, 255))
        rows.append(bytes(row))
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, width, height, 32, 8)
    return header + b"".join(run_length(row) for row in reversed(rows))


def rgba_picture(width, height, pixel):
    """A run-length TGA of pixel(x, y) -> (r, g, b, a), y from the top."""
    rows = [b"".join(bytes((b, g, r, a)) for r, g, b, a in (pixel(x, y) for x in range(width)))
            for y in range(height)]
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, width, height, 32, 8)
    return header + b"".join(run_length(row) for row in reversed(rows))


AI_NODES_NUMBER = 64  # the patch's blue: after the numbers of PICTURES


def write_ai_nodes_texture(data):
    def pixel(x, y):
        if PATCH_AT <= x < PATCH_AT + PATCH and PATCH_AT <= y < PATCH_AT + PATCH:
            return (0xC3, 0xE0, AI_NODES_NUMBER, 255)
        return (255, 255, 255, 255) if x >= 32 and y >= 32 else (0, 0, 0, 0)
    target = os.path.join(data, "textures", "editor", "ai_nodes.tga")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "wb") as f:
        f.write(rgba_picture(64, 64, pixel))


def run_length(row):
    """One row as run-length packets (runs of up to 128 equal pixels)."""
    out = bytearray()
    pixels = [row[i:i + 4] for i in range(0, len(row), 4)]
    i = 0
    while i < len(pixels):
        n = 1
        while i + n < len(pixels) and n < 128 and pixels[i + n] == pixels[i]:
            n += 1
        out += bytes((0x80 | (n - 1),)) + pixels[i]
        i += n
    return bytes(out)

PLUGIN_MATERIAL_SETTINGS = [
    ("gui", [], [("render_shader_preview", "1")]),
    ("mru", [("recent_models", [], []), ("recent_materials", [], []), ("recent_textures", [], [])], []),
]

PLUGIN_WORLD_SETTINGS = [("files", [], [("map", "maps\\kyr\\level_a")])]

# Settings trees of the plug-ins: their base's tree, which these plug-ins
# keep but fill with no key of their own.
PLUGIN_SETTINGS = ["plugin_gui", "plugin_effecteditor", "plugin_flare", "plugin_creature", "plugin_entity"]

# Key tables of the plug-ins that have one: (file, [(key name, action)]).
PLUGIN_KEY_TABLES = [("plugin_effecteditor_keytable", [("q", "rotatemodelcw"), ("e", "rotatemodelccw")]),
                     ("plugin_entity_keytable", [("q", "rotatemodelcw"), ("e", "rotatemodelccw")])]

# The world editor's tool actions: (table, key name, action). The 3D view
# keeps the arrows, Delete, Page Down, Tab, Shift, F1, F2, F5, F11 and the
# numpad for itself, so none of them is bound here; every key serves one
# action (the table is shared by all tools).
PLUGIN_WORLD_KEYS = [
    ("ctrl", "z", "undo"),
    ("ctrl", "y", "redo"),
    ("normal", "f3", "wiredrender"),
    ("normal", "f4", "fullrender"),
    ("ctrl", "q", "togglesinglesectorrender"),
    ("ctrl", "w", "togglewaterrender"),
    ("normal", "r", "brush_raise"),
    ("normal", "l", "brush_lower"),
    ("normal", "a", "brush_raise_to_absolute"),
    ("normal", "s", "brush_smooth"),
    ("normal", "n", "brush_noise"),
    ("normal", "h", "brush_pick_height"),
    ("normal", "p", "brush_paint"),
    ("normal", "e", "brush_erase"),
    ("ctrl", "f", "brush_fill_all"),
    ("ctrl", "e", "brush_erase_all"),
    ("ctrlshift", "e", "brush_erase_all_layers"),
    ("shift", "p", "brush_paint_erase"),
    ("normal", "backspace", "deleteselectedentities"),
    ("normal", "x", "rotateentitycw"),
    ("normal", "z", "rotateentityccw"),
    ("normal", "q", "cyclepreviousentity"),
    ("normal", "w", "cyclenextentity"),
    ("ctrl", "backspace", "deleteselectedainode"),
    ("shift", "backspace", "deleteselectedaicreatureemitter"),
    ("ctrlshift", "backspace", "deleteselectedaicreatureemitterpath"),
    ("normal", "end", "deleteselectedrivernode"),
    ("shift", "end", "deleteselectedrivergeometry"),
]


def settings_lines(settings=None):
    """The settings tree in the block form the tree writes: one tab per open block."""
    lines = []

    def folder(depth, name, subfolders, keys):
        lines.append((depth, "addfolder: %s" % name))
        block(depth + 1, subfolders, keys)

    def block(depth, subfolders, keys):
        lines.append((depth, "{"))
        for sub in subfolders:
            folder(depth, *sub)
        for key, value in keys:
            lines.append((depth, "addkey: %s" % key))
            lines.append((depth + 1, "{"))
            lines.append((depth + 1, "str: %s" % value))
            lines.append((depth + 1, "}"))
        lines.append((depth, "}"))

    block(1, SETTINGS if settings is None else settings, [])
    return "".join("\t" * d + text + "\r\n" for d, text in lines)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    data = os.path.join(root, "data")
    for number, (path, width, height, color) in enumerate(PICTURES):
        target = os.path.join(data, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(picture(width, height, color, number))
    config = os.path.join(data, "config", "kyr_editor.txt")
    os.makedirs(os.path.dirname(config), exist_ok=True)
    with open(config, "wb") as f:
        f.write(b"\xff\xfe" + settings_lines().encode("utf-16-le"))
    write_plugin_material_settings(data)
    for name in PLUGIN_SETTINGS:
        with open(os.path.join(data, "config", name + ".txt"), "wb") as f:
            f.write(b"\xff\xfe" + settings_lines([]).encode("utf-16-le"))
    write_plugin_key_tables(data)
    write_plugin_world_config(data)
    write_ai_nodes_texture(data)
    write_entity_editor_icons(data)


# The entity editor's icon atlas: eight 32 x 32 cells side by side (entity,
# mesh, sound, light, effect, lens flare and the shared cell 5, then two
# spare cells), each a white shape of its own on a clear ground with the
# 4 x 4 index patch (0xC3, 0xE0, ICONS_NUMBER + cell) at (4, 4) of the cell.
ICONS_NUMBER = 80


def icon_shape(cell, x, y):
    dx, dy = x - 15.5, y - 15.5
    r2 = dx * dx + dy * dy
    return [abs(dx) > 11 or abs(dy) > 11,              # frame
            r2 < 100,                                   # disc
            y > 6 and abs(dx) < (y - 6) * 0.6,          # triangle
            abs(dx) + abs(dy) < 12,                     # diamond
            abs(dx) < 3 or abs(dy) < 3,                 # cross
            64 < r2 < 144,                              # ring
            abs(dy) < 4,                                # bar
            abs(dx) < 4][cell]                          # post


def write_entity_editor_icons(data):
    def pixel(x, y):
        cell, cx = divmod(x, 32)
        if PATCH_AT <= cx < PATCH_AT + PATCH and PATCH_AT <= y < PATCH_AT + PATCH:
            return (0xC3, 0xE0, ICONS_NUMBER + cell, 255)
        return (255, 255, 255, 255) if icon_shape(cell, cx, y) else (0, 0, 0, 0)
    target = os.path.join(data, "plugins", "plugin_entity", "editor_icons.tga")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "wb") as f:
        f.write(rgba_picture(256, 32, pixel))


def write_plugin_world_config(data):
    """The world editor's settings tree and its key table, in the order the
    key table writes its bindings: normal, Ctrl, Shift, Ctrl+Shift, each by
    key."""
    with open(os.path.join(data, "config", "plugin_world.txt"), "wb") as f:
        f.write(b"\xff\xfe" + settings_lines(PLUGIN_WORLD_SETTINGS).encode("utf-16-le"))
    lines = ["{"]
    for table in ("normal", "ctrl", "shift", "ctrlshift"):
        lines += ["\tbindkey_%s: %s %s" % (table, key, action) for t, key, action in PLUGIN_WORLD_KEYS if t == table]
    with open(os.path.join(data, "config", "plugin_world_keytable.txt"), "wb") as f:
        f.write(b"\xff\xfe" + "".join(line + "\r\n" for line in lines + ["}"]).encode("utf-16-le"))


def write_plugin_key_tables(data):
    """Each key table in the block form the key table writes."""
    for name, bindings in PLUGIN_KEY_TABLES:
        lines = ["{"] + ["\tbindkey_normal: %s %s" % binding for binding in bindings] + ["}"]
        with open(os.path.join(data, "config", name + ".txt"), "wb") as f:
            f.write(b"\xff\xfe" + "".join(line + "\r\n" for line in lines).encode("utf-16-le"))


def write_plugin_material_settings(data):
    with open(os.path.join(data, "config", "plugin_material.txt"), "wb") as f:
        f.write(b"\xff\xfe" + settings_lines(PLUGIN_MATERIAL_SETTINGS).encode("utf-16-le"))


if __name__ == "__main__":
    main()
