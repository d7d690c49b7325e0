"""The world plug-in's AI exchange in the editor (stage "editor: AI
exchange" of editor_world_sets, which starts the editor on a copy of the
small sample level, maps\\kyr\\edstage, with the tool window made large).
Real input: on "Map Display" sector (0, 0) selected; Edit -> "Export AI
System Data To File From Selection..." with a typed name; sector (0, 0)
unselected and (2, 0) selected; Edit -> "Import AI System Data From File To
Selection..." with the same name; File -> Save; (2, 0) unselected again. The
game's AI reader (bin/editor_world_check.exe) then reads the saved level.ai:
the sample's nodes, links and emitters unchanged, and after them a copy of
every emitter of sector (0, 0), every field the same and its position and
path points 96 m further along x.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
from kyr_driver import DriverFailure  # noqa: E402
from editor_gui_roundtrip import answer_file_dialog, windows_path  # noqa: E402
from editor_world_entities import open_menu, run_checker, save_level, stage_passed  # noqa: E402
from editor_world_terrain import EDIT_MENU, TAB_MAP, select_sectors  # noqa: E402
from editor_windows import choose_entry, click_tab, settle  # noqa: E402

IMPORT_TO_SELECTION, EXPORT_FROM_SELECTION = (150, 632), (150, 672)  # in the EDIT MENU window
SECTOR_SIZE = 48.0
FROM, TO = (0, 0), (2, 0)
EXCHANGE = "ai_exchange.txt"
EMITTER = re.compile(r"^emitter \d+: (.*); at ([-\d. ]+); path([-\d. ]*)$")


def ai(s, lines=None):
    """(the graph's line, [(fields, position, path points)] of the emitters);
    from `lines` of a checker run that read them among other parts, when
    given."""
    lines = run_checker(s, "ai").splitlines() if lines is None else lines
    graph = [line for line in lines if line.startswith("ai: ")]
    emitters = []
    for line in lines:
        m = EMITTER.match(line.strip())
        if m:
            path = [float(v) for v in m.group(3).split()]
            emitters.append((m.group(1), tuple(float(v) for v in m.group(2).split()),
                             [tuple(path[i:i + 3]) for i in range(0, len(path), 3)]))
    if not graph:
        raise DriverFailure("mismatch", "the game's AI reader read no level.ai")
    return graph[0], emitters


def in_sector(position, sector):
    return all(SECTOR_SIZE * c <= p < SECTOR_SIZE * (c + 1) for p, c in ((position[0], sector[0]),
                                                                          (position[2], sector[1])))


def shifted(point, offset):
    return tuple(round(p + o, 3) for p, o in zip(point, offset))


def rounded(emitters):
    """The emitters with positions and path points to the millimetre."""
    return [(f, shifted(p, (0, 0, 0)), [shifted(q, (0, 0, 0)) for q in path]) for f, p, path in emitters]


def edit_command(s, editor, tool, place, dialog, path):
    menu = open_menu(s, tool, EDIT_MENU, "the EDIT MENU")
    choose_entry(s, menu, place, "the EDIT MENU")
    answer_file_dialog(s, editor, dialog, path)
    settle(tool)


def move_through_exchange(s, editor, tool, source, target, exchange,
                          places=(IMPORT_TO_SELECTION, EXPORT_FROM_SELECTION)):
    """Exports what the source sector holds through the map tab's selection
    into the exchange file and imports that into the target sector (places:
    the edit menu's import and export commands)."""
    import_place, export_place = places
    click_tab(tool, TAB_MAP)
    select_sectors(s, tool, [source])
    edit_command(s, editor, tool, export_place, "Save File", windows_path(s, exchange))
    s.wait_saved(exchange, timeout=120)
    select_sectors(s, tool, [source])  # a second press unselects it
    select_sectors(s, tool, [target])
    edit_command(s, editor, tool, import_place, "Open File", windows_path(s, exchange))


def stage_ai(s, editor, tool, number, lines=None):
    """The stage (see above) on the level as the sample has it; `lines`: the
    checker's lines of the start, with the AI among them."""
    graph, emitters = ai(s, lines)
    moving = [e for e in emitters if in_sector(e[1], FROM)]
    if not moving:
        raise DriverFailure("mismatch", "the sample has no emitter in sector %s" % (FROM,))
    began = time.monotonic()
    move_through_exchange(s, editor, tool, FROM, TO, EXCHANGE)
    save_level(s, tool, "level.ai")

    after_graph, after = ai(s)
    offset = (SECTOR_SIZE * (TO[0] - FROM[0]), 0.0, SECTOR_SIZE * (TO[1] - FROM[1]))
    expected = emitters + [(f, shifted(p, offset), [shifted(q, offset) for q in path]) for f, p, path in moving]
    if after_graph.split("; emitters")[0] != graph.split("; emitters")[0]:
        raise DriverFailure("mismatch", "the graph changed: %s, before %s" % (after_graph, graph))
    if rounded(after) != rounded(expected):
        raise DriverFailure("mismatch", "the emitters after the import:\n%s\nexpected:\n%s" % (after, expected))
    select_sectors(s, tool, [TO])  # unselected for the stages after it
    stage_passed("editor_world_sets", number, "AI exchange", began)
