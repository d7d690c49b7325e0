#!/usr/bin/python3
"""The world plug-in's river and environment editing in the editor, driven
from outside, on a copy of the small sample level (maps\\kyr\\edstage) with
the tool window made large. One editor start, two stages:

- "editor: rivers": the camera placed by typing into the Camera page; on
  the "Rivers" tab "Add Geometry", "Add Node" and three quick clicks on the
  terrain; "WAVE AMPLITUDE" -> "0.20 m"; "0.5" typed into "Distortion" with
  Enter; File -> Save; "Move Node" and a drag of the middle node; File ->
  Save. The game's river reader (bin/editor_world_check.exe) reads
  level.rivers after each save: one more geometry with three keys on the
  terrain, their times the cumulative distances, amplitude 0.2 and
  distortion 0.5, the sample's rivers at their places; after the drag only
  the middle key moved, still on the terrain, and the times follow.
- "editor: ambients and regions" (editor_world_environment.py): ambients,
  days, regions and zones edited, read back from the saved environment.txt
  against the sample's, which the river stage leaves as it was.

F9, the editor's quit key, in the 3D view then ends the editor with exit
code 0. Skipped (77) without the editor, the plug-in or the checker.
"""
import math
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
from kyr_driver import DriverFailure, Session  # noqa: E402
from editor_world_entities import (CHECKER, EDITOR, PLUGIN, SKIPPED, TAB_TERRAIN,  # noqa: E402
                                   run_checker, save_level, set_camera, stage_passed,
                                   start_on_level_copy)
from editor_world_environment import environment, own_day_files, popup_choice, stage_environment  # noqa: E402
from editor_windows import click_and_settle, click_tab, end_editor, paced_drag  # noqa: E402
from editor_world_entities import type_into_edit  # noqa: E402

# In the large tool window: the tab line's right arrow and the Rivers tab
# after two scrolls; the page's controls; menu entries from the menu's
# top-left corner. Points in the main window (630 x 500) on the terrain.
TAB_SCROLL, TAB_RIVERS = (1005, 100), (905, 100)
ADD_GEOMETRY, ADD_NODE, MOVE_NODE = (70, 148), (70, 482), (180, 482)
AMPLITUDE_MENU, AMPLITUDE_020 = (353, 216), (60, 72)
DISTORTION = (263, 436)
CAMERA = (70.5, 20.0, 45.5)
NODES = ((235, 330), (315, 400), (400, 430))
DRAG_TO = (315, 370)
RIVER = re.compile(r"^river (\d+): keys (\d+); amplitude ([-\d.]+); distortion ([-\d.]+); segments (\d+)$")
KEY = re.compile(r"^key (\d+) (\d+): t ([-\d.]+); x ([-\d.]+); y ([-\d.]+); z ([-\d.]+); width ([-\d.]+)$")


def rivers(s, text=None):
    """[(amplitude, distortion, [(t, x, y, z, width)...])] as the game reads
    them; from `text`, a checker run's lines that read them among other
    parts, when given."""
    found = []
    for line in (run_checker(s, "rivers") if text is None else text).splitlines():
        line = line.strip()
        if RIVER.match(line):
            v = RIVER.match(line).groups()
            found.append((float(v[2]), float(v[3]), []))
        elif KEY.match(line):
            found[-1][2].append(tuple(float(n) for n in KEY.match(line).groups()[2:]))
    if not found:
        raise DriverFailure("mismatch", "the game's river reader read no geometry")
    return found


def grounds_under(s, points):
    """The ground's height under each (x, z) of `points`, as the game's
    heights' ray straight down finds it: one checker run for all."""
    parts = []
    for x, z in points:
        parts += ["raycast", "%g" % x, "100", "%g" % z, "0", "-1", "0"]
    lines = [line for line in run_checker(s, *parts).splitlines() if line.startswith("raycast:")]
    if len(lines) != len(points):
        raise DriverFailure("mismatch", "%d rays asked for, the checker answered %d" % (len(points), len(lines)))
    heights = []
    for (x, z), line in zip(points, lines):
        if "type 5;" not in line:
            raise DriverFailure("mismatch", "no ground under %g, %g: %s" % (x, z, line))
        heights.append(float(line.split("point ")[1].split()[1]))
    return heights



