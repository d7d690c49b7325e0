"""The play-through's stage of the HUD's texts and sounds at 1680 x 1050:
the first map's introduction in the text display with its voice-over, the
tip window with a loading tip and the tip of the day, the tip button's
profiler popup, and the ambient sounds of play.

The places follow the HUD layout in play (playthrough_ingame.HUD) and the
trees of tools/make_gui_content.py (`hud_tips_texts_watch`): the text
display's "title" at 60, 8 and "ok" at 249, 380 of its window; the tip
window's "title" at 70, 2 and "x" at 412, 2, its tip drawn from 12, 20; the
tip button's "tooltip" at 0, 0 and "profiler" at 0, 22 (40 x 18 each).

The sounds are the tones of tools/make_program_media.py: the introduction's
voice-over 4 s of 900 Hz, the ambient sets' short tones in a band each (day
from 5000 Hz, night from 6000, dungeon from 7000), beside the level's own
low hum that plays all the time."""
import os
import struct
import time

from kyr_driver import DriverFailure, compare_images, wait_until
import game_program as game
import playthrough_accounts as accounts
import playthrough_ingame as ingame
from playthrough_menu import AWAY, crop, region

TEXT_DISPLAY = ingame.HUD["text_display"][1]
TEXT_TITLE = (TEXT_DISPLAY[0] + 60, TEXT_DISPLAY[1] + 8, 478, 24)
TEXT_OK = (TEXT_DISPLAY[0] + 299, TEXT_DISPLAY[1] + 395)
TIP_WINDOW = ingame.HUD["tooltip_window"][1]
TIP_TITLE = (TIP_WINDOW[0] + 70, TIP_WINDOW[1] + 2, 300, 16)
TIP_TEXT = (TIP_WINDOW[0] + 70, TIP_WINDOW[1] + 20, 360, 40)
TIP_X = (TIP_WINDOW[0] + 424, TIP_WINDOW[1] + 10)
TIP_BUTTON = ingame.HUD["tooltip_button"][1]
TIP_OF_THE_DAY = (TIP_BUTTON[0] + 20, TIP_BUTTON[1] + 9)
PROFILER = (TIP_BUTTON[0] + 20, TIP_BUTTON[1] + 31)
# The popup opens 320 pixels left of the button, its lines 24 high.
POPUP = (TIP_BUTTON[0] - 320, TIP_BUTTON[1] + 22, 320, 48)

# The capture: 32-bit float stereo at the rate Wine's mixer runs the
# device at, 48 kHz (a 44.1 kHz file's 900 Hz tone is 900 Hz at this rate).
RATE = 48000
FRAME = 8
VOICE_OVER = (800, 1000)
AMBIENT_BANDS = [("day", 4500, 5700), ("night", 5700, 6700), ("dungeon", 6700, 7600)]
# The mean step between two samples a tone needs to count as heard: the
# level's hum stays five times below it, an ambient sound at its lowest
# drawn volumes reaches it.
HEARD_LEVEL = 0.0008


# ---------------------------------------------------------------------------
# The capture.

def pitches(path, start, end, chunk=2048, stride=8192):
    """(offset, frequency, level) of chunks of the capture between two
    offsets, one every `stride` frames: the frequency from the zero
    crossings of the left channel's first difference (which damps the low
    hum), the level the mean size of that difference."""
    out = []
    with open(path, "rb") as f:
        at = start // FRAME * FRAME
        while at + chunk * FRAME <= end:
            f.seek(at)
            left = struct.unpack("<%df" % (2 * chunk), f.read(chunk * FRAME))[0::2]
            step = [b - a for a, b in zip(left, left[1:])]
            crossings = sum(1 for a, b in zip(step, step[1:]) if (a < 0) != (b < 0))
            out.append((at, crossings / 2.0 / len(step) * RATE, sum(map(abs, step)) / len(step)))
            at += stride * FRAME
    return out


def first_heard(heard, low, high):
    """The offset of the first chunk holding a tone of the band, or None."""
    for at, frequency, level in heard:
        if low <= frequency <= high and level >= HEARD_LEVEL:
            return at
    return None


