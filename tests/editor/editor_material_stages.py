"""The material plug-in's start and settings as editor_material_panel checks
them: its settings turn the node previews off ("0") before the editor
starts; once "Materials PlugIn" is chosen its tool panel (File, Edit, Tools
and both tab rows) matches its reference picture (its console start line is
checked in-process: it carries the build time); after F9 has ended the
editor, config\\plugin_material.txt holds the preview key, still "0", and
the three recent-file folders.
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
from kyr_driver import DriverFailure  # noqa: E402

SETTINGS = "config/plugin_material.txt"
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


def seed_settings(s):
    """The plug-in's settings with the node previews off (before the start)."""
    with open(s.path(SETTINGS), "wb") as f:
        f.write(b"\xff\xfe" + SEEDED.replace("\n", "\r\n").encode("utf-16-le"))


def check_tool_panel(s, tool, name="tool_panel"):
    """The tool panel against its reference. The plug-in's start (six model
    panes, the default model) keeps the editor busy for a while: the panel
    has its final look once it matches the reference, or the check says how
    it differs."""
    reference = os.path.join(kyr_driver.REFERENCES, s.references, name + ".png")
    if os.path.exists(reference) and os.environ.get("KYR_UPDATE_REFERENCES") != "1":
        try:
            kyr_driver.wait_until(
                lambda: kyr_driver.compare_images(tool.grab().crop(PANEL), reference,
                                                  max_mean=4.0, max_pixels=400).ok,
                60, "the tool panel drawn")
        except DriverFailure:
            pass
    s.check_reference(tool.grab().crop(PANEL), name, max_mean=4.0, max_pixels=400)


def check_settings_kept(s):
    """After the editor ended: the seeded "0" and the recent-file folders."""
    text = open(s.path(SETTINGS), "rb").read().decode("utf-16")
    if not re.search(r"addfolder: gui\s*\{\s*addkey: render_shader_preview\s*\{\s*str: 0\s*\}", text):
        raise DriverFailure("mismatch", "the seeded 0 did not survive the run:\n%s" % text)
    for name in ("recent_models", "recent_materials", "recent_textures"):
        if ("addfolder: %s" % name) not in text:
            raise DriverFailure("mismatch", "no mru folder %s in %s" % (name, SETTINGS))
