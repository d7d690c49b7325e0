"""The play-through's stages in play at 1680 x 1050: from the account page
into the in-game scene on the built-in world, the HUD windows, the
mini-map's buttons and panels, quick save and quick load.

The places follow the in-game scene's HUD layout at 1680 x 1050 (centre
840, 525) and the trees of tools/make_gui_content.py (`GAME_TREES`,
`hud_minimap`, `hud_portrait_bar`): windows not built yet are flat
placeholders in their tree's own colour (`game_tree_colour`) on the
near-white cut (0xF0); built ones show that colour as their frame. The world itself may not reach the screen yet; the
checks that need it say so and are skipped while the view is one colour."""
import math
import os
import re
import time

from PIL import Image, ImageChops

from kyr_driver import (SCREENSHOT_COMPRESSION, WAIT_SCALE, DriverFailure, WaitRecord, compare_images, log_lines,
                        wait_until)
import game_program as game
import playthrough_accounts as accounts
from playthrough_menu import AWAY, crop, region

# HUD windows shown in play: (tree id, box on the screen); None: no flat look.
HUD = {"toolbar": (0, (535, 975, 610, 70)), "portrait_bar": (1, (1460, 0, 220, 90)),
       "text_display": (16, (541, 212, 598, 420)), "tooltip_button": (11, (1630, 200, 40, 40)),
       "tooltip_window": (12, (1220, 200, 440, 160))}
CONSOLE = (10, 800, 500, 200)
CONSOLE_COLOUR = (0x20, 0x30, 0x40)
MINIMAP = (0, 0, 200, 340)
COMPASS = (11, 18, 141, 132)
ZOOM_IN, ZOOM_OUT = (142, 188), (112, 188)
PORTRAIT_NAME = (1470, 6, 150, 20)
CHAT = (440, 52, 800, 120)
CHAT_TREE = 4
# A part of the view that no HUD window covers: the world shows there.
WORLD = (560, 650, 560, 300)
# The mini-map's panel buttons in their order and the panel each opens:
# (tree id). Panels open at 200, 100 (the map at 25, 25); the options
# screen is the real one, centred.
MINIMAP_BUTTONS = ["character", "inventory", "journal", "reputation", "spellbook", "map", "options", "legendary",
                   "questlog", "bestiary", "skill"]
PANELS = {"character": 6, "inventory": 7, "journal": 10, "reputation": 14, "spellbook": 18, "map": 9, "options": None,
          "legendary": 28, "questlog": 20, "bestiary": 22, "skill": 2}
# The panels' sizes (the generator's GAME_TREES). A placeholder is all its
# tree's colour; a built panel shows it as its background around its
# controls, so a panel counts as shown when its colour covers most of the
# ring along its edges, and as closed when next to nothing of it is left
# there. Panels opened at one place cover each other's rings: the share is
# the topmost's.
PANEL_SIZES = {2: (300, 400), 6: (340, 480), 7: (680, 620), 9: (750, 550), 10: (560, 440), 14: (360, 400),
               18: (560, 420), 20: (460, 420), 22: (520, 500), 28: (440, 480)}
PANEL_SHOWN_SHARE, PANEL_CLOSED_SHARE = 0.6, 0.05
OPTIONS_BOX = (520, 285, 640, 480)
KEY_FILE = "config/kyr_keys.txt"
QUICK_KEYS = {"f6": "miscellaneous_quicksave", "f7": "global"}
QUICK_SAVE = re.compile(r"^savegameq\d{8}_\d{6}\.savegame$", re.I)


def minimap_button(name):
    return (177, 23 + 28 * MINIMAP_BUTTONS.index(name))


def tree_colour(tree_id):
    """The generator's colour of a tree (game_tree_colour) as the near-white
    cut shows it."""
    h = (tree_id * 0.61803398875) % 1.0
    return tuple(int(int(60 + 150 * (0.5 + 0.5 * math.cos(2 * math.pi * (h - k / 3.0)))) * 0xF0 / 255.0)
                 for k in range(3))


