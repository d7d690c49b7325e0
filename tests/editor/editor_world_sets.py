#!/usr/bin/python3
"""The world plug-in's AI exchange, entity sets and entity files in the
editor, driven from outside, on a copy of the small sample level
(maps\\kyr\\edstage) with the tool window made large. One editor start, two
stages:

- "editor: AI exchange" (editor_world_ai.py): emitters of one sector
  exported and imported into another, read back from the saved level.ai.
  It changes the AI alone: the instances the next stage starts from are
  still the sample's, which that stage checks.
- "editor: entity sets": the camera placed by typing into the Camera page;
  on "Entity Set Manager" "Load..." with entities\\sets\\sample.entityset
  typed into the dialog, three quick clicks on the terrain and one long
  press with a drag; File -> Save. On "Map Display" the sector of the new
  instances selected; Edit -> "Export Entities To File From Selection..."
  with a typed name; that sector unselected and another selected; Edit ->
  "Import Entities From File To Selection..." with the same name; File ->
  Save; Alt+F4. The game's level reader (bin/editor_world_check.exe) reads
  level.level_data after each save: three new instances whose composites
  are members of the set, on the terrain, their axes orthonormal and
  turned about the vertical only (nothing from the long press), the
  sample's instances unchanged; then after them a copy of every instance
  of the exported sector, the same in all but its position, which is
  shifted by the distance between the two sectors.

Skipped (77) without the editor, the plug-in or the checker.
"""
import math
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
from kyr_driver import DriverFailure, Session  # noqa: E402
from editor_gui_roundtrip import answer_file_dialog, windows_path  # noqa: E402
from editor_world_ai import move_through_exchange, stage_ai  # noqa: E402
from editor_world_entities import (CHECKER, EDITOR, PLUGIN, SKIPPED, close_editor, near,  # noqa: E402
                                   read_entities, run_checker, save_level, set_camera, stage_passed,
                                   start_on_level_copy)
from editor_world_rivers import grounds_under  # noqa: E402
from editor_windows import settle  # noqa: E402

# In the large tool window: the tab, its "Load..." button; in the EDIT MENU
# window the entity file entries. Points in the main window (630 x 500) on
# the terrain under the camera.
TAB_SETS = (620, 100)
SETS_LOAD = (59, 126)
IMPORT_TO_SELECTION, EXPORT_FROM_SELECTION = (150, 332), (150, 372)
CAMERA = (70.5, 20.0, 45.5)
CLICKS = ((285, 395), (315, 410), (345, 392))
LONG_PRESS, DRAG_TO = (315, 340), (390, 340)
SET_FILE = "entities/sets/sample.entityset"
MEMBERS = ("entities\\box.entity", "entities\\gem.entity", "entities\\kyr\\level_a\\crate.entity")
EXCHANGE = "entity_exchange.txt"
SECTOR_SIZE = 48.0
COLUMNS = 3  # sectors of the sample map in x


def sector_of(vs):
    return (int(math.floor(vs[0] / SECTOR_SIZE)), int(math.floor(vs[2] / SECTOR_SIZE)))


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def check_placed(s, placed):
    """Set members on the terrain, turned about y only."""
    problems = []
    grounds = grounds_under(s, [(vs[0], vs[2]) for _, _, _, vs in placed])
    for (file, _, _, vs), ground in zip(placed, grounds):
        right, up, front = vs[3:6], vs[6:9], vs[9:12]
        if file not in MEMBERS:
            problems.append("composite %s is not a member of the set" % file)
        if abs(ground - vs[1]) > 1e-3:
            problems.append("%s at %s is not on the terrain" % (file, vs[0:3]))
        if not near(up, (0, 1, 0)) or abs(right[1]) > 1e-3 or abs(front[1]) > 1e-3:
            problems.append("%s turned about more than the vertical: %s" % (file, vs[3:12]))
        if abs(dot(right, right) - 1) > 1e-3 or abs(dot(front, front) - 1) > 1e-3 or abs(dot(right, front)) > 1e-3:
            problems.append("%s axes not orthonormal: %s" % (file, vs[3:12]))
    if len({tuple(round(v, 2) for v in p[3][0:3]) for p in placed}) != len(placed):
        problems.append("two instances at one point")
    if problems:
        raise DriverFailure("mismatch", "the placed instances: " + "; ".join(problems))


