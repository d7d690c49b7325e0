#!/usr/bin/python3
"""The program driver: starts our Windows programs under Wine the way a
person does and checks them from outside.

A test opens one `Session` (one test name, one run folder, one artifacts
folder) and starts programs in it:

    with Session("my_test") as s:
        p = s.start("bin/driver_test_window.exe", ["--out", "typed.txt"])
        w = p.wait_window(title="Driver Test Window")
        w.type("hello")
        p.close()
        assert s.read_text("typed.txt") == "hello"

Every wait has a time-out and raises `DriverFailure` when it runs out; a
failing session saves the programs' output, logs, crash dumps, screenshots
and the last screen into build/test-artifacts/<test>/ and kills what it
started (by process id, nothing else). Input goes to the X display through
xdotool's XTEST path, so Wine turns it into ordinary window messages.

Environment: with KYR_SLOT_KIND=screen (or sound) the driver holds a test
slot of tools/slot.sh (own display, Wine prefix, sound capture) while its
screen is open; else DISPLAY and WINEPREFIX as the caller gives them (a
private Xvfb is started when DISPLAY is unset; the prefix defaults to
build/wine through tools/wine-env.sh); KYR_RUN_DIR names the run folder
(default build/run);
KYR_UPDATE_REFERENCES=1 makes `check_reference` write references instead of
comparing (set by update_references.py only); KYR_WAIT_LOG=<file> appends a
line for every wait (see WaitRecord; tools/driver/wait_report.py sums them).
"""
import ctypes
import glob
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import time
import traceback

# ImageDraw is for the tests, which draw their pictures with the same PIL.
try:
    from PIL import Image, ImageChops, ImageDraw  # noqa: F401
except ImportError:  # another interpreter than Debian's: use Debian's package
    sys.path.append("/usr/lib/python3/dist-packages")
    from PIL import Image, ImageChops, ImageDraw  # noqa: F401

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
REFERENCES = os.path.join(ROOT, "tests", "references")
POLL = 0.05  # seconds between two looks in the driver's own fixed-pace loops
# A condition is looked at again after a pause that starts short and grows by
# POLL_GROWTH up to POLL_MAX: a quick condition still answers at once, while a
# long wait (a load, a fade, a slow redraw), whose looks often grab the
# screen, costs a few looks a second instead of twenty.
POLL_FIRST = 0.02
POLL_GROWTH = 1.5
POLL_MAX = 0.25
# The bounds of the waits for a program's windows, log lines, files, exit and
# screen regions are stretched by this factor (KYR_DRIVER_WAIT_SCALE, default
# 3): a wait ends as soon as its condition comes, so only a failing step takes
# longer, while a loaded or slow machine (CI on two cores) gets the time it
# needs. Retry loops that call wait_until themselves keep their own pace.
WAIT_SCALE = max(1.0, float(os.environ.get("KYR_DRIVER_WAIT_SCALE", "3")))
WINDOW_POLL = 0.02  # a window is looked for more often: its time is the start time
# Seconds a desktop process that is being replaced is given to end. Wine's
# desktop ends about a second after the last program on it (an earlier
# holder's ended within 0.75 s in each of 40 starts of the editor entries'
# wait logs); one still there after this bound stays (a second start on it
# failed in each of 3 runs where it was tried), and the slot's Wine is
# restarted instead.
DESKTOP_END_WAIT = 3.0
# The idle sign (IdleSign): a wait after an input that the program says it
# has taken and drawn ends once two looks this far apart agree, looked at
# every SIGN_POLL seconds. KYR_DRIVER_IDLE_SIGN=0 leaves the sign out (the
# programs are not asked for one): only the quiet window ends the waits.
SIGN_QUIET = 0.12
SIGN_POLL = 0.04
SIGN_TAKEN_WAIT = 3.0  # seconds a wait_taken waits for the sign
IDLE_SIGN = os.environ.get("KYR_DRIVER_IDLE_SIGN", "1") != "0"
# The mouse button of the marks: an X button, which the tests never use.
MARK_BUTTON = 8

# Folders a program writes into: they start empty in every fresh run folder.
WRITTEN_FOLDERS = ("config", "logs", "save", "screenshots")
CRASH_MARKS = ("wine: Unhandled", "Unhandled exception", "Unhandled page fault", "Assertion failed",
               "terminate called")
# Private displays are taken from these numbers (tools/wine-run.sh uses 90 to 140).
DISPLAYS = range(150, 250)


class DriverFailure(AssertionError):
    """A check failed. `kind` says what kind: no-window, crashed,
    message-box, exited, timeout, exit-code, log-not-closed, mismatch,
    missing-file, bad-image."""

    def __init__(self, kind, message):
        super().__init__("%s: %s" % (kind, message))
        self.kind = kind
        self.message = message


def build_folder():
    if os.environ.get("BUILD"):
        return os.path.abspath(os.environ["BUILD"])
    if os.environ.get("KYR_RUN_DIR"):
        return os.path.dirname(os.path.abspath(os.environ["KYR_RUN_DIR"]))
    return os.path.join(ROOT, "build")


def run_folder():
    return os.path.abspath(os.environ.get("KYR_RUN_DIR") or os.path.join(build_folder(), "run"))


# The PNG compression of the artifacts' screenshots (zlib's level).
SCREENSHOT_COMPRESSION = 1


# ---------------------------------------------------------------------------
# The wait log: with KYR_WAIT_LOG set, each wait appends one tab-separated
# line to that file: the entry (script and --part), the nesting (0: a wait of
# its own; 1 and more: a wait inside a retry or another wait), how it ended
# ("condition", "bound": its time ran out, "failed": another fault ended it,
# "pause": a fixed pause), its seconds, its bound, where it was called (the
# innermost calls outside this file) and what it waited for. A wait that
# usually runs to its bound costs that bound every time; the log finds them.

WAIT_LOG_FIELDS = ("entry", "depth", "ended", "seconds", "bound", "site", "what")


def _wait_log_entry():
    args = sys.argv[1:]
    part = args[args.index("--part") + 1] if "--part" in args[:-1] else ""
    return (os.path.splitext(os.path.basename(sys.argv[0]))[0] + (" " + part if part else "")).strip()


def _wait_site():
    frames = [f for f in traceback.extract_stack() if os.path.abspath(f.filename) != os.path.abspath(__file__)]
    return " < ".join("%s:%d" % (os.path.basename(f.filename), f.lineno) for f in reversed(frames[-3:]))


class WaitRecord:
    """One wait of the wait log (a context manager around it): the time
    from entering to leaving, ended by its condition unless a DriverFailure
    of kind "timeout" (its bound) or another exception left it."""
    depth = 0

    def __init__(self, what, bound, ended=None):
        self.what, self.bound, self.ended = what, bound, ended

    def __enter__(self):
        self.start = time.monotonic()
        WaitRecord.depth += 1
        return self

    def __exit__(self, kind, value, trace):
        WaitRecord.depth -= 1
        path = os.environ.get("KYR_WAIT_LOG")
        if not path:
            return False
        ended = self.ended or ("condition" if kind is None else
                               "bound" if isinstance(value, subprocess.TimeoutExpired) or (
                                   isinstance(value, DriverFailure) and value.kind in ("timeout", "no-window"))
                               else "failed")
        line = "\t".join(str(v).replace("\t", " ").replace("\n", " ") for v in (
            _wait_log_entry(), WaitRecord.depth, ended, "%.3f" % (time.monotonic() - self.start),
            "%.3f" % self.bound, _wait_site(), self.what)) + "\n"
        try:
            # One write of one line: entries side by side share the file.
            fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
            try:
                os.write(fd, line.encode("utf-8"))
            finally:
                os.close(fd)
        except OSError as error:
            print("driver: the wait log %s cannot be written: %s" % (path, error), file=sys.stderr)
        return False


def pause(seconds, what):
    """A fixed pause (a gesture's pace, a moment for the program to take an
    input that shows no sign), logged in the wait log as one."""
    with WaitRecord(what, seconds, ended="pause"):
        time.sleep(seconds)


