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

import editor_windows
import kyr_driver
from kyr_driver import DriverFailure
from editor_windows import choose_plugin, click_and_settle, end_editor, settle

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
    return kyr_driver.windows_path(s.path(relative))


def answer_file_dialog(s, editor, title, path):
    """Types the full path into the system file dialog and presses Return
    (see editor_windows.answer_file_dialog)."""
    editor_windows.answer_file_dialog(s, editor, title, path)


def button_left_edges(s, files):
    """The left edge of the button drawn by the game's reader from each file.
    The reader makes windows: started while the editor's desktop was still
    ending (about a second after the editor) it once ended at once with exit
    code 1 and no output, so it starts once that desktop has gone (bounded)."""
    kyr_driver.wait_a_while(lambda: not s.screen.desktops(), kyr_driver.DESKTOP_END_WAIT,
                            "the editor's desktop to end")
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
    s.wait_region(tool.area(), changed_from=workspace_before, timeout=120)
    settle(tool)
    s.screenshot("editor_gui_02_loaded")

    # Each drag is taken once the press is (the graph reads the pointer as
    # the messages come); the tool window's redraw shows it.
    for place in UNSTACK_TO:
        before = tool.grab()
        tool.drag(STACK_TITLE, place)
        settle(tool, before=before)
    click_and_settle(tool, STACK_TITLE)
    s.screenshot("editor_gui_03_selected")
    x, y = DRAG_FROM
    window.drag((x, y), (x + DRAG_BY, y))

    tool.click(*SAVE)
    answer_file_dialog(s, editor, "Save File", windows_path(s, MOVED))
    s.wait_saved(MOVED, timeout=120)
    s.screenshot("editor_gui_04_saved")

    # F9, the editor's close key, after a click into the 3D view.
    end_editor(editor, window, key="F9", button=1, place=DRAG_FROM)

    before, after = button_left_edges(s, [ORIGINAL, MOVED])
    if before < 0:
        raise DriverFailure("mismatch", "the game's reader drew no button from %s" % ORIGINAL)
    if after != before + DRAG_BY:
        raise DriverFailure("mismatch", "the saved button is drawn at x %d, not %d + %d" % (after, before, DRAG_BY))


round_trip_gui.prepare = prepare
