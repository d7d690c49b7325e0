#!/usr/bin/python3
"""The world plug-in's entity tools in the editor, driven from outside, on a
copy of the small sample level (maps\\kyr\\edstage) with a key table that
binds Delete to "deleteselectedentities". One editor start, two stages:

- "editor: entity placement": the camera placed by typing into the Terrain
  Editing tab's Camera page; on "Entity Management" a right click on
  "box.entity" in the Entity Tree, "Add", "Snap To Grid", "Rotate East"; the
  tool window made taller by a drag of its bottom edge (the Vertical Offset
  row lies below its first size), "VERTICAL OFFSET" -> "+0.50 meters"; a
  click into the 3D view places a box where the view's ray meets the grid
  plane, half a metre above it; "Select" and a click on it; on "Flags" the
  name "door_1" typed with Enter and "Does Not Cast Shadows" pressed;
  "Move" and a drag of the gizmo's X arrow; File -> Save.
- "editor: entity deleted by its key": the camera moved over another
  instance, "Select", a click on it and Delete; File -> Save; Alt+F4.

After each save the game's level reader (bin/editor_world_check.exe) reads
level.level_data: the new instance with that composite, name, flag 0x80, the
placement axes of "Rotate East", a position 0.5 above the 6 m grid point
under the view's ray and moved from there along x only, every other
instance unchanged; then the selected instance gone and every other one
unchanged. Skipped (77) without the editor, the plug-in or the checker.
"""
import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
from editor_windows import (choose_entry, choose_plugin, click_and_settle, click_in_view, click_tab,  # noqa: E402
                            end_editor, focus_box, keys_to_view, open_popup, paced_drag, prepare_world_plugin,
                            settle, type_and_settle, wait_ready)
from editor_world_stages import read_tga  # noqa: E402
from PIL import Image  # noqa: E402
from kyr_driver import DriverFailure, Session  # noqa: E402

EDITOR = "bin/kyr_editor.exe"
PLUGIN = "system/plugin_world.dll"
CHECKER = "bin/editor_world_check.exe"
SKIPPED = 77
PANEL = (0, 60, 500, 115)
# The editor's window places (config\\kyr_editor.txt) for the large tool
# window, and its plug-in panel then.
LARGE_PLACES = (("1010 100 500 600", "640 20 1030 900"), ("100 100 900 600", "0 100 630 500"))
LARGE_PANEL = (0, 60, 1030, 115)
LEVEL = "maps/kyr/edstage"
KEYS = "\t{\n\tbindkey_normal: del deleteselectedentities\n\t}\n"
# In the tool window: the tabs, the Camera page's edits, the Entity
# Management pages and their controls.
TAB_TERRAIN, TAB_ENTITIES = (80, 99), (223, 99)
PAGE_CAMERA = (215, 128)
CAMERA_EDITS = ((275, 269), (275, 293), (275, 317))
PAGE_MANIPULATION, PAGE_FLAGS = (65, 129), (160, 129)
MODE_ADD, MODE_MOVE, MODE_SELECT = (52, 177), (136, 177), (305, 177)
SNAP_TO_GRID, ROTATE_EAST = (100, 399), (280, 545)
# The Vertical Offset row (below the tool window's first size): its edit and
# the button that opens "VERTICAL OFFSET"; the menu's rows are 20 pixels
# high, its title first, "+0.50 meters" the fourth item.
OFFSET_EDIT, OFFSET_MENU = (262, 647), (351, 647)
MENU_ROW, OFFSET_HALF_METRE = 20, 4
# The tool window's bottom edge is dragged down to this screen row.
TOOL_BOTTOM = 1000
TREE_ENTITIES = (396, 153)  # "entities"; its rows follow, 20 pixels apart
TREE_ROW, TREE_FILE_X = 20, 458


def tree_row_of(s, folder, name):
    """The tool window point of the file `name` in the opened Entity Tree
    folder `folder` of the run folder: its subfolders come first, then its
    files, each in name order."""
    entries = os.listdir(s.path(folder))
    folders = sorted(e for e in entries if os.path.isdir(os.path.join(s.path(folder), e)))
    files = sorted(e for e in entries if not os.path.isdir(os.path.join(s.path(folder), e)))
    return TREE_FILE_X, TREE_ENTITIES[1] + TREE_ROW * (len(folders) + files.index(name) + 1)
