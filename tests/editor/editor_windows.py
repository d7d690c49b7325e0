"""The editor's windows as the program tests find them.

The splash carries the main window's title "Kyr Editor" and shows while the
editor boots; the main and tool windows are shown once the boot is done,
the tool window last. So the editor is ready when the tool window shows, and
the window titled "Kyr Editor" is then the main window. Input sent before
that would go to the splash.
"""

import os

import kyr_driver  # the callers put the driver's folder on the path first
from kyr_driver import DriverFailure

EXPECT_TITLE = "^(Kyr Editor|Tool Window)$"


def wait_ready(editor, timeout=90):
    """Waits until the editor has booted; returns (main window, tool window)."""
    tool = editor.wait_window(title="^Tool Window$", timeout=timeout)
    main = editor.wait_window(title="^Kyr Editor$", timeout=10)
    return main, tool


def choose_plugin(s, tool, panel=None, panel_timeout=30):
    """START, then the menu's first entry (under "PLUGIN SELECTION"), clicked
    until the menu has taken the click and closed. Waits until the strip at
    the bottom shows the plug-in's description and, given the tool panel's
    rectangle in the tool window, until the plug-in has drawn into it."""
    tx, ty, tw, th = tool.geometry()
    strip = (tx, ty + th - 44, tw, 40)
    before = s.screen.grab(strip)
    empty_panel = tool.grab().crop(panel) if panel else None
    shown = {w.xid for w in s.screen.windows()}

    def new_menu():
        # The new window that opened over the tool window (not the tray).
        return [w for w in s.screen.windows()
                if w.xid not in shown and tx - 5 <= w.geometry()[0] <= tx + tw and w.geometry()[1] > ty]
    # A click that comes while the editor is still busy with its boot may be
    # lost: as a person would, click START again while no menu has opened
    # (on a loaded machine the boot's tail can take a minute or more).
    menu = None
    for _ in range(20):
        tool.click(40, th - 14)
        try:
            menu = kyr_driver.wait_until(new_menu, 8, "the plug-in menu")[0]
            break
        except DriverFailure:
            continue
    if menu is None:
        menu = kyr_driver.wait_until(new_menu, 8, "the plug-in menu")[0]

    def menu_open():
        return menu.xid in {w.xid for w in s.screen.windows()}
    for _ in range(6):
        menu.click(menu.geometry()[2] // 2, 30)
        try:
            kyr_driver.wait_until(lambda: not menu_open(), 4, "the menu to close")
            break
        except DriverFailure:
            if not menu_open():
                break
    kyr_driver.wait_until(lambda: not menu_open(), 4, "the menu to close")
    s.wait_region(strip, changed_from=before, timeout=30)
    if panel:
        area = (tx + panel[0], ty + panel[1], panel[2] - panel[0], panel[3] - panel[1])
        s.wait_region(area, changed_from=empty_panel, timeout=panel_timeout)


WORLD_CONFIG_FILES = ("config/plugin_world.txt", "config/plugin_world_keytable.txt")


def prepare_world_plugin(s, map_folder):
    """A session's run folder for the world plug-in alone: "system" keeps only
    plugin_world.dll, the plug-in's two config files are removed, and its
    settings name the map folder (e.g. "maps\\\\kyr\\\\level_a")."""
    for name in os.listdir(s.path("system")):
        if name.lower() != "plugin_world.dll":
            os.unlink(os.path.join(s.path("system"), name))
    for name in WORLD_CONFIG_FILES:
        if os.path.exists(s.path(name)):
            os.unlink(s.path(name))
    text = ("\t{\n\taddfolder: files\n\t\t{\n\t\taddkey: map\n\t\t\t{\n\t\t\tstr: %s\n\t\t\t}\n\t\t}\n\t}\n"
            % map_folder)
    with open(s.path(WORLD_CONFIG_FILES[0]), "wb") as f:
        f.write(b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le"))
