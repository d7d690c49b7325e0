#!/usr/bin/python3
"""The entity editor in the editor, driven from outside: a run folder whose
"system" holds only plugin_entity.dll and whose two config files of the
plug-in are removed. Real clicks on START and the menu entry choose "Entity
Editor PlugIn"; its tool window then matches its reference picture (the
menu row, the tab line and the top of the column of buttons). The 3D view is read through
F5's screenshots under screenshots\\ (the X screen shows the view black
under Wine 8 on Xvfb): the first, from the start camera, has the view's grey
background with the grid's lines in it; one wheel notch moves the camera
forward, so the next screenshot differs where the grid is; a right drag
lifts the camera, and the screenshot after it differs again ("White
Light" and "Show Raycast" lie below the tool window's default height: the
shell tests click them and read the view back). The right
press gives the keyboard to the 3D view, which does not take the editor's
F9 (a key of the editor's own window): Alt+F4 ends the editor with exit
code 0, and both config files are then written. Skipped (77) without the
editor or the plug-in.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
from editor_windows import choose_plugin, end_editor, paced_drag, wait_ready  # noqa: E402
from editor_world_stages import differing_pixels, screenshot  # noqa: E402
from kyr_driver import DriverFailure, Session  # noqa: E402

EDITOR = "bin/kyr_editor.exe"
PLUGIN = "system/plugin_entity.dll"
CONFIG_FILES = ("config/plugin_entity.txt", "config/plugin_entity_keytable.txt")
SKIPPED = 77
# The plug-in's menu row, tab line and the top of its column (x0, y0, x1, y1).
PANEL = (0, 60, 500, 200)
GREY = (0xBB, 0xBB, 0xBB)


def moved_view(s, view, taken, before, move, what, tries=3):
    """`move`, then a screenshot, until it differs from `before`; returns it."""
    for attempt in range(tries):
        move()
        after = screenshot(s, view, taken)
        if differing_pixels(before, after) >= 200:
            return after
        print("editor_entity_stages: %s did not move the view: again" % what)
    raise DriverFailure("mismatch", "%s did not move the view" % what)


def near(a, b, tolerance=6):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def check_grid(shot):
    """The start view: grey background in the top corners, grid lines (0.6
    grey, darker than the background) in the lower half."""
    w, h = shot.size
    for x, y in ((4, 4), (w - 5, h // 3)):
        if not near(shot.getpixel((x, y)), GREY):
            raise DriverFailure("mismatch", "background at (%d, %d) is %s, not grey" % (x, y, shot.getpixel((x, y))))
    lower = shot.crop((w // 4, h // 2, 3 * w // 4, h))
    grid = sum(1 for p in lower.getdata() if not near(p, GREY, 12))
    if grid < 100:
        raise DriverFailure("mismatch", "no grid lines below the view's centre (%d pixels)" % grid)


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN)):
        print("editor entity stages skipped: the editor or plugin_entity.dll is not built")
        return SKIPPED
    with Session("editor_entity_stages") as s:
        for name in os.listdir(s.path("system")):
            if name.lower() != "plugin_entity.dll":
                os.unlink(os.path.join(s.path("system"), name))
        for name in CONFIG_FILES:
            if os.path.exists(s.path(name)):
                os.unlink(s.path(name))
        os.makedirs(s.path("screenshots"), exist_ok=True)

        editor = s.start(EDITOR, expect_title="Kyr Editor|Tool Window")
        main_window, tool = wait_ready(editor)
        choose_plugin(s, tool, PANEL, panel_timeout=120)
        s.screenshot("editor_entity_01_chosen")
        reference = os.path.join(kyr_driver.REFERENCES, "editor_entity_stages", "tool_window.png")
        if os.path.exists(reference) and os.environ.get("KYR_UPDATE_REFERENCES") != "1":
            try:
                kyr_driver.wait_until(
                    lambda: kyr_driver.compare_images(tool.grab().crop(PANEL), reference,
                                                      max_mean=4.0, max_pixels=400).ok,
                    60, "the tool window drawn")
            except DriverFailure:
                pass
        s.check_reference(tool.grab().crop(PANEL), "tool_window", max_mean=4.0, max_pixels=400)

        mx, my, mw, mh = main_window.geometry()
        main_window.click(mw // 2, mh // 2, button=3)  # the view takes the keyboard
        taken = {}
        start = screenshot(s, main_window, taken)
        check_grid(start)

        # The view reads the pointer as it takes each message: an input the
        # busy editor took when the pointer had moved on is given again (one
        # more notch or drag moves the view on) while the view has not moved.
        nearer = moved_view(s, main_window, taken, start, lambda: main_window.wheel(mw // 2, mh // 2, 1),
                            "one wheel notch")
        moved_view(s, main_window, taken, nearer,
                   lambda: paced_drag(main_window, (mw // 2, mh // 2), (mw // 2, mh // 2 + 60), button=3, steps=6),
                   "a right drag")
        s.screenshot("editor_entity_02_view")


        end_editor(editor, main_window)
        for name in CONFIG_FILES:
            if not os.path.exists(s.path(name)):
                raise DriverFailure("missing-file", "%s was not written at exit" % name)
    print("editor entity stages passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
