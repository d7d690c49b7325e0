#!/usr/bin/python3
"""The creature designer in the editor, driven from outside: a run folder
whose "system" holds plugin_creature.dll alone. Real clicks choose "Creature
Designer PlugIn"; "Load..." takes the sample creature through the "Open
File" dialog (its path typed), "Save As..." writes a new file through the
"Save File" dialog, and F9 after a click into the 3D view ends the editor
with exit code 0. The game's reader (bin/plugin_creature_check.exe: the
game's creature manager) then loads the saved file and prints the skin
colour, the animations and the logic graph's nodes of the sample. Skipped
(77) without the editor, the plug-in or the checker.
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
from editor_gui_roundtrip import answer_file_dialog, windows_path  # noqa: E402
from editor_windows import choose_plugin, end_editor, settle, wait_ready  # noqa: E402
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
# What the game builds from the sample: skin 120 100 80, three animations,
# a logic graph of three nodes, the skin node where the sample places it.
EXPECTED = re.compile(r": skin 120 100 80; animations 3; logic nodes 3; skin node at 740 170\s*$", re.M)


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN, CHECKER)):
        print("editor creature stages skipped: the editor, plugin_creature.dll or its checker is not built")
        return SKIPPED
    with Session("editor_creature_stages") as s:
        for name in os.listdir(s.path("system")):
            if name.lower() != "plugin_creature.dll":
                os.unlink(os.path.join(s.path("system"), name))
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

        tool.click(*SAVE_AS)
        answer_file_dialog(s, editor, "Save File", windows_path(s, SAVED))
        s.wait_written(SAVED, timeout=120)
        s.screenshot("editor_creature_03_saved")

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
