#!/usr/bin/python3
"""The material plug-in in the editor, driven from outside: a run folder
whose "system" holds plugin_material.dll and whose settings turn the node
previews off ("0"). Real clicks on START and the menu entry choose
"Materials PlugIn"; its tool panel (File, Edit, Tools and both tab rows)
matches its reference picture (its console start line is checked
in-process: it carries the build time); F9 ends
the editor with exit code 0, and config\\plugin_material.txt then holds the
preview key, still "0", and the three recent-file folders. Skipped (77)
without the editor or the plug-in.
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
from editor_windows import choose_plugin, end_editor, wait_ready  # noqa: E402
from kyr_driver import DriverFailure, Session  # noqa: E402

EDITOR = "bin/kyr_editor.exe"
PLUGIN = "system/plugin_material.dll"
SETTINGS = "config/plugin_material.txt"
SKIPPED = 77
# The plug-in's tool panel in the tool window (x0, y0, x1, y1): the header
# row and the tab rows below it.
PANEL = (0, 60, 500, 125)

SEEDED = """\t{
\taddfolder: gui
\t\t{
\t\taddkey: render_shader_preview
\t\t\t{
\t\t\tstr: 0
\t\t\t}
\t\t}
\t}
"""


def settings_text(s):
    return open(s.path(SETTINGS), "rb").read().decode("utf-16")


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN)):
        print("editor material stages skipped: the editor or plugin_material.dll is not built")
        return SKIPPED
    with Session("editor_material_stages") as s:
        # The material plug-in alone in "system": it is the menu's first entry.
        for name in os.listdir(s.path("system")):
            if name.lower() != "plugin_material.dll":
                os.unlink(os.path.join(s.path("system"), name))
        with open(s.path(SETTINGS), "wb") as f:
            f.write(b"\xff\xfe" + SEEDED.replace("\n", "\r\n").encode("utf-16-le"))

        editor = s.start(EDITOR, expect_title="Kyr Editor|Tool Window")
        main_window, tool = wait_ready(editor)
        # START, the first plug-in; its description shows in the strip at
        # the bottom, its tool panel above it.
        choose_plugin(s, tool, PANEL)
        # The plug-in's start (six model panes, the default model) keeps the
        # editor busy for a while: the panel has its final look once it
        # matches the reference, or the check below says how it differs.
        reference = os.path.join(kyr_driver.REFERENCES, "editor_material_stages", "tool_panel.png")
        if os.path.exists(reference) and os.environ.get("KYR_UPDATE_REFERENCES") != "1":
            try:
                kyr_driver.wait_until(
                    lambda: kyr_driver.compare_images(tool.grab().crop(PANEL), reference,
                                                      max_mean=4.0, max_pixels=400).ok,
                    60, "the tool panel drawn")
            except DriverFailure:
                pass
        s.screenshot("editor_material_01_chosen")
        # The tool panel: header row (File, Edit, Tools) and both tab rows.
        s.check_reference(tool.grab().crop(PANEL), "tool_panel", max_mean=4.0, max_pixels=400)

        end_editor(editor, main_window, key="F9", button=1)
        text = settings_text(s)
        if not re.search(r"addfolder: gui\s*\{\s*addkey: render_shader_preview\s*\{\s*str: 0\s*\}", text):
            raise DriverFailure("mismatch", "the seeded 0 did not survive the run:\n%s" % text)
        for name in ("recent_models", "recent_materials", "recent_textures"):
            if ("addfolder: %s" % name) not in text:
                raise DriverFailure("mismatch", "no mru folder %s in %s" % (name, SETTINGS))
    print("editor material stages passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
