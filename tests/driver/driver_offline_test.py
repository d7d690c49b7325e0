#!/usr/bin/python3
"""The driver's parts that need no display. The image comparison: a picture
matches itself, a single changed pixel stays within the tolerance, a changed
region fails and the report names the region and where the difference is; a
failing check saves both pictures side by side. Fresh run folders: nothing
an earlier run wrote leaks into the next one. The waits: an input sent
again until its sign comes, a screen box settling, a file written, each
failing at its bound; the wait log. The editor drivers' tab clicks. The
walk's table of CTest entries, a later entry's start save and its quick
load's wait and the war priest's looks by boxes."""
import os
import re
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "editor"))
import kyr_driver  # noqa: E402
from kyr_driver import Image, ImageDraw, compare_images  # noqa: E402


def sample():
    """A 160 x 120 picture with a gradient, a box and a line, as a screen has."""
    image = Image.new("RGB", (160, 120))
    image.putdata([(x, y * 2, (x + y) % 256) for y in range(120) for x in range(160)])
    draw = ImageDraw.Draw(image)
    draw.rectangle((20, 20, 60, 50), fill=(200, 40, 40))
    draw.line((0, 100, 159, 100), fill=(255, 255, 255))
    return image


class CompareImages(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.png = os.path.join(self.folder.name, "sample.png")
        sample().save(self.png)

    def tearDown(self):
        self.folder.cleanup()

    def test_the_same_png_matches_itself(self):
        result = compare_images(self.png, self.png)
        self.assertTrue(result.ok, str(result))
        self.assertEqual(result.count, 0)
        self.assertEqual(result.mean, (0.0, 0.0, 0.0))

    def test_one_changed_pixel_passes_within_tolerance(self):
        changed = sample()
        changed.putpixel((80, 60), (255, 0, 255))
        result = compare_images(changed, self.png)
        self.assertTrue(result.ok, str(result))
        self.assertEqual(result.count, 1)
        self.assertEqual(result.first, (80, 60))

    def test_a_changed_region_fails_and_is_named(self):
        changed = sample()
        ImageDraw.Draw(changed).rectangle((100, 30, 139, 59), fill=(0, 255, 0))
        result = compare_images(changed, self.png, region_name="status panel")
        self.assertFalse(result.ok)
        self.assertEqual(result.count, 40 * 30)
        self.assertEqual(result.box, (100, 30, 40, 30))
        self.assertEqual(result.first, (100, 30))
        self.assertIn("status panel", str(result))
        self.assertIn("100,30 40x30", str(result))

    def test_a_region_check_sees_only_its_region(self):
        changed = sample()
        ImageDraw.Draw(changed).rectangle((100, 30, 139, 59), fill=(0, 255, 0))
        self.assertTrue(compare_images(changed, self.png, region=(0, 0, 90, 120)).ok)
        result = compare_images(changed, self.png, region=(90, 0, 70, 120))
        self.assertFalse(result.ok)
        self.assertEqual(result.box, (10, 30, 40, 30))
        self.assertIn("90,0 70x120", str(result))

    def test_tolerances(self):
        # A faint change everywhere: under the pixel threshold, over the mean.
        faint = sample().point(lambda v: min(255, v + 6))
        self.assertTrue(compare_images(faint, self.png, max_mean=8).ok)
        self.assertFalse(compare_images(faint, self.png, max_mean=2).ok)
        # A few strong pixels: within the count, then over it.
        spots = sample()
        for x in range(5):
            spots.putpixel((10 + x * 10, 5), (255, 255, 0))
        self.assertFalse(compare_images(spots, self.png, max_pixels=4).ok)
        self.assertTrue(compare_images(spots, self.png, max_pixels=5).ok)

    def test_find_colour(self):
        image = sample()
        self.assertEqual(kyr_driver.find_colour(image, (200, 40, 40)), (20, 20))
        image.putpixel((30, 10), (200, 40, 41))  # near is not the colour
        self.assertEqual(kyr_driver.find_colour(image, (200, 40, 40)), (20, 20))
        image.putpixel((90, 10), (200, 40, 40))
        self.assertEqual(kyr_driver.find_colour(image, (200, 40, 40)), (90, 10))
        self.assertIsNone(kyr_driver.find_colour(image, (1, 2, 3)))

    def test_different_sizes_fail_with_both_sizes(self):
        small = sample().crop((0, 0, 100, 100))
        result = compare_images(small, self.png)
        self.assertFalse(result.ok)
        self.assertIn("100x100", str(result))
        self.assertIn("160x120", str(result))

    def test_a_failing_check_saves_the_pictures_side_by_side(self):
        session = kyr_driver.Session.__new__(kyr_driver.Session)
        session.artifacts = os.path.join(self.folder.name, "artifacts")
        changed = sample()
        ImageDraw.Draw(changed).rectangle((0, 0, 9, 9), fill=(0, 0, 255))
        with self.assertRaises(kyr_driver.DriverFailure) as caught:
            session.check_images(changed, self.png, "corner")
        self.assertEqual(caught.exception.kind, "mismatch")
        self.assertIn("corner", str(caught.exception))
        for suffix in ("actual", "reference", "side_by_side"):
            self.assertTrue(os.path.exists(os.path.join(session.artifacts, "corner_%s.png" % suffix)), suffix)
        with Image.open(os.path.join(session.artifacts, "corner_side_by_side.png")) as pair:
            self.assertEqual(pair.size, (160 * 3 + 8, 120))
            self.assertEqual(pair.getpixel((5, 5)), (0, 0, 255))          # actual
            self.assertEqual(pair.getpixel((164 + 5, 5)), sample().getpixel((5, 5)))  # reference
            self.assertEqual(pair.getpixel((328 + 5, 5)), (255, 0, 0))   # difference marked


class DamagedInput(unittest.TestCase):
    """Seeded mutations of the files the driver reads: a reference picture
    and a program's HTML log. Each gives a result or a DriverFailure, never
    another error, within a bounded time."""
    ROUNDS = 300

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def mutate(self, rng, data):
        data = bytearray(data)
        for _ in range(rng.randint(1, 8)):
            what = rng.randrange(4)
            at = rng.randrange(len(data)) if data else 0
            if what == 0 and data:
                data[at] = rng.randrange(256)
            elif what == 1:
                data[at:at] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 16)))
            elif what == 2:
                del data[at:at + rng.randint(1, 64)]
            else:
                data = data[:at]
        return bytes(data)

    def test_damaged_reference_pictures(self):
        import io
        import random
        import time
        buffer = io.BytesIO()
        sample().save(buffer, "PNG")
        good = buffer.getvalue()
        rng = random.Random(53)
        path = os.path.join(self.folder.name, "ref.png")
        began = time.monotonic()
        for _ in range(self.ROUNDS):
            with open(path, "wb") as f:
                f.write(self.mutate(rng, good))
            try:
                compare_images(sample(), path)
            except kyr_driver.DriverFailure as failure:
                self.assertEqual(failure.kind, "bad-image")
        self.assertLess(time.monotonic() - began, 60)

    def test_damaged_logs(self):
        import random
        import time
        log = ("\ufeff<html><body>\r\n<td>Core Systems Initialized</td>\r\n<b>&nbsp;loaded</b>\r\n"
               "</body></html>\r\n").encode("utf-16-le")
        rng = random.Random(53)
        path = os.path.join(self.folder.name, "game.htm")
        began = time.monotonic()
        for _ in range(self.ROUNDS):
            with open(path, "wb") as f:
                f.write(self.mutate(rng, log))
            for line in kyr_driver.log_lines(path):
                self.assertIsInstance(line, str)
        with open(path, "wb") as f:
            f.write(log)
        self.assertEqual(kyr_driver.log_lines(path), ["Core Systems Initialized", "loaded"])
        self.assertEqual(kyr_driver.log_lines(os.path.join(self.folder.name, "none.htm")), [])
        self.assertLess(time.monotonic() - began, 60)