def wait_until(condition, timeout, what, pauses=None, ended_as=None):
    """Calls `condition` until it returns something true and returns that;
    raises DriverFailure("timeout") after `timeout` seconds. The pauses
    between looks grow from POLL_FIRST to POLL_MAX (poll_pauses), or come
    from `pauses`; `ended_as(result)` may name how the wait ended in the wait
    log (None: "condition")."""
    with WaitRecord(what, timeout) as record:
        end = time.monotonic() + timeout
        pauses = pauses or poll_pauses()
        while True:
            got = condition()
            if got:
                record.ended = ended_as(got) if ended_as else None
                return got
            now = time.monotonic()
            if now >= end:
                raise DriverFailure("timeout", "%s not within %.1f s" % (what, timeout))
            # The last look comes at the bound, not a long pause after it.
            time.sleep(min(next(pauses), max(0.0, end - now)))


def wait_a_while(condition, timeout, what="a condition"):
    """wait_until without its failure, for a wait whose end is no fault:
    True once the condition holds, False at the bound."""
    try:
        wait_until(condition, timeout, what)
        return True
    except DriverFailure:
        return False


def poll_pauses():
    """The pauses between a wait's looks: POLL_FIRST, growing by POLL_GROWTH
    to POLL_MAX and staying there."""
    pause = POLL_FIRST
    while True:
        yield pause
        pause = min(POLL_MAX, pause * POLL_GROWTH)


def retry_until(action, condition, timeout, what, patience=8.0):
    """Does `action` (an input), then waits for `condition` as wait_until
    does. While the condition has not come the action is done again, as a
    person repeats a click a busy program lost, each wait twice as long as
    the one before (from `patience` seconds), until `timeout` seconds in
    all. Returns the condition's true result; raises
    DriverFailure("timeout") naming `what` and the number of tries. Only
    for inputs that do no harm when the program does take them twice, or
    whose condition ends the tries as soon as one was taken (a menu
    entry: the menu closes)."""
    with WaitRecord("tries: " + what, timeout):
        end = time.monotonic() + timeout
        wait, tries = patience, 0
        while True:
            action()
            tries += 1
            try:
                return wait_until(condition, max(0.0, min(wait, end - time.monotonic())), what)
            except DriverFailure:
                if time.monotonic() >= end:
                    raise DriverFailure("timeout", "%s not within %.1f s (%d tries)" % (what, timeout, tries))
            wait *= 2


class QuietLooks:
    """The looks of a wait for a quiet screen box (Screen.wait_quiet): each
    grabs the box; a look returns "quiet" (or "spoiled") once the picture
    has stayed the same for `quiet` seconds, after differing from
    `changed_from` when one is given, and "sign" once the program's idle
    sign has counted the mark clicked now and the picture has stayed the
    same for SIGN_QUIET since. A change after the sign came leaves only the
    quiet window (the change is one the sign does not cover: a timer, a
    thread)."""

    def __init__(self, screen, box, quiet, changed_from, sign, tolerance):
        tolerance.setdefault("max_pixels", 40)
        self.screen, self.box, self.quiet, self.tolerance = screen, box, quiet, tolerance
        self.changed_from = changed_from
        self.sign, self.target = sign, sign.mark() if sign else None
        self.image, self.since, self.changed = screen.grab(box), time.monotonic(), changed_from is None
        self.idle, self.spoiled = None, False
        self.what = "screen region %d,%d %dx%d %sunchanged for %.1f s%s" % (
            tuple(box) + ("changed and " if changed_from is not None else "", quiet,
                          " or idle by its sign" if self.target is not None else ""))

    def pauses(self):
        return poll_pauses() if self.target is None else iter(lambda: SIGN_POLL, None)

    def look(self):
        image, now = self.screen.grab(self.box), time.monotonic()
        if not self.changed:
            self.changed = not compare_images(image, self.changed_from, **self.tolerance).ok
        if not compare_images(image, self.image, **self.tolerance).ok:
            self.image, self.since = image, now
            if self.idle is not None:
                self.idle, self.target, self.spoiled = None, None, True
            return False
        if not self.changed:
            return False
        if now - self.since >= self.quiet:
            return "spoiled" if self.spoiled else "quiet"
        if self.target is not None and self.idle is None and self.sign.reached(self.target):
            self.idle = now
        return "sign" if self.idle is not None and now - self.idle >= SIGN_QUIET else False


# ---------------------------------------------------------------------------
# Screen slot: one X display and one Wine prefix.

