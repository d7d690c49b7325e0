#!/usr/bin/python3
"""The creature designer's item tables in the editor, driven from outside
(stage "editor: item tables"): a run folder whose "system" holds
plugin_creature.dll alone, the tool window made large. Real clicks choose
"Creature Designer PlugIn", the "Item DataBase Viewer" page, "Items" ->
"View All Item Types" and "File" -> "Export Table To File..."; the path is
typed into the "Save File" dialog with Enter. python3-xlrd then reads the
saved sheet: the 26 column titles in row 0 from "id" and "item", row 1
empty, and from row 2 the items in the rules' order, the first the sample
rules' first helm by its English name. Alt+F4 ends the editor with exit
code 0. Skipped (77) without the editor or the plug-in.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
import xlrd  # noqa: E402
from editor_gui_roundtrip import answer_file_dialog, windows_path  # noqa: E402
from editor_windows import choose_entry, choose_plugin, click_and_settle, settle, wait_ready  # noqa: E402
from editor_world_entities import close_editor, open_menu, stage_passed, use_large_places  # noqa: E402
from kyr_driver import DriverFailure, Session  # noqa: E402

EDITOR = "bin/kyr_editor.exe"
PLUGIN = "system/plugin_creature.dll"
SKIPPED = 77
SAVED = "item_table.xls"
# In the large tool window: the viewer's tab and its button bar; menu
# entries from the menu window's top-left corner ("View All Item Types" is
# the last entry of "ITEMS MENU", 14 pixels above its bottom).
TAB_ITEMS, ITEMS, FILE = (885, 78), (215, 100), (152, 100)
EXPORT = (90, 32)
BAR_END = (600, 100)  # the button bar's empty end, right of "Filter"
FIRST_ITEM = "Leather Cap"  # tools/make_gamedata.py: the first helm


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN)):
        print("editor creature items skipped: the editor or plugin_creature.dll is not built")
        return SKIPPED
    with Session("editor_creature_items") as s:
        for name in os.listdir(s.path("system")):
            if name.lower() != "plugin_creature.dll":
                os.unlink(os.path.join(s.path("system"), name))
        use_large_places(s)
        editor = s.start(EDITOR, expect_title="Kyr Editor|Tool Window")
        main_window, tool = wait_ready(editor)
        choose_plugin(s, tool)
        began = time.monotonic()

        click_and_settle(tool, TAB_ITEMS)
        menu = open_menu(s, tool, ITEMS, "the ITEMS MENU")
        before = tool.grab()
        choose_entry(s, menu, (90, menu.geometry()[3] - 14), "the ITEMS MENU")
        # The menu hangs below the tool window: its last entry leaves the
        # pointer over Wine's desktop, where the idle sign's mark would go
        # to no window of the editor. The pointer goes back onto the button
        # bar's empty end first.
        tool.mouse_move(*BAR_END)
        settle(tool, before=before)
        s.screenshot("editor_creature_items_01_all_items", tool)
        menu = open_menu(s, tool, FILE, "the FILE MENU")
        choose_entry(s, menu, EXPORT, "the FILE MENU")
        answer_file_dialog(s, editor, "Save File", windows_path(s, SAVED))
        # The export writes the sheet in the menu command: the idle sign
        # after it says it is written whole.
        s.wait_saved(SAVED, timeout=120)

        sheet = xlrd.open_workbook(s.path(SAVED)).sheet_by_index(0)
        titles = sheet.row_values(0)
        if len(titles) != 26 or titles[:2] != ["id", "item"]:
            raise DriverFailure("mismatch", "the sheet's titles are %r" % titles)
        if sheet.nrows < 3 or any(v != "" for v in sheet.row_values(1)):
            raise DriverFailure("mismatch", "row 1 is not empty, or no item follows: %d rows" % sheet.nrows)
        first = sheet.row_values(2)
        if first[1] != FIRST_ITEM or str(first[0]) not in ("0", "0.0"):
            raise DriverFailure("mismatch", "the first item row is %r" % first[:3])
        stage_passed("editor_creature_items", 1, "item tables", began)
        close_editor(editor, main_window)
    print("editor creature items passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