def check_sounds_of_play(s):
    """The ambience within the first 60 s of play (the first step of the
    chosen set plays at once) and the introduction's voice-over (about 3 s
    of play later): read in the capture from the press on "next" on. The
    capture grows at its own steady pace; seconds are counted in it from
    that pace since the first frame of play. Returns the ambient set heard
    and the voice-over's start in seconds after the first frame."""
    path = game.capture_path(s)
    marks = getattr(s, "play_sound", None)
    if not path or not marks or marks[0] is None:
        raise DriverFailure("missing-file", "no sound capture of play (run in a test slot, entering play here)")
    next_pressed, first_frame, since = marks
    now = os.path.getsize(path)
    pace = (now - first_frame) / max(time.monotonic() - since, 1.0)
    heard = pitches(path, next_pressed, min(now, first_frame + int(150 * pace)))
    # A loaded machine runs the game's clock behind the capture's (its
    # frames' steps are bounded), so the bound is twice the set's first step.
    ambient = [(first_heard([h for h in heard if h[0] <= first_frame + 60 * pace], low, high), name)
               for name, low, high in AMBIENT_BANDS]
    ambient = sorted((at, name) for at, name in ambient if at is not None)
    if not ambient:
        later = sorted(at for at in (first_heard(heard, low, high) for _, low, high in AMBIENT_BANDS)
                       if at is not None)
        raise DriverFailure("mismatch", "no ambient sound in the first 60 s of play (%s; the capture's pitches: %s)"
                            % ("first heard %.1f s after the first frame" % ((later[0] - first_frame) / pace)
                               if later else "none heard", summary(heard)))
    voice = first_heard(heard, *VOICE_OVER)
    if voice is None:
        raise DriverFailure("mismatch", "no voice-over at 900 Hz in the capture of play (its pitches: %s)"
                            % summary(heard))
    # Its start is only told, not checked: a quiet first ambient sound can
    # be missed, and the capture's pace is not the sounds' own.
    return ambient[0][1], (voice - first_frame) / pace


def summary(heard):
    """The distinct loud pitches of a capture, for a failure's message."""
    loud = sorted({int(round(f, -2)) for _, f, level in heard if level >= HEARD_LEVEL})
    return ", ".join("%d Hz" % f for f in loud) or "none loud"


# ---------------------------------------------------------------------------
# The screen.

# The profiler's call tree darkens the view's left part.
PROFILER_PANEL = (20, 30, 700, 800)
POPUP_LINES = {"Toggle Profiler": (POPUP[0] + 90, POPUP[1] + 12), "Write Profiler File": (POPUP[0] + 90, POPUP[1] + 36)}


def light(image, box):
    """Pixels of the box near white: a caption's letters on its bar."""
    return game.count_where(crop(image, box), [game.ABOVE_180] * 3)


def brightness(image, box):
    part = crop(image, box).convert("L").resize((64, 64))
    return sum(part.getdata()) / (64.0 * 64.0)


def hud_share(window, name):
    """The part of a HUD window's box in its tree's colour, read from
    that box alone (the late introduction's look comes before many clicks
    and looks in play)."""
    tree, box = ingame.HUD[name]
    return ingame.share(window.grab(box), (0, 0) + box[2:], ingame.tree_colour(tree))


def shown(window, name):
    return hud_share(window, name) > ingame.SHOWN_SHARE.get(name, 0.3)


def wait_closed(window, name):
    wait_until(lambda: hud_share(window, name) < 0.05, 30, "the %s to close" % name.replace("_", " "))


def intro_titled(window):
    """The introduction shows in the text display with its title drawn."""
    image = ingame.steady_view(window)
    return shown(window, "text_display") and accounts.ink(image, TEXT_TITLE) >= 100


def wait_intro(window, timeout=60):
    """The introduction fades in over the first frames of play (a loaded
    machine draws few of them): waited for, a clear failure when it does
    not come."""
    try:
        wait_until(lambda: intro_titled(window), timeout, "the introduction")
    except DriverFailure:
        raise DriverFailure("mismatch", "play shows no introduction with a title in the text display")


def close_intro(s, press, window):
    """The player reads the introduction and presses "ok" when it still
    shows (a walk started in play, after the stage that closes it)."""
    if shown(window, "text_display"):
        press(s, window, TEXT_OK)
        window.mouse_move(*AWAY)
        wait_closed(window, "text_display")


def toggle_profiler(s, press, window):
    """The tip button's "profiler" opens its popup; its first line, chosen
    by a click, switches the profiler's drawing."""
    before = ingame.steady_view(window)
    press(s, window, PROFILER)
    window.mouse_move(*AWAY)
    s.wait_region(region(window, POPUP), changed_from=crop(before, POPUP), timeout=30)
    popup = s.wait_quiet(region(window, POPUP), quiet=0.8, timeout=60, max_mean=1.0, max_pixels=40)
    press(s, window, POPUP_LINES["Toggle Profiler"])
    window.mouse_move(*AWAY)
    # Gone once most of its place shows something else: the view under it
    # is not compared, as the level's drifting sparkles pass there.
    wait_until(lambda: compare_images(s.screen.grab(region(window, POPUP)), popup).count >= POPUP[2] * POPUP[3] // 2,
               30, "the profiler's popup to close")
    return before