class Screen:
    """The display and Wine environment programs run in. With KYR_SLOT_KIND
    set (screen or sound, as the CTest registration sets it) and no slot held
    yet, it holds a test slot of tools/slot.sh until `close`: the slot's own
    display, Wine prefix and sound capture. Else it uses the caller's
    DISPLAY, or starts a private Xvfb when there is none."""

    def __init__(self, size=(1680, 1050)):
        self.xvfb = None
        self.slot = None
        base = dict(os.environ)
        if base.get("KYR_SLOT_KIND") and not base.get("KYR_SLOT"):
            base.update(self._hold_slot(base))
        self.env = wine_environment(base)
        # A crashing program ends with its exception's exit code instead of
        # opening Wine's crash dialog, which would outlive it on the display.
        self.env["WINEDLLOVERRIDES"] = self.env.get("WINEDLLOVERRIDES", "") + ";winedbg.exe=d"
        if not self.env.get("DISPLAY"):
            self._start_xvfb(size)
        self.display = self.env["DISPLAY"]
        self._started_services = False
        self.anchor = None
        self._x = None
        self.programs_with_signs = []  # Program objects asked for an idle sign

    def _hold_slot(self, env):
        """Takes a slot through `tools/slot.sh hold`; returns its variables.
        The slot is given back when the holder's input closes."""
        self.slot = subprocess.Popen(["bash", os.path.join(ROOT, "tools", "slot.sh"), "hold"], env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, start_new_session=True)
        values = {}
        wait = float(env.get("KYR_SLOT_WAIT", "900")) + 120
        end = time.monotonic() + wait
        pending = b""
        while time.monotonic() < end:
            ready, _, _ = select.select([self.slot.stdout], [], [], 1.0)
            if not ready:
                if self.slot.poll() is not None:
                    break
                continue
            chunk = os.read(self.slot.stdout.fileno(), 4096)
            if not chunk:
                break
            pending += chunk
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                line = line.decode(errors="replace")
                if line == "ready":
                    return values
                if "=" in line:
                    name, value = line.split("=", 1)
                    values[name] = value
        self.close()
        raise DriverFailure("no-slot", "tools/slot.sh hold gave no slot (see its lines above)")

    def _start_xvfb(self, size):
        for n in DISPLAYS:
            if os.path.exists("/tmp/.X11-unix/X%d" % n) or os.path.exists("/tmp/.X%d-lock" % n):
                continue
            self.xvfb = subprocess.Popen(["Xvfb", ":%d" % n, "-screen", "0", "%dx%dx24" % size, "-nolisten", "tcp"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         stdin=subprocess.DEVNULL)
            end = time.monotonic() + 10
            while self.xvfb.poll() is None and time.monotonic() < end:
                if os.path.exists("/tmp/.X11-unix/X%d" % n):
                    self.env["DISPLAY"] = ":%d" % n
                    return
                time.sleep(POLL)
            self.close()  # another run took the number first: try the next
        raise DriverFailure("no-display", "no free X display number for Xvfb")

    def _wait_desktop_closed(self, timeout=8):
        """Waits (bounded) until no desktop process (explorer.exe) of this
        screen's prefix is left from an earlier holder of the prefix. Wine's
        desktop process ends about a second after the last program on it; a
        program started in that moment attaches to the closing desktop and
        cannot make its windows (error 1400) or never shows its popups."""
        wait_a_while(lambda: not self.desktops(), timeout, "the desktop of an earlier holder to end")

    def restart_wine(self):
        """Ends every Wine process of this screen's own prefix (a held
        slot's: its wineserver, desktop and anchor), so that the next
        program starts them afresh; without a slot it does nothing."""
        if self.slot is None or not self.env.get("WINEPREFIX"):
            return
        if self.anchor is not None:
            self.anchor.kill()
            self.anchor.wait(timeout=10)
            self.anchor = None
        quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, env=self.env)
        subprocess.run(["wineserver", "-k"], timeout=30, **quiet)
        subprocess.run(["wineserver", "-w"], timeout=30, **quiet)
        self._started_services = False

    def desktops(self):
        """The process ids of the desktop processes (explorer.exe) of this
        screen's Wine prefix."""
        return self.processes(b"explorer.exe")

    def processes(self, name):
        """The process ids whose command line holds `name` (bytes) and that
        run in this screen's Wine prefix."""
        prefix = self.env.get("WINEPREFIX")
        if not prefix:
            return set()
        found = set()
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    if name not in f.read():
                        continue
                with open("/proc/%s/environ" % pid, "rb") as f:
                    if ("WINEPREFIX=%s" % prefix).encode() in f.read().split(b"\0"):
                        found.add(pid)
            except OSError:
                continue
        return found

    def start_services(self):
        """Starts the wineserver and Wine's own services detached from our
        output (a no-op when a session already runs them), and keeps the
        wineserver up while this screen is in use: a program started just
        as an idle wineserver ends fails with "wine client error". The
        anchor is a `cmd` waiting on a pipe that only `close` ends."""
        if not self._started_services:
            quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                         env=self.env)
            self._wait_desktop_closed()
            if not self._services("up"):
                subprocess.run(["wineserver", "-p" if self._session() else "-p5"], timeout=30, **quiet)
                subprocess.run(["wine", "wineboot"], timeout=120, **quiet)
                self._services("mark")
            self._started_services = True
        if self.anchor is None or self.anchor.poll() is not None:
            self.anchor = subprocess.Popen(["wine", "cmd", "/q", "/k"], stdin=subprocess.PIPE, env=self.env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           start_new_session=True)

    def _session(self):
        """A test session's slot (tools/build.sh test): its wineserver stays
        up between holders, and so do the services a holder started."""
        return self.slot is not None and self.env.get("KYR_SLOT_SESSION") == "1"

    def _services(self, action):
        """In a session's slot, "up": whether the services an earlier holder
        started for the slot's prefix still run (then none are started:
        a wineboot costs as much as a small program's run); "mark": notes
        the ones just started (tools/wine-env.sh, as tools/wine-run.sh
        does)."""
        if not self._session() or not self.env.get("WINEPREFIX"):
            return False
        script = 'source "$ROOT/tools/wine-env.sh" && kyr_wine_services_%s "$1"' % action
        done = subprocess.run(["bash", "-c", script, "services", self.env["WINEPREFIX"]], timeout=30,
                              env=dict(self.env, ROOT=ROOT, BUILD=build_folder()), stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return done.returncode == 0

    def xdotool(self, *args, check=True):
        try:
            done = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=10, text=True)
        except subprocess.TimeoutExpired:
            raise DriverFailure("input", "xdotool %s did not finish within 10 s" % " ".join(map(str, args)))
        if check and done.returncode != 0:
            raise DriverFailure("input", "xdotool %s: %s" % (" ".join(map(str, args)), done.stderr.strip()))
        return done.stdout

    def windows(self, pid=None, title=None, cls=None, visible=True):
        """Top-level windows (shown ones unless visible=False), optionally of
        one process, a title (regular expression) or an X class (Wine gives
        the program's file name, e.g. "driver_test_window.exe")."""
        args = ["search", "--all"] + (["--onlyvisible"] if visible else [])
        if pid is not None:
            args += ["--pid", pid]
        if cls is not None:
            args += ["--classname", cls]
        args += ["--name", title if title is not None else ""]
        out = self.xdotool(*args, check=False)
        return [Window(self, int(w)) for w in out.split()]

    def window_geometry(self, xid):
        """The window's (x, y, width, height) read over the screen's Xlib
        connection (see _XScreen.geometry); None without libX11 for ctypes
        or when the window is gone (the caller then asks xdotool, which
        fails on a gone window as it always did)."""
        try:
            if self._x is None:
                self._x = _XScreen(self.display)
        except OSError:
            return None
        return self._x.geometry(xid)

    def grab(self, box=None):
        """The screen (or the box (x, y, width, height) of it) as an RGB
        image. Only the box is read from the X server, so a small box is
        cheap."""
        try:
            if self._x is None:
                self._x = _XScreen(self.display)
            return self._x.grab(box)
        except OSError:  # no libX11 for ctypes: PIL reads the whole screen
            from PIL import ImageGrab
            image = ImageGrab.grab(xdisplay=self.display).convert("RGB")
            if box:
                x, y, w, h = box
                image = image.crop((x, y, x + w, y + h))
            return image

    def mouse_move(self, x, y):
        # Without --sync, which waits for a motion that never comes when the
        # pointer is there already; the X server handles the events in order.
        # xdotool would read a negative number as an option and fail with its
        # usage text: a point off the screen means a window in a wrong place.
        if x < 0 or y < 0:
            raise DriverFailure("input", "mouse move to (%d, %d): the point lies off the screen" % (x, y))
        self.xdotool("mousemove", x, y)

    def click(self, x, y, button=1, count=1):
        self.mouse_move(x, y)
        self.xdotool("click", "--repeat", count, button)

    def drag(self, start, end, button=1, steps=8):
        self.mouse_move(*start)
        self.xdotool("mousedown", button)
        for i in range(1, steps + 1):
            self.mouse_move(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
        self.xdotool("mouseup", button)

    def wheel(self, x, y, clicks):
        """Turns the wheel at (x, y): positive clicks away from the user."""
        self.mouse_move(x, y)
        if clicks:
            self.xdotool("click", "--repeat", abs(clicks), 4 if clicks > 0 else 5)

    def key(self, *keys):
        """Presses keys with modifiers, e.g. key("ctrl+s"), key("alt+F4", "Return")."""
        self.xdotool("key", "--clearmodifiers", *keys)

    def type(self, text, delay_ms=12):
        """Types text character by character."""
        self.xdotool("type", "--clearmodifiers", "--delay", delay_ms, text)

    def wait_quiet(self, box, quiet=0.8, timeout=60, changed_from=None, after_input=False, **tolerance):
        """Waits until the screen box (x, y, w, h) has shown the same picture
        for `quiet` seconds (by compare_images' tolerance; by default a
        caret's blink or a few pixels pass), and with `changed_from` (an
        image of the box) until it differs from that first: a redraw has
        ended. With `after_input` (the wait follows an input to a program
        on this screen) and a program that writes an idle sign, the wait
        also ends once the program says it has taken that input and drawn
        all it caused and two looks SIGN_QUIET apart show the same picture
        (see IdleSign); without a sign only the quiet ends it. Returns the
        last grab; raises DriverFailure("timeout") when the box still
        changes (or has not changed) at `timeout`."""
        sign = self.idle_sign() if after_input else None
        looks = QuietLooks(self, box, quiet, changed_from, sign, tolerance)
        # In the wait log: "sign", "spoiled" (the quiet window after a change
        # the sign did not cover), else "condition".
        wait_until(looks.look, timeout, looks.what, pauses=looks.pauses(),
                   ended_as=lambda got: got if got in ("sign", "spoiled") else None)
        return looks.image

    def wait_taken(self, timeout=SIGN_TAKEN_WAIT):
        """After an input: waits until the program with an idle sign says it
        has taken it and drawn a frame since (see IdleSign). False at once
        without a sign, and at the bound when the mark was not counted."""
        sign = self.idle_sign()
        if sign is None:
            return False
        target = sign.mark()
        return wait_a_while(lambda: sign.reached(target), timeout, "the idle sign after an input")

    def idle_sign(self):
        """The idle sign of the one running program on this screen that
        writes one; None when none or several do (a mark goes to the window
        under the pointer, which could be either's)."""
        signs = [p.idle_sign for p in self.programs_with_signs if p.running() and p.idle_sign.written()]
        return signs[0] if len(signs) == 1 else None

    def close(self):
        if self._x is not None:
            self._x.close()
            self._x = None
        if self.anchor is not None:
            self.anchor.stdin.close()
            try:
                self.anchor.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.anchor.kill()
                self.anchor.wait(timeout=10)
            self.anchor = None
        if self.xvfb:
            self.xvfb.kill()
            self.xvfb.wait(timeout=10)
            self.xvfb = None
        if self.slot is not None:
            try:
                self.slot.stdin.close()
                self.slot.wait(timeout=120)
            except (OSError, subprocess.TimeoutExpired):
                self.slot.kill()
                self.slot.wait(timeout=10)
            self.slot.stdout.close()
            self.slot = None


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


class _XScreen:
    """One Xlib connection for reading the root window's pixels."""
    ZPIXMAP = 2

    def __init__(self, display):
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XDisplayWidth.argtypes = x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XGetImage.restype = ctypes.POINTER(_XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x = x
        self.display = x.XOpenDisplay(display.encode())
        if not self.display:
            raise DriverFailure("no-display", "cannot open the X display %s" % display)
        self.root = x.XDefaultRootWindow(self.display)
        self.size = (x.XDisplayWidth(self.display, 0), x.XDisplayHeight(self.display, 0))
        window, uint, pint = ctypes.c_ulong, ctypes.c_uint, ctypes.POINTER(ctypes.c_int)
        pwindow, puint = ctypes.POINTER(window), ctypes.POINTER(uint)
        x.XGetGeometry.argtypes = [ctypes.c_void_p, window, pwindow, pint, pint, puint, puint, puint, puint]
        x.XQueryTree.argtypes = [ctypes.c_void_p, window, pwindow, pwindow, ctypes.POINTER(ctypes.c_void_p), puint]
        x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, window, window, ctypes.c_int, ctypes.c_int, pint, pint,
                                            pwindow]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        # A request about a window that is gone gets an X error, whose
        # default handler ends the process: the errors are counted instead
        # (one handler for the process; the driver's only Xlib user is
        # this class).
        x.XSetErrorHandler.restype = ctypes.c_void_p
        x.XSetErrorHandler.argtypes = [_XErrorHandler]
        x.XSetErrorHandler(_X_ERROR_HANDLER)

    def grab(self, box=None):
        x, y, w, h = box or (0, 0) + self.size
        # Clipped to the screen: X refuses a box that leaves it.
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.size[0], x + w), min(self.size[1], y + h)
        if x1 <= x0 or y1 <= y0:
            raise DriverFailure("grab", "the box %d,%d %dx%d is off the screen" % (x, y, w, h))
        image = self.x.XGetImage(self.display, self.root, x0, y0, x1 - x0, y1 - y0, 0xFFFFFFFF, self.ZPIXMAP)
        if not image:
            raise DriverFailure("grab", "XGetImage failed for %d,%d %dx%d" % (x, y, w, h))
        try:
            im = image.contents
            if im.bits_per_pixel != 32:
                raise DriverFailure("grab", "the screen has %d bits per pixel, not 32" % im.bits_per_pixel)
            data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
            return Image.frombuffer("RGB", (im.width, im.height), data, "raw", "BGRX", im.bytes_per_line, 1).copy()
        finally:
            image.contents.destroy_image(ctypes.cast(image, ctypes.c_void_p))

    def geometry(self, xid):
        """(x, y, width, height) of the window `xid` on the screen, as
        `xdotool getwindowgeometry` gives it (its place in its parent when
        that is the root window, else that place translated to the root),
        read over this connection: no program is started, which a look
        repeated many times a second on two busy cores feels. None when the
        window is gone."""
        errors = _X_ERRORS[0]
        root, parent, child = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_ulong()
        x, y, w, h, border, depth, count = (ctypes.c_int(), ctypes.c_int(), ctypes.c_uint(), ctypes.c_uint(),
                                            ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint())
        children = ctypes.c_void_p()
        if not self.x.XGetGeometry(self.display, xid, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                                   ctypes.byref(w), ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth)):
            return None
        if self.x.XQueryTree(self.display, xid, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                             ctypes.byref(count)) and children:
            self.x.XFree(children)
        if parent.value != root.value:
            # xdotool translates the place in the parent from the window's
            # own corner (so a nested window's offset counts twice); its
            # answers are what the callers were written against.
            self.x.XTranslateCoordinates(self.display, xid, root, x.value, y.value, ctypes.byref(x),
                                         ctypes.byref(y), ctypes.byref(child))
        self.x.XSync(self.display, 0)
        if _X_ERRORS[0] != errors:
            return None
        return x.value, y.value, w.value, h.value

    def close(self):
        self.x.XCloseDisplay(self.display)


