#!/usr/bin/python3
"""The world plug-in's 3D view in the editor, driven from outside: a run
folder whose "system" holds only plugin_world.dll, on the play-size sample
level (maps\\kyr\\level_a). The 3D view matches its reference picture; F5
writes one screenshot under screenshots\\ whose pixels match the window's;
F11 writes the 30 frames screenshots\\movie\\animation_00000.tga ...
animation_00029.tga; Numpad 7 shoots a physics box that changes the view
over successive grabs; Tab toggles full screen and back. Alt+F4 ends the
editor with exit code 0. Skipped (77) without the editor or the plug-in.
"""
import os
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
from editor_windows import choose_plugin  # noqa: E402
from kyr_driver import DriverFailure, Session  # noqa: E402

EDITOR = "bin/kyr_editor.exe"
PLUGIN = "system/plugin_world.dll"
CONFIG_FILES = ("config/plugin_world.txt", "config/plugin_world_keytable.txt")
SKIPPED = 77
PANEL = (0, 60, 500, 115)


def read_tga(path):
    """(width, height, rows of (r, g, b)) of an uncompressed 24/32-bit TGA."""
    data = open(path, "rb").read()
    id_length, _, kind = data[0], data[1], data[2]
    width, height, bits, descriptor = struct.unpack("<HHBB", data[12:18])
    if kind != 2 or bits not in (24, 32):
        raise DriverFailure("mismatch", "%s is not an uncompressed true-colour TGA" % path)
    step = bits // 8
    offset = 18 + id_length
    rows = []
    for y in range(height):
        row = data[offset + y * width * step: offset + (y + 1) * width * step]
        rows.append([(row[x * step + 2], row[x * step + 1], row[x * step]) for x in range(width)])
    if not descriptor & 0x20:  # bottom-up
        rows.reverse()
    return width, height, rows


def tga_matches(path, image, tolerance=24, share=0.9):
    """Whether most sampled pixels of the file match the window grab."""
    width, height, rows = read_tga(path)
    image = image.convert("RGB")
    if image.size[0] < width or image.size[1] < height:
        return False
    total = same = 0
    for y in range(0, height, 7):
        for x in range(0, width, 7):
            a, b = rows[y][x], image.getpixel((x, y))
            total += 1
            same += max(abs(a[i] - b[i]) for i in range(3)) <= tolerance
    return total and same >= share * total


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN)):
        print("editor world view stages skipped: the editor or plugin_world.dll is not built")
        return SKIPPED
    with Session("editor_world_view_stages") as s:
        for name in os.listdir(s.path("system")):
            if name.lower() != "plugin_world.dll":
                os.unlink(os.path.join(s.path("system"), name))
        for name in CONFIG_FILES:
            if os.path.exists(s.path(name)):
                os.unlink(s.path(name))
        os.makedirs(s.path("screenshots/movie"), exist_ok=True)  # as the build makes them
        editor = s.start(EDITOR, expect_title="Kyr Editor|Tool Window")
        tool = editor.wait_window(title="^Tool Window$", timeout=90)
        view = editor.wait_window(title="^Kyr Editor$", timeout=10)
        choose_plugin(s, tool, PANEL, panel_timeout=60)
        vx, vy, vw, vh = view.geometry()
        view.click(vw // 2, vh // 2, button=3)  # the 3D view takes the keyboard
        time.sleep(2.0)
        s.check_reference(view.grab(), "world_view", size=(320, 200), max_mean=12.0, max_pixels=6000)

        view.key("F5")
        shot = kyr_driver.wait_until(
            lambda: [n for n in os.listdir(s.path("screenshots")) if n.startswith("screenshot_")] or None, 30,
            "a screenshot file")
        path = s.path("screenshots/" + shot[0])
        time.sleep(1.0)
        if not tga_matches(path, view.grab()):
            raise DriverFailure("mismatch", "%s does not show the 3D view" % shot[0])

        view.key("F11")
        frames = ["animation_%05d.tga" % i for i in range(30)]
        kyr_driver.wait_until(lambda: all(os.path.exists(s.path("screenshots/movie/" + f)) for f in frames), 120,
                              "30 movie frames")
        time.sleep(1.0)
        if os.path.exists(s.path("screenshots/movie/animation_00030.tga")):
            raise DriverFailure("mismatch", "the capture wrote more than 30 frames")

        before = view.grab()
        view.key("KP_7")
        s.wait_region((vx, vy, vw, vh), changed_from=before, timeout=10, max_mean=0.5, max_pixels=50)
        first = view.grab()
        time.sleep(0.5)
        if kyr_driver.compare_images(view.grab(), first, max_mean=0.2, max_pixels=20).ok:
            raise DriverFailure("mismatch", "the test box does not move between grabs")

        view.key("Tab")
        kyr_driver.wait_until(lambda: view.geometry()[2:] != (vw, vh) or None, 20, "full screen")
        view.key("Tab")
        kyr_driver.wait_until(lambda: view.geometry()[2:] == (vw, vh) or None, 20, "the window back")
        editor.close(timeout=60, window=view)
    print("editor world view stages passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
