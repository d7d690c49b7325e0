#!/usr/bin/python3
"""The level editor's removal by sectors in the editor, driven from outside
(stage "editor: entity removal"), on a copy of the small sample level
(maps\\kyr\\edstage) with the tool window made large. Real input: on "Map
Display" the unlocked sectors (0, 1) and (1, 1) selected by a drag; Edit ->
"Remove All Entities From Selected Sectors" -> "Yes"; File -> Save; Alt+F4.
The game's level reader (bin/editor_world_check.exe) then reads the saved
level.level_data: no instance in those sectors, every other one unchanged
(composite, name, flags, space) and in its order. Skipped (77) without the
editor, the plug-in or the checker.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
from kyr_driver import DriverFailure, Session  # noqa: E402
from editor_world_entities import (CHECKER, EDITOR, PLUGIN, SKIPPED, close_editor, read_entities,  # noqa: E402
                                   save_level, stage_passed, start_on_level_copy)
from editor_world_terrain import TAB_MAP, menu_command, select_sectors  # noqa: E402
from editor_windows import click_tab  # noqa: E402

REMOVE_IN_SELECTION = (150, 212)  # in the EDIT MENU window
SECTOR_SIZE = 48.0
SECTORS = ((0, 1), (1, 1))


def in_sectors(vs):
    return (int(vs[0] // SECTOR_SIZE), int(vs[2] // SECTOR_SIZE)) in SECTORS


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN, CHECKER)):
        print("editor world removal skipped: the editor, plugin_world.dll or its checker is not built")
        return SKIPPED
    with Session("editor_world_removal") as s:
        editor, tool, main_window = start_on_level_copy(s, large=True)
        before = read_entities(s)
        kept = [e for e in before if not in_sectors(e[3])]
        if len(kept) == len(before):
            raise DriverFailure("mismatch", "the sample has no instance in the sectors %s" % (SECTORS,))
        began = time.monotonic()
        click_tab(tool, TAB_MAP)
        select_sectors(s, tool, SECTORS)
        menu_command(s, tool, REMOVE_IN_SELECTION)
        save_level(s, tool)

        after = read_entities(s)
        if after != kept:
            raise DriverFailure("mismatch", "%d instances after the removal, %d expected (of %d), or others changed"
                                % (len(after), len(kept), len(before)))
        stage_passed("editor_world_removal", 1, "entity removal", began)
        close_editor(editor, main_window)
    print("editor world removal passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
