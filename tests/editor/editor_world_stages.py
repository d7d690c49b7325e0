#!/usr/bin/python3
"""The world plug-in in the editor, driven from outside: a run folder whose
"system" holds only plugin_world.dll, on the sample level of the shipped
settings (maps\\kyr\\level_a). Real clicks on START and the menu entry choose
"World Editor PlugIn"; its tool window (the menu row and the ten tabs)
matches its reference picture. In the 3D view: Numpad 1, Up held for a
second, Numpad 1 again give two "camera:" lines in the HTML log, the second
further along the camera's flat front; one wheel notch and Numpad 1 give a
third, one unit from the second. Alt+F4 ends the editor with exit code 0,
and both config files of the plug-in are then written. Skipped (77) without the
editor or the plug-in.
"""
import math
import os
import re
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
# The plug-in's menu row and tab line in the tool window (x0, y0, x1, y1).
PANEL = (0, 60, 500, 115)
CAMERA = re.compile(r"camera: (-?[\d.]+) (-?[\d.]+) (-?[\d.]+)")


def camera_lines(editor):
    found = []
    for text in kyr_driver.log_lines(editor.log_path()):
        m = CAMERA.search(text)
        if m:
            found.append(tuple(float(v) for v in m.groups()))
    return found


def wait_camera_lines(editor, count):
    return kyr_driver.wait_until(lambda: camera_lines(editor) if len(camera_lines(editor)) >= count else None, 20,
                                 "%d camera lines" % count)


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN)):
        print("editor world stages skipped: the editor or plugin_world.dll is not built")
        return SKIPPED
    with Session("editor_world_stages") as s:
        for name in os.listdir(s.path("system")):
            if name.lower() != "plugin_world.dll":
                os.unlink(os.path.join(s.path("system"), name))
        for name in CONFIG_FILES:
            if os.path.exists(s.path(name)):
                os.unlink(s.path(name))
        with open(s.path(CONFIG_FILES[0]), "wb") as f:
            text = "\t{\n\taddfolder: files\n\t\t{\n\t\taddkey: map\n\t\t\t{\n\t\t\tstr: maps\\kyr\\level_a\n\t\t\t}\n\t\t}\n\t}\n"
            f.write(b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le"))

        editor = s.start(EDITOR, expect_title="Kyr Editor|Tool Window")
        tool = editor.wait_window(title="^Tool Window$", timeout=90)
        main_window = editor.wait_window(title="^Kyr Editor$", timeout=10)
        choose_plugin(s, tool, PANEL, panel_timeout=60)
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
        main_window.key("KP_1")
        first = wait_camera_lines(editor, 1)[0]
        s.screen.xdotool("keydown", "Up")
        time.sleep(1.0)
        s.screen.xdotool("keyup", "Up")
        time.sleep(0.5)  # the speed decays over 34 ticks
        main_window.key("KP_1")
        lines = wait_camera_lines(editor, 2)
        second = lines[-1]
        if math.hypot(second[0] - first[0], second[2] - first[2]) < 1.0 or abs(second[1] - first[1]) > 0.01:
            raise DriverFailure("mismatch", "Up held for 1 s moved the camera from %s to %s" % (first, second))
        count = len(lines)
        main_window.wheel(mw // 2, mh // 2, 1)
        time.sleep(0.3)
        main_window.key("KP_1")
        third = wait_camera_lines(editor, count + 1)[-1]
        step = math.sqrt(sum((a - b) ** 2 for a, b in zip(third, second)))
        if abs(step - 1.0) > 0.01:
            raise DriverFailure("mismatch", "one wheel notch moved the camera by %.3f, not 1" % step)

        # The right press gave the keyboard to the 3D page, which does not
        # take F9 (the editor's key on its own window): Alt+F4 closes it.
        editor.close(timeout=60, window=main_window)
        for name in CONFIG_FILES:
            if not os.path.exists(s.path(name)):
                raise DriverFailure("missing-file", "%s was not written at exit" % name)
        if "maps\\kyr\\level_a" not in open(s.path(CONFIG_FILES[0]), "rb").read().decode("utf-16"):
            raise DriverFailure("mismatch", "the map folder did not survive the run")
    print("editor world stages passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
