#!/usr/bin/python3
"""The world plug-in in the editor, driven from outside: a run folder whose
"system" holds only plugin_world.dll, on the sample level of the shipped
settings (maps\\kyr\\level_a). Real clicks on START and the menu entry choose
"World Editor PlugIn"; its tool window (the menu row and the ten tabs)
matches its reference picture. In the 3D view: Numpad 1, Up held for a
second, Numpad 1 again give two "camera:" lines in the HTML log, the second
further along the camera's flat front; one wheel notch and Numpad 1 give a
third, one unit from the second. The 3D view's own stages, read through
F5's screenshots under screenshots\\ (the X screen shows the view black under
Wine 8 on Xvfb): the first, from the start camera, is the view's size and
matches its reference picture; F11 writes the 30 frames
screenshots\\movie\\animation_00000.tga ... animation_00029.tga and no more;
Numpad 7 shoots a physics box that changes the view more than it changes by
itself, over successive screenshots. F9 in the 3D view (the editor's quit
key, which the view passes on to the main window) ends the editor with exit
code 0, and both config files of the plug-in are then written. Skipped (77) without
the editor or the plug-in.
"""
import math
import os
import re
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
from PIL import Image, ImageChops  # noqa: E402
from editor_windows import choose_plugin, end_editor, prepare_world_plugin, wait_ready  # noqa: E402
from kyr_driver import DriverFailure, Session  # noqa: E402

EDITOR = "bin/kyr_editor.exe"
PLUGIN = "system/plugin_world.dll"
CONFIG_FILES = ("config/plugin_world.txt", "config/plugin_world_keytable.txt")
SKIPPED = 77
# The plug-in's menu row and tab line in the tool window (x0, y0, x1, y1).
PANEL = (0, 60, 500, 115)
CAMERA = re.compile(r"camera: (-?[\d.]+) (-?[\d.]+) (-?[\d.]+)")
# The view's pictures compared over time (a box falling, against the view's
# own change) are taken this many seconds apart.
SHOTS_APART = 1.05


def camera_lines(editor):
    found = []
    for text in kyr_driver.log_lines(editor.log_path()):
        m = CAMERA.search(text)
        if m:
            found.append(tuple(float(v) for v in m.groups()))
    return found


def wait_camera_lines(editor, count, window=None):
    """Waits for `count` camera lines; given the view's window, Numpad 1
    first, and again while none comes (a key the busy editor took before
    the view had the keyboard is lost; one more line does no harm)."""
    def enough():
        return camera_lines(editor) if len(camera_lines(editor)) >= count else None
    if window is None:
        return kyr_driver.wait_until(enough, 120, "%d camera lines" % count)
    return kyr_driver.retry_until(lambda: window.key("KP_1"), enough, 120, "%d camera lines" % count, patience=15)


def resting_camera(editor, window, timeout=60):
    """Numpad 1 until two camera lines in a row are the same (the camera has
    come to rest, one tick per drawn frame); the camera lines then."""
    end = time.monotonic() + timeout
    while True:
        count = len(camera_lines(editor))
        lines = wait_camera_lines(editor, count + 1, window)
        if len(lines) >= 2 and lines[-1] == lines[-2]:
            return lines
        if time.monotonic() >= end:
            raise DriverFailure("timeout", "the camera did not come to rest within %d s" % timeout)
        time.sleep(1.0)  # a few drawn frames, each one tick


def read_tga(path):
    """(width, height, rows of (r, g, b)) of an uncompressed 24/32-bit TGA."""
    data = open(path, "rb").read()
    id_length, kind = data[0], data[2]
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


def screenshot_files(s):
    return sorted(n for n in os.listdir(s.path("screenshots")) if n.startswith("screenshot_") and n.endswith(".tga"))


def remove_screenshots(s):
    for name in screenshot_files(s):
        os.unlink(s.path("screenshots/" + name))


def screenshot(s, view, taken, apart=0.0):
    """F5, then the new screenshot file (the back buffer of the 3D view) as
    an RGB image. Screenshots are named by the second: the files are
    removed before and after, so one asked for within the same second comes
    under the same name and is still new (its time is after the F5).
    `taken` holds the time of the last one; `apart`: at least that many
    seconds after it (pictures compared over time)."""
    time.sleep(max(0.0, apart - (time.monotonic() - taken.get("at", 0.0))))
    remove_screenshots(s)
    asked = time.time() - 0.05  # file times are a tick coarse

    def new_file():
        names = [n for n in screenshot_files(s) if os.stat(s.path("screenshots/" + n)).st_mtime >= asked]
        return names or None
    # F5 again (a second later, so under another name) while no file has
    # come: a key the busy editor took before the view had the keyboard is
    # lost. The newest file is the picture.
    names = kyr_driver.retry_until(lambda: view.key("F5"), new_file, 180, "a new screenshot file", patience=30)
    name = names[-1]
    # The view writes the file in its frame: its idle sign after that says
    # it is whole.
    s.wait_saved("screenshots/" + name, quiet=0.5, timeout=60)
    taken["at"] = time.monotonic()
    width, height, rows = read_tga(s.path("screenshots/" + name))
    remove_screenshots(s)
    image = Image.new("RGB", (width, height))
    image.putdata([p for row in rows for p in row])
    return image


