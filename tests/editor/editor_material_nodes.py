#!/usr/bin/python3
"""The material plug-in's node material editor in the editor, driven from
outside by real clicks, drags and keys (the tool window is made large
through the editor's own settings, so the workspace has room):

1. "Materials PlugIn" chosen; the tree's "MODEL OPTIONS" -> "Load Model..."
   with the box answered Yes and the dialog with crate_materials.model: the
   tree's first line changes;
2. material 1 of set 0 (the run folder's own copy of crate_metal.material,
   its nodes laid apart in the copy) double-clicked into the workspace;
3. "Constant" dragged from the "Nodes" tree onto the workspace, and its
   output linked to the pixel shader's first input ("base") by a press on
   the one, the rubber band drawn over to the other and a click there;
4. its arguments shown (the node's lower edge) and r and b typed to 0: the
   swatch turns from white to green;
5. "MATERIAL OPTIONS" -> "Save Material"; F9 ends the editor with exit code 0.

The saved file then holds the constant linked into the root, and the game's
reader (bin/editor_material_check.exe: the editor switch off, so the shader
stored in the file is used) draws it green. Skipped (77) without the editor,
the plug-in or the checker.
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
from editor_windows import (WINDOW_WAIT, answer_file_dialog, choose_plugin, click_and_settle, end_editor,  # noqa: E402
                            is_open, open_popup, paced_drag, settle, wait_drawn, wait_ready)
from editor_material_stages import SEEDED  # noqa: E402
from kyr_driver import DriverFailure, Session  # noqa: E402

EDITOR = "bin/kyr_editor.exe"
PLUGIN = "system/plugin_material.dll"
CHECKER = "bin/editor_material_check.exe"
MATERIAL = "materials/kyr/samples/crate_metal.material"
MODEL = "models/editor/crate_materials.model"
SKIPPED = 77
PANEL = (0, 60, 500, 125)

# The editor's windows, placed by its settings: the tool window wide
# enough for the node workspace beside the panels.
POSITIONS = """\t{
\taddfolder: windows
\t\t{
\t\taddfolder: positioning
\t\t\t{
\t\t\taddkey: main_window
\t\t\t\t{
\t\t\t\tstr: 10 60 520 560
\t\t\t\t}
\t\t\taddkey: tool_window
\t\t\t\t{
\t\t\t\tstr: 540 40 1120 900
\t\t\t\t}
\t\t\t}
\t\t}
\t}
"""
# No material previews (SEEDED): the swatches are drawn all the same.
PLUGIN_SETTINGS = SEEDED

# Places in the tool window's picture.
MATERIALS_TAB, NODES_TAB = (62, 99), (146, 99)
TREE_BOX = (8, 140, 350, 490)
CONSTANT_KEY = (107, 423)  # "Constant" under "Constants" in the "Nodes" tree
# The workspace's plane has its origin at (371, 115) of the picture, one
# pixel a unit.
ORIGIN = (371, 115)
ROOT = (420, 60)  # where the copy puts the pixel root (node 0)
DROP = (640, 440)  # where "Constant" is dropped (its node's corner)
NODE_WIDTH = 200


def tree_line(k):
    """The middle of the materials tree's line k (from the top)."""
    return (150, 149 + 20 * k)


def node_place(i):
    """Where the copy puts node i: the root at ROOT, the others in a column."""
    return ROOT if i == 0 else (20, 20 + 120 * (i - 1))


def in_node(corner, x, y):
    return (corner[0] + x, corner[1] + y)


def plane_to_picture(p):
    return (ORIGIN[0] + p[0], ORIGIN[1] + p[1])


def write_utf16(path, text):
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le"))


def position_args(indent, place):
    """The two argument blocks of a node's place in the workspace."""
    block = ""
    for name, value in (("panel_posx", place[0]), ("panel_posy", place[1])):
        block += ("%saddarg:\r\n%s{\r\n%s\tsetname: %s\r\n%s\tsettype: int\r\n%s\tsetdata: %d\r\n"
                  "%s\tadduserdata: -1\r\n%s\tadduserparam: -1\r\n%s}\r\n"
                  % (indent, indent, indent, name, indent, indent, value, indent, indent, indent))
    return block


