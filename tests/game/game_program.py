"""What the game program's driver tests share: the settings file of a
session's run folder, the sound capture (what reached the speakers since a
mark, and which of two tones it holds), the intro movie on the screen and
the log lines of a start.

The capture file of a test slot holds 32-bit float stereo frames
(tools/wine-env.sh) at the rate the playing program opened the device at;
a tone is found with the Goertzel filter.
"""
import functools
import math
import os
import re
import struct
import subprocess
import time

from kyr_driver import DriverFailure, ImageChops, WaitRecord, log_lines, wait_until

CONFIG = "config/game_kyr.config.txt"
GAME = "bin/game_kyr.exe"
# The capture's frames are at the rate the program's device was opened at:
# the movie's DirectShow renderer takes Wine's mix format, 48 kHz (the
# engine's sound sets its own 44.1 kHz).
MOVIE_RATE = 48000
# The intro movies: first and second colour, tone (tools/make_program_media.py).
MOVIES = {
    "english": ((255, 0, 0), (0, 255, 0), 440),
    "russian": ((0, 0, 255), (255, 255, 0), 660),
}
START_LINES = ["Loading config file...", "Initializing sockets...", "Initializing steam...", "Creating system..."]
# A skip key ends the movie at once; on a loaded machine Wine may take
# seconds to close the movie's windows. The key is pressed once the first
# colour shows, in the movie's first 2 of 12 seconds: an intro gone within
# this wait was skipped, not played out.
SKIP_SECONDS = 9.0
VERSION_LINE = r"^Version \(release build \w{3} [ \d]\d \d{4} \d\d:\d\d:\d\d\)$"
# The frame limit the driven game runs under (KYR_FRAME_LIMIT, frames a
# second): on Wine's software renderer an unlimited game draws on every core
# it gets, starving the tests beside it, while play keeps its speed at this
# rate (each frame runs the 16 ms ticks that fell due). The game a player
# starts has no limit. KYR_TEST_FRAME_LIMIT sets another one for a run by
# hand (0: none).
FRAME_LIMIT = int(os.environ.get("KYR_TEST_FRAME_LIMIT", "30"))


def start(s):
    """Starts the game in the session `s` under the test frame limit."""
    return s.start(GAME, env={"KYR_FRAME_LIMIT": str(FRAME_LIMIT)} if FRAME_LIMIT else None)


# ---------------------------------------------------------------------------
# Settings.

def read_config(s):
    """The settings file of the session's run folder as {key: text}."""
    values = {}
    for line in s.read_text(CONFIG).splitlines():
        m = re.match(r"^\s*([a-z_]+):\s*(.*?)\s*$", line)
        if m:
            values[m.group(1)] = m.group(2)
    return values


def write_config(s, **changes):
    """Rewrites the session's settings file (UTF-16 with its mark, as the
    game writes it) with the values changed."""
    lines = []
    for line in s.read_text(CONFIG).splitlines():
        m = re.match(r"^(\s*)([a-z_]+):", line)
        if m and m.group(2) in changes:
            line = "%s%s: %s" % (m.group(1), m.group(2), changes.pop(m.group(2)))
        lines.append(line)
    if changes:
        raise ValueError("no such settings: %s" % ", ".join(changes))
    path = s.path(CONFIG)
    if os.path.lexists(path):
        os.unlink(path)
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + "\r\n".join(lines + [""]).encode("utf-16-le"))