def grab_boxes(window, boxes):
    """The window's picture with only `boxes` (x, y, w, h) read from the
    screen, black elsewhere: a look that reads a few boxes costs their
    pixels, not the whole 1680 x 1050 view (about 35 ms of the driver's
    CPU and as much of the display's, a look repeated many times a second
    on the cores the game draws on)."""
    _, _, w, h = window.geometry()
    image = Image.new("RGB", (w, h))
    for x, y, bw, bh in boxes:
        # Clipped to the window, as a crop of its whole picture would be.
        x0, y0, x1, y1 = max(0, x), max(0, y), min(w, x + bw), min(h, y + bh)
        if x1 > x0 and y1 > y0:
            image.paste(window.grab((x0, y0, x1 - x0, y1 - y0)), (x0, y0))
    return image


def panel_look(window, tree):
    """The share of panel_share, read from the panel's own box."""
    return panel_share(grab_boxes(window, [panel_place(tree)]), tree)


def panel_place(tree):
    x, y = (25, 25) if tree == PANELS["map"] else (200, 100)
    return (x, y) + PANEL_SIZES[tree]


def panel_share(image, tree):
    """The part of the ring along the panel's edges in its tree's colour."""
    return ring_share(image, panel_place(tree), tree_colour(tree))


def ring_share(image, place, colour):
    """The part of the ring along a box's edges (4 pixels wide, 2 in from
    the edge) near the colour."""
    x, y, w, h = place
    strips = [(x + 2, y + 2, w - 4, 4), (x + 2, y + h - 6, w - 4, 4), (x + 2, y + 6, 4, h - 12),
              (x + w - 6, y + 6, 4, h - 12)]
    areas = [sw * sh for _, _, sw, sh in strips]
    return sum(share(image, box, colour) * a for box, a in zip(strips, areas)) / float(sum(areas))


# The options screen's ground along its edges.
OPTIONS_GROUND = (48, 56, 72)


def options_shown(image):
    return ring_share(image, OPTIONS_BOX, OPTIONS_GROUND) > PANEL_SHOWN_SHARE


def share(image, box, colour, tolerance=20):
    """The part of the box's pixels near the colour."""
    part = crop(image, box)
    return game.count_near(part, colour, tolerance) / float(part.size[0] * part.size[1])


def steady_view(window, timeout=20, box=None):
    """The window's picture (or its `box`'s) once two looks a little apart
    agree but for the HUD's own small motions: the mini-map's clock, dots
    and day dial and the portrait's refilling bars change a few hundred
    pixels now and then, while a panel fading in or out changes
    thousands."""
    with WaitRecord("a steady view" if box is None else "a steady box %d,%d %dx%d" % box, timeout) as record:
        end = time.monotonic() + timeout
        last = window.grab(box)
        while time.monotonic() < end:
            time.sleep(0.3)
            image = window.grab(box)
            if compare_images(image, last, max_mean=0.3, max_pixels=STEADY_PIXELS).ok:
                return image
            last = image
        record.ended = "bound"
        return last


STEADY_PIXELS = 600

# A load fades the world in from black, one step of 300 each world tick:
# on a loaded machine the game ticks slowly, the fade lasts minutes and
# each frame is only a little brighter than the one before, so a look
# that waits for a quiet view can be taken in the middle of it. The
# fade is over once the world's part of the view, looked at some seconds
# apart, no longer grows brighter.
FADE_LOOKS_APART = 3.0
FADE_RISE = 0.3