# The X errors seen by _XScreen's connection (a count, in a list the handler
# can change).
_X_ERRORS = [0]
_XErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


def _count_x_error(display, event):
    _X_ERRORS[0] += 1
    return 0


_X_ERROR_HANDLER = _XErrorHandler(_count_x_error)


def wine_environment(base=None):
    """The environment `base` (the caller's) with what tools/wine-env.sh sets
    for a Wine run; a WINEPREFIX the caller set is kept (and a test slot's
    prefix, sound home and capture file)."""
    env = dict(base if base is not None else os.environ)
    script = 'source "$ROOT/tools/wine-env.sh" && env -0'
    out = subprocess.run(["bash", "-c", script], env=dict(env, ROOT=ROOT, BUILD=build_folder()),
                         stdout=subprocess.PIPE, check=True, timeout=30).stdout
    for item in out.split(b"\0"):
        if b"=" in item:
            name, value = item.decode(errors="replace").split("=", 1)
            env[name] = value
    caller = base if base is not None else os.environ
    if caller.get("WINEPREFIX"):
        env["WINEPREFIX"] = caller["WINEPREFIX"]
    return env


class Window:
    """One top-level window on the display. Coordinates given to its input
    calls are relative to its top-left corner."""

    def __init__(self, screen, xid):
        self.screen = screen
        self.xid = xid

    def __repr__(self):
        return "Window(%#x %r)" % (self.xid, self.title())

    def title(self):
        return self.screen.xdotool("getwindowname", self.xid, check=False).strip()

    def geometry(self):
        """(x, y, width, height) on the screen."""
        got = self.screen.window_geometry(self.xid)
        if got is not None:
            return got
        out = self.screen.xdotool("getwindowgeometry", "--shell", self.xid)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def focus(self):
        self.screen.xdotool("windowfocus", "--sync", self.xid, check=False)

    def grab(self, box=None):
        """The window's picture, or only the box (x, y, w, h) of it: a small
        box is read from the X server alone, which a look repeated many
        times a second on a busy machine feels."""
        x, y, w, h = self.geometry()
        if box:
            x, y, w, h = x + box[0], y + box[1], box[2], box[3]
        return self.screen.grab((x, y, w, h))

    def pixel(self, x, y):
        """The colour (r, g, b) at (x, y) of the window as the screen shows it."""
        return self.screen.grab(self._at(x, y) + (1, 1)).getpixel((0, 0))

    def find_colour(self, colour, box=None):
        """The first point (x, y), row by row, of the window (or of the box
        (x, y, w, h) of it) showing exactly `colour`, or None."""
        image = self.grab()
        if box:
            image = image.crop((box[0], box[1], box[0] + box[2], box[1] + box[3]))
        point = find_colour(image, colour)
        if point and box:
            point = (point[0] + box[0], point[1] + box[1])
        return point

    def _at(self, x, y):
        gx, gy, _, _ = self.geometry()
        return gx + x, gy + y

    def area(self, box=None):
        """The screen box (x, y, w, h) of the window's box (x0, y0, x1, y1)
        (the whole window without one)."""
        gx, gy, gw, gh = self.geometry()
        if box is None:
            return gx, gy, gw, gh
        return gx + box[0], gy + box[1], box[2] - box[0], box[3] - box[1]

    def mouse_move(self, x, y):
        self.screen.mouse_move(*self._at(x, y))

    def click(self, x, y, button=1, count=1):
        self.screen.click(*self._at(x, y), button=button, count=count)

    def drag(self, start, end, button=1):
        self.screen.drag(self._at(*start), self._at(*end), button=button)

    def wheel(self, x, y, clicks):
        self.screen.wheel(*self._at(x, y), clicks)

    def key(self, *keys):
        self.focus()
        self.screen.key(*keys)

    def type(self, text, delay_ms=12):
        self.focus()
        self.screen.type(text, delay_ms)


# ---------------------------------------------------------------------------
# Run folders.

