#!/usr/bin/python3
"""The material plug-in's start and its "Materials" panel in the editor,
driven from outside by real clicks and keys, with the plug-in's settings
turning the node previews off. Real clicks on START and the menu entry
choose "Materials PlugIn": its tool panel matches its reference picture
(editor_material_stages.py). Then:

1. the tree's first material is right-clicked, "MATERIAL OPTIONS" ->
   "Load Material..." is answered with a crate sample: the material's line
   in the tree changes;
2. "Show Config" shows the toggles in place of the meters; a click on
   "Optimization Lvl3" turns it over;
3. "Auto-Convert PSD to TGA" on, then a PSD written into "materials\\walls"
   while the editor runs: "walls\\stone.tga" appears with the PSD's pixels;
4. Tools -> "Miscellaneous Tools" -> "Export Physics Mesh" with its dialog
   answered: the ".cooked" file is written as the physics library's stream.

F9 ends the editor with exit code 0; config\\plugin_material.txt then holds
the preview key, still "0", and the three recent-file folders. Skipped (77)
without the editor or the plug-in.
"""
import os
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
from editor_windows import (WINDOW_WAIT, answer_file_dialog, choose_plugin, click_and_settle,  # noqa: E402
                            end_editor, new_window, open_popup, open_windows, settle, wait_ready)
from editor_material_stages import check_settings_kept, check_tool_panel, seed_settings  # noqa: E402
from kyr_driver import DriverFailure, Session  # noqa: E402

EDITOR = "bin/kyr_editor.exe"
PLUGIN = "system/plugin_material.dll"
SKIPPED = 77
PANEL = (0, 60, 500, 125)
# The "Materials" page in the tool window's picture: its left-top corner
# and size (the page lays its controls out from these).
PAGE_X, PAGE_Y, PAGE_W, PAGE_H = 8, 113, 360, 438
HALF = (PAGE_W - 2) // 2


def page(x, y):
    return (PAGE_X + x, PAGE_Y + y)


TREE_LINE = 20
TREE_TOP = 28