def lay_out_nodes(s):
    """The copy of the material with its nodes apart (the sample leaves them
    all at the plane's origin, one over the other), as a user would have
    left them: each node's data gets its place."""
    path = s.own_copy(MATERIAL)
    text, encoding = read_text(path)
    if "panel_posx" in text:
        raise DriverFailure("mismatch", "%s holds node places already" % MATERIAL)
    seen = []

    def place(m):
        indent, count = m.group(2), int(m.group(3))
        block = position_args(indent, node_place(len(seen)))
        seen.append(1)
        return "%s%sarguments: %d\r\n%s" % (m.group(1), indent, count + 2, block)
    text = re.sub(r"(\t*name: \S+\r\n)(\t*)arguments: (\d+)\r\n", place, text)
    if len(seen) < 2:
        raise DriverFailure("mismatch", "%s has no nodes to lay out" % MATERIAL)
    with open(path, "wb") as f:
        f.write(text.encode(encoding))


def read_text(path):
    """A text file's text and encoding: UTF-16 after its byte-order mark
    (as the editor saves), else 8-bit (as the samples ship)."""
    data = open(path, "rb").read()
    encoding = "utf-16" if data[:2] == b"\xff\xfe" else "latin-1"
    return data.decode(encoding), encoding


def differs(tool, box, before):
    return not kyr_driver.compare_images(tool.grab().crop(box), before, max_mean=0.3, max_pixels=8).ok


def press_until_closed(s, window, key, what):
    def press():
        if is_open(s, window):
            window.key(key)
    kyr_driver.retry_until(press, lambda: not is_open(s, window), WINDOW_WAIT, what)


def windows_path(s, relative):
    return kyr_driver.windows_path(s.path(relative))


def load_model(s, editor, tool):
    """Stage 1: the crate through the model line's menu."""
    line = (8, 140, 350, 160)
    before = tool.grab().crop(line)
    menu = open_popup(s, tool, tree_line(0), "the model menu", button=3)
    menu.key("Down")
    menu.key("Return")
    box = kyr_driver.wait_until(lambda: s.screen.windows(title="^WARNING!!!$") or None, WINDOW_WAIT,
                                "the WARNING!!! box")[0]
    wait_drawn(s, box)
    press_until_closed(s, box, "Return", "the WARNING!!! box (Yes)")
    answer_file_dialog(s, editor, "Open File", windows_path(s, MODEL))
    kyr_driver.wait_until(lambda: differs(tool, line, before), 90, "the model's line to change")
    s.screenshot("editor_material_nodes_01_model")


def open_material(s, tool):
    """Stage 2: set 0 opened, material 1 double-clicked into the workspace."""
    click_and_settle(tool, (44, tree_line(1)[1]), TREE_BOX)
    root = plane_to_picture(ROOT)
    title = (root[0] + 10, root[1] + 2, root[0] + NODE_WIDTH - 40, root[1] + 18)
    before = tool.grab().crop(title)
    kyr_driver.retry_until(lambda: tool.click(*tree_line(3), count=2), lambda: differs(tool, title, before), 90,
                           "the material's nodes in the workspace", patience=15)
    settle(tool, (ORIGIN[0], ORIGIN[1], 1110, 840))
    s.screenshot("editor_material_nodes_02_material")


def add_and_link_constant(s, tool):
    """Stage 3: "Constant" dragged in, its output linked to the root's base."""
    click_and_settle(tool, NODES_TAB, TREE_BOX)
    title = (DROP[0] + 10, DROP[1] + 2, DROP[0] + NODE_WIDTH - 40, DROP[1] + 18)
    before = tool.grab().crop(title)
    kyr_driver.retry_until(lambda: paced_drag(tool, CONSTANT_KEY, DROP, steps=6),
                           lambda: differs(tool, title, before), 90, "the constant's node", patience=10)
    settle(tool, (ORIGIN[0], ORIGIN[1], 1110, 840))
    # Row 0 of a node: outputs in its left half, inputs in its right half.
    output = in_node(DROP, 30, 30)
    base = in_node(plane_to_picture(ROOT), NODE_WIDTH - 40, 30)
    paced_drag(tool, output, base, steps=4)
    tool.click(*base)
    settle(tool, (ORIGIN[0], ORIGIN[1], 1110, 840))
    s.screenshot("editor_material_nodes_03_linked")


def swatch(tool):
    """The colour in the middle of the constant's swatch."""
    return tool.pixel(*in_node(DROP, 115, 30))


