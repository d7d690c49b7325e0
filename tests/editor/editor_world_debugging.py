#!/usr/bin/python3
"""The world plug-in's bug list, statistics overlay and view switches in the
editor, driven from outside, on a copy of the small sample level
(maps\\kyr\\edstage) with the tool window made large. Stage "editor: bug
list": a bug report written into the map folder shows on the "Debugging"
tab as a row with its file and position; a real click on that row puts the
camera 20 units before the reported point, read back by Numpad 1's
"camera:" line in the HTML log. Stage "editor: statistics summary":
"Statistics" -> "Display Summary" lays the summary's grey panels over the
view at their places, read through F5's screenshots (the X screen shows the
view black under Wine 8 on Xvfb): beside each panel's left edge, the pixels
inside are the ones outside blended with the panel's 45 % grey, and before
the command they were not. Stage "editor: overlay switch": "View" ->
"Render Overlay" takes the mark off its entry and the entity labels out of
the view (the corner text it also switches is left out of screenshots by
design, so the labels stand for it). Stage "editor: full screen and back":
Tab, Tab in the 3D view, after which it takes keys and draws at its size
again (Xvfb has only its own display mode, so the full-screen state itself
shows nothing to read). Stage "editor: quit key": F9 in the 3D view ends the editor with exit code 0, and the
plug-in's two config files (removed just before) are written at exit.
Skipped (77) without the editor or the plug-in.
"""
import math
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
from kyr_driver import DriverFailure, Session  # noqa: E402
from editor_windows import choose_entry, click_in_view, click_tab, end_editor, settle, view_point  # noqa: E402
from editor_world_entities import (EDITOR, LEVEL, PLUGIN, SKIPPED, open_menu, stage_passed,  # noqa: E402
                                   start_on_level_copy, write_utf16)
from editor_world_stages import CONFIG_FILES, camera_lines, screenshot, wait_camera_lines  # noqa: E402

TAB_DEBUGGING = (925, 100)
VIEW_MENU, STATISTICS_MENU = (143, 73), (308, 73)
# Menu entries: a title row, then 20 pixels a row (separators included).
RENDER_OVERLAY, DISPLAY_SUMMARY, NO_STATISTICS = (100, 72), (100, 72), (100, 32)
# The icon boxes of the first row ("Render Pixel Overdraw", not marked) and
# the third, in the menu window.
UNMARKED_ROW, OVERLAY_ROW = (2, 23, 24, 41), (2, 63, 24, 81)
# The summary's panels (x, y, w, h): two columns of 600-pixel panels.
SUMMARY_PANELS = ((10, 10, 600, 90), (10, 110, 600, 60), (10, 180, 600, 120), (10, 310, 600, 90),
                  (10, 410, 600, 80), (10, 500, 600, 60), (620, 10, 600, 60), (620, 80, 600, 80),
                  (620, 170, 600, 60), (620, 240, 600, 270))
PANEL_ALPHA, PANEL_GREY = 0.45, 0.25 * 255
FIRST_ROW = (400, 146)  # the grid's first row, in the tool window
REPORT = "report_door.bug"
# The report stands on the ground by the sample level's door: the camera its
# row puts 20 units before it looks over the level's named objects, whose
# labels the overlay stage reads.
POINT = (14.0, 36.0, 22.0)
LOOK_DISTANCE = 20.0


def camera_now(editor, main_window):
    """A right press gives the 3D view the keyboard; Numpad 1 then logs the
    camera's place."""
    give_view_keyboard(main_window)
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
    click_tab(tool, TAB_DEBUGGING)
    s.screenshot("editor_world_debugging_01_list")
    tool.click(*FIRST_ROW)
    settle(tool)
    s.screenshot("editor_world_debugging_02_row")
    after = camera_now(editor, main_window)
    if abs(math.dist(after, POINT) - LOOK_DISTANCE) > 0.01:
        raise DriverFailure("mismatch", "the row's click put the camera at %s, not %g from %s (before: %s)"
                            % (after, LOOK_DISTANCE, POINT, before))


def strip_colour(image, x0, y):
    """The mean colour of the six pixels x0 .. x0 + 5 of row y."""
    pixels = [image.getpixel((x, y)) for x in range(x0, x0 + 6)]
    return [sum(p[c] for p in pixels) / 6.0 for c in range(3)]


def panel_rows(image):
    """(rows that tell a panel from none, of which the panel's blend holds):
    along each panel's left edge, the strip inside (x + 2 ..) against the
    strip outside (x - 8 ..), where the view shows them."""
    width, height = image.size
    telling = matching = 0
    for x, y, w, h in SUMMARY_PANELS:
        if x + 8 > width:
            continue
        for row in range(y + 6, min(y + h - 6, height - 1), 2):
            outside, inside = strip_colour(image, x - 8, row), strip_colour(image, x + 2, row)
            blended = [(1 - PANEL_ALPHA) * c + PANEL_ALPHA * PANEL_GREY for c in outside]
            if max(abs(b - c) for b, c in zip(blended, outside)) <= 20:
                continue  # the scene is about the panel's own grey here
            telling += 1
            matching += max(abs(b - c) for b, c in zip(blended, inside)) <= 16
    return telling, matching


def menu_command(s, tool, button, entry, what):
    """A menu of the tool window, its entry chosen."""
    menu = open_menu(s, tool, button, what)
    choose_entry(s, menu, entry, what)
    settle(tool)


