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
code 0, and both config files are then written.

Before that, the round trip through the desktop menus (their popups chosen
with Down and Return): Menu, "Load Composite Entity..." the sample prop;
Edit, "Import Model..." the crate; a left click on the ground of the 3D view
places it; Menu, "Save Composite Entity As..." a new file. Then the ASE
import: models\animated3 is made first, as a user would, and Edit, "Import
Models..." takes _models\pillar.ase. After the editor ended, the engine's
reader (bin/plugin_entity_check.exe) builds the saved file with the entity
manager (the prop's tree and one crate mesh on the ground) and reads the
imported model through core and its cooked mesh through the physics
library. Skipped (77) without the editor, the plug-in or the checker.
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
from editor_gui_roundtrip import windows_path  # noqa: E402
from editor_windows import (WINDOW_WAIT, answer_file_dialog, choose_plugin, click_in_view, end_editor,  # noqa: E402
                            is_open, open_popup, paced_drag, settle, wait_ready)
from editor_world_stages import differing_pixels, screenshot  # noqa: E402
from kyr_driver import DriverFailure, Session  # noqa: E402

EDITOR = "bin/kyr_editor.exe"
CHECKER = "bin/plugin_entity_check.exe"
SAVED = "entities/saved_by_editor.entity"
# The menu buttons "Menu" and "Edit" of the tool window's top row (the page
# starts 58 pixels below the frame's top).
MENU_BUTTON = (25, 69)
EDIT_BUTTON = (92, 69)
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


def choose(s, tool, button, downs, what):
    """Opens the popup of a menu button of the tool window, presses Down
    `downs` times (the first press reaches the first entry; rules are passed
    over) and Return, until the menu has closed."""
    menu = open_popup(s, tool, button, what)
    menu.key(*(["Down"] * downs + ["Return"]))
    kyr_driver.wait_until(lambda: not is_open(s, menu) or None, WINDOW_WAIT, "%s to close" % what)


def round_trip(s, editor, main_window, tool):
    """Menu, "Load Composite Entity..." the sample prop; Edit, "Import
    Model..." the crate; a click on the ground of the 3D view places it;
    Menu, "Save Composite Entity As..." a new file."""
    choose(s, tool, MENU_BUTTON, 2, "the main menu (Load Composite Entity...)")
    answer_file_dialog(s, editor, "Open File", windows_path(s, "entities/prop.entity"))
    settle(tool)
    choose(s, tool, EDIT_BUTTON, 1, "the edit menu (Import Model...)")
    answer_file_dialog(s, editor, "Open File", windows_path(s, "models/crate.model"))
    settle(tool)
    _, _, mw, mh = main_window.geometry()
    click_in_view(main_window, (mw // 2, mh * 3 // 4), button=1)
    s.screenshot("editor_entity_03_placed")
    choose(s, tool, MENU_BUTTON, 3, "the main menu (Save Composite Entity As...)")
    answer_file_dialog(s, editor, "Save File", windows_path(s, SAVED))
    s.wait_saved(SAVED, timeout=120)


def check_round_trip(s):
    """The engine builds the saved file: the prop's tree and one mesh of the
    crate on the ground."""
    checker = s.start(CHECKER, [windows_path(s, SAVED)])
    checker.wait_exit(timeout=120)
    checker.check_ended(0, check_log=False)
    out = checker.stdout()
    for line in ("entity prop parent 0", "entity hand parent 1", "mesh models\\editor\\box.model at"):
        if line not in out:
            raise DriverFailure("mismatch", "the saved entity lacks %r:\n%s" % (line, out))
    crates = re.findall(r"^mesh models\\crate\.model at (\S+) (\S+) (\S+)\s*$", out, re.M)
    if len(crates) != 1:
        raise DriverFailure("mismatch", "not one crate in the saved entity:\n%s" % out)
    x, y, z = (float(v) for v in crates[0])
    if abs(y) > 0.01 or abs(x) > 100 or abs(z) > 100:
        raise DriverFailure("mismatch", "the crate is not on the clicked ground: %s" % (crates[0],))


def import_models(s, editor, tool):
    """Edit, "Import Models..." the pillar scene into models\\animated3,
    which is made first, as a user would."""
    os.makedirs(s.path("models/animated3"), exist_ok=True)
    choose(s, tool, EDIT_BUTTON, 8, "the edit menu (Import Models...)")
    answer_file_dialog(s, editor, "Open File", windows_path(s, "_models/pillar.ase"))
    s.wait_saved("models/animated3/Pillar.model", timeout=120)
    s.wait_saved("models/animated3/Pillar.cooked", timeout=120)


def check_imported_models(s):
    """The written model read by core's model reader and its cooked mesh by
    the physics library."""
    checker = s.start(CHECKER, ["--model", windows_path(s, "models/animated3/Pillar.model"),
                                windows_path(s, "models/animated3/Pillar.cooked")])
    checker.wait_exit(timeout=120)
    checker.check_ended(0, check_log=False)
    if not re.search(r"^model .*Pillar\.model: meshes 1; faces [1-9]\d*; cooked mesh [1-9]\d* triangles\s*$",
                     checker.stdout(), re.M):
        raise DriverFailure("mismatch", "the imported pillar as read back:\n%s" % checker.stdout())


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN, CHECKER)):
        print("editor entity stages skipped: the editor, plugin_entity.dll or its checker is not built")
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

        round_trip(s, editor, main_window, tool)
        import_models(s, editor, tool)

        end_editor(editor, main_window)
        for name in CONFIG_FILES:
            if not os.path.exists(s.path(name)):
                raise DriverFailure("missing-file", "%s was not written at exit" % name)
        check_round_trip(s)
        check_imported_models(s)
    print("editor entity stages passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