def tree_line(k):
    """The middle of the tree's line k (from the top, unscrolled), at the
    folder names."""
    return page(150, TREE_TOP + TREE_LINE * k + TREE_LINE // 2)


SHOW_CONFIG = page(HALF + 2 + HALF // 2, PAGE_H - 356 + 11)
AUTO_CONVERT = page(HALF // 2, PAGE_H - 356 + 11)
# With "Show Config" on, toggle row r lies at H - 332 + 22 r, 20 high.
LVL3 = page(HALF + 2 + HALF // 2, PAGE_H - 332 + 22 * 10 + 10)
METERS = PAGE_X, PAGE_Y + PAGE_H - 332, PAGE_X + PAGE_W, PAGE_Y + PAGE_H - 332 + 120
TOOLS_BUTTON = (142, 72)


def windows_path(s, relative):
    return kyr_driver.windows_path(s.path(relative))


def psd(width, height, pixel):
    """An uncompressed 8-bit RGB Photoshop image."""
    head = b"8BPS" + struct.pack(">H6xHIIHH", 1, 3, height, width, 8, 3)
    body = struct.pack(">III", 0, 0, 0) + struct.pack(">H", 0)
    planes = b"".join(bytes(pixel(x, y)[c] for y in range(height) for x in range(width)) for c in range(3))
    return head + body + planes


def stone(x, y):
    return (200, 40, 40) if (x // 4 + y // 4) % 2 else (30, 60, 220)


def read_tga(path):
    """Width, height and the RGB rows (top first) of an uncompressed 24 or
    32-bit TGA."""
    data = open(path, "rb").read()
    id_length, _, kind = data[0], data[1], data[2]
    width, height, bits, descriptor = struct.unpack("<HHBB", data[12:18])
    if kind != 2:
        raise DriverFailure("mismatch", "%s is not an uncompressed TGA (kind %d)" % (path, kind))
    step = bits // 8
    pixels = data[18 + id_length:]
    rows = []
    for r in range(height):
        row = pixels[r * width * step:(r + 1) * width * step]
        rows.append([(row[i * step + 2], row[i * step + 1], row[i * step]) for i in range(width)])
    if not descriptor & 0x20:
        rows.reverse()
    return width, height, rows


def changed(tool, box, before):
    """Whether the box of the tool window no longer looks as `before`."""
    return not kyr_driver.compare_images(tool.grab().crop(box), before, max_mean=0.3, max_pixels=8).ok


def load_material(s, editor, tool):
    """Stage 1: the first material's line, right-clicked, gets another file."""
    # The model folder is open; the first set is opened by its box.
    set_box = (PAGE_X + 37, tree_line(1)[1])
    click_and_settle(tool, set_box)
    line = tree_line(2)
    box = (PAGE_X + 60, PAGE_Y + TREE_TOP + 2 * TREE_LINE, PAGE_X + PAGE_W - 20, PAGE_Y + TREE_TOP + 2 * TREE_LINE + 11)
    before = tool.grab().crop(box)
    menu = open_popup(s, tool, (line[0], line[1] - 3), "the material menu", button=3)
    menu.key("Down")
    menu.key("Return")
    answer_file_dialog(s, editor, "Open File", windows_path(s, "materials/kyr/samples/crate_label.material"))
    kyr_driver.wait_until(lambda: changed(tool, box, before), 60, "the material's line to change")
    s.screenshot("editor_material_panel_01_loaded")


def show_config(s, tool):
    """Stage 2: the toggles in place of the meters; Lvl3 turned over."""
    before = tool.grab().crop(METERS)
    click_and_settle(tool, SHOW_CONFIG)
    kyr_driver.wait_until(lambda: changed(tool, METERS, before), 60, "the toggles in place of the meters")
    box = (LVL3[0] - HALF // 2, LVL3[1] - 10, LVL3[0] + HALF // 2, LVL3[1] + 10)
    toggle = tool.grab().crop(box)
    click_and_settle(tool, LVL3, box)
    kyr_driver.wait_until(lambda: changed(tool, box, toggle), 60, "Optimization Lvl3 to turn over")
    s.screenshot("editor_material_panel_02_config")


def auto_convert(s, tool):
    """Stage 3: a PSD saved under "materials" while the toggle is on."""
    click_and_settle(tool, AUTO_CONVERT)
    target = s.path("materials/walls/stone.tga")
    source = s.path("materials/walls/stone.psd")
    image = psd(16, 16, stone)

    def save():
        # Saved over an existing file as an image editor does (the watcher
        # takes modifications).
        with open(source, "wb") as f:
            f.write(image)
    save()
    kyr_driver.retry_until(save, lambda: os.path.exists(target) and os.path.getsize(target) > 18 + 16 * 16 * 3, 60,
                           "walls\\stone.tga", patience=5)
    time.sleep(0.2)  # the conversion replaces the file whole; give a reader the finished one
    width, height, rows = read_tga(target)
    if (width, height) != (16, 16):
        raise DriverFailure("mismatch", "stone.tga is %dx%d" % (width, height))
    for y in range(16):
        for x in range(16):
            if rows[y][x] != stone(x, y):
                raise DriverFailure("mismatch", "stone.tga pixel %d,%d is %r, not %r" % (x, y, rows[y][x], stone(x, y)))


def export_physics(s, editor, tool):
    """Stage 4: Tools -> Miscellaneous Tools -> Export Physics Mesh."""
    menu = open_popup(s, tool, TOOLS_BUTTON, "the Tools menu")
    # The last submenu, then its second entry once the submenu has opened.
    shown = open_windows(s)
    menu.key("Up")
    menu.key("Right")
    kyr_driver.wait_until(lambda: new_window(s, shown), WINDOW_WAIT, "the Miscellaneous Tools submenu")
    menu.key("Down")
    menu.key("Return")
    answer_file_dialog(s, editor, "Save File", windows_path(s, "models/panel_export.cooked"))
    path = s.wait_file("models/panel_export.cooked", timeout=60)
    data = open(path, "rb").read()
    if not data.startswith(b"KCMS"):
        raise DriverFailure("mismatch", "the cooked file starts with %r" % data[:8])


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN)):
        print("editor material panel skipped: the editor or plugin_material.dll is not built")
        return SKIPPED
    with Session("editor_material_panel") as s:
        for name in os.listdir(s.path("system")):
            if name.lower() != "plugin_material.dll":
                os.unlink(os.path.join(s.path("system"), name))
        # The watched folder exists before the editor starts, with the image
        # the stage saves over.
        os.makedirs(s.path("materials/walls"), exist_ok=True)
        with open(s.path("materials/walls/stone.psd"), "wb") as f:
            f.write(psd(16, 16, lambda x, y: (128, 128, 128)))
        seed_settings(s)
        editor = s.start(EDITOR, expect_title="Kyr Editor|Tool Window")
        main_window, tool = wait_ready(editor)
        choose_plugin(s, tool, PANEL)
        check_tool_panel(s, tool)
        settle(tool, (PAGE_X, PAGE_Y, PAGE_X + PAGE_W, PAGE_Y + PAGE_H))
        s.screenshot("editor_material_panel_00_chosen")
        load_material(s, editor, tool)
        show_config(s, tool)
        auto_convert(s, tool)
        export_physics(s, editor, tool)
        end_editor(editor, main_window, key="F9", button=1)
        check_settings_kept(s)
    print("editor material panel passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