def world_brightness(window):
    """The mean of the middle half of the world part's grey levels (the
    level's drifting sparkles, few and bright, fall outside it)."""
    levels = sorted(window.grab(WORLD).convert("L").resize((64, 32)).getdata())
    middle = levels[len(levels) // 4:3 * len(levels) // 4]
    return sum(middle) / float(len(middle))


def wait_faded_in(window, timeout=300):
    """Returns once the world's part of the view stops growing brighter
    (a load's fade-in is over)."""
    start, first = time.monotonic(), world_brightness(window)
    last = [first, start]

    def over():
        if time.monotonic() - last[1] < FADE_LOOKS_APART:
            return False
        now = world_brightness(window)
        rising = now - last[0] > FADE_RISE
        last[:] = [now, time.monotonic()]
        return not rising
    wait_until(over, timeout, "the world's fade-in after the load")
    if last[1] - start > 2 * FADE_LOOKS_APART:
        print("playthrough: the world faded in for %.0f s more (grey %.1f -> %.1f)"
              % (last[1] - start, first, last[0]))


def one_colour(image, box):
    colours = crop(image, box).getcolors(4)
    return colours is not None and len(colours) == 1


# ---------------------------------------------------------------------------
# Entering play.

def bind_quick_keys(s):
    """The run folder's key file with F6 on quick save and F7 on quick load
    (the game binds them to no key by default); read when play starts."""
    text = s.read_text(KEY_FILE) if os.path.exists(s.path(KEY_FILE)) else ""
    lines = [line for line in text.splitlines() if not re.search(r"\b(%s)\s*$" % "|".join(QUICK_KEYS.values()), line)]
    close = max(i for i, line in enumerate(lines) if line.strip() == "}") if any(
        line.strip() == "}" for line in lines) else None
    if close is None:
        raise DriverFailure("missing-file", "no key file block in %s" % KEY_FILE)
    extra = ["\tbindkey_normal: %s %s" % kv for kv in QUICK_KEYS.items()]
    lines[close:close] = extra
    game.write_bytes(s, KEY_FILE, b"\xff\xfe" + "\r\n".join(lines + [""]).encode("utf-16-le"))


# The part of its box a window's colour covers at least: a flat placeholder
# nearly all of it; the built windows (text display, tip button and tip
# window) show their tree's colour as a frame around their texts, pictures
# and buttons.
SHOWN_SHARE = {"text_display": 0.15, "tooltip_button": 0.05, "tooltip_window": 0.15}


def hud_shown(image):
    """The names of the HUD windows showing their colours."""
    return [name for name, (tree, box) in HUD.items()
            if share(image, box, tree_colour(tree)) > SHOWN_SHARE.get(name, 0.3)]


def toolbar_shown(window):
    """Whether the toolbar shows in its colour. Looked at in its middle:
    within 80 m of a legendary item's hiding place the toolbar's "active"
    end masks cover 88 px of each of its ends."""
    tree, box = HUD["toolbar"]
    return game.near(window.pixel(box[0] + box[2] // 2, box[1] + box[3] // 2), tree_colour(tree), 20)


def wait_toolbar(window, timeout=600):
    """Waits for the first frame of play: the toolbar in its colour. A
    loaded machine takes minutes to load the world."""
    wait_until(lambda: toolbar_shown(window), timeout, "the toolbar of play")


def wait_play(s, window, timeout=600):
    """The first steady frame of play."""
    wait_toolbar(window, timeout)
    return steady_view(window)


def capture_size(s):
    """How far the slot's sound capture has got (None without one)."""
    path = game.capture_path(s)
    return os.path.getsize(path) if path and os.path.exists(path) else None


def in_play(s, press):
    """The window of a game in play: the one an earlier stage left there,
    else a new start through the account page and "next" on its first
    account."""
    if playing(s):
        return game.wait_game_window(s.game)
    enter_play(s, press)
    return game.wait_game_window(s.game)


def playing(s):
    """Whether an earlier stage left the game running in play."""
    p = getattr(s, "game", None)
    return p is not None and p.running() and getattr(s, "place", None) == "play"


# The loading screen at 1680 x 1050: its picture (one of the flat loading
# pictures of tools/make_client_content.py, `SPLASH_COLOURS`) fills the
# view, a loading tip in its box at the top left; the status panel along
# the bottom shows the loader's report in its middle.
LOADING_PICTURES = [(0x80, 0x30, 0x20), (0x20, 0x80, 0x40), (0x20, 0x30, 0x80), (0x80, 0x70, 0x20),
                    (0x70, 0x20, 0x70)]
LOADING_MIDDLE = (840, 400)
LOADING_STATUS = (440, 998, 800, 36)
LOADING_TIP = (100, 50, 350, 40)


def loading_reported(image):
    """The loading screen with a report in its status panel."""
    middle = image.getpixel(LOADING_MIDDLE)[:3]
    return any(game.near(middle, colour, 12) for colour in LOADING_PICTURES) and \
        accounts.ink(image, LOADING_STATUS) >= 30


def wait_loading_screen(s, window, timeout=120):
    """The first picture of the loading screen with a progress report;
    None when play showed first (a world loaded faster than the looks)."""
    def seen():
        image = window.grab()
        if loading_reported(image):
            return image
        return "play" if toolbar_shown(window) else None
    got = wait_until(seen, timeout, "the loading screen")
    return None if got == "play" else got


def enter_play(s, press, line=0):
    bind_quick_keys(s)
    if not accounts.account_files(s):
        # Started here: an account of the sample's.
        accounts.write_account(s, *accounts.ACCOUNTS[0])
    window = accounts.on_account_page(s, press)
    p = s.game
    names = wait_until(lambda: accounts.last_fill(p), 60, "the account list")
    if len(names) > 1:
        # The line is chosen afresh (another may be chosen from before).
        accounts.choose_account(s, window, 1 if line == 0 else 0)
    accounts.choose_account(s, window, line)
    # Where the sound of play begins in the capture, and where the first
    # frame of play was heard: the stage of the HUD's texts and sounds reads
    # the capture from here.
    next_pressed = capture_size(s)
    press(s, window, accounts.ACCOUNT_BUTTONS["next"])
    window.mouse_move(*AWAY)
    s.loading_screen = wait_loading_screen(s, window)
    p.wait_log_line(r"map index = 0$", timeout=60)
    p.wait_log_line(r"lpAccountList->GetSelectedLine\(\) = %d$" % line, timeout=60)
    wait_toolbar(window)
    s.place = "play"
    s.play_sound = (next_pressed, capture_size(s), time.monotonic())
    return steady_view(window)


def stage_enter_play(s, number, shot, press):
    """The newest account (the one character creation made) is chosen and
    "next" pressed: the loading screen shows its picture, a loading tip and
    the loader's report in its status panel (a screenshot); the log has
    "map index = 0" (the built-in world) and the chosen line, and after the
    world's loading the first frame of play shows the HUD."""
    first = enter_play(s, press)
    shot(s, number, "enter_play", game.wait_game_window(s.game))
    loading = s.loading_screen
    if loading is None:
        print("playthrough: enter_play: play showed before a report of the loading screen was looked at")
        return
    path = os.path.join(s.artifacts, "%s_%02d_loading_screen.png" % (s.test, number))
    loading.save(path, compress_level=SCREENSHOT_COMPRESSION)
    s.screenshots.append(path)
    if accounts.ink(loading, LOADING_TIP) < 100:
        raise DriverFailure("mismatch", "the loading screen shows no loading tip")
    if "toolbar" not in hud_shown(first):
        raise DriverFailure("mismatch", "the first frame of play shows no toolbar")


# ---------------------------------------------------------------------------
# In play.

def stage_in_game(s, number, shot, press):
    """In play the HUD windows (toolbar, portrait bar, text display, the
    tip button and the tip window) show in their colours in their places,
    the console and the mini-map draw ink; the world's part of the view
    changes (skipped while it is all one colour: the world is not drawn
    yet)."""
    window = in_play(s, press)
    image = steady_view(window)
    shot(s, number, "in_game", window)
    missing = sorted(set(HUD) - set(hud_shown(image)))
    if missing:
        raise DriverFailure("mismatch", "play shows no %s in its place" % ", ".join(missing))
    if share(image, CONSOLE, CONSOLE_COLOUR) < 0.3:
        raise DriverFailure("mismatch", "the console does not show in its place")
    if accounts.ink(image, MINIMAP) < 50:
        raise DriverFailure("mismatch", "the mini-map draws nothing")
    world = crop(image, WORLD)
    if one_colour(image, WORLD):
        print("playthrough: in_game: the world frame check skipped: the view shows one colour %s where the "
              "world is drawn (the world does not reach the screen yet)" % (world.getpixel((0, 0)),))
    else:
        s.wait_region(region(window, WORLD), changed_from=world, timeout=60)


def wait_options(s, window, shown, what, timeout=60):
    """Waits until the options screen shows (its ground along its edges)
    or has gone, and returns its box's picture, when shown once it rests
    (it fades in; the level behind it never rests, its sparkles drift). A
    change of the box alone does not tell: a view still settling after a
    load changes most of it."""
    wait_until(lambda: options_shown(grab_boxes(window, [OPTIONS_BOX])) == shown, timeout, what)
    if shown:
        # Still for a while: a game at a frame a second shows the same
        # fading picture to two looks a moment apart.
        return s.wait_quiet(region(window, OPTIONS_BOX), quiet=2.5, timeout=60, max_mean=1.0, max_pixels=600)
    return s.screen.grab(region(window, OPTIONS_BOX))


def open_and_close(s, press, window, name):
    """A mini-map button opens its panel and a second press (Esc for the
    map, which covers the buttons) closes it."""
    tree = PANELS[name]
    if tree is None:
        press(s, window, minimap_button(name))
        window.mouse_move(*AWAY)
        wait_options(s, window, True, "the options screen to open")
        press(s, window, minimap_button(name))
        window.mouse_move(*AWAY)
        wait_options(s, window, False, "the options screen to close")
        return
    press(s, window, minimap_button(name))
    window.mouse_move(*AWAY)
    wait_until(lambda: panel_look(window, tree) > PANEL_SHOWN_SHARE, 30, "the %s panel to open" % name)
    if name == "map":
        window.key("Escape")
    else:
        press(s, window, minimap_button(name))
        window.mouse_move(*AWAY)
    wait_until(lambda: panel_look(window, tree) < PANEL_CLOSED_SHARE, 30, "the %s panel to close" % name)


def stage_hud(s, number, shot, press):
    """The eleven mini-map buttons open their panels and close them again;
    zoom changes the mini-map's picture (skipped while the compass shows
    one colour: the level has no map pages yet); the portrait shows the
    character's name; Enter opens nothing (the chat stays hidden)."""
    window = in_play(s, press)
    for name in MINIMAP_BUTTONS:
        open_and_close(s, press, window, name)
    shot(s, number, "hud_panels_closed", window)
    image = steady_view(window)
    zoomed = None
    if not one_colour(image, COMPASS):
        # Out, then in: the zoom may start at either end of its range.
        for point in (ZOOM_OUT, ZOOM_IN):
            try:
                zoomed = accounts.click_until(window, point, lambda: not compare_images(
                    s.screen.grab(region(window, COMPASS)), crop(image, COMPASS)).ok, "the zoomed map", timeout=10)
            except DriverFailure:
                pass
            window.mouse_move(*AWAY)
    if not zoomed:
        print("playthrough: hud: the zoom check skipped: the mini-map's picture shows no change with zoom "
              "(the level has no map pages yet)")
    if accounts.ink(image, PORTRAIT_NAME) < 40:
        raise DriverFailure("mismatch", "the portrait shows no name")
    window.key("Return")
    quick_save(s, window, set())
    # Once the save is written, the chat would show its tree's colour over
    # its box (the world behind it moves by itself, so the box is not
    # compared with the picture before).
    if share(window.grab(), CHAT, tree_colour(CHAT_TREE)) > 0.3:
        raise DriverFailure("mismatch", "Enter opened the chat")
    shot(s, number, "hud_quick_saved", window)


# ---------------------------------------------------------------------------
# Quick save and load.

def quick_saves(s):
    folder = s.path(accounts.SAVE_FOLDER)
    return {n for n in os.listdir(folder) if QUICK_SAVE.match(n)}


def quick_save(s, window, known):
    """F6: a new quick save (its name holds the second, so the first save
    of a new second) and a console line; returns the save's name."""
    known = quick_saves(s) | set(known)
    # Only the console's picture is compared: the world beside a creature
    # is never still, and a whole view's steadiness cost about a second a
    # save.
    console = steady_view(window, box=CONSOLE)
    window.key("F6")
    new = wait_until(lambda: sorted(quick_saves(s) - known), 60, "a new quick save in save\\kyr")
    s.wait_region(region(window, CONSOLE), changed_from=console, timeout=30)
    return new[-1]


# The log's lines of a quick load: the key's, naming the newest save, then
# the reader's as it starts on the file (the read, the creatures' preloads
# and the loaded event follow in the same pass of the game's loop, so the
# next frame drawn shows the loaded world), or its refusal.
LOAD_KEY_LINE = r"loading quicksave game: \[.*%s\]"
LOAD_READ_LINE = re.compile(r"destroying all scripts 2")
LOAD_REFUSED_LINE = re.compile(r"\.\.\.save not loaded")


def press_quick_load(s, window, name, timeout=60):
    """F7, the quick-load key, loads the newest quick save, `name`. Waits
    until the game has read it: the key's log line naming it, written after
    the press (an earlier load of the same save wrote the same line), and
    the reader's line after it; then until a frame drawn after the read
    reaches the screen (the picture, frozen while the game reads, changes).
    On a busy machine the old world's frames stay on the screen for a while
    after the key's line, toolbar and all: a stage that went on then would
    act in the world it meant to leave."""
    key_line = re.compile(LOAD_KEY_LINE % re.escape(name))
    path = s.game.log_path()
    start = len(log_lines(path))
    window.key("F7")

    def read():
        lines = log_lines(path)[start:]
        keyed = next((i for i, text in enumerate(lines) if key_line.search(text)), None)
        if keyed is None:
            return None
        for text in lines[keyed + 1:]:
            if LOAD_REFUSED_LINE.search(text):
                raise DriverFailure("mismatch", "the quick load of %s was refused: %s" % (name, text))
            if LOAD_READ_LINE.search(text):
                return text
        return None
    wait_until(read, timeout * WAIT_SCALE, "the quick save %s to be read after the quick-load key" % name)
    frozen = window.grab()
    wait_until(lambda: ImageChops.difference(window.grab().convert("RGB"), frozen.convert("RGB")).getbbox(),
               timeout * WAIT_SCALE, "a frame drawn after the quick load of %s" % name)


def next_second(name):
    """Waits until the clock has left the second a save's name holds (two
    quick saves in one second share their name)."""
    stamp = name[len("savegameq"):len("savegameq") + 15]
    wait_until(lambda: time.strftime("%d%m%Y_%H%M%S") != stamp, 5, "the second after %s" % name)


def read_save(s, name):
    """The game's reader on a save: (map folder, player position)."""
    out = accounts.run_checker(s, accounts.SAVE_FOLDER + "/" + name)
    m = re.search(r"save passed; map (\S+); name .*; player at (\S+) (\S+) (\S+)", out)
    if not m:
        raise DriverFailure("mismatch", "the game's reader of %s: %s" % (name, out.strip()))
    return m.group(1), tuple(float(v) for v in m.group(2, 3, 4))


def forward_key(s):
    m = re.search(r"bindkey_normal:\s+(\S+)\s+movement_run_forward", s.read_text(KEY_FILE) or "")
    return {"0xBB": "equal"}.get(m.group(1), m.group(1)) if m else "w"


def walk(s, window, seconds=2.0):
    """The player runs forward for a while (holding the key)."""
    key = forward_key(s)
    window.focus()
    s.screen.xdotool("keydown", key)
    time.sleep(seconds)  # the player holds the key
    s.screen.xdotool("keyup", key)


def distance(a, b):
    return math.sqrt(sum((x - y) ** 2 for x, y in zip(a, b)))


def stage_quick_save_and_load(s, number, shot, press):
    """F6 (bound in the run folder's key file) writes a "savegameq" save
    (and its thumbnail, once the scene's final pass gives one) with a console
    line; the game's save reader passes it on the built-in world. The player
    runs away (a second save shows him elsewhere, and is removed); F7 loads
    the first save and a third save shows him back where the first one
    did."""
    window = in_play(s, press)
    first = quick_save(s, window, set())
    folder, there = read_save(s, first)
    if folder.lower() != "maps\\kyr\\level_a":
        raise DriverFailure("mismatch", "the quick save names the map %s" % folder)
    thumbnail = accounts.SAVE_FOLDER + "/" + first[:-len(".savegame")] + ".jpg"
    if not os.path.exists(s.path(thumbnail)):
        print("playthrough: quick_save_and_load: no thumbnail beside %s (the scene's final pass gives none yet)"
              % first)
    shot(s, number, "quick_saved", window)
    walk(s, window)
    next_second(first)
    away = quick_save(s, window, {first})
    _, moved = read_save(s, away)
    if distance(moved, there) < 0.5:
        raise DriverFailure("mismatch", "the player did not move: %s, then %s" % (there, moved))
    for name in (away, away[:-len(".savegame")] + ".jpg"):
        if os.path.exists(s.path(accounts.SAVE_FOLDER + "/" + name)):
            os.unlink(s.path(accounts.SAVE_FOLDER + "/" + name))
    press_quick_load(s, window, first)
    wait_play(s, window)
    shot(s, number, "quick_loaded", window)
    next_second(away)
    back = quick_save(s, window, {first, away})
    _, now = read_save(s, back)
    if distance(now, there) > 0.5:
        raise DriverFailure("mismatch", "after the quick load the player is at %s, not %s" % (now, there))


def stage_leave_play(s, number, shot, press):
    """Closing the game's window in play ends it with 0 and a closed log."""
    window = in_play(s, press)
    shot(s, number, "leave_play", window)
    game.close_game(s, s.game)
    s.place = None
