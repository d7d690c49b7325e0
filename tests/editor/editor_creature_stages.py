#!/usr/bin/python3
"""The creature designer in the editor, driven from outside: a run folder
whose "system" holds plugin_creature.dll alone, the tool window made wide by
the editor's settings. Real clicks choose "Creature Designer PlugIn";
"Load..." takes the sample creature through the "Open File" dialog (its
path typed); the "Render Skin" node is clicked, "Pick Style Color" opens the
picker, red, green and blue are typed into its edits and OK taken; on the
animation tree's page the root node is dragged by its title; "Save As..." writes a new file through the "Save
File" dialog, and F9 after a click into the 3D view ends the editor with
exit code 0. The game's reader (bin/plugin_creature_check.exe: the game's
creature manager) then loads the saved file and prints the typed skin
colour, the animations, the logic graph's nodes and the root's new place.
The 3D view itself reads black on the X screen under Wine, so the
creature's drawing is checked by the library tests. Skipped (77) without
the editor, the plug-in or the checker.
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
from editor_gui_roundtrip import answer_file_dialog, windows_path  # noqa: E402
from editor_material_nodes import POSITIONS, write_utf16  # noqa: E402
from editor_windows import choose_plugin, end_editor, paced_drag, settle, wait_ready  # noqa: E402
from kyr_driver import DriverFailure, Session  # noqa: E402

EDITOR = "bin/kyr_editor.exe"
PLUGIN = "system/plugin_creature.dll"
CHECKER = "bin/plugin_creature_check.exe"
SAMPLE = "gamedata/kyr/creatures/level_a/tests/editor_sample.creature"
SAVED = "saved_by_editor.creature"
SKIPPED = 77
# The buttons "Load..." and "Save As..." in the tool window: the plug-in's
# page starts 58 pixels below the frame's top, its buttons at x 2, y 2 and 27
# (130 x 24), as the GUI editor's round trip finds its own.
LOAD = (60, 72)
SAVE_AS = (60, 97)
PICK_STYLE_COLOR = (60, 181)
# The design workspace's plane has its origin at (130, 92) of the tool
# window's picture (the tool window made wide by the editor's settings), one
# pixel a unit; the sample puts the "Render Skin" node at (740, 170).
ORIGIN = (130, 92)
SKIN_NODE = (740, 170)
# The title's row 12 from the node's top: on the title both before and after
# the first click, whose release puts the node on the workspace's grid of 20
# (170 -> 180).
SKIN_TITLE = (ORIGIN[0] + SKIN_NODE[0] + 40, ORIGIN[1] + SKIN_NODE[1] + 12)
ON_GRID = (740, 180)
# The animation tree's page, and its root ("Creature Animations") at (20, 20)
# dragged 40 down by its title.
ANIMATION_TAB = (492, 74)
ANIMATION_ROOT = (20, 20)
ROOT_TITLE = (ORIGIN[0] + ANIMATION_ROOT[0] + 40, ORIGIN[1] + ANIMATION_ROOT[1] + 10)
DRAG_BY = (0, 40)
PICKER = "Color Picker Dialog Window"
# The picker's red, green and blue edits (rows 295, 316, 337, x 270-370, 20
# high) and its OK button (10, h - 35, 130 x 30), under its 17-pixel caption.
CHANNEL_ROWS = (322, 343, 364)
TYPED = (30, 160, 220)
# What the game builds from the saved creature: the typed skin colour,
# three animations, a logic graph of three nodes, the skin node on the grid
# and the animation root moved.
EXPECTED = re.compile(r": skin %d %d %d; animations 3; logic nodes 3; skin node at %d %d; "
                      r"animation root at %d %d\s*$"
                      % (TYPED + ON_GRID + (ANIMATION_ROOT[0] + DRAG_BY[0], ANIMATION_ROOT[1] + DRAG_BY[1])), re.M)


def pick_skin_colour(s, tool):
    """The skin node clicked, "Pick Style Color", RGB typed, OK."""
    tool.click(*SKIN_TITLE)
    settle(tool)
    tool.click(*PICK_STYLE_COLOR)
    picker = kyr_driver.wait_until(lambda: s.screen.windows(title=PICKER) or None, 60, "the colour picker")[0]
    s.screen.wait_quiet(picker.area(), after_input=True)
    s.screenshot("editor_creature_03_picker")
    x0 = picker.geometry()[2] - 790

    def type_channels():
        for row, value in zip(CHANNEL_ROWS, TYPED):
            picker.click(x0 + 360, row)
            picker.key("End")
            picker.key(*(["BackSpace"] * 5))
            picker.type(str(value))
            picker.key("Return")
    # Typed again while the picker's "Edited color" swatch (its top row)
    # does not show the colour: keys a busy picker lost.
    kyr_driver.retry_until(type_channels, lambda: picker.find_colour(TYPED, (0, 0, 790, 60)), 90,
                           "the typed colour in the picker", patience=15)
    s.screenshot("editor_creature_04_typed")
    kyr_driver.retry_until(lambda: picker.click(x0 + 75, 480), lambda: not s.screen.windows(title=PICKER),
                           60, "the picker to close")
    settle(tool)


def drag_animation_root(s, tool):
    """The animation tree's page, its root node dragged by its title."""
    before = tool.screen.grab(tool.area())
    tool.click(*ANIMATION_TAB)
    settle(tool, before=before, what="the animation tree's tab")
    end = (ROOT_TITLE[0] + DRAG_BY[0], ROOT_TITLE[1] + DRAG_BY[1])
    title = (end[0] - 30, end[1] - 8, end[0] + 60, end[1] + 4)
    before = tool.grab().crop(title)
    paced_drag(tool, ROOT_TITLE, end, steps=6)
    settle(tool, title, before)
    s.screenshot("editor_creature_05_dragged")


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN, CHECKER)):
        print("editor creature stages skipped: the editor, plugin_creature.dll or its checker is not built")
        return SKIPPED
    with Session("editor_creature_stages") as s:
        for name in os.listdir(s.path("system")):
            if name.lower() != "plugin_creature.dll":
                os.unlink(os.path.join(s.path("system"), name))
        if os.path.exists(s.path("config/kyr_editor.txt")):
            os.unlink(s.path("config/kyr_editor.txt"))
        write_utf16(s.path("config/kyr_editor.txt"), POSITIONS)
        editor = s.start(EDITOR, expect_title="Kyr Editor|Tool Window")
        main_window, tool = wait_ready(editor)
        choose_plugin(s, tool)
        s.screenshot("editor_creature_01_chosen")

        before = tool.grab()
        tool.click(*LOAD)
        answer_file_dialog(s, editor, "Open File", windows_path(s, SAMPLE))
        s.wait_region(tool.geometry(), changed_from=before, timeout=120)
        settle(tool)
        s.screenshot("editor_creature_02_loaded")

        pick_skin_colour(s, tool)
        drag_animation_root(s, tool)

        tool.click(*SAVE_AS)
        answer_file_dialog(s, editor, "Save File", windows_path(s, SAVED))
        s.wait_saved(SAVED, timeout=120)
        s.screenshot("editor_creature_06_saved")

        end_editor(editor, main_window, key="F9", button=1)

        checker = s.start(CHECKER, [windows_path(s, SAVED)])
        checker.wait_exit(timeout=120)
        checker.check_ended(0, check_log=False)
        if not EXPECTED.search(checker.stdout()):
            raise DriverFailure("mismatch", "the game built from the saved creature:\n%s" % checker.stdout())
    print("editor creature stages passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