class RunFolders(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.source = os.path.join(self.folder.name, "run")
        for rel, text in (("bin/game.exe", "program"), ("textures/a.tga", "texture"),
                          ("logs/game.htm", "an old log"), ("save/slot1.sav", "an old save"),
                          ("config/game.config.txt", "written by a run"), ("screenshots/s.png", "old")):
            path = os.path.join(self.source, *rel.split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)

    def tearDown(self):
        self.folder.cleanup()

    def test_written_folders_start_with_only_what_the_sources_ship(self):
        dest = os.path.join(self.folder.name, "fresh")
        kyr_driver.prepare_run_folder(dest, self.source)
        for name in ("logs", "save", "screenshots"):
            self.assertEqual(os.listdir(os.path.join(dest, name)), [], name)
        shipped = sorted(os.listdir(os.path.join(kyr_driver.ROOT, "data", "config")))
        self.assertEqual(sorted(os.listdir(os.path.join(dest, "config"))), shipped)
        self.assertNotIn("game.config.txt", shipped)

    def test_content_is_linked_and_written_folders_are_not(self):
        dest = os.path.join(self.folder.name, "fresh")
        kyr_driver.prepare_run_folder(dest, self.source)
        original = os.stat(os.path.join(self.source, "textures", "a.tga"))
        linked = os.stat(os.path.join(dest, "textures", "a.tga"))
        self.assertEqual((original.st_dev, original.st_ino), (linked.st_dev, linked.st_ino))
        with open(os.path.join(dest, "logs", "game.htm"), "w") as f:
            f.write("this run's log")
        again = os.path.join(self.folder.name, "again")
        kyr_driver.prepare_run_folder(again, self.source)
        self.assertEqual(os.listdir(os.path.join(again, "logs")), [])
        with open(os.path.join(self.source, "logs", "game.htm")) as f:
            self.assertEqual(f.read(), "an old log")

    def test_a_missing_run_folder_is_reported(self):
        with self.assertRaises(kyr_driver.DriverFailure) as caught:
            kyr_driver.prepare_run_folder(os.path.join(self.folder.name, "x"), os.path.join(self.folder.name, "none"))
        self.assertEqual(caught.exception.kind, "missing-file")


class FakeScreen(kyr_driver.Screen):
    """Grabs that come from a list of pictures, the last one for ever."""

    def __init__(self, pictures):  # no display, no slot

        self.pictures = list(pictures)

    def grab(self, box=None):
        return self.pictures.pop(0) if len(self.pictures) > 1 else self.pictures[0]


class PixelCounts(unittest.TestCase):
    """The walk's counts of a box's pixels near a colour or above a level
    agree with a look at every pixel, at the tolerance's edges too."""

    def test_the_table_counts_agree_with_each_pixel(self):
        import game_program as game
        image = sample()
        pixels = list(image.getdata())
        for colour, tolerance in [((200, 40, 40), 0), ((200, 40, 40), 20), ((80, 120, 200), 24), ((0, 0, 0), 60)]:
            expected = sum(1 for p in pixels if game.near(p, colour, tolerance))
            self.assertEqual(game.count_near(image, colour, tolerance), expected, (colour, tolerance))
        self.assertEqual(game.count_where(image, [game.ABOVE_180] * 3), sum(1 for p in pixels if min(p) > 180))
        self.assertEqual(game.count_near(image, (200, 40, 40), 0), 41 * 31, "the box of the sample alone")


class FakeTabLine:
    """A window that is a tab line as the editor draws it: three tabs 100
    pixels wide on the line's background, the shown one filled, each with a
    dark label; a click shows its tab `delay` seconds later (a busy editor)."""

    def __init__(self, shown, delay=0.0):
        self.shown, self.delay, self.clicks, self.due = shown, delay, [], None
        self.screen = self
        self.programs_with_signs = []  # no program writes an idle sign here

    idle_sign = kyr_driver.Screen.idle_sign

    def picture(self):
        if self.due and time.monotonic() >= self.due[0]:
            self.shown, self.due = self.due[1], None
        image = Image.new("RGB", (300, 40), (190, 190, 190))
        draw = ImageDraw.Draw(image)
        draw.rectangle((self.shown * 100 + 2, 14, self.shown * 100 + 97, 39), fill=(206, 206, 206))
        for tab in range(3):
            draw.rectangle((tab * 100 + 30, 22, tab * 100 + 70, 27), fill=(0, 0, 0) if tab == self.shown else (100,) * 3)
        return image

    def grab(self, box=None):
        x, y, w, h = box or (0, 0, 300, 40)
        return self.picture().crop((x, y, x + w, y + h))

    def area(self, box=None):
        return (0, 0, 300, 40) if box is None else (box[0], box[1], box[2] - box[0], box[3] - box[1])

    def click(self, x, y):
        self.clicks.append((x, y))
        self.due = (time.monotonic() + self.delay, x // 100)

    def wait_quiet(self, box, quiet=0.8, timeout=60, changed_from=None, after_input=False, **tolerance):
        return kyr_driver.Screen.wait_quiet(self, box, 0.1, timeout, changed_from, after_input, **tolerance)


class TabClicks(unittest.TestCase):
    """The editor drivers read which tab a tab line shows from its pixels:
    a click on the shown tab waits for no change, a click on another waits
    until the line shows it (not for any change, nor a fixed bound)."""

    def test_the_shown_tab_is_read_from_the_line(self):
        import editor_windows
        line = FakeTabLine(shown=1)
        self.assertEqual([editor_windows.tab_shown(line, (x, 25)) for x in (50, 150, 250)], [False, True, False])
        self.assertEqual([editor_windows.tab_shown(line, (x, 25)) for x in (130, 170)], [True, True],
                         "the label's ink aside")

    def test_a_click_waits_for_its_tab_to_show_and_the_shown_one_for_nothing(self):
        import editor_windows
        line = FakeTabLine(shown=0, delay=0.6)
        began = time.monotonic()
        editor_windows.click_tab(line, (50, 25))
        self.assertLess(time.monotonic() - began, 2.0, "no wait for a change that cannot come")
        editor_windows.click_tab(line, (250, 25))
        self.assertGreaterEqual(time.monotonic() - began, 0.6, "the late redraw waited for")
        self.assertEqual(line.shown, 2)
        self.assertTrue(editor_windows.tab_shown(line, (250, 25)))
        self.assertEqual(line.clicks, [(50, 25), (250, 25)], "one click each: none left out, none sent again")


class Waits(unittest.TestCase):
    """The waits that end slow steps: an input sent again while its sign has
    not come, a screen box settling, a file written; each fails at its bound."""

    def session(self, pictures):
        s = kyr_driver.Session.__new__(kyr_driver.Session)
        s.screen = FakeScreen(pictures)
        return s

    def test_retry_until_sends_again_until_the_sign_comes(self):
        sent = []
        got = kyr_driver.retry_until(lambda: sent.append(1), lambda: len(sent) >= 3 and "taken", 10, "a click",
                                     patience=0.05)
        self.assertEqual((got, len(sent)), ("taken", 3))

    def test_retry_until_fails_at_its_bound_with_the_tries(self):
        sent = []
        with self.assertRaises(kyr_driver.DriverFailure) as caught:
            kyr_driver.retry_until(lambda: sent.append(1), lambda: False, 0.4, "the menu", patience=0.05)
        self.assertEqual(caught.exception.kind, "timeout")
        self.assertIn("the menu not within 0.4 s (%d tries)" % len(sent), str(caught.exception))
        self.assertGreater(len(sent), 1)

    def test_a_wait_looks_often_at_first_then_seldom_and_last_at_its_bound(self):
        looks = []

        def look(after):
            looks.append(time.monotonic())
            return looks[-1] - looks[0] >= after
        kyr_driver.wait_until(lambda: look(0.03), 5, "a quick sign")
        self.assertLess(looks[-1] - looks[0], 0.15, "a quick condition answers at once")
        looks.clear()
        with self.assertRaises(kyr_driver.DriverFailure) as caught:
            kyr_driver.wait_until(lambda: look(99), 2.0, "a slow sign")
        self.assertIn("a slow sign not within 2.0 s", str(caught.exception))
        gaps = [b - a for a, b in zip(looks, looks[1:])]
        self.assertLess(gaps[0], 0.1)
        self.assertLess(max(gaps), kyr_driver.POLL_MAX + 0.15)
        # Twenty looks a second at a fixed pace would be forty.
        self.assertLess(len(looks), 20)
        self.assertGreaterEqual(looks[-1] - looks[0], 2.0 - 0.01, "the last look comes at the bound")

    def test_the_wait_log_says_how_each_wait_ended_and_the_report_finds_the_bound_ones(self):
        sys.path.insert(0, os.path.dirname(kyr_driver.__file__))
        import wait_report
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "waits.txt")
            os.environ["KYR_WAIT_LOG"] = path
            try:
                kyr_driver.wait_until(lambda: True, 5, "a sign\tthat is there")
                with self.assertRaises(kyr_driver.DriverFailure):
                    kyr_driver.wait_until(lambda: False, 0.2, "a sign that never comes")
                sent = []
                kyr_driver.retry_until(lambda: sent.append(1), lambda: len(sent) >= 2, 10, "a click", patience=0.05)
                kyr_driver.pause(0.05, "a moment")
                with self.assertRaises(ZeroDivisionError):
                    kyr_driver.wait_until(lambda: 1 / 0, 5, "a broken look")
            finally:
                del os.environ["KYR_WAIT_LOG"]
            with open(path, "a") as f:
                f.write("a torn line\n")
            records = wait_report.read_log(path)
        got = [(r["what"], r["depth"], r["ended"]) for r in records]
        self.assertEqual(got, [("a sign that is there", 0, "condition"), ("a sign that never comes", 0, "bound"),
                               ("a click", 1, "bound"), ("a click", 1, "condition"), ("tries: a click", 0, "condition"),
                               ("a moment", 0, "pause"), ("a broken look", 0, "failed")])
        self.assertGreaterEqual(records[1]["seconds"], 0.2)
        self.assertIn("driver_offline_test.py:", records[0]["site"])
        self.assertEqual(records[0]["entry"], os.path.splitext(os.path.basename(sys.argv[0]))[0])
        entries, groups = wait_report.summary(records)
        self.assertEqual([(what, ended, inner) for (_, what, ended, inner), _ in groups][:1],
                         [("a sign that never comes", "bound", False)])
        self.assertEqual(sorted((what, inner) for (_, what, _, inner), _ in groups),
                         [("a click", True), ("a moment", False), ("a sign that never comes", False)])
        self.assertEqual(entries[0][1][0], 5, "waits of their own: the inner ones are not counted twice")

    def test_a_start_that_met_a_replaced_desktop_restarts_wine_only_when_the_desktop_stays(self):
        class RacedProgram(kyr_driver.Program):
            def __init__(self, folder, desktops_left):
                self.name, self.cwd, self.started_again, self.launches = "kyr_editor", folder, 0, 0
                self.left = desktops_left
                self.screen = type("FakeScreen", (), {})()
                self.screen.restarts = 0
                self.screen.desktops = lambda: {"41"} if self.left() else set()
                self.screen.restart_wine = lambda: setattr(self.screen, "restarts", self.screen.restarts + 1)

            def running(self):
                return False

            def _launch(self):
                self.launches += 1
        with tempfile.TemporaryDirectory() as folder:
            os.makedirs(os.path.join(folder, "logs"))
            with open(os.path.join(folder, "logs", "kyr_editor.htm"), "w") as f:
                f.write("<p>CGui_Window: failed to create window (error = 1400)</p>\n")
            ends_soon = time.monotonic() + 0.3
            cases = [("the desktop ends", lambda: time.monotonic() < ends_soon, 0, 0.2),
                     ("the desktop stays", lambda: True, 1, kyr_driver.DESKTOP_END_WAIT)]
            for what, left, restarts, least in cases:
                program = RacedProgram(folder, left)
                began = time.monotonic()
                self.assertTrue(program._start_again_after_desktop_race(), what)
                self.assertEqual((program.launches, program.screen.restarts), (1, restarts), what)
                self.assertGreaterEqual(time.monotonic() - began, least, what)
                self.assertLess(time.monotonic() - began, kyr_driver.DESKTOP_END_WAIT + 1.0, what)
            # Every first-window error of the race starts the program again.
            for code in kyr_driver.DESKTOP_RACE_ERRORS:
                with open(os.path.join(folder, "logs", "kyr_editor.htm"), "w") as f:
                    f.write("<p>CGui_Window: failed to create window (error = %d)</p>\n" % code)
                program = RacedProgram(folder, lambda: False)
                self.assertTrue(program._start_again_after_desktop_race(), code)
            # From the second restart on Wine is restarted whatever the desktop does.
            program = RacedProgram(folder, lambda: False)
            program.started_again = 1
            self.assertTrue(program._start_again_after_desktop_race())
            self.assertEqual(program.screen.restarts, 1)

    def test_wait_quiet_waits_for_a_change_and_the_quiet_after_it(self):
        plain, changed = sample(), sample()
        ImageDraw.Draw(changed).rectangle((80, 20, 140, 80), fill=(0, 200, 0))
        s = self.session([plain, plain, changed])
        image = s.wait_quiet((0, 0, 160, 120), quiet=0.2, timeout=10, changed_from=plain)
        self.assertFalse(compare_images(image, plain).ok)

    def test_wait_quiet_fails_on_a_box_that_keeps_changing(self):
        pictures = []
        for i in range(400):
            image = sample()
            ImageDraw.Draw(image).rectangle((i % 100, 0, i % 100 + 40, 40), fill=(0, 0, 255))
            pictures.append(image)
        with self.assertRaises(kyr_driver.DriverFailure) as caught:
            self.session(pictures).wait_quiet((0, 0, 160, 120), quiet=0.5, timeout=0.3)
        self.assertEqual(caught.exception.kind, "timeout")

    def test_a_failed_region_wait_keeps_both_pictures_and_says_how_they_differ(self):
        plain, changed = sample(), sample()
        ImageDraw.Draw(changed).rectangle((10, 10, 40, 40), fill=(0, 200, 0))
        with tempfile.TemporaryDirectory() as folder:
            s = self.session([changed])
            s.artifacts = folder
            with self.assertRaises(kyr_driver.DriverFailure) as caught:
                s.wait_region((0, 0, 160, 120), matches=plain, timeout=0.3 / kyr_driver.WAIT_SCALE)
            self.assertIn("961 pixels differ", caught.exception.message)
            kept = sorted(os.listdir(folder))
            self.assertEqual(kept, ["region_01_0_0_160x120_last.png", "region_01_0_0_160x120_reference.png"])
            self.assertTrue(compare_images(os.path.join(folder, kept[0]), changed).ok)
            self.assertTrue(compare_images(os.path.join(folder, kept[1]), plain).ok)

    def test_wait_written_waits_for_the_file_and_fails_without_it(self):
        with tempfile.TemporaryDirectory() as folder:
            s = kyr_driver.Session.__new__(kyr_driver.Session)
            s.run = folder
            with open(os.path.join(folder, "a.txt"), "w") as f:
                f.write("done")
            self.assertEqual(s.wait_written("a.txt", quiet=0.1, timeout=10), os.path.join(folder, "a.txt"))
            with self.assertRaises(kyr_driver.DriverFailure):
                s.wait_written("none.txt", quiet=0.1, timeout=0.3)


class SignedProgram:
    """A running program with an idle sign in a temporary file: each mark
    the driver clicks is counted `lag` marks late (0: at once; None: never,
    an old program that writes the file but takes no marks)."""

    def __init__(self, screen, path, written=True, lag=0):
        self.idle_sign = kyr_driver.IdleSign(screen, path)
        self.lag = lag
        if written:
            self.write(0)

    def running(self):
        return True

    def write(self, marks):
        with open(self.idle_sign.path + ".new", "w") as f:
            f.write("marks %d\n" % marks)
        os.replace(self.idle_sign.path + ".new", self.idle_sign.path)


class SignScreen(FakeScreen):
    """A FakeScreen whose programs have idle signs; its clicks are the marks."""

    def __init__(self, pictures, programs=()):
        super().__init__(pictures)
        self.programs_with_signs, self.clicks = list(programs), []

    def xdotool(self, *args, check=True):
        self.clicks.append(args)
        for program in self.programs_with_signs:
            if program.lag is not None and program.idle_sign.sent + 1 > program.lag:
                program.write(program.idle_sign.sent + 1 - program.lag)
        return ""


class IdleSigns(unittest.TestCase):
    """A wait after an input ends shortly after the program's sign says it
    has taken the input and drawn it, and two looks agree; without a sign,
    with a sign that has not come, with a change after it, or for a wait
    that follows no input, only the quiet window ends it."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.folder.name, "00_kyr_editor.idle.txt")

    def tearDown(self):
        self.folder.cleanup()

    def timed_wait(self, pictures, after_input=True, log=None, **program):
        if os.path.exists(self.path):
            os.remove(self.path)
        screen = SignScreen(pictures)
        screen.programs_with_signs = [SignedProgram(screen, self.path, **program)]
        began = time.monotonic()
        if log:
            os.environ["KYR_WAIT_LOG"] = log
        try:
            screen.wait_quiet((0, 0, 160, 120), quiet=0.8, timeout=10, after_input=after_input)
        finally:
            os.environ.pop("KYR_WAIT_LOG", None)
        return time.monotonic() - began, screen

    def test_the_sign_ends_the_wait_and_the_quiet_window_stays_for_the_rest(self):
        sys.path.insert(0, os.path.dirname(kyr_driver.__file__))
        import wait_report
        plain, changed = sample(), sample()
        ImageDraw.Draw(changed).rectangle((80, 20, 140, 80), fill=(0, 200, 0))
        cases = [  # (what, pictures, after_input, program, how the wait log says it ended, marks clicked)
            ("the sign has come", [plain], True, {}, "sign", 1),
            ("a program that writes no sign", [plain], True, {"written": False}, "condition", 0),
            ("a mark not (yet) counted", [plain], True, {"lag": 1}, "condition", 1),
            ("a program that takes no marks", [plain], True, {"lag": None}, "condition", 1),
            ("a change after the sign", [plain, plain, plain, changed], True, {}, "spoiled", 1),
            ("a wait after no input", [plain], False, {}, "condition", 0),
        ]
        for what, pictures, after_input, program, how, marks in cases:
            with self.subTest(what):
                log = os.path.join(self.folder.name, "waits.txt")
                if os.path.exists(log):
                    os.remove(log)
                seconds, screen = self.timed_wait(pictures, after_input, log, **program)
                self.assertEqual(len(screen.clicks), marks)
                self.assertTrue(all(c == ("click", kyr_driver.MARK_BUTTON) for c in screen.clicks))
                ended = [r["ended"] for r in wait_report.read_log(log)]
                self.assertEqual(list(wait_report.quiet_waits(wait_report.read_log(log))), ended)
                self.assertEqual(ended, [how])
                if how == "sign":
                    self.assertLess(seconds, 0.6)
                    self.assertGreaterEqual(seconds, kyr_driver.SIGN_QUIET)
                else:
                    self.assertGreaterEqual(seconds, 0.8, "the quiet window")

    def test_a_sign_file_is_read_only_when_whole_and_several_signs_are_not_used(self):
        screen = SignScreen([sample()])
        one = SignedProgram(screen, self.path)
        for text, marks in (("marks 3\n", 3), ("marks 3", None), ("", None), ("marks -1\n", None),
                            ("marks 3\nmarks 4\n", None), ("\xff\xfe", None)):
            with open(self.path, "w", encoding="latin-1") as f:
                f.write(text)
            self.assertEqual(one.idle_sign.marks(), marks, repr(text))
        screen.programs_with_signs = [one]
        one.write(0)
        self.assertIs(screen.idle_sign(), one.idle_sign)
        screen.programs_with_signs.append(SignedProgram(screen, self.path + "2"))
        self.assertIsNone(screen.idle_sign(), "a mark could go to either")

    def test_wait_taken_waits_for_the_count_and_is_false_without_a_sign(self):
        screen = SignScreen([sample()])
        screen.programs_with_signs = [SignedProgram(screen, self.path)]
        self.assertTrue(screen.wait_taken(timeout=1))
        screen.programs_with_signs = [SignedProgram(screen, self.path, lag=5)]
        began = time.monotonic()
        self.assertFalse(screen.wait_taken(timeout=0.3))
        self.assertGreaterEqual(time.monotonic() - began, 0.3)
        screen.programs_with_signs = []
        self.assertFalse(screen.wait_taken(timeout=5))

    def test_wait_saved_ends_on_the_sign_once_the_file_is_there_else_by_the_quiet_window(self):
        s = kyr_driver.Session.__new__(kyr_driver.Session)
        s.run = self.folder.name
        s.screen = SignScreen([sample()])
        saved = os.path.join(self.folder.name, "level.txt")
        writer = threading.Timer(0.3, lambda: open(saved, "w").write("saved"))
        for what, programs, least, most, marks in (  # the file comes 0.3 s late in the first case
                ("the sign", [SignedProgram(s.screen, self.path)], 0.3, 0.8, 1),
                ("no sign", [], 1.0, 5.0, 0)):
            with self.subTest(what):
                s.screen.programs_with_signs, s.screen.clicks = programs, []
                if not os.path.exists(saved):
                    writer.start()
                began = time.monotonic()
                self.assertEqual(s.wait_saved("level.txt", quiet=1.0, timeout=10), saved)
                self.assertGreaterEqual(time.monotonic() - began, least)
                self.assertLess(time.monotonic() - began, most)
                self.assertEqual(len(s.screen.clicks), marks)
        with self.assertRaises(kyr_driver.DriverFailure):
            s.wait_saved("none.txt", timeout=0.3)


class WalkParts(unittest.TestCase):
    """The walk's CTest entries (tests/playthrough/parts.txt): each stage in
    exactly one entry, in the stage list's order; a broken table is refused
    with the line or entry at fault, never run with stages left out."""

    @classmethod
    def setUpClass(cls):
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "playthrough"))
        import playthrough
        cls.walk = playthrough
        cls.names = [st.__name__[len("stage_"):] for st in playthrough.STAGES]

    def test_the_entries_cover_every_stage_once_in_order(self):
        parts = self.walk.walk_parts(self.names)
        covered = [n for _, first, last in parts for n in range(first, last + 1)]
        self.assertEqual(covered, list(range(1, len(self.names) + 1)))
        self.assertEqual(len({entry for entry, _, _ in parts}), len(parts))
        self.assertEqual(parts[0][:2], ("playthrough", 1), "the menu's entry comes first")
        self.assertGreaterEqual(len(parts), 2, "the menu and the in-game walk are entries of their own")

    def test_a_new_stage_joins_the_entry_whose_range_it_falls_in(self):
        names = ["a", "b", "new", "c", "d"]
        self.assertEqual(self.walk.read_parts("one a\n# comment\n\ntwo c\n", names),
                         [("one", 1, 3), ("two", 4, 5)])

    def test_broken_tables_are_refused_naming_the_fault(self):
        names = ["a", "b", "c"]
        cases = [("one a\ntwo x\n", "'x', which is no stage"),
                 ("one a\ntwo c\nthree b\n", "three (from b)"),
                 ("one a\none b\n", "one (from b) is named twice"),
                 ("one b\n", "does not start at the walk's first stage"),
                 ("one a\n two b\n", "' two b' is not"),
                 ("one a extra\n", "'one a extra' is not"),
                 ("# only a comment\n", "does not start")]
        for text, said in cases:
            with self.subTest(text=text):
                with self.assertRaises(ValueError) as got:
                    self.walk.read_parts(text, names)
                self.assertIn(said, str(got.exception))


def save_creature(name, emitter, x, z, group):
    """A creature's block of a save's text, as the game writes it."""
    lines = ["\tadddynamicentity:", "\t\t{", "\t\tadddynamicentitydata:", "\t\t\t{", "\t\t\tname: " + name,
             "\t\t\tai_emitterid: %d" % emitter, "\t\t\taddvs:", "\t\t\t\t{",
             "\t\t\t\tdata: %f 7.000000 %f 1.000000 0.000000 0.000000" % (x, z), "\t\t\t\t}", "\t\t\t}"]
    if group is not None:
        lines += ["\t\taddainode:", "\t\t\t{", "\t\t\tai_group: %d" % group, "\t\t\tai_emitterid: %d" % emitter,
                  "\t\t\t}"]
    return "".join(line + "\r\n" for line in lines + ["\t\t}"])


class WalkStartSave(unittest.TestCase):
    """A later walk entry's start (playthrough_combat.without_hostiles_near):
    only the hostile creatures within reach of an object leave the save,
    each one's emitter emptied at the save's time (no other emitter's
    line changes); the player, a friendly creature and a far hostile one
    stay, and the save's blocks stay whole."""

    CREATURES = [("Brannoc", -1, 54.0, 27.5, None), ("Marauder", 1, 48.0, 24.0, 1), ("Companion", 10, 50.0, 28.0, 0),
                 ("War priest", 11, 1104.0, 144.0, 1), ("Wolf", 12, 60.0, 40.0, 1)]

    @classmethod
    def setUpClass(cls):
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "playthrough"))
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game"))
        import playthrough_combat
        cls.combat = playthrough_combat

    def save(self):
        emitters = "".join("\temitter: %d -1000000.000000\r\n" % i for i in (1, 10, 11, 12))
        return ("playerdata:\r\n\t{\r\n\tsystemtime: 12.500000\r\n\t}\r\ncreatures:\r\n\t{\r\n" +
                "".join(save_creature(*c) for c in self.CREATURES) + "\t}\r\nscripts:\r\n\t{\r\n\t}\r\n" +
                "emitters:\r\n\t{\r\n" + emitters + "\t}\r\n")

    def test_the_hostile_creatures_in_reach_leave_and_their_emitters_empty(self):
        text, gone = self.combat.without_hostiles_near(self.save(), [(54.0, 30.0), (2000.0, 2000.0)], 15.0)
        self.assertEqual(gone, [("Marauder", (48.0, 24.0), 1), ("Wolf", (60.0, 40.0), 12)])
        self.assertEqual([c[2] for c in self.combat.saved_creatures(text)], ["Brannoc", "Companion", "War priest"])
        self.assertEqual(re.findall(r"emitter: (\d+) (\S+)", text),
                         [("1", "12.500000"), ("10", "-1000000.000000"), ("11", "-1000000.000000"),
                          ("12", "12.500000")])
        self.assertEqual(text.count("{"), text.count("}"))
        self.assertIn("\t}\r\nscripts:", text)

    def test_the_level_emitters_in_reach_empty_before_their_creatures_come(self):
        # Emitter 10's creature has not come yet; 11's stands far off.
        emitters = [(900.0, 0.0)] * 10 + [(55.0, 31.0), (1104.0, 144.0)]
        text, gone = self.combat.without_hostiles_near(self.save(), [(54.0, 30.0)], 15.0, emitters)
        self.assertEqual([name for name, _, _ in gone], ["Marauder", "Wolf"])
        self.assertEqual(re.findall(r"emitter: (\d+) (\S+)", text),
                         [("1", "12.500000"), ("10", "12.500000"), ("11", "-1000000.000000"),
                          ("12", "12.500000")])

    def test_a_save_without_hostile_creatures_in_reach_stays_as_it_was(self):
        save = self.save()
        self.assertEqual(self.combat.without_hostiles_near(save, [(500.0, 500.0)], 30.0), (save, []))


