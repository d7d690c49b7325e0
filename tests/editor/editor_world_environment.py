"""The world plug-in's environment editing in the editor (stage "editor:
ambients and regions" of editor_world_rivers, which starts the editor on a
copy of the small sample level, maps\\kyr\\edstage, with the tool window
made large, and runs it after its river stage, with the tab line scrolled
by two). Real input: on the "Ambient Editor" tab a right click on "Ambient
0" -> "Add Ambient", on the new ambient -> "Add Day"; the new ambient opened
with its box, a right click on its new day -> "Activate Day"; the
sequencer's "Track Menu" -> "Add Weather Param"; on the "Region" tab
"Harbour" typed with Enter and a right click on "Region 0" -> "Delete
Region"; on "Map Display" the sectors (0, 1) and (1, 1) selected, then
"List Zones" -> "Zone 37"; back on "Ambient Editor", "Save Environment" with
a typed name; File -> Save. The game's environment reader
(bin/editor_world_check.exe) then reads the saved environment.txt: one more
ambient with two days, the other ambients as they were; the new day's file
with its 19 channels bound and one weather effect named "Weather N", every
other day's channels and weather as they were; the regions without the
first and with "Harbour" last, the sectors' region numbers moved down by
one; zone 37 in the two sectors and every other cell unchanged. The file
saved under the typed name equals environment.txt.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
from kyr_driver import DriverFailure  # noqa: E402
from editor_gui_roundtrip import answer_file_dialog, windows_path  # noqa: E402
from editor_world_entities import LEVEL, run_checker, save_level, stage_passed  # noqa: E402
from editor_world_terrain import select_sectors  # noqa: E402
from editor_windows import click_tab, focus_box, settle, type_and_settle  # noqa: E402
from editor_windows import popup_choice as menu_choice  # noqa: E402
from editor_world_entities import edit_box, focus_edit, page_edit_box  # noqa: E402

# In the large tool window: the tabs (after the tab line's right arrow has
# scrolled it by two), the ambient tree's rows, the region edit and tree, "List Zones";
# menu entries from their menu window's top-left corner.
TAB_REGION, TAB_MAP = (735, 100), (200, 100)  # after two scrolls
TAB_AMBIENT_SCROLLED, SAVE_ENVIRONMENT = (80, 100), (290, 207)
TYPED = LEVEL + "/typed_environment.txt"
AMBIENT_ROW = lambda i: (100, 231 + 20 * i)  # noqa: E731
ADD_AMBIENT, ADD_DAY = (70, 32), (70, 92)
# An ambient's open box (left of its row's text); "Activate Day" in "DAY
# OPTIONS"; the sequencer's "Track Menu" button and "Add Weather Param" in
# "TRACK VIEW MENU".
AMBIENT_BOX_X, ACTIVATE_DAY = 37, (70, 72)
TRACK_MENU, ADD_WEATHER = (551, 155), (70, 72)
REGION_EDIT, REGION_0, DELETE_REGION = (190, 153), (120, 177), (70, 32)
LIST_ZONES = (813, 308)
ZONE = lambda k: (60, 32 + 20 * k)  # noqa: E731
SECTORS = ((0, 1), (1, 1))
AMBIENT = re.compile(r"^ambient (\d+): days (\d+)$")
REGION = re.compile(r"^region (\d+): (.*)$")
SECTOR = re.compile(r"^sector (\d+) (\d+): ambient (\d+); region (\d+); zone (\d+)$")
DAY = re.compile(r"^day (\d+) (\d+): channels (\d+); weather (\d+)(.*)$")
WEATHER_NAME = re.compile(r"^Weather \d+$")


def environment(s, text=None):
    """(days per ambient, region names, {(c, r): (ambient, region, zone)},
    {(a, d): (bound channels, [weather names])}); from `text`, a checker
    run's lines that read it among other parts, when given."""
    days, regions, cells, day_files = [], [], {}, {}
    for line in (run_checker(s, "environment") if text is None else text).splitlines():
        line = line.strip()
        if AMBIENT.match(line):
            days.append(int(AMBIENT.match(line).group(2)))
        elif DAY.match(line):
            a, d, bound, count, names = DAY.match(line).groups()
            names = [n.strip() for n in names.split("|")[1:]]
            if len(names) != int(count):
                raise DriverFailure("mismatch", "day %s %s: %s weather names for %s effects" % (a, d, names, count))
            day_files[(int(a), int(d))] = (int(bound), names)
        elif REGION.match(line):
            regions.append(REGION.match(line).group(2))
        elif SECTOR.match(line):
            v = [int(n) for n in SECTOR.match(line).groups()]
            cells[(v[0], v[1])] = tuple(v[2:])
    if not days or not cells:
        raise DriverFailure("mismatch", "the game's environment reader read no ambients or sectors")
    return days, regions, cells, day_files