def check_course(s, keys):
    """Three keys on the terrain, their times the cumulative distances."""
    if len(keys) != 3:
        raise DriverFailure("mismatch", "the new river has %d keys, not 3" % len(keys))
    t = 0.0
    grounds = grounds_under(s, [(x, z) for _, x, _, z, _ in keys])
    for i, (time_, x, y, z, _) in enumerate(keys):
        if i:
            t += math.dist(keys[i - 1][1:4], (x, y, z))
        if abs(time_ - t) > 1e-3:
            raise DriverFailure("mismatch", "key %d at time %.4f, the course gives %.4f" % (i, time_, t))
        if abs(grounds[i] - y) > 1e-3:
            raise DriverFailure("mismatch", "key %d at %s is not on the terrain" % (i, (x, y, z)))


def places(river):
    return [k[1:] for k in river[2]]


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN, CHECKER)):
        print("editor world rivers skipped: the editor, plugin_world.dll or its checker is not built")
        return SKIPPED
    with Session("editor_world_rivers") as s:
        own_day_files(s)
        editor, tool, main_window = start_on_level_copy(s, large=True)
        start = run_checker(s, "rivers", "environment")
        before = rivers(s, start)
        began = time.monotonic()
        set_camera(tool, CAMERA, back_to=TAB_TERRAIN)
        for _ in range(2):
            click_and_settle(tool, TAB_SCROLL)
        click_tab(tool, TAB_RIVERS)
        click_and_settle(tool, ADD_GEOMETRY)
        click_and_settle(tool, ADD_NODE)
        for x, y in NODES:
            # The view takes its input in order with the tool window's.
            main_window.mouse_move(x - 5, y - 10)
            main_window.mouse_move(x, y)
            main_window.click(x, y)
        popup_choice(s, tool, AMPLITUDE_MENU, 1, AMPLITUDE_020, "WAVE AMPLITUDE")
        type_into_edit(tool, DISTORTION, "0.5", clear=12)
        s.screenshot("editor_world_rivers_01_added", tool)
        save_level(s, tool, "level.rivers")

        added = rivers(s)
        if len(added) != len(before) + 1 or [places(r) for r in added[:-1]] != [places(r) for r in before]:
            raise DriverFailure("mismatch", "%d rivers before, %d after, or the sample's moved"
                                % (len(before), len(added)))
        amplitude, distortion, keys = added[-1]
        if abs(amplitude - 0.2) > 1e-4 or abs(distortion - 0.5) > 1e-4:
            raise DriverFailure("mismatch", "amplitude %g and distortion %g" % (amplitude, distortion))
        check_course(s, keys)

        # "Move Node" and a slow drag of the middle node (drawn where it was
        # clicked); again, slower, while the saved node has not moved (the
        # busy view took the press after the moves).
        click_and_settle(tool, MOVE_NODE)
        for attempt in range(3):
            paced_drag(main_window, NODES[1], DRAG_TO, pause=0.3 * 3 ** attempt)
            save_level(s, tool, "level.rivers")
            moved = rivers(s)[-1][2]
            if moved[1][1:4] != keys[1][1:4]:
                break
            print("editor_world_rivers: the middle node did not move: dragged again")
        check_course(s, moved)
        if moved[0][1:] != keys[0][1:] or moved[2][1:] != keys[2][1:] or moved[1][1:4] == keys[1][1:4]:
            raise DriverFailure("mismatch", "after the drag of the middle node the keys are %s, before %s"
                                % (moved, keys))
        stage_passed("editor_world_rivers", 1, "rivers", began)
        stage_environment(s, editor, tool, 2, environment(s, start))
        # F9, the editor's quit key, from the 3D view.
        end_editor(editor, main_window, key="F9")
    print("editor world rivers passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