def stage(s, number, shot, press):
    """The first map's introduction shows in the text display with its
    title, and its voice-over (900 Hz) is in the sound capture of play; the day, night or dungeon ambience is heard within
    the first 60 s of play; "ok" closes the display. The tip window shows a
    loading tip; the tip button gives the tip of the day (its title appears)
    and "x" closes the window. "Toggle Profiler", chosen in the tip button's
    popup, lays the profiler's call tree over the view, and chosen again
    takes it away."""
    window = ingame.in_play(s, press)
    wait_intro(window)
    ambience, after = check_sounds_of_play(s)
    print("playthrough: hud_texts_and_sound: the %s ambience heard, the voice-over %.1f s after the first frame"
          % (ambience, after))
    shot(s, number, "hud_texts_intro", window)
    press(s, window, TEXT_OK)
    window.mouse_move(*AWAY)
    wait_closed(window, "text_display")
    image = ingame.steady_view(window)
    if not shown(window, "tooltip_window") or accounts.ink(image, TIP_TEXT) < 100:
        raise DriverFailure("mismatch", "the tip window shows no loading tip")
    if light(image, TIP_TITLE) > 20:
        raise DriverFailure("mismatch", "the loading tip's window has a title")
    press(s, window, TIP_OF_THE_DAY)
    window.mouse_move(*AWAY)
    wait_until(lambda: light(window.grab(TIP_TITLE), (0, 0) + TIP_TITLE[2:]) > 30, 30, "the title of the tip of the day")
    shot(s, number, "hud_texts_tip_of_the_day", window)
    press(s, window, TIP_X)
    window.mouse_move(*AWAY)
    wait_closed(window, "tooltip_window")
    before = toggle_profiler(s, press, window)
    dark = brightness(before, PROFILER_PANEL) * 0.8
    wait_until(lambda: brightness(window.grab(PROFILER_PANEL), (0, 0) + PROFILER_PANEL[2:]) < dark, 30,
               "the profiler over the view")
    shot(s, number, "hud_texts_profiler", window)
    toggle_profiler(s, press, window)
    wait_until(lambda: brightness(window.grab(PROFILER_PANEL), (0, 0) + PROFILER_PANEL[2:]) > dark, 30,
               "the profiler to go")


def close_late_intro(window):
    """On a busy machine the level's introduction may come up late, after a
    quick load, in the middle of the screen: over the object aimed at or
    over a window's controls (the rune lock's "unlock" lies under it). The
    player reads it and presses "ok". True when it showed."""
    if not shown(window, "text_display"):
        return False
    accounts.click_until(window, TEXT_OK, lambda: not shown(window, "text_display"),
                         "the introduction to close", timeout=60)
    window.mouse_move(*AWAY)
    return True


# The tip box of a HUD control with a tip text: the mini-map's zoom-in
# button's "Zoom in" (one line, so 48 px high inside its 20 px frame). The
# box stands 460 px in from the view's right edge, its top 110 + 48 + 40 px
# above the view's bottom; looked for in the view's bottom right, where no
# HUD window stands.
TIP_CONTROL = ingame.ZOOM_IN
TIP_AREA = (1100, 760, 580, 200)
TIP_BOX_LEFT, TIP_BOX_TOP = 1680 - 460, 1050 - 110 - 48 - 40
TIP_EDGE = 6


def changed_edges(before, after, threshold=40, least=20):
    """The leftmost column and the topmost row of two pictures of a box
    where at least `least` pixels differ clearly (in box pixels)."""
    a, b = before.convert("RGB").load(), after.convert("RGB").load()
    w, h = before.size
    moved = [[max(abs(a[x, y][i] - b[x, y][i]) for i in range(3)) > threshold for x in range(w)] for y in range(h)]
    columns = [x for x in range(w) if sum(moved[y][x] for y in range(h)) >= least]
    rows = [y for y in range(h) if sum(moved[y]) >= least]
    return (columns[0], rows[0]) if columns and rows else (None, None)


def stage_tip_box(s, number, shot, press):
    """The pointer resting on the mini-map's zoom-in button, whose tip text
    is "Zoom in", brings the scene's tip box up over the view's bottom
    right: its left edge 460 px from the view's right edge and its top
    198 px above the bottom (110 for the HUD, 40 of frame, 48 of text).
    Moved away, the box goes."""
    window = ingame.in_play(s, press)
    close_intro(s, press, window)
    window.mouse_move(*AWAY)
    # The box's place lies over the world: it is compared with the world
    # once the fade-in of the stage before's load is over.
    ingame.wait_faded_in(window)
    box = region(window, TIP_AREA)
    before = s.wait_quiet(box, quiet=0.8, timeout=30, max_mean=1.0, max_pixels=40)
    window.mouse_move(*TIP_CONTROL)
    after = s.wait_region(box, changed_from=before, timeout=30, max_mean=255.0, max_pixels=2000)
    after = s.wait_quiet(box, quiet=0.5, timeout=30, max_mean=1.0, max_pixels=40)
    shot(s, number, "tip_box", window)
    left, top = changed_edges(before, after)
    if left is None or abs(TIP_AREA[0] + left - TIP_BOX_LEFT) > TIP_EDGE or \
            abs(TIP_AREA[1] + top - TIP_BOX_TOP) > TIP_EDGE:
        raise DriverFailure("mismatch", "the tip box's corner shows at %s, not at %s" % (
            None if left is None else (TIP_AREA[0] + left, TIP_AREA[1] + top), (TIP_BOX_LEFT, TIP_BOX_TOP)))
    window.mouse_move(*AWAY)
    s.wait_region(box, matches=before, timeout=30, max_mean=255.0, max_pixels=300)