NAME_EDIT, NO_SHADOWS = (190, 181), (280, 253)
FILE_MENU, FILE_SAVE = (22, 73), (52, 32)  # "Save" in the menu window
# The point of the 3D view clicked (main window), and the ray through it from
# the start camera's orientation, which the Camera page keeps.
VIEW_POINT = (446, 300)
RAY = (-0.005172, -0.672938, 0.739681)
GRID = 6.0
ENTITY = re.compile(r"^entity (\d+): file (.*?); name (.*?); flags ([0-9a-f]+); vs (.*)$")


def write_utf16(path, text):
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le"))


def level_path(s):
    return "Z:" + os.path.abspath(s.path(LEVEL)).replace("/", "\\")


def run_checker(s, *parts):
    """What the game's readers make of the level copy (the checker's lines)."""
    checker = s.start(CHECKER, [level_path(s)] + list(parts))
    checker.wait_exit(timeout=120)
    checker.check_ended(0, check_log=False)
    return checker.stdout()


def read_entities(s, text=None):
    """The instances as the game's level reader reads them: a list of
    (file, name, flags, 12 floats of the placement space); from `text`,
    the lines of a checker run that read them among other parts, when
    given."""
    text = run_checker(s, "entities") if text is None else text
    found = []
    for line in text.splitlines():
        m = ENTITY.match(line.strip())
        if m:
            vs = [float(v) for v in m.group(5).replace("|", " ").split()]
            found.append((m.group(2), m.group(3), int(m.group(4), 16), vs))
    if not found:
        raise DriverFailure("mismatch", "the game's reader found no instance:\n%s" % text)
    return found


def ground_hit(camera, height=0.0):
    """Where the ray from the camera through VIEW_POINT meets y = height."""
    t = (camera[1] - height) / -RAY[1]
    return tuple(camera[i] + RAY[i] * t for i in range(3))


def edit_box(place):
    """The box (x0, y0, x1, y1) about a one-line edit clicked at `place`."""
    return (place[0] - 100, place[1] - 9, place[0] + 100, place[1] + 9)


# The left edge of the edits that run across a page (an entity's name, a
# region's): their text starts there, left of an edit_box about the middle.
PAGE_EDIT_LEFT = 12


def page_edit_box(place):
    """The box (x0, y0, x1, y1) of an edit across the page clicked at
    `place`, from its left edge, where typed text shows."""
    return (PAGE_EDIT_LEFT, place[1] - 9, place[0] + 100, place[1] + 9)


def focus_edit(window, place):
    """Clicks a one-line edit until it has the keyboard (its caret shows:
    keys typed before would go to the window that had it)."""
    focus_box(window, place, edit_box(place))


def type_into_edit(window, place, text, clear=16):
    """The edit at `place` given the keyboard, its text replaced by `text`
    and Enter; waits until it shows the new text."""
    focus_edit(window, place)
    type_and_settle(window, ["End"] + ["BackSpace"] * clear, text, edit_box(place))
    window.key("Return")
    settle(window)


def set_camera(tool, position, back_to=TAB_ENTITIES):
    """Types the position into the Camera page's edits, then shows the tab
    `back_to`."""
    click_tab(tool, TAB_TERRAIN)
    click_tab(tool, PAGE_CAMERA)
    for place, value in zip(CAMERA_EDITS, position):
        type_into_edit(tool, place, "%g" % value)
    click_tab(tool, back_to)


def click_view(main_window):
    """A click into the 3D view at VIEW_POINT, taken there (see
    click_in_view)."""
    click_in_view(main_window, VIEW_POINT)


def open_menu(s, tool, button, what):
    """Clicks a menu button until its menu window opens (a click that comes
    while the editor is still busy with the last command may be lost) and
    the menu has drawn itself."""
    return open_popup(s, tool, button, what)