class FakeLoadingGame:
    """A game in play for the walk's quick load: its log (HTML lines) and a
    window whose F7 appends `on_key` to the log and whose grabs come from a
    list of pictures, the last one for ever."""

    def __init__(self, folder, earlier, on_key, pictures):
        self.path = os.path.join(folder, "game_kyr.htm")
        self.write(earlier)
        self.on_key, self.pictures, self.keys = on_key, list(pictures), []
        self.game = self

    def write(self, lines):
        with open(self.path, "a", encoding="utf-8") as f:
            f.writelines("<p><span>%s</span></p>\n" % line for line in lines)

    def log_path(self, log=None):
        return self.path

    def key(self, name):
        self.keys.append(name)
        self.write(self.on_key)

    def grab(self, box=None):
        return self.pictures.pop(0) if len(self.pictures) > 1 else self.pictures[0]


class WalkQuickLoad(unittest.TestCase):
    """The walk's quick load (playthrough_ingame.press_quick_load) ends only
    once this press's load was read and a frame after it reached the
    screen: a line of an earlier load of the same save, or the key's line
    alone, is not enough; a refused load fails at once, and a screen that
    never changes after the read fails at the bound."""

    SAVE = "savegameq21122026_093504.savegame"
    KEYED = "loading quicksave game: [save\\kyr\\%s]" % SAVE
    READ = "destroying all scripts 2"

    @classmethod
    def setUpClass(cls):
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "playthrough"))
        import playthrough_ingame
        cls.ingame = playthrough_ingame

    def load(self, earlier, on_key, pictures, timeout=0.5):
        with tempfile.TemporaryDirectory() as folder:
            game = FakeLoadingGame(folder, earlier, on_key, pictures)
            started = time.monotonic()
            try:
                self.ingame.press_quick_load(game, game, self.SAVE, timeout=timeout)
            finally:
                self.assertEqual(game.keys, ["F7"])
            return time.monotonic() - started, game.pictures

    def test_the_load_ends_at_the_first_frame_after_this_press_read_the_save(self):
        frozen, after = sample(), sample().rotate(180)
        _, left = self.load([self.KEYED, self.READ], [self.KEYED, "[War priest] attacks [Brannoc]", self.READ],
                            [frozen, frozen, frozen, after])
        self.assertEqual(left, [after], "the wait looked until the changed frame")

    def test_an_earlier_load_or_the_key_line_alone_is_no_load(self):
        for earlier, on_key in [([self.KEYED, self.READ], []), ([self.READ], [self.KEYED]),
                                ([], [self.READ, self.KEYED])]:
            with self.subTest(earlier=earlier, on_key=on_key):
                with self.assertRaisesRegex(kyr_driver.DriverFailure, "to be read after the quick-load key"):
                    self.load(earlier, on_key, [sample(), sample().rotate(180)], timeout=0.1)

    def test_a_refused_load_fails_at_once(self):
        refused = "...save not loaded (the map folder holds no level): save\\kyr\\%s" % self.SAVE
        with self.assertRaisesRegex(kyr_driver.DriverFailure, "refused: .*holds no level"):
            self.load([], [self.KEYED, refused], [sample()], timeout=30)

    def test_a_screen_that_never_changes_after_the_read_fails_at_the_bound(self):
        with self.assertRaisesRegex(kyr_driver.DriverFailure, "a frame drawn after the quick load"):
            self.load([], [self.KEYED, self.READ], [sample()], timeout=0.1)


