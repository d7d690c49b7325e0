#!/usr/bin/python3
"""The world plug-in's removal by sectors and terrain fills in the editor,
driven from outside, on a copy of the small sample level (maps\\kyr\\edstage:
3 x 2 sectors, (0, 0), (1, 0) and (2, 1) locked) with the tool window made
large enough for the whole map picture. One editor start, three stages:

- "editor: entity removal": "Map Display", a drag over the unlocked sectors
  (0, 1) and (1, 1); Edit -> "Remove All Entities From Selected Sectors" ->
  "Yes"; File -> Save. The game's level reader (bin/editor_world_check.exe)
  then reads the saved level.level_data: no instance in those sectors,
  every other one unchanged (composite, name, flags, space) and in its
  order.
- "editor: terrain fills": on the same selection, Edit -> "Set Heights To
  Zero In Selected Sectors" -> "Yes"; Edit -> "Erase Entire Map Using
  Selected Material" -> "Yes"; File -> Save, which writes editinfo.txt
  again, unchanged. The game's readers then read the saved folder: the
  heights are zero in those two sectors but for their last column and row
  and unchanged elsewhere (against the sample's: the removal changed none);
  every unlocked sector holds one full mask layer, the same in each;
  level.terrain_data holds all 96 layer graphs, those of the level's own
  file node for node as they were, the others empty.
- "editor: terrain paint": the camera placed by typing into the Camera
  page, on "Modify" the preview of layer 1 and "Paint", a click into the 3D
  view, File -> Save: only layer 1 of the clicked sector has gained mask
  content.

Alt+F4 ends the editor. No stage needs a fresh start: the removal touches
the instances alone, the fills the heights and masks, each checked against
the sample's. Skipped (77) without the editor, the plug-in or the checker.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
from kyr_driver import DriverFailure, Session  # noqa: E402
from editor_windows import answer_box, choose_entry, click_and_settle, click_tab, click_in_view, settle  # noqa: E402
from editor_world_entities import (CHECKER, EDITOR, LEVEL, PLUGIN, SKIPPED, close_editor, open_menu,  # noqa: E402
                                   read_entities, run_checker, save_level, set_camera, stage_passed,
                                   start_on_level_copy)

TAB_MAP = (487, 100)
EDIT_MENU = (80, 73)
SET_ZERO_IN_SELECTION, ERASE_WITH_SELECTED = (150, 132), (150, 32)  # in the menu window
REMOVE_IN_SELECTION = (150, 212)
YES = (80, 80)  # in the warning box
# Map picture: sector (c, r) is the 16-pixel cell whose centre is at
# (21 + 16 c, 619 - 16 r) in the tool window (row 0 at the bottom).
SECTORS = ((0, 1), (1, 1))
SECTOR_SIZE = 48.0
UNLOCKED = ((2, 0), (0, 1), (1, 1))
# The paint stroke: the camera over sector (1, 1), the Modify page, the
# preview of layer 1 on the right "Layers" page, "Paint", the point clicked
# in the main window (630 x 500) and its sector.
CAMERA = (70.5, 20.0, 45.5)
PAGE_MODIFY, PREVIEW_1, PAINT = (62, 128), (404, 203), (55, 676)
PAINTED, PAINTED_SECTOR = (315, 400), (1, 1)
LAYER = re.compile(r"^layer (\d+) (\d+) (\d+): min (\d+) max (\d+) sum (\d+)$")
GRAPHS = re.compile(r"^graphs: entries (\d+); kept (\d+)$")
GRAPH = re.compile(r"^graph (\d+): nodes (\d+)$")
NODE = re.compile(r"^node (\d+) (\d+): (.*)$")
LAYER_GRAPHS = 96


def read(s, *parts):
    """The checker's lines for `parts`, read in one run (the readers below
    each take their own lines from them)."""
    return run_checker(s, *parts).splitlines()


def cell_change(tool, cell, what, timeout=90):
    """A wait (call it after the input) until the map display's cell about
    `cell` (its centre in the tool window) looks other than it does now."""
    area = tool.area((cell[0] - 8, cell[1] - 8, cell[0] + 8, cell[1] + 8))
    before = tool.screen.grab(area)

    def wait():
        try:
            tool.screen.wait_quiet(area, quiet=0.2, timeout=timeout, changed_from=before, max_pixels=0,
                                   max_mean=0.0, pixel_threshold=8)
        except DriverFailure as failure:
            raise DriverFailure(failure.kind, "the map's sector at %d, %d after %s: %s"
                                % (cell + (what, failure.message)))
    return wait


def select_sectors(s, tool, sectors):
    """A drag on the map display over the sectors (c, r), in order. The map
    reads the cursor when it takes the press and each move: the pointer
    moves on only once the sector under it shows the change."""
    cells = [(21 + 16 * c, 619 - 16 * r) for c, r in sectors]
    tool.mouse_move(*cells[0])
    changed = cell_change(tool, cells[0], "the press")
    s.screen.xdotool("mousedown", "1")
    changed()
    for cell in cells[1:]:
        # A move paints the press's value: a sector that has it already
        # does not change.
        changed = cell_change(tool, cell, "the move", timeout=30)
        tool.mouse_move(*cell)
        try:
            changed()
        except DriverFailure as failure:
            print("editor: %s (taken as selected already)" % failure.message)
    s.screen.xdotool("mouseup", "1")
    settle(tool)


def heights(s, lines=None):
    lines = read(s, "heights") if lines is None else lines
    rows = [[float(v) for v in line.split(":")[1].split()] for line in lines if line.startswith("row ")]
    if not rows:
        raise DriverFailure("mismatch", "the game's reader read no heights")
    return rows


def layers(s, lines=None):
    found = {}
    for line in read(s, "layers") if lines is None else lines:
        m = LAYER.match(line.strip())
        if m:
            x, z, k, lo, hi, total = (int(v) for v in m.groups())
            found.setdefault((x, z), []).append((k, lo, hi, total))
    return found


def graphs(s, lines=None):
    """The layer graphs as the game's terrain reads level.terrain_data:
    (the number of "addlayer:" entries, per graph kept the list of its nodes'
    lines "NAME; links ...; data ...")."""
    entries, found = None, []
    for line in read(s, "graphs") if lines is None else lines:
        line = line.strip()
        m = GRAPHS.match(line) or GRAPH.match(line) or NODE.match(line)
        if not m:
            continue
        if m.re is GRAPHS:
            entries = int(m.group(1))
        elif m.re is GRAPH:
            found.append([])
        elif found and int(m.group(1)) == len(found) - 1:
            found[-1].append(m.group(3))
    if entries is None:
        raise DriverFailure("mismatch", "the checker read no layer graphs")
    return entries, found


def check_graphs(before, after):
    """The saved file holds all 96 layer graphs: the level's own as they
    were, node for node, the others empty."""
    entries, saved = after
    if entries != LAYER_GRAPHS or len(saved) != LAYER_GRAPHS:
        raise DriverFailure("mismatch", "level.terrain_data holds %d entries (%d kept), not %d"
                            % (entries, len(saved), LAYER_GRAPHS))
    own = before[1]
    for k, nodes in enumerate(saved):
        expected = own[k] if k < len(own) else []
        if nodes != expected:
            raise DriverFailure("mismatch", "layer graph %d: saved %s, was %s" % (k, nodes, expected))


def mask_sums(found):
    """{(sector, layer): the sum of its mask} of layers()."""
    return {(sector, k): total for sector, entries in found.items() for k, _, _, total in entries}


def menu_command(s, tool, place):
    """Edit -> the entry at `place` -> "Yes" in the warning."""
    menu = open_menu(s, tool, EDIT_MENU, "the EDIT MENU")
    choose_entry(s, menu, place, "the EDIT MENU")
    answer_box(s, "^WARNING!!!$", YES, "warning")
    settle(tool)


def in_sectors(vs):
    return (int(vs[0] // SECTOR_SIZE), int(vs[2] // SECTOR_SIZE)) in SECTORS


def stage_removal(s, tool, before):
    """Map Display, the two sectors selected by a drag, Edit -> "Remove All
    Entities From Selected Sectors" -> "Yes", File -> Save: no instance in
    those sectors, every other one unchanged and in its order (`before`:
    the sample's instances). The selection stays for the fills."""
    began = time.monotonic()
    kept = [e for e in before if not in_sectors(e[3])]
    if len(kept) == len(before):
        raise DriverFailure("mismatch", "the sample has no instance in the sectors %s" % (SECTORS,))
    click_tab(tool, TAB_MAP)
    select_sectors(s, tool, SECTORS)
    s.screenshot("editor_world_terrain_01_selected", tool)
    menu_command(s, tool, REMOVE_IN_SELECTION)
    save_level(s, tool)
    after = read_entities(s)
    if after != kept:
        raise DriverFailure("mismatch", "%d instances after the removal, %d expected (of %d), or others changed"
                            % (len(after), len(kept), len(before)))
    stage_passed("editor_world_terrain", 1, "entity removal", began)


def stage_fills(s, tool, before, graphs_before):
    """The two sectors the removal selected, the two fills answered "Yes",
    File -> Save: the heights (`before`: the sample's; the removal changed
    none), the masks and the layer graphs as the game reads them."""
    began = time.monotonic()
    menu_command(s, tool, SET_ZERO_IN_SELECTION)
    menu_command(s, tool, ERASE_WITH_SELECTED)
    info = s.path(LEVEL + "/editinfo.txt")
    locks, written = open(info, "rb").read(), os.stat(info).st_mtime_ns
    save_level(s, tool)
    # The save writes the sector locks again, as they were.
    kyr_driver.wait_until(lambda: os.stat(info).st_mtime_ns != written, 60, "editinfo.txt written")
    if open(info, "rb").read() != locks:
        raise DriverFailure("mismatch", "the save changed editinfo.txt")

    saved = read(s, "heights", "layers", "graphs")
    after = heights(s, saved)
    for z, row in enumerate(after):
        for x, h in enumerate(row):
            zeroed = any(16 * c <= x < 16 * c + 16 and 16 * r <= z < 16 * r + 16 for c, r in SECTORS)
            if h != (0.0 if zeroed else before[z][x]):
                raise DriverFailure("mismatch", "height %s at point %d, %d (was %s)" % (h, x, z, before[z][x]))
    found = layers(s, saved)
    full = [found.get(sector, []) for sector in UNLOCKED]
    if any(len(f) != 1 or f[0][1:3] != (255, 255) for f in full) or len({f[0][0] for f in full}) != 1:
        raise DriverFailure("mismatch", "the mask layers of the unlocked sectors: %s" % full)
    check_graphs(graphs_before, graphs(s, saved))
    stage_passed("editor_world_terrain", 2, "terrain fills", began)
    return found


def stage_paint(s, tool, main_window, before):
    """The Camera page, "Modify", the preview of layer 1, "Paint" and a click
    into the 3D view: only layer 1 of the clicked sector gains mask content
    (`before`: the layers as the last save left them)."""
    began = time.monotonic()
    set_camera(tool, CAMERA, back_to=PAGE_MODIFY)
    click_and_settle(tool, PREVIEW_1)
    click_and_settle(tool, PAINT)
    click_in_view(main_window, PAINTED)
    save_level(s, tool, "level.terrain_chunks")
    old, new = mask_sums(before), mask_sums(layers(s))
    changed = {key: (old.get(key, 0), new.get(key, 0)) for key in set(old) | set(new)
               if old.get(key, 0) != new.get(key, 0)}
    key = (PAINTED_SECTOR, 1)
    if list(changed) != [key] or changed[key][1] <= changed[key][0]:
        raise DriverFailure("mismatch", "the stroke changed the mask sums (sector, layer): (before, after) %s"
                            % changed)
    stage_passed("editor_world_terrain", 3, "terrain paint", began)


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN, CHECKER)):
        print("editor world terrain skipped: the editor, plugin_world.dll or its checker is not built")
        return SKIPPED
    with Session("editor_world_terrain") as s:
        editor, tool, main_window = start_on_level_copy(s, large=True)
        start = read(s, "entities", "heights", "graphs")
        stage_removal(s, tool, read_entities(s, "\n".join(start)))
        filled = stage_fills(s, tool, heights(s, start), graphs(s, start))
        stage_paint(s, tool, main_window, filled)
        close_editor(editor, main_window)
    print("editor world terrain passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