def save_level(s, tool, written="level.level_data"):
    """File -> Save; waits until the level's file `written` is written anew
    and the save has ended: the editor saves the whole folder in the menu
    command, so its idle sign after that says the other files are written
    too (without a sign: the folder unchanged for a moment)."""
    path = s.path(LEVEL + "/" + written)
    before = os.stat(path).st_mtime_ns
    menu = open_menu(s, tool, FILE_MENU, "the FILE MENU")
    choose_entry(s, menu, FILE_SAVE, "the FILE MENU")
    kyr_driver.wait_until(lambda: os.stat(path).st_mtime_ns != before, 120, "%s saved" % written)
    s.wait_saved(LEVEL, quiet=1.5, timeout=120)


def near(a, b, tolerance=1e-3):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def enlarge_tool_window(s, tool):
    """Drags the tool window's bottom edge (its sizing frame) down to the
    screen row TOOL_BOTTOM, as a user makes it taller, until the window has
    taken the new size; waits until it has redrawn."""
    top = tool.geometry()[1]

    def drag():
        _, _, w, h = tool.geometry()
        paced_drag(tool, (w // 2, h - 2), (w // 2, TOOL_BOTTOM - top), steps=6)
    kyr_driver.retry_until(drag, lambda: sum(tool.geometry()[1::2]) >= TOOL_BOTTOM - 8, 120,
                           "the tool window to grow to row %d" % TOOL_BOTTOM)
    s.wait_quiet(tool.area(), timeout=90, after_input=True)


def choose_vertical_offset(s, tool):
    """"VERTICAL OFFSET" -> "+0.50 meters"; waits until the edit shows it."""
    menu = open_menu(s, tool, OFFSET_MENU, "the VERTICAL OFFSET menu")
    s.screenshot("editor_world_entities_01_offset_menu", menu)
    row = (menu.geometry()[2] // 2, 3 + MENU_ROW * OFFSET_HALF_METRE + MENU_ROW // 2)
    before = tool.screen.grab(tool.area(edit_box(OFFSET_EDIT)))
    choose_entry(s, menu, row, "the VERTICAL OFFSET menu")
    settle(tool, edit_box(OFFSET_EDIT), before, what="the VERTICAL OFFSET choice")


# The move gizmo in the 3D view. Under Wine on Xvfb the X screen shows the
# view black once the device has presented into it, so the view is read
# through F5's screenshots (its back buffer). The buffer has the size of the
# main window's client area; the view's page lies under the main window's
# tab line, and its points (those the view picks by) are the buffer's.
MAIN_TAB_LINE = 27
# A point of the 3D view away from the gizmo: a right press there gives the
# view the keyboard and leaves the pointer where it lights nothing.
AWAY_POINT = (VIEW_POINT[0] - 250, VIEW_POINT[1] + 150)


def view_shot(s, main_window):
    """F5 in the 3D view: (its picture as rows of (r, g, b), the main window
    point of its first pixel). The screenshot files are removed first and
    after (they are named by the second), so the one that comes is new."""
    folder = s.path("screenshots")

    def shots():
        return sorted(n for n in os.listdir(folder) if n.startswith("screenshot_") and n.endswith(".tga"))

    def remove_shots():
        for name in shots():
            os.unlink(os.path.join(folder, name))
    remove_shots()
    keys_to_view(main_window, ["F5"], lambda: shots() or None, "a screenshot of the 3D view", place=AWAY_POINT)
    name = shots()[-1]
    s.wait_saved("screenshots/" + name, quiet=0.5, timeout=60)
    width, height, rows = read_tga(os.path.join(folder, name))
    remove_shots()
    _, _, w, h = main_window.geometry()
    border = (w - width) // 2
    return rows, (border, h - border - height + MAIN_TAB_LINE)


def save_view_shot(s, rows, name):
    """A view picture kept among the test's artifacts for its reader."""
    image = Image.new("RGB", (len(rows[0]), len(rows)))
    image.putdata([p for row in rows for p in row])
    os.makedirs(s.artifacts, exist_ok=True)
    image.save(os.path.join(s.artifacts, name + ".png"))


def is_arrow_red(p):
    """A pixel of the X arrow's own red (its letter is darker, the XZ square
    a quarter of red over the ground)."""
    return p[0] > 150 and p[1] < 80 and p[2] < 80


def longest_level_run(rows, test):
    """(row, first column, column past the end) of the longest run of
    neighbouring pixels in one row for which `test`(r, g, b) holds, or
    None without any."""
    best = None
    for y, row in enumerate(rows):
        x = 0
        while x < len(row):
            if not test(row[x]):
                x += 1
                continue
            first = x
            while x < len(row) and test(row[x]):
                x += 1
            if best is None or x - first > best[2] - best[1]:
                best = (y, first, x)
    return best


def x_arrow(s, main_window, keep=None):
    """A point (main window coordinates) on the move gizmo's X arrow, or
    None while no gizmo shows; `keep`: the name the picture is kept under.
    The view looks along +z, so the X arrow, drawn over the level, is the
    longest level run of its red (the strokes of its letter are short); the
    point is the run's middle: away from the centre box, short of the
    arrow head."""
    rows, origin = view_shot(s, main_window)
    if keep:
        save_view_shot(s, rows, keep)
    run = longest_level_run(rows, is_arrow_red)
    if not run or run[2] - run[1] < 20:
        return None
    y, first, end = run
    return (origin[0] + (first + end) // 2, origin[1] + y)


def drag_x_arrow(s, main_window, distance=80):
    """With one entity selected in the Move mode: a drag of the gizmo's X
    arrow `distance` pixels to the right (along +x), again slower from
    where the arrow then shows while the gizmo has not followed."""
    for attempt in range(3):
        start = kyr_driver.wait_until(lambda: x_arrow(s, main_window, "editor_world_entities_03_gizmo"), 120,
                                      "the move gizmo's X arrow")

        def followed():
            arrow = x_arrow(s, main_window, "editor_world_entities_04_moved")
            return arrow and arrow[0] - start[0] > distance // 3
        paced_drag(main_window, start, (start[0] + distance, start[1]), steps=8, pause=0.3 * 3 ** attempt)
        try:
            kyr_driver.wait_until(followed, 60, "the gizmo to follow the drag")
            return
        except DriverFailure:
            if attempt == 2:
                raise
            print("editor_world_entities: the gizmo did not follow the drag from %d, %d: dragged again, slower"
                  % start)


def stage_placement(s, tool, main_window, before):
    camera = (72.0, 50.0, 10.0)
    set_camera(tool, camera)
    click_tab(tool, PAGE_MANIPULATION)
    click_and_settle(tool, TREE_ENTITIES)
    # A right click on an entity file loads it for placing and shows nothing
    # (no change to wait for): the editor's sign after it, or the quiet.
    # The placed instance's composite is checked after the save.
    tool.click(*tree_row_of(s, "entities", "box.entity"), button=3)
    settle(tool)
    for control in (MODE_ADD, SNAP_TO_GRID, ROTATE_EAST):
        click_and_settle(tool, control)
    enlarge_tool_window(s, tool)
    choose_vertical_offset(s, tool)
    click_view(main_window)
    click_and_settle(tool, MODE_SELECT)
    click_view(main_window)
    click_tab(tool, PAGE_FLAGS)
    focus_edit(tool, NAME_EDIT)
    type_and_settle(tool, (), "door_1", page_edit_box(NAME_EDIT))
    tool.key("Return")
    click_and_settle(tool, NO_SHADOWS)
    s.screenshot("editor_world_entities_02_flags", tool)
    click_tab(tool, PAGE_MANIPULATION)
    click_and_settle(tool, MODE_MOVE)
    drag_x_arrow(s, main_window)
    save_level(s, tool)

    after = read_entities(s)
    if len(after) != len(before) + 1 or after[:len(before)] != before:
        raise DriverFailure("mismatch", "%d instances before, %d after the placement, or old ones changed"
                            % (len(before), len(after)))
    file, name, flags, vs = after[-1]
    hit = ground_hit(camera)
    grid_point = (round(hit[0] / GRID) * GRID, 0.0, round(hit[2] / GRID) * GRID)
    problems = []
    if file != "entities\\box.entity":
        problems.append("composite %s" % file)
    if name != "door_1" or not flags & 0x80:
        problems.append("name %r, flags %x" % (name, flags))
    if not near((vs[1], vs[2]), (grid_point[1] + 0.5, grid_point[2])) or vs[0] - grid_point[0] < 0.5:
        problems.append("position %s, not moved along +x from 0.5 above the grid point %s under the ray"
                        % (vs[0:3], grid_point))
    if not near(vs[3:6], (0, 0, -1)) or not near(vs[9:12], (1, 0, 0)):
        problems.append("right %s and front %s, not Rotate East's" % (vs[3:6], vs[9:12]))
    if problems:
        raise DriverFailure("mismatch", "the placed instance: " + "; ".join(problems))
    return after


def stage_deletion(s, tool, main_window, before):
    # An instance of an unlocked sector, away from the others: the camera
    # above it so that the clicked ray meets the ground at its position.
    target = min(range(len(before)), key=lambda i: (before[i][3][0] - 79.5) ** 2 + (before[i][3][2] - 80.25) ** 2)
    p = before[target][3][0:3]
    height = 25.0
    t = (height - p[1]) / -RAY[1]
    set_camera(tool, (p[0] - RAY[0] * t, height, p[2] - RAY[2] * t))
    click_tab(tool, PAGE_MANIPULATION)
    click_and_settle(tool, MODE_SELECT)
    click_view(main_window)
    expected = before[:target] + before[target + 1:]
    # A Delete that comes before the busy editor has taken the click goes
    # to the tool window: pressed again (with nothing selected it deletes
    # nothing) while the instance is still there.
    for attempt in range(3):
        main_window.key("Delete")
        save_level(s, tool)
        after = read_entities(s)
        if after != before or attempt == 2:
            break
        print("editor_world_entities: the instance is still there after Delete: pressed again")
    if after != expected:
        raise DriverFailure("mismatch", "after the deletion of instance %d at %s: %d instances, %d expected, "
                            "or others changed" % (target, p, len(after), len(expected)))
    return after


def use_large_places(s):
    """The session's editor settings with the large tool window."""
    settings = s.path("config/kyr_editor.txt")
    text = open(settings, "rb").read().decode("utf-16")
    for old, new in LARGE_PLACES:
        text = text.replace(old, new)
    with open(settings, "wb") as f:
        f.write(text.encode("utf-16"))


def stage_passed(test, number, name, began):
    print("%s: stage %02d editor: %s passed in %.2f s" % (test, number, name, time.monotonic() - began))


def close_editor(editor, main_window):
    """A right press gives the keyboard to the 3D view (a left one would use
    the tab's tool), and Alt+F4 there ends the editor with exit code 0."""
    end_editor(editor, main_window)


def start_on_level_copy(s, keys="\t{\n\t}\n", large=False):
    """The editor with the world plug-in chosen, on a copy of the small
    sample level of its own (the editor saves into it), with the key table
    `keys`; `large`: the tool window made large enough for the whole map
    display (the main window beside it). Returns (editor, tool window, main
    window)."""
    shutil.copytree(s.path("maps/kyr/level_small"), s.path(LEVEL))
    prepare_world_plugin(s, "maps\\kyr\\edstage")
    write_utf16(s.path("config/plugin_world_keytable.txt"), keys)
    if large:
        use_large_places(s)
    editor = s.start(EDITOR, expect_title="Kyr Editor|Tool Window")
    main_window, tool = wait_ready(editor, timeout=240)
    choose_plugin(s, tool, LARGE_PANEL if large else PANEL, panel_timeout=120)
    return editor, tool, main_window


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN, CHECKER)):
        print("editor world entities skipped: the editor, plugin_world.dll or its checker is not built")
        return SKIPPED
    with Session("editor_world_entities") as s:
        editor, tool, main_window = start_on_level_copy(s, KEYS)
        before = read_entities(s)
        stages = (("entity placement", stage_placement), ("entity deleted by its key", stage_deletion))
        for number, (name, stage) in enumerate(stages, 1):
            began = time.monotonic()
            before = stage(s, tool, main_window, before)
            stage_passed("editor_world_entities", number, name, began)
        close_editor(editor, main_window)
    print("editor world entities passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
