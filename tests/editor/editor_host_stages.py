#!/usr/bin/python3
"""The editor as a program, driven from outside: a run folder whose "system"
holds the drawing test plug-in. The splash gives way to the main window
"Kyr Editor" and the tool window at their stored places; a click on START
opens the plug-in menu, and choosing the plug-in shows its description;
a key on the main window reaches the plug-in, whose warning reaches the
log; a drag of the main window's corner stops at 800 x 540 and keys still
reach the plug-in afterwards; F9 ends the program with exit code 0 and the
places saved; a second start puts the windows where the first one left them.
Skipped (77) without the editor or its test plug-ins.

What the plug-in draws into "3D View" and the log page's row colours are
read back by the in-process tests: under Wine 8 on Xvfb the X screen shows
the main window's client area black once the device has presented into it
(neither the present into the view's child window nor the GDI pages reach
the screen there).
"""
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
from editor_windows import (EXPECT_TITLE, WINDOW_WAIT, end_editor, is_open, keys_to_view, open_popup,  # noqa: E402
                            wait_ready)
from kyr_driver import DriverFailure, Session  # noqa: E402

EDITOR = "bin/kyr_editor.exe"
PLUGIN = "bin/kyr_editor_testplugin_draw.dll"
SETTINGS = "config/kyr_editor.txt"
SKIPPED = 77


def main_window_place(s):
    """The main window's stored "left top width height"."""
    text = open(s.path(SETTINGS), "rb").read().decode("utf-16")
    m = re.search(r"addkey: main_window\s*\{\s*str: ([-\d]+) ([-\d]+) (\d+) (\d+)", text)
    if not m:
        raise DriverFailure("missing-file", "no main window place in %s" % SETTINGS)
    return tuple(int(v) for v in m.groups())


def log_has(program, pattern):
    return any(re.search(pattern, line) for line in kyr_driver.log_lines(program.log_path()))


def near(a, b, slack=40):
    return abs(a - b) <= slack


def check_idle_sign(editor):
    """The editor took every mark the driver clicked after its inputs (its
    windows were under the pointer each time) and said so in its sign."""
    sign = editor.idle_sign
    if sign is None:  # the driver was told to leave the sign out
        return
    if sign.sent == 0:
        raise DriverFailure("mismatch", "no wait after an input used the editor's idle sign")
    if not kyr_driver.wait_a_while(lambda: sign.marks() == sign.sent, 60, "the editor's sign to count every mark"):
        raise DriverFailure("mismatch", "the editor's sign counts %s of the %d marks sent" % (sign.marks(), sign.sent))


def main():
    run = kyr_driver.run_folder()
    if not all(os.path.exists(os.path.join(run, *p.split("/"))) for p in (EDITOR, PLUGIN)):
        print("editor host stages skipped: the editor or its test plug-ins are not built")
        return SKIPPED
    with Session("editor_host_stages") as s:
        # The drawing plug-in alone in "system": the menu's first entry.
        shutil.rmtree(s.path("system"), ignore_errors=True)
        os.makedirs(s.path("system"))
        shutil.copy(s.path(PLUGIN), s.path("system/draw.dll"))

        editor = s.start(EDITOR, expect_title=EXPECT_TITLE)
        # The splash shows first, with the main window's title.
        editor.wait_window(title="^Kyr Editor$", timeout=240)
        main, tool = wait_ready(editor)
        x, y, w, h = main.geometry()
        if not (near(x, 100) and near(y, 100)):
            raise DriverFailure("mismatch", "main window at %d, %d, not at its stored 100, 100" % (x, y))
        tx, ty, tw, th = tool.geometry()
        if not (near(tx, 1010) and near(ty, 100)):
            raise DriverFailure("mismatch", "tool window at %d, %d, not at its stored 1010, 100" % (tx, ty))
        s.screenshot("editor_host_01_started")

        # START (bottom left of the tool window), then the first entry.
        strip = (tx, ty + th - 44, tw, 40)
        before = s.screen.grab(strip)
        menu = open_popup(s, tool, (40, th - 14), "the plug-in menu", min_width=0)
        tool.key("Down")
        tool.key("Return")
        kyr_driver.wait_until(lambda: not is_open(s, menu), WINDOW_WAIT, "the plug-in menu to close")
        # The plug-in's description appears at the bottom of the tool window.
        # (What it draws is read back by the in-process tests: under Wine 8
        # a present into the 3D view's child window does not reach the X
        # screen.)
        s.wait_region(strip, changed_from=before, timeout=120)
        s.screenshot("editor_host_02_plugin_chosen")

        # A key on the main window reaches the plug-in, which answers with a
        # warning (its row colour on the log page is read back in-process:
        # the X screen shows none of the main window's client area once the
        # device has presented into it).
        # A key that comes before the busy editor has taken the click goes
        # to the window that had the keyboard: both again until the line
        # comes.
        keys_to_view(main, ["k"], lambda: log_has(editor, r"Drawing Plugin: key 75"), "the plug-in's key 75 line",
                     button=1)

        # A drag of the main window's bottom-right corner far inwards stops
        # at 800 x 540, and the editor goes on taking keys afterwards.
        main.drag((w - 2, h - 2), (w - 300, h - 200))
        kyr_driver.wait_until(lambda: main.geometry()[2:] == (800, 540), 120, "the main window at 800 x 540")
        keys_to_view(main, ["j"], lambda: log_has(editor, r"Drawing Plugin: key 74"), "the plug-in's key 74 line",
                     button=1, place=(400, 270))
        s.screenshot("editor_host_03_dragged")
        check_idle_sign(editor)

        # F9 on the main window ends the program (exit code 0, log closed)
        # with the places saved.
        end_editor(editor, main, key="F9", button=1)
        place = main_window_place(s)

        again = s.start(EDITOR, expect_title=EXPECT_TITLE)
        main, _ = wait_ready(again)
        x2, y2, _, _ = main.geometry()
        if not (near(x2, place[0]) and near(y2, place[1])):
            raise DriverFailure("mismatch", "restarted at %d, %d, not at the saved %d, %d" % (x2, y2, place[0], place[1]))
        end_editor(again, main, button=1)
    print("editor host stages passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
