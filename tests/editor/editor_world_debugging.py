#!/usr/bin/python3
"""The world plug-in's bug list in the editor, driven from outside (stage
"editor: bug list"), on a copy of the small sample level (maps\\kyr\\edstage)
with the tool window made large. A bug report written into the map folder
shows on the "Debugging" tab as a row with its file and position; a real
click on that row puts the camera 20 units before the reported point, read
back by Numpad 1's "camera:" line in the HTML log. Alt+F4 ends the editor.
Skipped (77) without the editor or the plug-in.
"""
import math
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
from kyr_driver import DriverFailure, Session  # noqa: E402
from editor_world_entities import (EDITOR, LEVEL, PLUGIN, SKIPPED, close_editor, stage_passed,  # noqa: E402
                                   start_on_level_copy, write_utf16)
from editor_world_stages import camera_lines, wait_camera_lines  # noqa: E402

TAB_DEBUGGING = (925, 100)
FIRST_ROW = (400, 146)  # the grid's first row, in the tool window
REPORT = "report_door.bug"
POINT = (40.0, 6.0, 30.0)
LOOK_DISTANCE = 20.0


def camera_now(editor, main_window):
    """A right press gives the 3D view the keyboard; Numpad 1 then logs the
    camera's place."""
    w, h = main_window.geometry()[2:]
    main_window.click(w // 2, h // 2, button=3)
    time.sleep(0.5)
    count = len(camera_lines(editor))
    main_window.key("KP_1")
    return wait_camera_lines(editor, count + 1)[-1]


def stage_bug_list(s, editor, tool, main_window):
    write_utf16(s.path(LEVEL + "/" + REPORT),
                "addbug:\n{\n\tposition: %g %g %g\n\taddtext: door stuck\n\tdate: 4.5.2006\n\ttime: 7:8:9\n}\n"
                % POINT)
    before = camera_now(editor, main_window)
    if math.dist(before, POINT) < 1.0:
        raise DriverFailure("mismatch", "the start camera %s is already at the report" % (before,))
    tool.click(*TAB_DEBUGGING)
    time.sleep(1.5)
    s.screenshot("editor_world_debugging_01_list")
    tool.click(*FIRST_ROW)
    time.sleep(1.0)
    s.screenshot("editor_world_debugging_02_row")
    after = camera_now(editor, main_window)
    if abs(math.dist(after, POINT) - LOOK_DISTANCE) > 0.01:
        raise DriverFailure("mismatch", "the row's click put the camera at %s, not %g from %s (before: %s)"
                            % (after, LOOK_DISTANCE, POINT, before))


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN)):
        print("editor world debugging skipped: the editor or plugin_world.dll is not built")
        return SKIPPED
    with Session("editor_world_debugging") as s:
        editor, tool, main_window = start_on_level_copy(s, large=True)
        began = time.monotonic()
        stage_bug_list(s, editor, tool, main_window)
        stage_passed("editor_world_debugging", 1, "bug list", began)
        close_editor(editor, main_window)
    print("editor world debugging passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