def check_days(before, after, new_ambient):
    """The new ambient's second day: its 19 channels bound and one weather
    effect named "Weather N"; every other day as it was."""
    new_day = (new_ambient, 1)
    bound, names = after.get(new_day, (0, []))
    if bound != 19 or len(names) != 1 or not WEATHER_NAME.match(names[0]):
        raise DriverFailure("mismatch", "the new day's file: %d channels bound, weather %s" % (bound, names))
    for day, facts in before.items():
        if after.get(day) != facts:
            raise DriverFailure("mismatch", "day %s: %s, before %s" % (day, after.get(day), facts))


def popup_choice(s, tool, place, button, entry, what):
    """A click (button 3: right) at `place` until a menu opens, then its
    entry until the menu closes; then the tool window's redraw."""
    menu_choice(s, tool, place, button, entry, what)
    settle(tool)


def own_day_files(s):
    """New ambients write their day files into the shipped level's days
    folder: the session's own copies, never the build's (before the start)."""
    days_folder = s.path("maps/kyr/level_a/days")
    for name in os.listdir(days_folder):
        s.own_copy("maps/kyr/level_a/days/" + name)


def stage_environment(s, editor, tool, number, before):
    """The stage (see above), with the tab line scrolled by two already;
    `before`: environment() of the sample."""
    days, regions, cells, day_files = before
    began = time.monotonic()
    click_tab(tool, TAB_AMBIENT_SCROLLED)
    new = len(days)
    popup_choice(s, tool, AMBIENT_ROW(0), 3, ADD_AMBIENT, "AMBIENT OPTIONS")
    popup_choice(s, tool, AMBIENT_ROW(new), 3, ADD_DAY, "AMBIENT OPTIONS")
    # The new ambient's box opens it: its days 0 and 1 on the next rows
    # (clicked again while the second day's row stays empty).
    day_y = AMBIENT_ROW(new + 2)[1]
    focus_box(tool, (AMBIENT_BOX_X, AMBIENT_ROW(new)[1]), (40, day_y - 8, 300, day_y + 8),
              "the new ambient to open")
    settle(tool)
    popup_choice(s, tool, AMBIENT_ROW(new + 2), 3, ACTIVATE_DAY, "DAY OPTIONS")
    popup_choice(s, tool, TRACK_MENU, 1, ADD_WEATHER, "TRACK VIEW MENU")
    s.screenshot("editor_world_environment_01_ambients", tool)
    click_tab(tool, TAB_REGION)
    focus_edit(tool, REGION_EDIT)
    type_and_settle(tool, (), "Harbour", page_edit_box(REGION_EDIT))
    type_and_settle(tool, ["Return"])
    popup_choice(s, tool, REGION_0, 3, DELETE_REGION, "REGION OPTIONS")
    s.screenshot("editor_world_environment_02_regions", tool)
    click_tab(tool, TAB_MAP)
    select_sectors(s, tool, SECTORS)
    popup_choice(s, tool, LIST_ZONES, 1, ZONE(37), "ZONES")
    # "Save Environment" on the Ambient Editor tab (the first one shown)
    # under a typed name, then File -> Save.
    click_tab(tool, TAB_AMBIENT_SCROLLED)
    tool.click(*SAVE_ENVIRONMENT)
    answer_file_dialog(s, editor, "Save File", windows_path(s, TYPED))
    s.wait_saved(TYPED, timeout=120)
    save_level(s, tool, "environment.txt")
    if open(s.path(TYPED), "rb").read() != open(s.path(LEVEL + "/environment.txt"), "rb").read():
        raise DriverFailure("mismatch", "the environment saved under the typed name differs from environment.txt")

    after_days, after_regions, after_cells, after_day_files = environment(s)
    if after_days != days + [2]:
        raise DriverFailure("mismatch", "days per ambient %s, before %s" % (after_days, days))
    check_days(day_files, after_day_files, new)
    if after_regions != regions[1:] + ["Harbour"]:
        raise DriverFailure("mismatch", "regions %s, before %s" % (after_regions, regions))
    for cell, (ambient, region, zone) in cells.items():
        expected = (ambient, max(region - 1, 0), 37 if cell in SECTORS else zone)
        if after_cells.get(cell) != expected:
            raise DriverFailure("mismatch", "sector %s: %s, expected %s" % (cell, after_cells.get(cell), expected))
    stage_passed("editor_world_rivers", number, "ambients and regions", began)
