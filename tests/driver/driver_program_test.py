#!/usr/bin/python3
"""The driver on programs that exist: the main job's platform check, a
console tool's usage text, real typing and clicking into a window of our
test program read back from the file it writes, and the failures a driver
must report without hanging (no window, a hang, a crash, a modal message
box)."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
# The cases below time the driver's own bounds: unstretched.
os.environ["KYR_DRIVER_WAIT_SCALE"] = "1"
import kyr_driver  # noqa: E402
from kyr_driver import DriverFailure, Session  # noqa: E402

TEST_WINDOW = "bin/driver_test_window.exe"
TITLE = "^Driver Test Window$"
BACKGROUND = (0x20, 0x80, 0xC0)  # the test window's background, the platform check's clear colour


def client_origin(w):
    """The top-left corner of the test window's client area within its X
    window: the first pixel of the background colour (the edit sits 10
    pixels inside). Without a window manager Wine draws the frame itself
    into unmanaged windows, so the corner is not (0, 0) there."""
    return kyr_driver.wait_until(lambda: w.find_colour(BACKGROUND), 5, "the test window's background")


class Programs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.screen = kyr_driver.Screen()

    @classmethod
    def tearDownClass(cls):
        cls.screen.close()

    def session(self, name):
        return Session("driver_" + name, screen=self.screen)

    def expect_failure(self, name, kind, body, within):
        """Runs body(session) and checks that it fails with `kind` in under
        `within` seconds, the program killed and the artifacts saved."""
        began = time.monotonic()
        with self.assertRaises(DriverFailure) as caught:
            with self.session(name) as s:
                body(s)
        elapsed = time.monotonic() - began
        self.assertEqual(caught.exception.kind, kind, str(caught.exception))
        self.assertLess(elapsed, within, "the driver took too long to give up")
        for p in s.programs:
            self.assertFalse(p.running(), "%s still runs" % p.name)
        artifacts = s.artifacts
        self.assertTrue(os.path.exists(os.path.join(artifacts, "failure.txt")))
        self.assertTrue(any(n.startswith("screen_") for n in os.listdir(artifacts)), os.listdir(artifacts))
        self.assertTrue(any(n.endswith(".stderr.txt") for n in os.listdir(artifacts)), os.listdir(artifacts))
        return str(caught.exception)

    def test_main_job_platform_check(self):
        with self.session("main_job") as s:
            p = s.start("bin/core_platform_tests.exe", ["--gtest_filter=Platform*"])
            self.assertEqual(p.wait_exit(timeout=60), 0, p.stdout())
            out = p.stdout()
            self.assertIn("[       OK ] PlatformSmoke.Direct3D9ClearAndReadBack", out)
            self.assertIn("[  PASSED  ]", out)
            self.assertIsNone(p.crash_report())

    def test_console_tool_usage_and_exit_code(self):
        with self.session("tool_usage") as s:
            p = s.start("bin/tool_unpacker.exe")
            code = p.wait_exit(timeout=30)
            p.check_ended(expect_code=0)  # and its log was closed
            self.assertEqual(p.wait_log_line(r"^Core Systems Initialized$", timeout=5), "Core Systems Initialized")
            self.assertEqual(code, 0)
            out = p.stdout()
            self.assertIn("usage:", out)
            self.assertIn("tool_unpacker packagename -r startingfolder", out)
            self.assertEqual(os.listdir(s.path("save")), [])

    def test_typing_clicking_and_reading_back(self):
        with self.session("typing") as s:
            p = s.start(TEST_WINDOW, ["--out", "typed.txt"])
            w = p.wait_window(title=TITLE, timeout=20)
            # The window's place as the driver reads it over its Xlib
            # connection is the one xdotool gives.
            out = s.screen.xdotool("getwindowgeometry", "--shell", w.xid)
            values = dict(line.split("=", 1) for line in out.split() if "=" in line)
            self.assertEqual(s.screen.window_geometry(w.xid),
                             tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")))
            # The background colour, read back from the screen.
            x, y, width, height = w.geometry()
            cx, cy = client_origin(w)
            self.assertEqual(w.pixel(cx + 200, cy + 200), BACKGROUND)
            edit = (x + cx + 10, y + cy + 10, 300, 24)
            empty = s.screen.grab(edit)
            w.type("world")
            s.wait_region(edit, changed_from=empty, timeout=5)
            w.key("Home")
            w.type("Hello, ")
            w.key("End")
            w.type(" #1 (A-Z)")
            # The edit's text as it looks; a quarter of the size, so that the
            # blinking caret changes at most a few pixels.
            s.check_reference(w.grab(), "typed_window", size=(width // 4, height // 4), max_pixels=8)
            w.key("shift+Home", "ctrl+c", "End", "ctrl+v")
            s.screenshot("typing", w)
            p.close()
            s.wait_file("typed.txt", timeout=5)
            typed = s.read_text("typed.txt")
            # A window that is gone reads as none (no X error ends the
            # driver), and its geometry fails as xdotool's always did.
            kyr_driver.wait_until(lambda: s.screen.window_geometry(w.xid) is None, 20, "the window to go")
            with self.assertRaises(DriverFailure):
                w.geometry()
        self.assertEqual(typed, "Hello, world #1 (A-Z)" * 2)

    def test_mouse_click_places_the_caret(self):
        with self.session("clicking") as s:
            p = s.start(TEST_WINDOW, ["--out", "clicked.txt"])
            w = p.wait_window(title=TITLE, timeout=20)
            cx, cy = client_origin(w)
            w.type("tail")
            w.click(cx + 14, cy + 22)    # inside the left edge of the edit (10, 10, 300 x 24)
            w.type("head ")
            w.click(cx + 200, cy + 150)  # the background: the edit keeps its text
            p.close()
            self.assertEqual(s.read_text("clicked.txt"), "head tail")

    def test_drag_and_wheel(self):
        with self.session("drag_wheel") as s:
            p = s.start(TEST_WINDOW, ["--out", "dragged.txt", "--wheel", "wheel.txt"])
            w = p.wait_window(title=TITLE, timeout=20)
            cx, cy = client_origin(w)
            w.type("select me")
            w.drag((cx + 300, cy + 22), (cx + 12, cy + 22))  # from past the text's end to its start: all
            w.type("Z")
            w.wheel(cx + 200, cy + 150, 3)  # away from the user: +3
            w.wheel(cx + 200, cy + 150, -1)
            p.close()
            self.assertEqual(s.read_text("dragged.txt"), "Z")
            self.assertEqual(s.read_text("wheel.txt"), "2")

    # Programs that misbehave: (case, switches, what the test does with it,
    # the failure kind, seconds the driver may take, words the report holds).
    MISBEHAVING = [
        ("exit_code", ["--exit-code", "3"], lambda p: (p.wait_window(title=TITLE), p.close()),
         "exit-code", 30, "exit code 3"),
        ("hang_no_window", ["--hang"], lambda p: p.wait_window(title=TITLE, timeout=3),
         "no-window", 15, "showed no window"),
        ("hang_timeout", ["--hang"], lambda p: p.wait_exit(timeout=2),
         "timeout", 15, "did not end within 2.0 s"),
        ("crash", ["--crash"], lambda p: p.wait_window(title=TITLE),
         "crashed", 30, "Unhandled page fault"),
        ("message_box", ["--message-box"], lambda p: p.wait_window(title=TITLE, timeout=4),
         "message-box", 20, "'Driver Test Error'"),
        ("box_on_close", ["--box-on-close"], lambda p: (p.wait_window(title=TITLE), p.close(timeout=3)),
         "message-box", 30, "'Driver Test Question'"),
    ]

    def test_misbehaving_programs_are_reported_and_ended(self):
        for case, switches, action, kind, within, words in self.MISBEHAVING:
            with self.subTest(case):
                message = self.expect_failure(case, kind, lambda s: action(s.start(TEST_WINDOW, switches)), within)
                self.assertIn(words, message)

    def test_start_time_beside_wine_floor(self):
        kyr_driver.start_time(rounds=3, screen=self.screen)


if __name__ == "__main__":
    unittest.main(verbosity=2)