class PictureScreen(kyr_driver.Screen):
    """A screen showing one picture; a grab reads the box of it."""

    def __init__(self, picture):  # no display, no slot
        self.picture = picture

    def grab(self, box=None):
        x, y, w, h = box or (0, 0) + self.picture.size
        return self.picture.crop((x, y, x + w, y + h))


class PlacedWindow(kyr_driver.Window):
    def __init__(self, screen, place):
        kyr_driver.Window.__init__(self, screen, 0)
        self.place = place

    def geometry(self):
        return self.place


class PriestLooks(unittest.TestCase):
    """The war priest stage's looks read boxes of the window alone
    (Window.grab with a box): the creature display's state, its health
    gauge's fill and a box's redness come out as a look at the whole
    window gives them, the window placed off the screen's corner too. A
    wait bounded in frames ends at the count of new pictures."""

    @classmethod
    def setUpClass(cls):
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "playthrough"))
        import playthrough_combat
        import playthrough_ingame
        import playthrough_spells
        cls.combat, cls.ingame, cls.spells = playthrough_combat, playthrough_ingame, playthrough_spells

    def picture(self, at, named=True, fill=0.6):
        c, sp = self.combat, self.spells
        image = Image.new("RGB", (1800, 1100), (40, 120, 30))
        draw = ImageDraw.Draw(image)
        bx, by, bw, bh = c.ENEMY_BAR
        draw.rectangle((at[0] + bx, at[1] + by, at[0] + bx + bw - 1, at[1] + by + bh - 1),
                       fill=self.ingame.tree_colour(c.ENEMY_TREE))
        if named:
            nx, ny, nw, nh = c.ENEMY_NAME
            draw.rectangle((at[0] + nx, at[1] + ny, at[0] + nx + nw - 1, at[1] + ny + nh - 1), fill=c.NAME_BUTTON)
            draw.rectangle((at[0] + nx + 20, at[1] + ny + 5, at[0] + nx + 80, at[1] + ny + 12), fill=(250, 250, 250))
        left, y, right = sp.HEALTH_GAUGE
        end = left + int((right - left) * fill)
        draw.line((at[0] + left, at[1] + y, at[0] + end - 1, at[1] + y), fill=sp.GAUGE_FILL)
        wx, wy, ww, wh = self.ingame.WORLD
        draw.rectangle((at[0] + wx, at[1] + wy, at[0] + wx + ww // 2, at[1] + wy + wh - 1), fill=(200, 30, 30))
        return image

    def test_the_boxes_read_what_the_whole_window_shows(self):
        size = (1680, 1050)
        for at, named, fill in [((0, 0), True, 0.6), ((37, 21), True, 0.25), ((37, 21), False, 1.0)]:
            with self.subTest(at=at, named=named, fill=fill):
                screen = PictureScreen(self.picture(at, named, fill))
                window = PlacedWindow(screen, at + size)
                whole = window.grab()
                self.assertEqual(whole.size, size)
                self.assertEqual(self.combat.creature_display(window), "named" if named else "empty")
                self.assertAlmostEqual(self.spells.gauge_fill(window), fill, delta=1.0 / 280)
                box = self.ingame.WORLD
                part = whole.crop((box[0], box[1], box[0] + box[2], box[1] + box[3])).resize((32, 16))
                expected = sum(p[0] - p[1] for p in part.getdata()) / 512.0
                self.assertAlmostEqual(self.combat.redness(window, box), expected, places=6)
                self.assertGreater(expected, self.combat.RED)

    def test_a_wait_in_frames_counts_the_pictures_the_game_drew(self):
        class Frames:
            def __init__(self, pictures):
                self.pictures, self.grabs = pictures, 0

            def grab(self, box=None):
                self.grabs += 1
                return self.pictures[min(self.grabs - 1, len(self.pictures) - 1)]
        a, b = sample(), sample().rotate(180)
        # Each picture shown twice: a look may come before the next frame.
        drawn = Frames([a, a, b, b, a, a, b, b, a, a])
        self.assertFalse(self.combat.within_frames(drawn, lambda: False, 3, "nothing", timeout=30))
        self.assertEqual(drawn.grabs, 7, "ended at the third new picture, not at the bound")
        held = Frames([a, b])
        self.assertTrue(self.combat.within_frames(held, lambda: held.grabs >= 2, 3, "the second look"))
        still = Frames([a])
        started = time.monotonic()
        self.assertFalse(self.combat.within_frames(still, lambda: False, 3, "nothing", timeout=0.3))
        self.assertGreaterEqual(time.monotonic() - started, 0.3, "a still picture waits to the bound")

    def test_no_display_reads_as_none(self):
        window = PlacedWindow(PictureScreen(Image.new("RGB", (1680, 1050), (40, 120, 30))), (0, 0, 1680, 1050))
        self.assertIsNone(self.combat.creature_display(window))
        self.assertEqual(self.spells.gauge_fill(window), 0.0)


class WalkBoxLooks(unittest.TestCase):
    """The walk's looks in play that read a few boxes of the window
    (playthrough_ingame.grab_boxes, the HUD's, the panels' and the lock
    answers' boxes) come out as a look at the whole window gives them, the
    window placed off the screen's corner and a box leaving the window
    too; a window found by its colour is where a test of each pixel finds
    it."""

    @classmethod
    def setUpClass(cls):
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "playthrough"))
        import playthrough_combat
        import playthrough_hudtexts
        import playthrough_ingame
        import playthrough_world
        cls.combat, cls.hudtexts, cls.ingame, cls.world = (playthrough_combat, playthrough_hudtexts,
                                                           playthrough_ingame, playthrough_world)
        import playthrough_menu
        cls.menu = playthrough_menu

    def view(self, at, defeated):
        """A view of play at `at` on a larger screen: grass, the HUD windows
        (none when `defeated`, with the defeated box), the inventory panel,
        the lock window's patch and a lock answer's yellow box."""
        ingame, c, world = self.ingame, self.combat, self.world
        image = Image.new("RGB", (1800, 1100), (40, 120, 30))
        draw = ImageDraw.Draw(image)

        def box(b, colour):
            draw.rectangle((at[0] + b[0], at[1] + b[1], at[0] + b[0] + b[2] - 1, at[1] + b[1] + b[3] - 1), fill=colour)
        if defeated:
            box(c.MSGBOX, c.PANEL)
        else:
            for tree, b in ingame.HUD.values():
                box(b, ingame.tree_colour(tree))
            box(ingame.panel_place(7), ingame.tree_colour(7))
        box((1200, 400) + world.SIZES[world.TREES["unlock"]], ingame.tree_colour(world.TREES["unlock"]))
        box((0, 40, 60, 60), (230, 220, 40))
        return image

    def test_the_boxes_read_what_the_whole_window_shows(self):
        ingame, c, world = self.ingame, self.combat, self.world
        size = (1680, 1050)
        for at, defeated in [((0, 0), False), ((37, 21), False), ((37, 21), True)]:
            with self.subTest(at=at, defeated=defeated):
                window = PlacedWindow(PictureScreen(self.view(at, defeated)), at + size)
                whole = window.grab()
                for name, (tree, b) in ingame.HUD.items():
                    self.assertAlmostEqual(self.hudtexts.hud_share(window, name),
                                           ingame.share(whole, b, ingame.tree_colour(tree)), places=9)
                    self.assertEqual(self.hudtexts.shown(window, name), not defeated, name)
                for tree in ingame.PANEL_SIZES:
                    self.assertAlmostEqual(ingame.panel_look(window, tree), ingame.panel_share(whole, tree), places=9)
                self.assertEqual(ingame.panel_look(window, 7) > ingame.PANEL_SHOWN_SHARE, not defeated)
                self.assertEqual(c.defeated_shown(window), defeated)
                # A box that leaves the window reads black outside it, as a
                # crop of the whole picture does.
                for b in [(-30, 10, 100, 80), (1600, 1000, 200, 100), (0, 40, 60, 60)]:
                    got = ingame.grab_boxes(window, [b]).crop((max(0, b[0]), max(0, b[1]), b[0] + b[2], b[1] + b[3]))
                    self.assertEqual(list(got.getdata()),
                                     list(whole.crop((max(0, b[0]), max(0, b[1]), b[0] + b[2], b[1] + b[3])).getdata()))
                for b in [(541, 212, 598, 420), (-30, 10, 100, 80), (1600, 1000, 200, 100)]:
                    self.assertEqual(list(self.menu.grab_box(window, b).getdata()),
                                     list(whole.crop((b[0], b[1], b[0] + b[2], b[1] + b[3])).getdata()), b)
                marker = (-30, 10, 180, 180)
                self.assertEqual(world.marker_pixels(ingame.grab_boxes(window, [marker]), marker, "Success"),
                                 world.marker_pixels(whole, marker, "Success"))
                self.assertGreater(world.marker_pixels(whole, marker, "Success"), world.MARKER_LEAST)

    def test_a_window_found_by_its_colour_is_where_each_pixel_puts_it(self):
        world, ingame = self.world, self.ingame
        tree = world.TREES["unlock"]
        colour = ingame.tree_colour(tree)
        image = self.view((0, 0), False).crop((0, 0, 1680, 1050))
        draw = ImageDraw.Draw(image)
        # Controls over the ground, a speck of the colour apart, and pixels
        # at the tolerance's edge and just past it.
        draw.rectangle((1250, 460, 1400, 520), fill=(10, 10, 10))
        draw.rectangle((100, 500, 107, 507), fill=colour)
        draw.rectangle((300, 600, 420, 700), fill=tuple(v + 6 for v in colour))
        draw.rectangle((500, 600, 620, 700), fill=tuple(v + 7 for v in colour))
        small = image.resize((world.SCREEN_W // 4, world.SCREEN_H // 4), Image.NEAREST)
        h = ingame.HUD["toolbar"][1][1] // 4 - 2
        expected = {(x, y) for y in range(h) for x in range(small.size[0])
                    if max(abs(a - b) for a, b in zip(small.getpixel((x, y)), colour)) <= 6}
        self.assertEqual(world.near_cells(small.crop((0, 0, small.size[0], h)), colour, 6), expected)
        self.assertEqual(world.window_box(image, tree), (1200, 400) + world.SIZES[tree])
        self.assertIsNone(world.window_box(image, world.TREES["store"]))
        # A window fading in shows only the parts of its ground over a world
        # of near colour; a patch of the colour with another extent is no
        # window of the tree either: neither gives a box.
        width, height = world.SIZES[tree]
        for name, part in [("fading in", (1200, 400, width // 2, height)), ("too low", (1200, 400, width, 200)),
                           ("too wide", (700, 400, width + 100, height))]:
            with self.subTest(patch=name):
                other = self.view((0, 0), False).crop((0, 0, 1680, 1050))
                ImageDraw.Draw(other).rectangle((1200, 400, 1200 + width - 1, 400 + height - 1), fill=(40, 120, 30))
                ImageDraw.Draw(other).rectangle((part[0], part[1], part[0] + part[2] - 1, part[1] + part[3] - 1),
                                                fill=colour)
                self.assertIsNone(world.window_box(other, tree))


if __name__ == "__main__":
    unittest.main()