def differing_pixels(a, b, threshold=24):
    diff = ImageChops.difference(a, b).convert("L").point(lambda v: 255 if v > threshold else 0)
    return sum(1 for v in diff.getdata() if v)


def view_picture(s, view, taken):
    """The 3D view from the start camera against its reference picture.
    Under Wine 8 on Xvfb the X screen shows the view's client area black
    once the device has presented into it, so the view is read through F5's
    screenshots, which hold its back buffer."""
    shot = screenshot(s, view, taken)
    vw, vh = view.geometry()[2:]
    if shot.size[0] > vw or shot.size[1] > vh or shot.size[0] < vw // 2:
        raise DriverFailure("mismatch", "the screenshot is %dx%d, the view window %dx%d" % (shot.size + (vw, vh)))
    if len(set(shot.resize((64, 40)).getdata())) < 16:
        raise DriverFailure("mismatch", "the screenshot shows no level")
    # The light follows the clock (the frame's phase) and props stream in,
    # so the picture is compared coarsely: the ground, the sky and where the
    # props stand.
    s.check_reference(shot, "world_view", size=(80, 50), max_mean=14.0, max_pixels=1000)


def view_stages(s, view, taken):
    """F11 and Numpad 7 on the 3D view, which has the keyboard."""
    view.key("F11")
    frames = ["animation_%05d.tga" % i for i in range(30)]
    kyr_driver.wait_until(lambda: all(os.path.exists(s.path("screenshots/movie/" + f)) for f in frames), 300,
                          "30 movie frames")
    # A box shot from the camera changes the view more than the view changes
    # by itself, and goes on changing it as it falls.
    quiet = [screenshot(s, view, taken, apart=SHOTS_APART) for _ in range(2)]
    # Those screenshots are frames drawn after the capture's: none of them
    # was captured.
    if os.path.exists(s.path("screenshots/movie/animation_00030.tga")):
        raise DriverFailure("mismatch", "the capture wrote more than 30 frames")
    view.key("KP_7")
    falling = [screenshot(s, view, taken, apart=SHOTS_APART) for _ in range(2)]
    alone = differing_pixels(quiet[0], quiet[1])
    if differing_pixels(quiet[1], falling[0]) <= alone or differing_pixels(falling[0], falling[1]) <= alone:
        raise DriverFailure("mismatch", "the test box does not show in the view or does not move")


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN)):
        print("editor world stages skipped: the editor or plugin_world.dll is not built")
        return SKIPPED
    with Session("editor_world_stages") as s:
        prepare_world_plugin(s, "maps\\kyr\\level_a")
        os.makedirs(s.path("screenshots/movie"), exist_ok=True)  # as the build makes them

        editor = s.start(EDITOR, expect_title="Kyr Editor|Tool Window")
        main_window, tool = wait_ready(editor)
        choose_plugin(s, tool, PANEL, panel_timeout=120)
        reference = os.path.join(kyr_driver.REFERENCES, "editor_world_stages", "tool_window.png")
        if os.path.exists(reference) and os.environ.get("KYR_UPDATE_REFERENCES") != "1":
            try:
                kyr_driver.wait_until(
                    lambda: kyr_driver.compare_images(tool.grab().crop(PANEL), reference,
                                                      max_mean=4.0, max_pixels=400).ok,
                    60, "the tool window drawn")
            except DriverFailure:
                pass
        s.screenshot("editor_world_01_chosen")
        s.check_reference(tool.grab().crop(PANEL), "tool_window", max_mean=4.0, max_pixels=400)

        # The 3D view takes the keyboard once clicked (a right press focuses it).
        mx, my, mw, mh = main_window.geometry()
        main_window.click(mw // 2, mh // 2, button=3)
        taken = {}
        view_picture(s, main_window, taken)
        first = wait_camera_lines(editor, 1, main_window)[0]
        s.screen.xdotool("keydown", "Up")
        time.sleep(1.0)
        s.screen.xdotool("keyup", "Up")
        lines = resting_camera(editor, main_window)  # the speed decays over 34 ticks
        second = lines[-1]
        # How far depends on the frame rate (one tick per drawn frame), so
        # only a move along the ground is asked for.
        if math.hypot(second[0] - first[0], second[2] - first[2]) < 0.1 or abs(second[1] - first[1]) > 0.01:
            raise DriverFailure("mismatch", "Up held for 1 s moved the camera from %s to %s" % (first, second))
        count = len(lines)
        main_window.wheel(mw // 2, mh // 2, 1)
        third = wait_camera_lines(editor, count + 1, main_window)[-1]
        step = math.sqrt(sum((a - b) ** 2 for a, b in zip(third, second)))
        if abs(step - 1.0) > 0.01:
            raise DriverFailure("mismatch", "one wheel notch moved the camera by %.3f, not 1" % step)

        view_stages(s, main_window, taken)

        # The right press gave the keyboard to the 3D page, which passes
        # F9 on to the editor's main window.
        end_editor(editor, main_window, key="F9")
        for name in CONFIG_FILES:
            if not os.path.exists(s.path(name)):
                raise DriverFailure("missing-file", "%s was not written at exit" % name)
        if "maps\\kyr\\level_a" not in open(s.path(CONFIG_FILES[0]), "rb").read().decode("utf-16"):
            raise DriverFailure("mismatch", "the map folder did not survive the run")
    print("editor world stages passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