def prepare_run_folder(dest, source=None):
    """Makes `dest` a fresh run folder: a hard-link tree of `source` (the
    build's run folder) whose written folders (config, logs, save,
    screenshots) start empty but for what data/ ships in them. Programs write
    through new files (a save replaces its target by a rename), so linked
    read-only content stays untouched; a program that must change a file of
    the tree in place gets a copy through `Session.own_copy`."""
    source = source or run_folder()
    if not os.path.isdir(os.path.join(source, "bin")):
        raise DriverFailure("missing-file", "no run folder at %s (build first)" % source)
    if os.path.exists(dest):
        shutil.rmtree(dest)

    def link(src, dst):
        try:
            os.link(src, dst)
        except OSError:  # another file system
            shutil.copy2(src, dst)

    def skip(folder, names):
        return [n for n in names if folder == source and n in WRITTEN_FOLDERS]

    # Test programs running beside this one write and remove scratch files in
    # the build's run folder while it is copied: a file or folder that is gone
    # by the time it is reached is no fault of the copy.
    try:
        shutil.copytree(source, dest, copy_function=link, ignore=skip, symlinks=True)
    except shutil.Error as e:
        # A file that vanished while it was linked (it may be back by now,
        # made again by the program that removed it) is left out; any other
        # error is one.
        lost = [entry for entry in e.args[0]
                if os.path.lexists(entry[0]) and "[Errno 2]" not in str(entry[2])]
        if lost:
            raise shutil.Error(lost)
    for name in WRITTEN_FOLDERS:
        # What the sources ship there (config\physics.txt) comes along, as
        # copies; nothing an earlier run wrote does.
        shipped = os.path.join(ROOT, "data", name)
        if os.path.isdir(shipped):
            shutil.copytree(shipped, os.path.join(dest, name))
        else:
            os.makedirs(os.path.join(dest, name))
    return dest


# ---------------------------------------------------------------------------
# Programs.

# The first window's errors of a program that met the slot's desktop being
# replaced or not yet up (see Program._start_again_after_desktop_race): 1400
# and 2, and 203 (seen on two loaded cores, the desktop's display settings
# not yet there).
DESKTOP_RACE_ERRORS = (1400, 2, 203)


class IdleSign:
    """A program's idle sign. The driver asks a program for one by
    KYR_IDLE_SIGN=<file> (a Windows path); one that writes it (the editor)
    swallows the clicks of the X button MARK_BUTTON and, once it has been
    quiet after one (nothing queued, nothing left to paint, a frame drawn),
    writes the count of those it has taken ("marks <n>"). After an input
    the driver clicks that button where the pointer is (`mark`): input
    reaches the program in the order it was sent, so a count that has
    reached the marks sent means the input before the last one was taken
    too and everything it caused drawn. A mark that went elsewhere (the
    pointer over another program's window) is never counted: the waits
    then end by their quiet window, as without a sign."""

    def __init__(self, screen, path):
        self.screen, self.path, self.sent = screen, path, 0

    def marks(self):
        """The count in the file; None while there is none (the program
        writes no sign, or has not yet been idle) or it cannot be read."""
        try:
            with open(self.path, encoding="ascii") as f:
                found = re.fullmatch(r"marks (\d+)\n", f.read())
        except (OSError, ValueError):
            return None
        return int(found.group(1)) if found else None

    def written(self):
        return self.marks() is not None

    def mark(self):
        """Clicks the mark button; returns the count that says it was taken."""
        self.screen.xdotool("click", MARK_BUTTON)
        self.sent += 1
        return self.sent

    def reached(self, target):
        marks = self.marks()
        return marks is not None and marks >= target