def taken_or_rest(s, seconds):
    """After an input to the editor: its idle sign (the input taken and a
    frame drawn since), or without one a rest of `seconds`."""
    if not s.screen.wait_taken():
        kyr_driver.pause(seconds, "the editor to take the input (no sign)")


def place_members(s, editor, tool, main_window):
    set_camera(tool, CAMERA, back_to=TAB_SETS)
    tool.click(*SETS_LOAD)
    answer_file_dialog(s, editor, "Open File", windows_path(s, SET_FILE))
    settle(tool)
    s.screenshot("editor_world_sets_01_loaded", tool)
    # Each click and the long press come once the editor has taken the
    # pointer's move before them (a frame drawn with the pointer there),
    # and each has been taken before the next input.
    for x, y in CLICKS:
        main_window.mouse_move(x - 5, y - 10)
        main_window.mouse_move(x, y)
        taken_or_rest(s, 0.3)
        main_window.click(x, y)
        taken_or_rest(s, 0.8)
    # A long press with a drag: it turns the pending placement, places nothing.
    # The hold and the drag's pace are the gesture itself.
    main_window.mouse_move(*LONG_PRESS)
    taken_or_rest(s, 0.3)
    s.screen.xdotool("mousedown", "1")
    time.sleep(0.6)
    for step in range(1, 5):
        main_window.mouse_move(LONG_PRESS[0] + (DRAG_TO[0] - LONG_PRESS[0]) * step // 4, LONG_PRESS[1])
        time.sleep(0.2)
    s.screen.xdotool("mouseup", "1")
    taken_or_rest(s, 0.5)
    s.screenshot("editor_world_sets_02_placed", main_window)
    save_level(s, tool)


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN, CHECKER)):
        print("editor world sets skipped: the editor, plugin_world.dll or its checker is not built")
        return SKIPPED
    with Session("editor_world_sets") as s:
        editor, tool, main_window = start_on_level_copy(s, large=True)
        start = run_checker(s, "entities", "ai")
        before = read_entities(s, start)
        stage_ai(s, editor, tool, 1, start.splitlines())
        began = time.monotonic()
        place_members(s, editor, tool, main_window)
        placed = read_entities(s)
        if len(placed) != len(before) + 3 or placed[:len(before)] != before:
            raise DriverFailure("mismatch", "%d instances before, %d after three clicks and a long press (3 more "
                                "expected), or the sample's changed" % (len(before), len(placed)))
        check_placed(s, placed[len(before):])

        # The sector of most new instances out, into the next column.
        sectors = [sector_of(p[3]) for p in placed[len(before):]]
        source = max(set(sectors), key=sectors.count)
        target = ((source[0] + 1) % COLUMNS, source[1])
        move_through_exchange(s, editor, tool, source, target, EXCHANGE, (IMPORT_TO_SELECTION, EXPORT_FROM_SELECTION))
        save_level(s, tool)

        after = read_entities(s)
        shift = (SECTOR_SIZE * (target[0] - source[0]), 0.0, SECTOR_SIZE * (target[1] - source[1]))
        copies = [(f, n, fl, [v + shift[i] if i < 3 else v for i, v in enumerate(vs)])
                  for f, n, fl, vs in placed if sector_of(vs) == source]
        if len(after) != len(placed) + len(copies) or after[:len(placed)] != placed:
            raise DriverFailure("mismatch", "%d instances after the import, %d expected (%d copies of sector %s), "
                                "or the earlier ones changed" % (len(after), len(placed) + len(copies),
                                                                 len(copies), source))
        for got, want in zip(after[len(placed):], copies):
            if got[:3] != want[:3] or not near(got[3], want[3]):
                raise DriverFailure("mismatch", "the imported copy %s, expected %s" % (got, want))
        print("editor world sets: %d placed, %d copies of sector %s imported into %s"
              % (len(placed) - len(before), len(copies), source, target))
        stage_passed("editor_world_sets", 2, "entity sets", began)
        close_editor(editor, main_window)
    print("editor world sets passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
