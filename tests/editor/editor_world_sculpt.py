#!/usr/bin/python3
"""The world plug-in's terrain tool in the editor, driven from outside
(stage "editor: terrain sculpt"), on a copy of the small sample level
(maps\\kyr\\edstage) with a key table binding U to "undo" and Y to "redo".
Real input: the "Terrain Editing" tab; the camera placed over an unlocked
sector by typing into the Camera page; on "Modify" (whose brush is "Raise
Terrain" with radius 5 and height 1 at the start) a click into the 3D view;
File -> Save; U; File -> Save; Y; File -> Save; Alt+F4. After each save the
game's heights reader (bin/editor_world_check.exe) reads
level.terrain_height: the click raised the points by the brush's falloff
about the point where the clicked ray meets the ground (the game's raycast
on the level as it was) and changed nothing beyond the brush radius; the
undo gives the level back exactly; the redo gives the raised ground again.
Skipped (77) without the editor, the plug-in or the checker.
"""
import math
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
from kyr_driver import DriverFailure, Session  # noqa: E402
from editor_world_entities import (CHECKER, EDITOR, PLUGIN, RAY, SKIPPED, VIEW_POINT, click_view,  # noqa: E402
                                   close_editor, save_level, set_camera, stage_passed,
                                   start_on_level_copy)
from editor_world_terrain import heights, read  # noqa: E402
from editor_windows import click_in_view  # noqa: E402

KEYS = "\t{\n\tbindkey_normal: u undo\n\tbindkey_normal: y redo\n\t}\n"
PAGE_MODIFY = (62, 128)
SQUARE = 3.0  # the sample level's square size
# Over sector (1, 1), not on a square border (a ray that starts on one
# and leaves through it finds no ground).
CAMERA = (70.5, 20.0, 45.5)
RADIUS, HEIGHT = 5.0, 1.0


def ground_point(lines):
    """The point the clicked ray meets, from the checker's lines."""
    line = ([line for line in lines if line.startswith("raycast:")] or ["no raycast line"])[0]
    if "type 5;" not in line:
        raise DriverFailure("mismatch", "the clicked ray meets no ground: %s" % line)
    return [float(v) for v in line.split("point ")[1].split(";")[0].split()]


def check_raised(before, after, centre):
    """Every point rose by the brush's falloff about the centre: height x
    (cos(pi d^2 / r^2) + 1) / 2 for the distance d < r from the point as it
    stood, 0 beyond."""
    changed = 0
    for z, row in enumerate(after):
        for x, h in enumerate(row):
            d2 = (x * SQUARE - centre[0]) ** 2 + (before[z][x] - centre[1]) ** 2 + (z * SQUARE - centre[2]) ** 2
            q = d2 / (RADIUS * RADIUS)
            expected = HEIGHT * (0.5 * math.cos(math.pi * q) + 0.5) if q < 1.0 else 0.0
            if abs(h - before[z][x] - expected) > 0.02:
                raise DriverFailure("mismatch", "point %d, %d rose by %.4f, the brush gives %.4f"
                                    % (x, z, h - before[z][x], expected))
            changed += h != before[z][x]
    if not changed:
        raise DriverFailure("mismatch", "the click changed no height")


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN, CHECKER)):
        print("editor world sculpt skipped: the editor, plugin_world.dll or its checker is not built")
        return SKIPPED
    with Session("editor_world_sculpt") as s:
        editor, tool, main_window = start_on_level_copy(s, KEYS)
        began = time.monotonic()
        start = read(s, "heights", "raycast", *["%g" % v for v in CAMERA + RAY])
        original = heights(s, start)
        centre = ground_point(start)
        set_camera(tool, CAMERA, back_to=PAGE_MODIFY)
        click_view(main_window)
        save_level(s, tool)
        raised = heights(s)
        check_raised(original, raised, centre)

        # A right press gives the keyboard to the 3D view (a left one would
        # sculpt); U undoes the stroke, Y redoes it. A key that comes before
        # the busy editor has taken the press goes to the tool window: the
        # press and the key again (a second undo or redo of the one stroke
        # does nothing) while the saved heights are not the expected ones.
        for key, expected, what in (("u", original, "give the level's heights back"),
                                    ("y", raised, "raise the ground again")):
            for attempt in range(3):
                click_in_view(main_window, VIEW_POINT, button=3)
                main_window.key(key)
                save_level(s, tool)
                got = heights(s)
                if got == expected:
                    break
                print("editor_world_sculpt: the key %s was not taken: pressed again" % key.upper())
            if got != expected:
                raise DriverFailure("mismatch", "the key %s did not %s" % (key.upper(), what))
        stage_passed("editor_world_sculpt", 1, "terrain sculpt", began)
        close_editor(editor, main_window)
    print("editor world sculpt passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
