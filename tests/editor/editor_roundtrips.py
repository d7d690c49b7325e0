#!/usr/bin/python3
"""Editor round trips: the driver starts kyr_editor in a fresh run folder,
chooses a plug-in through the editor's menu, edits by real input, saves,
and the test loads what was saved with the game's own reader.

Each plug-in adds one round trip: a function round_trip_<plugin>(session,
editor, window) appended to ROUND_TRIPS; its optional attribute `prepare`
(a function of the session) sets up the run folder before the editor starts.
A round trip may end the editor itself. Without plug-in round trips the
frame checks only the editor's own start and end: its main window shows,
closing it ends the program with exit code 0, its log is closed and it
saved its settings. Without the editor the test is skipped (exit code 77).

    editor_roundtrips.py [--list] [--only NAME]
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
import kyr_driver  # noqa: E402
from editor_gui_roundtrip import round_trip_gui  # noqa: E402
from editor_windows import EXPECT_TITLE, end_editor, wait_ready  # noqa: E402
from kyr_driver import Session  # noqa: E402

EDITOR = "bin/kyr_editor.exe"
SETTINGS = "config/kyr_editor.txt"
SKIPPED = 77

# Round trips of the plug-ins, in the order they run.
ROUND_TRIPS = [round_trip_gui]


def start_editor(s):
    """Starts the editor and waits until it has booted; returns the program
    and its main window."""
    editor = s.start(EDITOR, expect_title=EXPECT_TITLE)
    window, _ = wait_ready(editor)
    return editor, window


def close_editor(s, editor, window):
    """Closes the editor as a user does (Alt+F4 on its main window) unless
    it has ended already, and checks that it saved its settings."""
    if editor.running():
        end_editor(editor, window)
    else:
        editor.check_ended(0)
    s.wait_file(SETTINGS, timeout=60)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", action="store_true", help="list the round trips")
    parser.add_argument("--only", help="run only the round trip of this name")
    opts = parser.parse_args(argv)
    trips = [t for t in ROUND_TRIPS if not opts.only or t.__name__ == opts.only]
    if opts.list:
        for t in ROUND_TRIPS:
            print(t.__name__)
        return 0
    if not os.path.exists(os.path.join(kyr_driver.run_folder(), *EDITOR.split("/"))):
        print("editor round trips skipped: %s is not built" % EDITOR)
        return SKIPPED
    if not ROUND_TRIPS:
        with Session("editor_frame") as s:
            editor, window = start_editor(s)
            s.screenshot("editor_00_frame", window)
            close_editor(s, editor, window)
        print("editor round trips: no plug-in round trip yet; the editor starts and ends cleanly")
        return 0
    for trip in trips:
        with Session("editor_" + trip.__name__) as s:
            if getattr(trip, "prepare", None):
                trip.prepare(s)
            editor, window = start_editor(s)
            trip(s, editor, window)
            close_editor(s, editor, window)
        print("editor round trip %s passed" % trip.__name__)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