def write_bytes(s, relative, data):
    """Replaces a file of the run folder (a hard link) with its own bytes."""
    path = s.path(relative)
    if os.path.lexists(path):
        os.unlink(path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------------------
# Sound.

def capture_path(s):
    return s.screen.env.get("KYR_AUDIO_CAPTURE_UNIX")


def restart_capture(s):
    """Empties the slot's capture file before a program starts; the mark 0
    to read from. (A program that opens the device empties it again, and
    the size alone cannot tell that from the sound of an earlier program.)"""
    path = capture_path(s)
    if path and os.path.exists(path):
        os.truncate(path, 0)
    return 0


def _sound_frames(data):
    """Mono samples of the frames of `data` that are not silence (both
    channels exactly 0: what Wine writes while the program has nothing)."""
    count = len(data) // 8
    values = struct.unpack("<%df" % (2 * count), data[:count * 8])
    return [(values[i] + values[i + 1]) * 0.5 for i in range(0, 2 * count, 2) if values[i] or values[i + 1]]


def capture_sound_since(s, mark, seconds, rate, timeout=120):
    """Mono samples of the first `seconds` of sound (silence left out) that
    reached the capture after the mark, waited for. A program that opens
    the device starts the file again; the reading then goes on from 0."""
    path = capture_path(s)
    if not path:
        raise DriverFailure("missing-file", "no sound capture in this environment (run in a sound slot)")
    wanted = int(seconds * rate)
    at = [mark]
    heard = []

    def enough():
        if not os.path.exists(path):
            return False
        if os.path.getsize(path) < at[0]:
            at[0] = 0
        with open(path, "rb") as f:
            f.seek(at[0])
            data = f.read(max(0, (wanted - len(heard)) * 8))
        at[0] += len(data) // 8 * 8
        heard.extend(_sound_frames(data))
        return len(heard) >= wanted
    wait_until(enough, timeout, "%g s of captured sound" % seconds)
    return heard[:wanted]


def tone_power(samples, frequency, rate):
    """The Goertzel power of one frequency in the samples, per sample."""
    if not samples:
        return 0.0
    k = 2.0 * math.cos(2.0 * math.pi * frequency / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + k * s1 - s2, s1
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / len(samples)


def check_tone(samples, frequency, others, rate):
    """The tone is there and stronger than each of the other frequencies."""
    power = tone_power(samples, frequency, rate)
    rivals = {f: tone_power(samples, f, rate) for f in others}
    if power < 1e-4 or any(power < 10 * p for p in rivals.values()):
        raise DriverFailure("mismatch", "the sound holds %g at %d Hz beside %s" % (power, frequency, rivals))


def check_movie_tone(s, mark, colour, frequency, others, shot=None):
    """The movie's sound is its tone: once the screen shows the movie's
    first colour, the first 20 ms of sound captured after the mark
    (restart_capture before the game started) hold the frequency. Wine
    fills the capture with silence between the movie's blocks, and the
    device opens when the movie's graph is built, before its first frame:
    the silence is left out. On a loaded machine the renderer drops most
    late blocks: 20 ms (960 frames) still tell 440 Hz from 660 Hz. `shot`
    is called once the colour shows."""
    wait_screen_colour(s, colour)
    if shot:
        shot()
    check_tone(capture_sound_since(s, mark, 0.02, MOVIE_RATE), frequency, others, MOVIE_RATE)


# ---------------------------------------------------------------------------
# The screen.

def near(pixel, colour, tolerance=60):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def count_where(image, tables):
    """The pixels of `image` whose red, green and blue each pass their test,
    given as a table of 256 values per channel (255 passes, 0 does not):
    a large box costs no Python loop over its pixels."""
    masks = [band.point(table) for band, table in zip(image.convert("RGB").split(), tables)]
    return ImageChops.darker(ImageChops.darker(masks[0], masks[1]), masks[2]).histogram()[255]


@functools.lru_cache(maxsize=256)
def within_table(value, tolerance):
    """The table of channel values within `tolerance` of `value`."""
    return tuple(255 if abs(v - value) <= tolerance else 0 for v in range(256))


ABOVE_180 = tuple(255 if v > 180 else 0 for v in range(256))


def count_near(image, colour, tolerance=60):
    """The pixels of `image` near `colour` (near: every channel within the
    tolerance)."""
    return count_where(image, [within_table(c, tolerance) for c in colour[:3]])


def screen_points(s):
    """The centre and four points near the corners of the screen."""
    w, h = s.screen.grab().size
    return [(w // 2, h // 2), (8, 8), (w - 9, 8), (8, h - 9), (w - 9, h - 9)]


def wait_screen_colour(s, colour, timeout=90):
    """Waits until the centre and the corners of the screen show the colour
    (within the codec's tolerance). Only the five pixels are read, so a
    short colour is not missed between two looks."""
    points = screen_points(s)

    def filled():
        return all(near(s.screen.grab((x, y, 1, 1)).getpixel((0, 0)), colour) for x, y in points)
    wait_until(filled, timeout, "the screen filled with %s" % (colour,))


def intro_windows(s, p):
    return s.screen.windows(pid=p.pid, title="^KyR Intro", visible=False)


def movie_key(s, p, key):
    """Presses a key on the movie's video window (Wine's renderer window,
    which passes input to the intro window), or on the focused window when
    there is none."""
    videos = s.screen.windows(pid=p.pid, title="^ActiveMovie Window$")
    if videos:
        videos[0].key(key)
    else:
        s.screen.key(key)


def expect_intro_for(s, p, seconds):
    """The intro window stays for that long (looked at all the time)."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not intro_windows(s, p):
            raise DriverFailure("mismatch", "the intro ended before %.1f s had passed" % seconds)
        time.sleep(0.05)


def steady_grab(window, timeout=20):
    """The window's picture once two looks a little apart agree."""
    with WaitRecord("a steady grab", timeout) as record:
        end = time.monotonic() + timeout
        last = window.grab()
        while time.monotonic() < end:
            time.sleep(0.3)
            image = window.grab()
            if image.tobytes() == last.tobytes():
                return image
            last = image
        record.ended = "bound"
        return last


def wait_intro_gone(s, p, timeout):
    wait_until(lambda: not intro_windows(s, p), timeout, "the intro window to close")


# ---------------------------------------------------------------------------
# The log.

def check_log_order(p, expected, pattern_last=None):
    """The log holds the lines (exact texts) in this order."""
    lines = log_lines(p.log_path())
    at = -1
    for text in expected:
        hits = [i for i, line in enumerate(lines) if line.endswith(text) and i > at]
        if not hits:
            raise DriverFailure("mismatch", "the log has no %r after line %d" % (text, at))
        at = hits[0]
    return lines


def has_line(lines, pattern):
    rx = re.compile(pattern)
    return any(rx.search(re.sub(r"^\S*\s*", "", line)) or rx.search(line) for line in lines)


def close_game(s, p, timeout=120):
    """Closes the game's window as the system does when the player closes it
    (WM_CLOSE through Wine's taskkill without /F, in the session's own Wine
    server); checks the exit code 0 and the closed log."""
    subprocess.run(["wine", "taskkill", "/im", "game_kyr.exe"], env=s.screen.env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)
    code = p.wait_exit(timeout=timeout)
    p.check_ended(expect_code=0)
    return code


def wait_game_window(p, timeout=240):
    return p.wait_window(title="^Game - KyR$", timeout=timeout)


def elapsed(since):
    return time.monotonic() - since