def stage_summary(s, tool, main_window, taken):
    give_view_keyboard(main_window)
    before = panel_rows(screenshot(s, main_window, taken))
    menu_command(s, tool, STATISTICS_MENU, DISPLAY_SUMMARY, "the STATISTICS MENU")
    give_view_keyboard(main_window)
    shot = screenshot(s, main_window, taken)
    shot.save(os.path.join(s.artifacts, "editor_world_debugging_03_summary.png"))
    after = panel_rows(shot)
    print("editor world debugging: panel rows before %d/%d, after %d/%d" % (before[1], before[0], after[1], after[0]))
    if after[0] < 30 or after[1] < 0.8 * after[0]:
        raise DriverFailure("mismatch", "the summary's panels do not show at their places: %d of %d rows"
                            % (after[1], after[0]))
    if before[0] >= 30 and before[1] > 0.3 * before[0]:
        raise DriverFailure("mismatch", "panels showed before the summary was chosen: %d of %d rows" % before[::-1])


def white_pixels(image):
    return sum(1 for p in image.getdata() if min(p) >= 220)


def stage_overlay(s, tool, main_window, taken):
    """Without statistics, the entity labels the overlay switch also draws
    (white names on dark boxes) show in a screenshot; after "Render
    Overlay" they are gone and its entry has lost its mark."""
    def icons(menu):
        picture = menu.grab()
        return picture.crop(UNMARKED_ROW).tobytes(), picture.crop(OVERLAY_ROW).tobytes()
    menu_command(s, tool, STATISTICS_MENU, NO_STATISTICS, "the STATISTICS MENU")
    give_view_keyboard(main_window)
    shown = screenshot(s, main_window, taken)
    menu = open_menu(s, tool, VIEW_MENU, "the VIEW MENU")
    plain, marked = icons(menu)
    choose_entry(s, menu, RENDER_OVERLAY, "the VIEW MENU")
    settle(tool)
    give_view_keyboard(main_window)
    hidden = screenshot(s, main_window, taken)
    hidden.save(os.path.join(s.artifacts, "editor_world_debugging_04_no_overlay.png"))
    menu = open_menu(s, tool, VIEW_MENU, "the VIEW MENU")
    plain_after, unmarked = icons(menu)
    kyr_driver.retry_until(lambda: menu.key("Escape"), lambda: menu.xid not in {w.xid for w in s.screen.windows()},
                           60, "the VIEW MENU to close")
    settle(tool)
    if marked == plain or unmarked != plain_after:
        raise DriverFailure("mismatch", "\"Render Overlay\" marked before the command: %s; after it: %s"
                            % (marked != plain, unmarked != plain_after))
    before, after = white_pixels(shown), white_pixels(hidden)
    print("editor world debugging: white pixels with the overlay %d, without %d" % (before, after))
    if before < 300 or after * 3 > before:
        raise DriverFailure("mismatch", "the entity labels: %d white pixels with the overlay, %d without"
                            % (before, after))


def give_view_keyboard(main_window):
    """A right press gives the 3D view the keyboard; the pointer stays until
    the editor has taken it (see click_in_view)."""
    click_in_view(main_window, view_point(main_window), button=3)


def stage_full_screen(s, editor, main_window, taken):
    """Tab, Tab: full screen and back. Xvfb offers only its own display mode,
    and the view's device does not draw in full screen at the view's size
    there, so what is read is the way back: the view takes keys again and
    its screenshots come at the size they had."""
    give_view_keyboard(main_window)
    size = screenshot(s, main_window, taken).size
    give_view_keyboard(main_window)
    main_window.key("Tab", "Tab")
    count = len(camera_lines(editor))
    wait_camera_lines(editor, count + 1, main_window)
    back = screenshot(s, main_window, taken)
    if back.size != size or len(set(back.resize((64, 40)).getdata())) < 16:
        raise DriverFailure("mismatch", "after Tab, Tab the view's screenshot is %dx%d (was %dx%d) or shows no level"
                            % (back.size + size))


def stage_quit_key(s, editor, main_window):
    for name in CONFIG_FILES:
        os.unlink(s.path(name))
    end_editor(editor, main_window, key="F9")
    for name in CONFIG_FILES:
        if not os.path.exists(s.path(name)):
            raise DriverFailure("missing-file", "%s was not written at exit" % name)


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN)):
        print("editor world debugging skipped: the editor or plugin_world.dll is not built")
        return SKIPPED
    with Session("editor_world_debugging") as s:
        editor, tool, main_window = start_on_level_copy(s, large=True)
        began = time.monotonic()
        os.makedirs(s.path("screenshots/movie"), exist_ok=True)  # as the build makes them
        stage_bug_list(s, editor, tool, main_window)
        stage_passed("editor_world_debugging", 1, "bug list", began)
        taken, began = {}, time.monotonic()
        stage_summary(s, tool, main_window, taken)
        stage_passed("editor_world_debugging", 2, "statistics summary", began)
        began = time.monotonic()
        stage_overlay(s, tool, main_window, taken)
        stage_passed("editor_world_debugging", 3, "overlay switch", began)
        began = time.monotonic()
        stage_full_screen(s, editor, main_window, taken)
        stage_passed("editor_world_debugging", 4, "full screen and back", began)
        began = time.monotonic()
        stage_quit_key(s, editor, main_window)
        stage_passed("editor_world_debugging", 5, "quit key", began)
    print("editor world debugging passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
