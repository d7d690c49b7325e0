#!/usr/bin/python3
"""The world plug-in's language editing in the editor, driven from outside
(stage "editor: language save"): a run folder whose "system" holds only
plugin_world.dll, on the small sample level, with a small English database
in place of the shipped one. Real clicks choose the plug-in, the "Scripts
and Languages" tab and a key of the language tree; the key's text shows in
the text editor (compared with a reference grab). Typing into the editor,
"Update Key", "File" -> "Save Language DataBase To File...", a name typed in
the save dialog and Enter write the database; the saved text file holds the
edited text (read the way the game's reader joins a key's block), and the
same save as ".xls" reads back with python3-xlrd. Alt+F4 ends the editor
with exit code 0.
Skipped (77) without the editor or the plug-in.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
import xlrd  # noqa: E402
from editor_windows import (REDRAW_WAIT, WINDOW_WAIT, answer_file_dialog, choose_plugin,  # noqa: E402
                            click_and_settle, end_editor, focus_box, is_open, open_popup, prepare_world_plugin, wait_ready)
from kyr_driver import DriverFailure, Session  # noqa: E402

EDITOR = "bin/kyr_editor.exe"
PLUGIN = "system/plugin_world.dll"
SKIPPED = 77
PANEL = (0, 60, 500, 115)
REFERENCE_TEXTS = "languages/kyr/english/language_reference.txt"
DATABASE = ("addkey: menu\\title\n{\nStart Game\n}\n"
            "addkey: greeting\n{\nHello there\n}\n")
# In the tool window (x, y; boxes x0, y0, x1, y1), with the scripts tab in
# front: the language tree's key "greeting", the text editor, the "Update
# Key" and "File" buttons.
GREETING = (80, 491)
EDITOR_BOX = (350, 462, 485, 540)
UPDATE_KEY = (410, 450)
ENTRIES_FILE = (24, 450)


def screen_box(window, box):
    x, y = window.geometry()[:2]
    return (x + box[0], y + box[1], box[2] - box[0], box[3] - box[1])


def save_database(s, editor, tool, name):
    """"File" -> "Save Language DataBase To File...", the name typed into the
    save dialog (which starts in "languages"), Enter; waits for the file."""
    menu = open_popup(s, tool, ENTRIES_FILE, "the FILE OPTIONS menu", min_width=0)
    tool.key("Down")
    tool.key("Down")
    tool.key("Return")
    kyr_driver.wait_until(lambda: not is_open(s, menu), WINDOW_WAIT, "the FILE OPTIONS menu to close")
    answer_file_dialog(s, editor, "Save File", name)
    s.wait_saved("languages/" + name, timeout=120)


def write_utf16(path, text):
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le"))


def game_texts(path):
    """The keys of a language text file as the game's reader takes them: an
    "addkey:" line, then its block's lines (leading blanks gone) joined by
    single blanks."""
    texts, key, lines = {}, None, None
    for raw in open(path, "rb").read().decode("utf-16").splitlines():
        line = raw.lstrip(" \t")
        if line.startswith("addkey:"):
            key, lines = line[7:].strip(), []
        elif key is not None and line == "{":
            continue
        elif key is not None and line.startswith("}"):
            texts[key] = " ".join(lines).rstrip(" \t")
            key = None
        elif key is not None and line and not line.startswith("/"):
            lines.append(line)
    return texts


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN)):
        print("editor world language skipped: the editor or plugin_world.dll is not built")
        return SKIPPED
    with Session("editor_world_language") as s:
        prepare_world_plugin(s, "maps\\kyr\\level_small")
        s.own_copy(REFERENCE_TEXTS)
        write_utf16(s.path(REFERENCE_TEXTS), DATABASE)

        editor = s.start(EDITOR, expect_title="Kyr Editor|Tool Window")
        main_window, tool = wait_ready(editor)
        choose_plugin(s, tool, PANEL, panel_timeout=120)
        # The tab line shows three tabs: its right arrow scrolls by one
        # until "Scripts and Languages" (the sixth) comes first.
        for _ in range(5):
            click_and_settle(tool, (484, 107), PANEL)
        before = tool.grab()
        tool.click(60, 100)
        s.wait_quiet(tool.area(), changed_from=before, timeout=REDRAW_WAIT, after_input=True)

        # The key "greeting" (collapsed folders first, then the root's keys):
        # its text shows in the text editor.
        empty = tool.grab().crop(EDITOR_BOX)
        tool.click(*GREETING)
        s.wait_quiet(screen_box(tool, EDITOR_BOX), changed_from=empty, timeout=REDRAW_WAIT, after_input=True)
        s.check_reference(tool.grab().crop(EDITOR_BOX), "key_text", max_mean=4.0, max_pixels=300)

        # Typed at the end of the text, written back with "Update Key".
        focus_box(tool, (EDITOR_BOX[2] - 10, EDITOR_BOX[1] + 10), EDITOR_BOX, "the text editor to take the keyboard")
        tool.key("End")
        shown = tool.grab().crop(EDITOR_BOX)
        tool.type(" again")
        s.wait_quiet(screen_box(tool, EDITOR_BOX), changed_from=shown, timeout=REDRAW_WAIT, after_input=True)
        tool.click(*UPDATE_KEY)  # taken before the File button's click that follows

        for name in ("saved_language.txt", "saved_language.xls"):
            save_database(s, editor, tool, name)
        texts = game_texts(s.path("languages/saved_language.txt"))
        if texts.get("greeting") != "Hello there again" or texts.get("menu\\title") != "Start Game":
            raise DriverFailure("mismatch", "the saved database holds %r" % texts)
        book = xlrd.open_workbook(s.path("languages/saved_language.xls"))
        sheet = book.sheet_by_index(0)
        rows = [sheet.row_values(r) for r in range(sheet.nrows)]
        if book.nsheets != 1 or rows != [["menu\\title", "Start Game"], ["greeting", "Hello there again"]]:
            raise DriverFailure("mismatch", "the spreadsheet holds %r" % rows)

        # The text editor has the keyboard (F9 would be typed there): a right
        # press gives it to the 3D view, and Alt+F4 there ends the editor.
        end_editor(editor, main_window)
        print("editor world language passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
