"""The GUI layout editor's round trip, driven from outside: a run folder
whose "system" holds plugin_gui.dll alone; real clicks choose "Gui Editor
PlugIn", "Load..." takes the sample dialog's control tree through the "Open
File" dialog, the button's node is unstacked and selected in the Controls workspace,
a drag in the 3D view moves the button 40 pixels right, "Save..." writes
moved.guiscript through the "Save File" dialog, and F9 after a click into
the 3D view ends the editor. The
game's reader (bin/plugin_gui_reader.exe: CreateControlTreeFromFile on a
fresh CG_System, drawn once) then draws the button of the saved file 40
pixels right of the original's.
"""
import os
import re
import shutil

import kyr_driver
from kyr_driver import DriverFailure
from editor_windows import choose_plugin

PLUGIN = "plugin_gui.dll"
READER = "bin/plugin_gui_reader.exe"
ORIGINAL = "gamedata/kyr/guiscripts/test/test_dialog.guiscript"
MOVED = "moved.guiscript"
# The plug-in's tool page in the tool window: its command column ("Load..."
# on top, "Save..." below it) and the page tabs with the workspaces right of
# it; positions from the tool window's top-left corner.
LOAD = (60, 72)
SAVE = (60, 98)
# A plain graph loads with every node stacked at the workspace's top-left
# corner, the last one (the button) drawn on top; a press on the stack takes
# the first node under it, so the desktop's and the window's nodes are
# dragged away by their titles first, as a person unstacks them.
STACK_TITLE = (200, 102)
UNSTACK_TO = [(200, 302), (200, 222)]
# The drag in the 3D view, from the main window's top-left corner.
DRAG_FROM, DRAG_BY = (300, 300), 40


def prepare(s):
    """The GUI plug-in alone in "system": the plug-in menu's first entry."""
    for name in os.listdir(s.path("system")):
        if name.lower() != PLUGIN:
            os.unlink(os.path.join(s.path("system"), name))


def windows_path(s, relative):
    return "Z:" + os.path.abspath(s.path(relative)).replace("/", "\\")


def answer_file_dialog(s, editor, title, path):
    """Types the full path into the system file dialog and presses Return."""
    dialog = editor.wait_window(title="^%s$" % title, timeout=20)
    dialog.type(path)
    dialog.key("Return")
    kyr_driver.wait_until(lambda: not s.screen.windows(pid=editor.pid, title="^%s$" % title), 20,
                          "the %r dialog to close" % title)


def button_left_edges(s, files):
    """The left edge of the button drawn by the game's reader from each file."""
    reader = s.start(READER, [windows_path(s, f) for f in files])
    reader.wait_exit(timeout=120)
    reader.check_ended(0, check_log=False)
    edges = dict(re.findall(r"^(.*): (-?\d+)\s*$", reader.stdout(), re.M))
    return [int(edges.get(windows_path(s, f), -1)) for f in files]


def round_trip_gui(s, editor, window):
    tool = editor.wait_window(title="^Tool Window$", timeout=10)
    choose_plugin(s, tool)
    s.screenshot("editor_gui_01_chosen")

    workspace_before = tool.grab()
    tool.click(*LOAD)
    answer_file_dialog(s, editor, "Open File", windows_path(s, ORIGINAL))
    s.wait_region(tool.geometry(), changed_from=workspace_before, timeout=20)
    s.screenshot("editor_gui_02_loaded")

    for place in UNSTACK_TO:
        tool.drag(STACK_TITLE, place)
    tool.click(*STACK_TITLE)
    s.screenshot("editor_gui_03_selected")
    x, y = DRAG_FROM
    window.drag((x, y), (x + DRAG_BY, y))

    tool.click(*SAVE)
    answer_file_dialog(s, editor, "Save File", windows_path(s, MOVED))
    s.wait_file(MOVED, timeout=20)
    s.screenshot("editor_gui_04_saved")

    # F9, the editor's close key, after a click into the 3D view.
    window.click(*DRAG_FROM)
    window.key("F9")
    editor.wait_exit(timeout=60)
    editor.check_ended(0)

    before, after = button_left_edges(s, [ORIGINAL, MOVED])
    if before < 0:
        raise DriverFailure("mismatch", "the game's reader drew no button from %s" % ORIGINAL)
    if after != before + DRAG_BY:
        raise DriverFailure("mismatch", "the saved button is drawn at x %d, not %d + %d" % (after, before, DRAG_BY))


round_trip_gui.prepare = prepare
