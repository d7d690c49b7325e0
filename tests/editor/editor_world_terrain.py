#!/usr/bin/python3
"""The world plug-in's terrain fills in the editor, driven from outside
(stage "editor: terrain fills"), on a copy of the small sample level
(maps\\kyr\\edstage: 3 x 2 sectors, (0, 0), (1, 0) and (2, 1) locked) with
the tool window made large enough for the whole map picture. Real clicks:
"Map Display", a drag over the unlocked sectors (0, 1) and (1, 1); Edit ->
"Set Heights To Zero In Selected Sectors" -> "Yes"; Edit -> "Erase Entire
Map Using Selected Material" -> "Yes"; File -> Save; Alt+F4. The game's
readers (bin/editor_world_check.exe) then read the saved folder: the heights
are zero in those two sectors but for their last column and row and
unchanged elsewhere; every unlocked sector holds one full mask layer, the
same in each. Skipped (77) without the editor, the plug-in or the checker.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
from kyr_driver import DriverFailure, Session  # noqa: E402
from editor_world_entities import (CHECKER, EDITOR, PLUGIN, SKIPPED, close_editor, open_menu,  # noqa: E402
                                   run_checker, save_level, stage_passed, start_on_level_copy)

TAB_MAP = (487, 100)
EDIT_MENU = (80, 73)
SET_ZERO_IN_SELECTION, ERASE_WITH_SELECTED = (150, 132), (150, 32)  # in the menu window
YES = (80, 80)  # in the warning box
# Map picture: sector (c, r) is the 16-pixel cell whose centre is at
# (21 + 16 c, 619 - 16 r) in the tool window (row 0 at the bottom).
SECTORS = ((0, 1), (1, 1))
UNLOCKED = ((2, 0), (0, 1), (1, 1))
LAYER = re.compile(r"^layer (\d+) (\d+) (\d+): min (\d+) max (\d+) sum (\d+)$")


def read(s, part):
    return run_checker(s, part).splitlines()


def select_sectors(s, tool, sectors):
    """A drag on the map display over the sectors (c, r), in order. The map
    reads the cursor when it takes the press: a slow drag, so that the
    press is taken on the first sector."""
    cells = [(21 + 16 * c, 619 - 16 * r) for c, r in sectors]
    tool.mouse_move(*cells[0])
    time.sleep(0.3)
    s.screen.xdotool("mousedown", "1")
    time.sleep(0.5)
    for cell in cells[1:]:
        tool.mouse_move(*cell)
        time.sleep(0.5)
    s.screen.xdotool("mouseup", "1")
    time.sleep(0.5)


def heights(s):
    rows = [[float(v) for v in line.split(":")[1].split()] for line in read(s, "heights") if line.startswith("row ")]
    if not rows:
        raise DriverFailure("mismatch", "the game's reader read no heights")
    return rows


def layers(s):
    found = {}
    for line in read(s, "layers"):
        m = LAYER.match(line.strip())
        if m:
            x, z, k, lo, hi, _ = (int(v) for v in m.groups())
            found.setdefault((x, z), []).append((k, lo, hi))
    return found


def menu_command(s, tool, place):
    """Edit -> the entry at `place` -> "Yes" in the warning."""
    menu = open_menu(s, tool, EDIT_MENU, "the EDIT MENU")
    menu.click(*place)
    box = kyr_driver.wait_until(lambda: s.screen.windows(title="^WARNING!!!$") or None, 20, "the warning")[0]
    time.sleep(0.3)
    box.click(*YES)
    kyr_driver.wait_until(lambda: not s.screen.windows(title="^WARNING!!!$"), 30, "the warning to close")
    time.sleep(0.5)


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN, CHECKER)):
        print("editor world terrain skipped: the editor, plugin_world.dll or its checker is not built")
        return SKIPPED
    with Session("editor_world_terrain") as s:
        editor, tool, main_window = start_on_level_copy(s, large=True)
        before = heights(s)
        began = time.monotonic()
        tool.click(*TAB_MAP)
        time.sleep(1.0)
        select_sectors(s, tool, SECTORS)
        s.screenshot("editor_world_terrain_01_selected", tool)
        menu_command(s, tool, SET_ZERO_IN_SELECTION)
        menu_command(s, tool, ERASE_WITH_SELECTED)
        save_level(s, tool)

        after = heights(s)
        for z, row in enumerate(after):
            for x, h in enumerate(row):
                zeroed = any(16 * c <= x < 16 * c + 16 and 16 * r <= z < 16 * r + 16 for c, r in SECTORS)
                if h != (0.0 if zeroed else before[z][x]):
                    raise DriverFailure("mismatch", "height %s at point %d, %d (was %s)" % (h, x, z, before[z][x]))
        found = layers(s)
        full = [found.get(sector, []) for sector in UNLOCKED]
        if any(len(f) != 1 or f[0][1:] != (255, 255) for f in full) or len({f[0][0] for f in full}) != 1:
            raise DriverFailure("mismatch", "the mask layers of the unlocked sectors: %s" % full)
        stage_passed("editor_world_terrain", 1, "terrain fills", began)
        close_editor(editor, main_window)
    print("editor world terrain passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