def colour_constant(s, tool):
    """Stage 4: the arguments shown, r and b typed to 0: a green swatch."""
    white = swatch(tool)
    if min(white) < 200:
        raise DriverFailure("mismatch", "the new constant's swatch is %r, not white" % (white,))
    node = (DROP[0], DROP[1], DROP[0] + NODE_WIDTH, DROP[1] + 140)
    before = tool.grab().crop(node)
    # The node is 50 high; its lowest 10 show the arguments (r, g, b, a
    # then take rows of 20 from 40 down).
    kyr_driver.retry_until(lambda: tool.click(*in_node(DROP, 60, 45)), lambda: differs(tool, node, before), 60,
                           "the constant's arguments", patience=10)
    settle(tool, node)

    def type_colour():
        tool.click(*in_node(DROP, 60, 50))  # r
        tool.key(*(["BackSpace"] * 12))
        tool.type("0")
        tool.key("Tab")
        tool.key("Tab")  # g stays 1
        tool.key(*(["BackSpace"] * 12))
        tool.type("0")
        tool.key("Return")

    def green():
        r, g, b = swatch(tool)[:3]
        return r < 40 and g > 200 and b < 40
    kyr_driver.retry_until(type_colour, green, 90, "the swatch to turn green", patience=15)
    s.screenshot("editor_material_nodes_04_coloured")


def save_material(s, tool):
    """Stage 5: "MATERIAL OPTIONS" -> "Save Material"."""
    path = s.path(MATERIAL)
    before = open(path, "rb").read()
    click_and_settle(tool, MATERIALS_TAB, TREE_BOX)
    menu = open_popup(s, tool, tree_line(3), "the material menu", button=3)
    menu.key("Down")
    menu.key("Down")
    menu.key("Return")
    kyr_driver.wait_until(lambda: open(path, "rb").read() != before, 60, "the material to be saved")
    s.wait_saved(MATERIAL)


def check_saved(s):
    """The file holds the constant linked into the root; the game draws it."""
    text = read_text(s.path(MATERIAL))[0]
    nodes = re.findall(r"^\s*name: (\S+)", text, re.M)
    if "generator_constant.fx" not in nodes:
        raise DriverFailure("mismatch", "no constant in the saved material: %s" % nodes)
    constant = nodes.index("generator_constant.fx")
    first_links = re.search(r"addnode:\s*\{\s*((?:addlink: -?\d+ -?\d+\s*)*)addnodedata", text).group(1)
    if not first_links.startswith("addlink: %d 0" % constant):
        raise DriverFailure("mismatch", "the root's first input is %r, not the constant %d"
                            % (first_links.split("\n")[0], constant))
    checker = s.start(CHECKER, [MATERIAL.replace("/", "\\")])
    checker.wait_exit(timeout=120)
    checker.check_ended(0, check_log=False)
    out = checker.stdout()
    m = re.search(r"pixel (\d+) (\d+) (\d+)", out)
    if not m:
        raise DriverFailure("mismatch", "the checker drew nothing:\n%s" % out)
    print("editor material nodes: the game's reader: %s" % " | ".join(out.split("\n")).strip(" |"))
    r, g, b = (int(v) for v in m.groups())
    if not (r < 8 and g > 32 and b < 8):
        raise DriverFailure("mismatch", "the game draws the saved material as %d %d %d, not green" % (r, g, b))


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN, CHECKER)):
        print("editor material nodes skipped: the editor, plugin_material.dll or its checker is not built")
        return SKIPPED
    with Session("editor_material_nodes") as s:
        for name in os.listdir(s.path("system")):
            if name.lower() != "plugin_material.dll":
                os.unlink(os.path.join(s.path("system"), name))
        for name, text in (("config/kyr_editor.txt", POSITIONS), ("config/plugin_material.txt", PLUGIN_SETTINGS)):
            if os.path.exists(s.path(name)):
                os.unlink(s.path(name))
            write_utf16(s.path(name), text)
        lay_out_nodes(s)
        editor = s.start(EDITOR, expect_title="Kyr Editor|Tool Window")
        main_window, tool = wait_ready(editor)
        choose_plugin(s, tool, PANEL)
        settle(tool, TREE_BOX)
        load_model(s, editor, tool)
        open_material(s, tool)
        add_and_link_constant(s, tool)
        colour_constant(s, tool)
        save_material(s, tool)
        end_editor(editor, main_window, key="F9", button=1)
        check_saved(s)
    print("editor material nodes passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