def windows_path(path):
    """The path under Wine's Z: drive (the whole Linux file system)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Program:
    """One program started under Wine by a session."""

    def __init__(self, session, exe, args, cwd, expect_title=None, env=None):
        self.session = session
        self.extra_env = dict(env or {})
        self.screen = session.screen
        self.exe = exe
        self.name = os.path.splitext(os.path.basename(exe))[0]
        self.cwd = cwd
        number = len(session.programs)
        self.stdout_path = os.path.join(session.work, "%02d_%s.stdout.txt" % (number, self.name))
        self.stderr_path = os.path.join(session.work, "%02d_%s.stderr.txt" % (number, self.name))
        self.args = [str(a) for a in args]
        self.expect_title = expect_title
        self.started_again = 0
        self.idle_sign = None
        if IDLE_SIGN:
            self.idle_sign = IdleSign(self.screen, os.path.join(session.work, "%02d_%s.idle.txt" % (number, self.name)))
            self.extra_env.setdefault("KYR_IDLE_SIGN", windows_path(self.idle_sign.path))
            self.screen.programs_with_signs.append(self)
        self._launch()

    def _launch(self):
        if self.idle_sign:  # a new process counts its marks from 0
            self.idle_sign.sent = 0
            if os.path.exists(self.idle_sign.path):
                os.remove(self.idle_sign.path)
        self.screen.start_services()
        self.started = time.monotonic()
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(["wine", self.exe] + self.args, cwd=self.cwd, env=dict(self.screen.env, **self.extra_env),
                                            stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                                            start_new_session=True)
        self.pid = self.process.pid

    def _start_again_after_desktop_race(self):
        """Under Wine a program that starts just as the slot's desktop
        process is being replaced cannot make its first window (error 1400,
        ERROR_INVALID_WINDOW_HANDLE, or, when the desktop had not come up
        yet, error 2, in its log) and ends at once. Such a
        program is started again (up to three times), with a line saying so,
        once the desktop processes it met have ended (at most
        DESKTOP_END_WAIT). A desktop that has not ended by then stays (it no
        longer serves the slot: a second start on it failed each time it was
        seen), and from the second restart on the start failed with the
        desktop gone: in both cases the slot's Wine is started afresh. True
        when it was."""
        if self.started_again >= 3 or self.running() or getattr(self, "first_window_seconds", None) is not None:
            return False
        codes = [code for code in DESKTOP_RACE_ERRORS
                 if any("failed to create window (error = %d)" % code in line for line in log_lines(self.log_path()))]
        if not codes:
            return False
        print("driver: %s could not make its first window (error %d: Wine's desktop was being replaced): started again"
              % (self.name, codes[0]))
        self.started_again += 1
        met = self.screen.desktops()
        ended = wait_a_while(lambda: not met & self.screen.desktops(), DESKTOP_END_WAIT,
                             "the desktop the start met to end")
        # A desktop that stays, or still failing after a restart: the slot's
        # Wine is started afresh (its wineserver, desktop and services).
        if not ended or self.started_again > 1:
            self.screen.restart_wine()
        self._launch()
        return True

    # -- state ---------------------------------------------------------------
    def running(self):
        return self.process.poll() is None

    def stdout(self):
        return _read(self.stdout_path)

    def stderr(self):
        return _read(self.stderr_path)

    def crash_report(self):
        """A line saying how the program crashed, or None."""
        err = self.stderr()
        for mark in CRASH_MARKS:
            at = err.find(mark)
            if at >= 0:
                return err[at:].splitlines()[0]
        return None

    def windows(self):
        return self.screen.windows(pid=self.pid)

    def _fail(self, kind, message):
        """Ends the program and raises DriverFailure with what was seen."""
        open_windows = [w.title() for w in self.windows()] if self.running() else []
        crash = self.crash_report()
        if crash and kind not in ("crashed",):
            kind, message = "crashed", "%s (%s)" % (message, crash)
        elif open_windows and kind in ("no-window", "timeout", "exit-code"):
            others = [t for t in open_windows if not (self.expect_title and re.search(self.expect_title, t))]
            if others:
                kind = "message-box"
                message = "%s; it left a window open: %s" % (message, ", ".join(repr(t) for t in others))
        self.session.last_screen(self.name)
        self.kill()
        raise DriverFailure(kind, "%s: %s" % (self.name, message))

    def _check_alive(self, what):
        if self.running():
            crash = self.crash_report()
            if crash:
                self._fail("crashed", "crashed while waiting for %s: %s" % (what, crash))
            return
        code = self.process.returncode
        crash = self.crash_report()
        if crash:
            self._fail("crashed", "crashed (exit code %d) while waiting for %s: %s" % (code, what, crash))
        last = [line for line in self.stderr().splitlines() if line.strip()][-1:]
        self._fail("exited", "ended (exit code %d) while waiting for %s%s" % (
            code, what, "; its last error line: %s" % last[0] if last else ""))

    # -- waits ---------------------------------------------------------------
    def wait_window(self, title=None, cls=None, timeout=20, visible=True):
        """Waits for a shown top-level window of this program with a title
        matching `title` (regular expression) and/or X class `cls`; with
        visible=False a created window that was never shown counts too."""
        self.expect_title = title if title is not None else self.expect_title
        what = "a window" + (" titled %r" % title if title else "") + (" of class %r" % cls if cls else "")
        timeout *= WAIT_SCALE
        with WaitRecord(what, timeout):
            end = time.monotonic() + timeout
            while True:
                found = self.screen.windows(pid=self.pid, title=title, cls=cls, visible=visible)
                if found:
                    self.first_window_seconds = time.monotonic() - self.started
                    return found[0]
                if self._start_again_after_desktop_race():
                    end = time.monotonic() + timeout
                    continue
                self._check_alive(what)
                if time.monotonic() >= end:
                    self._fail("no-window", "showed no %s within %.1f s" % (what[2:], timeout))
                time.sleep(WINDOW_POLL)

    def log_path(self, name=None):
        return os.path.join(self.cwd, "logs", "%s.htm" % (name or self.name))

    def wait_log_line(self, pattern, timeout=20, log=None):
        """Waits for a line of the program's HTML log (logs\\<program>.htm)
        matching `pattern` (regular expression, searched in the line with
        its markup removed) and returns that line."""
        path = self.log_path(log)
        rx = re.compile(pattern)

        def look():
            alive = self.running()  # before reading: a program that ended has written all
            for text in log_lines(path):
                if rx.search(text):
                    return text
            if not alive:
                self._check_alive("log line %r" % pattern)
            return None
        try:
            return wait_until(look, timeout * WAIT_SCALE, "log line %r in %s" % (pattern, path))
        except DriverFailure as failure:
            self._fail(failure.kind, failure.message)

    def wait_exit(self, timeout=20):
        """Waits for the program to end by itself; returns its exit code."""
        try:
            with WaitRecord("%s to end by itself" % self.name, timeout * WAIT_SCALE):
                self.process.wait(timeout=timeout * WAIT_SCALE)
        except subprocess.TimeoutExpired:
            self._fail("timeout", "did not end within %.1f s" % (timeout * WAIT_SCALE))
        return self.process.returncode

    # -- ending --------------------------------------------------------------
    def close(self, timeout=15, window=None, expect_code=0, check_log=True):
        """Ends the program as a user would: Alt+F4 on its window (or the
        first one it has); checks the exit code and, when the program keeps
        a log, that the log was closed. Kills it past the time-out."""
        if self.running():
            targets = [window] if window else self.windows()
            if targets:
                targets[0].key("alt+F4")
            timeout *= WAIT_SCALE
            with WaitRecord("%s to end after Alt+F4" % self.name, timeout) as record:
                end = time.monotonic() + timeout
                while self.running() and time.monotonic() < end:
                    time.sleep(POLL)
                record.ended = "bound" if self.running() else None
            if self.running():
                self._fail("timeout", "did not end within %.1f s of being closed" % timeout)
        return self.check_ended(expect_code, check_log)

    def check_ended(self, expect_code=0, check_log=True):
        code = self.process.wait(timeout=1)
        crash = self.crash_report()
        if crash:
            self._fail("crashed", "crashed on the way out (exit code %d): %s" % (code, crash))
        if expect_code is not None and code != expect_code:
            self._fail("exit-code", "ended with exit code %d, not %d" % (code, expect_code))
        if check_log and os.path.exists(self.log_path()):
            if "</html>" not in _read(self.log_path())[-200:]:
                self._fail("log-not-closed", "its log %s was not closed" % self.log_path())
        return code

    def kill(self):
        """Kills this process id only and reaps it."""
        if self.process.poll() is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass


def log_lines(path):
    """The lines of an HTML log (UTF-16 with its byte-order mark, or UTF-8)
    with the markup removed; a missing or unreadable file has none."""
    lines = []
    for line in _read(path).splitlines():
        text = re.sub(r"<[^>]*>", "", line).replace("&nbsp;", " ").strip()
        if text:
            lines.append(text)
    return lines


def _read(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return ""
    if data.startswith(b"\xff\xfe"):
        return data[2:].decode("utf-16-le", errors="replace")
    return data.decode("utf-8", errors="replace")


# ---------------------------------------------------------------------------
# Images.

class Comparison:
    """What compare_images found: `ok`, the mean absolute difference per
    channel, the number of pixels differing by more than the pixel
    threshold, the box (x, y, w, h) around them and the first of them."""

    def __init__(self, ok, mean, count, box, first, region_name, size_mismatch=None):
        self.ok, self.mean, self.count, self.box, self.first = ok, mean, count, box, first
        self.region_name = region_name
        self.size_mismatch = size_mismatch

    def __str__(self):
        where = "region %r" % self.region_name
        if self.size_mismatch:
            return "%s: size %dx%d, reference %dx%d" % ((where,) + self.size_mismatch)
        text = "%s: mean difference %s per channel, %d pixels differ" % (
            where, "/".join("%.2f" % m for m in self.mean), self.count)
        if self.first:
            text += ", first at %d,%d, all within %d,%d %dx%d" % (self.first + self.box)
        return text


def compare_images(actual, reference, region=None, region_name="whole", max_mean=2.0, max_pixels=4,
                   pixel_threshold=24):
    """Compares `actual` with `reference` (PIL images or PNG paths), both
    cropped to `region` (x, y, w, h) when given. Passes when the mean
    absolute difference of each channel is at most `max_mean` and at most
    `max_pixels` pixels differ in some channel by more than
    `pixel_threshold`."""
    a = _image(actual)
    r = _image(reference)
    if region:
        x, y, w, h = region
        a = a.crop((x, y, x + w, y + h))
        r = r.crop((x, y, x + w, y + h))
        region_name = region_name if region_name != "whole" else "%d,%d %dx%d" % region
    if a.size != r.size:
        return Comparison(False, None, None, None, None, region_name, a.size + r.size)
    diff = ImageChops.difference(a, r)
    pixels = a.size[0] * a.size[1] or 1
    mean = tuple(sum(i * n for i, n in enumerate(diff.getchannel(c).histogram())) / pixels for c in range(3))
    mask = diff.point(lambda v: 255 if v > pixel_threshold else 0).convert("L")
    mask = mask.point(lambda v: 255 if v else 0)
    count = mask.histogram()[255]
    box = first = None
    if count:
        left, top, right, bottom = mask.getbbox()
        box = (left, top, right - left, bottom - top)
        row = mask.crop((0, top, a.size[0], top + 1))
        first = (row.getbbox()[0], top)
    ok = all(m <= max_mean for m in mean) and count <= max_pixels
    return Comparison(ok, mean, count, box, first, region_name)


def find_colour(image, colour):
    """The first point (x, y), row by row, of `image` that has exactly
    `colour` (r, g, b), or None."""
    image = _image(image)
    mask = Image.new("RGB", image.size, tuple(colour))
    red, green, blue = ImageChops.difference(image, mask).split()
    hit = ImageChops.lighter(ImageChops.lighter(red, green), blue).point(lambda v: 255 if v == 0 else 0)
    box = hit.getbbox()
    if not box:
        return None
    row = hit.crop((0, box[1], image.size[0], box[1] + 1))
    return row.getbbox()[0], box[1]


def side_by_side(actual, reference):
    """One image: the actual picture, the reference and their difference
    (differing pixels in red), left to right."""
    a, r = _image(actual), _image(reference)
    w, h = max(a.size[0], r.size[0]), max(a.size[1], r.size[1])
    out = Image.new("RGB", (w * 3 + 8, h), (255, 0, 255))
    out.paste(a, (0, 0))
    out.paste(r, (w + 4, 0))
    if a.size == r.size:
        diff = ImageChops.difference(a, r).convert("L").point(lambda v: 255 if v > 0 else 0)
        marked = a.copy()
        marked.paste((255, 0, 0), mask=diff)
        out.paste(marked, (2 * w + 8, 0))
    return out


def _image(image):
    if isinstance(image, str):
        try:
            with Image.open(image) as loaded:
                return loaded.convert("RGB")
        except Exception as error:  # PIL raises many kinds for a damaged file
            raise DriverFailure("bad-image", "%s cannot be read as a picture: %s" % (image, error))
    return image.convert("RGB")


# ---------------------------------------------------------------------------
# Sessions.

class Session:
    """One test: its name, a fresh run folder, its programs and artifacts.
    Use it in a `with` block; leaving the block by an exception saves the
    artifacts, and every program still running is killed."""

    def __init__(self, test, screen=None, fresh_run_folder=True, references=None):
        self.test = test
        # The folder of tests/references the test's pictures are kept in
        # (parts of one test run under names of their own share it).
        self.references = references or test
        self.build = build_folder()
        self.artifacts = os.path.join(self.build, "test-artifacts", test)
        self.work = os.path.join(self.build, "test-runs", test)
        for folder in (self.work, self.artifacts):
            if os.path.exists(folder):
                shutil.rmtree(folder)
        os.makedirs(self.work)
        self.run = prepare_run_folder(os.path.join(self.work, "run")) if fresh_run_folder else run_folder()
        self.own_screen = screen is None
        self.screen = screen or Screen()
        self.programs = []
        self.screenshots = []
        self.began, self.times = time.monotonic(), os.times()

    def __enter__(self):
        return self

    def __exit__(self, kind, value, trace):
        failed = kind is not None
        try:
            if failed:
                self.save_artifacts(value)
        finally:
            for p in self.programs:
                p.kill()
                if p.idle_sign and p.idle_sign.sent:
                    print("driver: %s's idle sign counted %s of the %d marks sent"
                          % (p.name, p.idle_sign.marks(), p.idle_sign.sent))
            if self.own_screen:
                self.screen.close()
            self.print_cost()
        return False

    def print_cost(self):
        """One line with the session's wall time and CPU: the driver's own
        and that of the programs it started and reaped (the editor, a
        checker; not the slot's wineserver and display, which outlive it)."""
        now = os.times()
        own = now.user + now.system - self.times.user - self.times.system
        programs = (now.children_user + now.children_system - self.times.children_user
                    - self.times.children_system)
        print("driver: %s took %.1f s, CPU %.1f s (the driver %.1f s, its programs %.1f s)"
              % (self.test, time.monotonic() - self.began, own + programs, own, programs))

    def path(self, relative):
        """A path in the run folder ('/' or '\\' separated)."""
        return os.path.join(self.run, *re.split(r"[\\/]", relative))

    def own_copy(self, relative):
        """Replaces the hard link at `relative` by a copy the test may change."""
        path = self.path(relative)
        data = open(path, "rb").read()
        os.unlink(path)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def start(self, exe, args=(), cwd=None, expect_title=None, env=None):
        """Starts `exe` (a path relative to the run folder, e.g.
        "bin/game_kyr.exe") with the run folder as working folder; `env`
        (names to values) is added to the slot's environment for it."""
        path = exe if os.path.isabs(exe) else self.path(exe)
        if not os.path.exists(path):
            raise DriverFailure("missing-file", "no program %s" % path)
        p = Program(self, path, list(args), cwd or self.run, expect_title, env)
        self.programs.append(p)
        return p

    def wait_file(self, relative, timeout=20, nonempty=True):
        """Waits until a file of the run folder exists (and has content)."""
        path = self.path(relative)

        def there():
            return os.path.isfile(path) and (not nonempty or os.path.getsize(path) > 0)
        wait_until(there, timeout * WAIT_SCALE, "file %s" % relative)
        return path

    def read_text(self, relative):
        return _read(self.path(relative))

    def wait_region(self, box, changed_from=None, matches=None, timeout=10, **tolerance):
        """Waits until the screen box (x, y, w, h) differs from the image
        `changed_from` or matches the image `matches` (by compare_images'
        tolerance); returns the last grab."""
        state = {}

        def look():
            image = self.screen.grab(box)
            state["image"] = image
            if changed_from is not None:
                return not compare_images(image, changed_from, **tolerance).ok
            return compare_images(image, matches, **tolerance).ok
        what = "screen region %d,%d %dx%d to %s" % (tuple(box) + ("change" if changed_from is not None else "match",))
        try:
            wait_until(look, timeout * WAIT_SCALE, what)
        except DriverFailure as failure:
            raise DriverFailure(failure.kind, "%s (%s)" % (failure.message, self.keep_region_pictures(
                box, state.get("image"), changed_from if changed_from is not None else matches, **tolerance)))
        return state["image"]

    def keep_region_pictures(self, box, last, reference, **tolerance):
        """Keeps a failed wait's last look and the picture it was held
        against in the artifacts; says how they differ and where they are."""
        if last is None or reference is None:
            return "nothing grabbed"
        compared = compare_images(last, reference, **tolerance)
        # Waits that are retried keep no more than the first few pairs.
        self.kept_regions = getattr(self, "kept_regions", 0) + 1
        if self.kept_regions > 20:
            return str(compared)
        os.makedirs(self.artifacts, exist_ok=True)
        stem = os.path.join(self.artifacts, "region_%02d_%d_%d_%dx%d" % ((self.kept_regions,) + tuple(box)))
        last.save(stem + "_last.png")
        _image(reference).save(stem + "_reference.png")
        return "%s; kept as %s_last.png and _reference.png" % (compared, os.path.basename(stem))

    def wait_quiet(self, box, quiet=0.8, timeout=60, changed_from=None, after_input=False, **tolerance):
        """Screen.wait_quiet on this session's screen."""
        return self.screen.wait_quiet(box, quiet, timeout, changed_from, after_input, **tolerance)

    def wait_written(self, relative, quiet=1.0, timeout=60):
        """Waits until the file or folder `relative` of the run folder exists
        and its files' sizes and times have not changed for `quiet` seconds
        (a writer has finished); raises DriverFailure("timeout") past
        `timeout`."""
        path = self.path(relative)

        def listing():
            found = []
            for folder, _, names in os.walk(path) if os.path.isdir(path) else [("", [], [path])]:
                for name in names:
                    try:
                        st = os.stat(os.path.join(folder, name))
                    except OSError:
                        continue
                    found.append((folder, name, st.st_size, st.st_mtime_ns))
            return sorted(found)
        state = {"seen": None, "since": time.monotonic()}

        def look():
            now = listing()
            if now != state["seen"] or not now:
                state["seen"], state["since"] = now, time.monotonic()
                return False
            return time.monotonic() - state["since"] >= quiet
        wait_until(look, timeout, "%s written and unchanged for %.1f s" % (relative, quiet))
        return path

    def wait_saved(self, relative, quiet=1.0, timeout=60):
        """Waits until the file or folder `relative` of the run folder, which
        the program with the idle sign writes on the thread that takes its
        input (a save command, a screenshot of its frame), exists and has
        been written: the sign after a mark then says the command or frame
        that writes it has returned. Without a sign, or one that does not
        come within SIGN_TAKEN_WAIT, as wait_written with `quiet`."""
        path = self.path(relative)
        wait_until(lambda: os.path.exists(path), timeout, "%s there" % relative)
        if self.screen.wait_taken():
            return path
        return self.wait_written(relative, quiet, timeout)

    def screenshot(self, name, window=None):
        """Saves the screen (or a window) as <name>.png into the test's
        artifacts folder (kept whether the test passes or not). Returns the
        image."""
        image = window.grab() if window else self.screen.grab()
        os.makedirs(self.artifacts, exist_ok=True)
        path = os.path.join(self.artifacts, name + ".png")
        # The quick level: a third of the default's CPU (0.12 s against
        # 0.37 s for a view of play) for files a third larger; the walk
        # keeps dozens of them.
        image.save(path, compress_level=SCREENSHOT_COMPRESSION)
        self.screenshots.append(path)
        return image

    def last_screen(self, label="last"):
        try:
            os.makedirs(self.artifacts, exist_ok=True)
            self.screen.grab().save(os.path.join(self.artifacts, "screen_%s.png" % label))
        except Exception as error:  # the screen is only a help for the reader
            print("driver: no screen grab: %s" % error, file=sys.stderr)

    def check_reference(self, image, name, size=None, **tolerance):
        """Compares `image` (downscaled to `size` when given) with the
        reference tests/references/<references>/<name>.png. With
        KYR_UPDATE_REFERENCES=1 it writes the reference instead."""
        image = _image(image)
        if size:
            image = image.resize(size, Image.BOX)
        ref = os.path.join(REFERENCES, self.references, name + ".png")
        if os.environ.get("KYR_UPDATE_REFERENCES") == "1":
            os.makedirs(os.path.dirname(ref), exist_ok=True)
            image.save(ref, optimize=True)
            print("driver: wrote reference %s" % os.path.relpath(ref, ROOT))
            return None
        if not os.path.exists(ref):
            raise DriverFailure("missing-file", "no reference %s (make it with tools/driver/update_references.py %s)"
                                % (os.path.relpath(ref, ROOT), self.test))
        self.check_images(image, ref, name, **tolerance)

    def check_images(self, actual, reference, name, region=None, **tolerance):
        """compare_images; on a mismatch saves actual, reference and the
        side-by-side picture into the artifacts and raises."""
        result = compare_images(actual, reference, region=region, region_name=name, **tolerance)
        if not result.ok:
            os.makedirs(self.artifacts, exist_ok=True)
            base = os.path.join(self.artifacts, name)
            _image(actual).save(base + "_actual.png")
            _image(reference).save(base + "_reference.png")
            side_by_side(actual, reference).save(base + "_side_by_side.png")
            raise DriverFailure("mismatch", "%s (pictures in %s)" % (result, self.artifacts))
        return result

    def note_liveness(self, seconds=2.0):
        """After a failure: whether each program still running took processor
        time and whether the screen changed over a short look, so that a
        frozen program reads apart from one that only did not answer as
        expected (a line in the output and liveness.txt)."""
        def cpu(pids):
            total = 0
            for pid in pids:
                try:
                    with open("/proc/%s/stat" % pid) as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                    total += int(fields[11]) + int(fields[12])
                except (OSError, IndexError, ValueError):
                    continue
            return total / os.sysconf("SC_CLK_TCK")
        try:
            running = [p for p in self.programs if p.running()]
            pids = {p.name: self.screen.processes(os.path.basename(p.exe).encode()) for p in running}
            before = {name: cpu(ids) for name, ids in pids.items()}
            first = self.screen.grab()
            time.sleep(seconds)  # the look itself: what the program does meanwhile is the finding
            changed = self.screen.grab().tobytes() != first.tobytes()
            lines = ["%s: %.2f s of processor time in %.1f s" % (name, cpu(pids[name]) - before[name], seconds)
                     for name in pids]
            lines.append("the screen %s over %.1f s" % ("changed" if changed else "did not change", seconds))
        except Exception as error:  # only a help for the reader
            lines = ["no liveness look: %s" % error]
        with open(os.path.join(self.artifacts, "liveness.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        print("driver: after the failure: %s" % "; ".join(lines), file=sys.stderr)

    def save_artifacts(self, failure=None):
        """Copies the programs' output, logs, crash dumps, screenshots and
        the last screen into build/test-artifacts/<test>/."""
        os.makedirs(self.artifacts, exist_ok=True)
        if failure is not None:
            with open(os.path.join(self.artifacts, "failure.txt"), "w") as f:
                f.write("%s\n" % failure)
        if not glob.glob(os.path.join(self.artifacts, "screen_*.png")):
            self.last_screen()
        if failure is not None:
            self.note_liveness()
        wanted = [os.path.join(self.work, "*.txt")]
        for folder in ("logs", "screenshots", "save", "config"):
            wanted.append(os.path.join(self.run, folder, "**", "*"))
        wanted += [os.path.join(self.run, "**", "*.dmp"), os.path.join(self.run, "**", "*.mdmp")]
        for pattern in wanted:
            for path in glob.glob(pattern, recursive=True):
                if os.path.isfile(path):
                    rel = os.path.relpath(path, self.run if path.startswith(self.run + os.sep) else self.work)
                    dest = os.path.join(self.artifacts, rel)
                    os.makedirs(os.path.dirname(dest), exist_ok=True)
                    shutil.copy2(path, dest)
        print("driver: artifacts of %s in %s" % (self.test, self.artifacts), file=sys.stderr)


def run_stages(test, stages, session=None, first=1, last=None):
    """Runs the stage functions in order, each with the session and its
    number (from 1; only those from `first` to `last` when given); prints
    one line per stage with its time; a failing stage fails the test (the
    session saves the artifacts)."""
    with (session or Session(test)) as s:
        for number, stage in enumerate(stages, 1):
            if number < first or (last is not None and number > last):
                continue
            began = time.monotonic()
            stage(s, number)
            name = stage.__name__[6:] if stage.__name__.startswith("stage_") else stage.__name__
            print("%s: stage %02d %s passed in %.2f s" % (test, number, name, time.monotonic() - began))
    return 0


# ---------------------------------------------------------------------------
# Command line.

def _main(argv):
    import argparse
    parser = argparse.ArgumentParser(prog="kyr_driver.py", description="Drive a Windows program under Wine.")
    sub = parser.add_subparsers(dest="command", required=True)
    run = sub.add_parser("run", help="start a program in a fresh run folder, wait for its window, screenshot, close")
    run.add_argument("--test", default="manual")
    run.add_argument("--title", help="window title to wait for (regular expression)")
    run.add_argument("--timeout", type=float, default=30)
    run.add_argument("--keep-open", action="store_true", help="wait for the program to end by itself")
    run.add_argument("exe")
    run.add_argument("args", nargs=argparse.REMAINDER)
    shot = sub.add_parser("screenshot", help="grab the screen into a PNG")
    shot.add_argument("png")
    cmp_ = sub.add_parser("compare", help="compare two PNGs")
    cmp_.add_argument("actual")
    cmp_.add_argument("reference")
    cmp_.add_argument("--region", type=lambda v: tuple(int(n) for n in v.split(",")), help="x,y,w,h")
    cmp_.add_argument("--max-mean", type=float, default=2.0)
    cmp_.add_argument("--max-pixels", type=int, default=4)
    sub.add_parser("windows", help="list the visible windows of the display")
    start = sub.add_parser("start-time", help="time to first window beside `wine cmd /c exit`")
    start.add_argument("--rounds", type=int, default=3)
    opts = parser.parse_args(argv)

    if opts.command == "compare":
        result = compare_images(opts.actual, opts.reference, region=opts.region, max_mean=opts.max_mean,
                                max_pixels=opts.max_pixels)
        print(("match " if result.ok else "MISMATCH ") + str(result))
        return 0 if result.ok else 1
    if opts.command == "screenshot":
        screen = Screen()
        try:
            screen.grab().save(opts.png)
        finally:
            screen.close()
        return 0
    if opts.command == "windows":
        screen = Screen()
        try:
            for w in screen.windows():
                print("%#x %s %r" % (w.xid, w.geometry(), w.title()))
        finally:
            screen.close()
        return 0
    if opts.command == "start-time":
        return start_time(opts.rounds)
    with Session(opts.test) as s:
        p = s.start(opts.exe, opts.args)
        if opts.keep_open:
            code = p.wait_exit(opts.timeout)
        else:
            w = p.wait_window(title=opts.title, timeout=opts.timeout)
            print("window %r after %.2f s" % (w.title(), p.first_window_seconds))
            s.screenshot("%s_window" % p.name, w)
            code = p.close()
        print("exit code %d" % code)
        sys.stdout.write(p.stdout())
    return 0


def start_time(rounds=3, exe="bin/driver_test_window.exe", title="^Driver Test Window$", screen=None):
    """Prints the time from start to first window of a small program beside
    `wine cmd /c exit` on the same display and prefix (the floor), the
    driver's own set-up of a session, and the time of a short input with
    its checks."""
    began = time.monotonic()
    with Session("driver_start_time", screen=screen) as s:
        s.screen.start_services()
        setup = time.monotonic() - began
        floors, firsts, inputs = [], [], []
        for _ in range(rounds):
            began = time.monotonic()
            subprocess.run(["wine", "cmd", "/c", "exit"], env=s.screen.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, timeout=60, check=True)
            floors.append(time.monotonic() - began)
            p = s.start(exe)
            w = p.wait_window(title=title, timeout=30)
            firsts.append(p.first_window_seconds)
            began = time.monotonic()
            w.type("0123456789")
            w.key("ctrl+a", "Delete")
            w.pixel(200, 200)
            s.screen.grab()
            inputs.append(time.monotonic() - began)
            p.close()
        floor, first = min(floors), min(firsts)
        print("wine cmd /c exit: %.3f s   first window: %.3f s (%+.3f s over the floor)   "
              "session set-up: %.3f s   10 keys, 2 keys and 2 grabs: %.3f s"
              % (floor, first, first - floor, setup, min(inputs)))
    return 0


if __name__ == "__main__":
    sys.exit(_main(sys.argv[1:]))
