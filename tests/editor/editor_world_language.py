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
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
import xlrd  # noqa: E402
from editor_windows import choose_plugin, prepare_world_plugin  # noqa: E402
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


def save_database(s, tool, name):
    """"File" -> "Save Language DataBase To File...", the name typed into the
    save dialog (which starts in "languages"), Enter; waits for the file."""
    shown = {w.xid for w in s.screen.windows()}
    tool.click(*ENTRIES_FILE)
    kyr_driver.wait_until(lambda: [w for w in s.screen.windows() if w.xid not in shown] or None, 20,
                          "the FILE OPTIONS menu")
    tool.key("Down")
    tool.key("Down")
    tool.key("Return")
    dialog = kyr_driver.wait_until(
        lambda: [w for w in s.screen.windows(title="^Save File$") if w.xid not in shown] or None, 30,
        "the save dialog")[0]
    time.sleep(0.8)
    dialog.type(name)
    dialog.key("Return")
    s.wait_file("languages/" + name, timeout=30)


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
        tool = editor.wait_window(title="^Tool Window$", timeout=90)
        main_window = editor.wait_window(title="^Kyr Editor$", timeout=10)
        choose_plugin(s, tool, PANEL, panel_timeout=60)
        # The tab line shows three tabs: its right arrow scrolls by one
        # until "Scripts and Languages" (the sixth) comes first.
        for _ in range(5):
            tool.click(484, 107)
            time.sleep(0.3)
        before = tool.grab()
        tool.click(60, 100)
        kyr_driver.wait_until(lambda: not kyr_driver.compare_images(tool.grab(), before).ok or None, 20,
                              "the scripts tab shown")

        # The key "greeting" (collapsed folders first, then the root's keys):
        # its text shows in the text editor.
        empty = tool.grab().crop(EDITOR_BOX)
        tool.click(*GREETING)
        s.wait_region(screen_box(tool, EDITOR_BOX), changed_from=empty, timeout=20)
        time.sleep(0.5)
        s.check_reference(tool.grab().crop(EDITOR_BOX), "key_text", max_mean=4.0, max_pixels=300)

        # Typed at the end of the text, written back with "Update Key".
        tool.click(EDITOR_BOX[2] - 10, EDITOR_BOX[1] + 10)
        tool.key("End")
        shown = tool.grab().crop(EDITOR_BOX)
        tool.type(" again")
        s.wait_region(screen_box(tool, EDITOR_BOX), changed_from=shown, timeout=20)
        tool.click(*UPDATE_KEY)  # taken before the File button's click that follows

        for name in ("saved_language.txt", "saved_language.xls"):
            save_database(s, tool, name)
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
        mw, mh = main_window.geometry()[2:]
        main_window.click(mw // 2, mh // 2, button=3)
        time.sleep(0.5)
        editor.close(timeout=60, window=main_window)
        print("editor world language passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
