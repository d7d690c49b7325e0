"""The play-through's stage of the keys in play at 1680 x 1050: the panel
keys of the run folder's key file, Esc on the topmost panel and on none,
the screenshot key and the mouse wheel's zoom.

The panels open at 200, 100 (the map at 25, 25), all in one place, so the
topmost shows its tree's colour there (playthrough_ingame.panel_share)."""
import os
import re
import time

from kyr_driver import DriverFailure, compare_images, wait_until
from PIL import Image, ImageChops, ImageStat
import game_program as game
import playthrough_accounts as accounts
import playthrough_ingame as ingame
import playthrough_options as options
from playthrough_menu import AWAY, crop, grab_box

# The key file's panel actions and the tree of the panel each opens.
PANEL_ACTIONS = {"gui_toggle_character_panel": 6, "gui_toggle_inventory_panel": 7, "gui_toggle_journal_panel": 10,
                 "gui_toggle_map_panel": 9, "gui_toggle_skills_panel": 2, "gui_toggle_spells_panel": 18,
                 "gui_toggle_questlog_panel": 20, "gui_toggle_bestiary_panel": 22,
                 "gui_toggle_reputation_panel": 14, "gui_toggle_legendary_panel": 28}
SCREENSHOTS = "screenshots"
SCREENSHOT = re.compile(r"^screenshot_\d\d_\d\d_\d\d__\d\d_\d\d_\d{4}\.png$")


def bound_keys(s):
    """The key file's normal bindings: action -> key, as xdotool names it."""
    keys = {}
    for line in (s.read_text(ingame.KEY_FILE) or "").splitlines():
        m = re.match(r"\s*bindkey_normal:\s+(\S+)\s+(\S+)\s*$", line)
        if m:
            key = m.group(1)
            keys.setdefault(m.group(2), "Escape" if key == "escape" else key.upper() if re.match(r"f\d+$", key) else key)
    return keys


def wait_panel(window, tree, shown, what):
    """Until the tree's colour covers its share of the panel's place, or
    next to nothing of it is left there."""
    def done():
        part = ingame.panel_look(window, tree)
        return part > ingame.PANEL_SHOWN_SHARE if shown else part < ingame.PANEL_CLOSED_SHARE
    wait_until(done, 30, "%s to %s" % (what, "open" if shown else "close"))


def screenshots(s):
    folder = s.path(SCREENSHOTS)
    return {n for n in os.listdir(folder) if SCREENSHOT.match(n)} if os.path.isdir(folder) else set()


def check_screenshot_key(s, window, key):
    """The screenshot key, pressed on a settled view, writes the next frame
    as a PNG that shows the view."""
    known = screenshots(s)
    # The options screen closed last fades out over the view's middle.
    accounts.settled(s, window, ingame.OPTIONS_BOX)
    window.key(key)
    new = wait_until(lambda: sorted(screenshots(s) - known), 60, "a new picture in screenshots")[-1]
    path = s.wait_file(SCREENSHOTS + "/" + new, timeout=30)

    def loaded():
        try:
            with Image.open(path) as picture:
                return picture.convert("RGB")
        except Exception:  # still being written
            return None
    picture = wait_until(loaded, 30, "the screenshot %s to load" % new)
    screen = ingame.steady_view(window)
    if picture.size != screen.size:
        raise DriverFailure("mismatch", "the screenshot %s is %dx%d, the view %dx%d" % ((new,) + picture.size
                                                                                       + screen.size))
    # Both small: the HUD's own motions between the two do not count.
    same = compare_images(picture.resize((168, 105), Image.BOX), screen.resize((168, 105), Image.BOX),
                          max_mean=8.0, max_pixels=300)
    if not same.ok:
        raise DriverFailure("mismatch", "the screenshot %s does not show the view: %s" % (new, same))


def check_wheel(s, window):
    """The wheel over the world zooms the camera: the world's part of the
    view changes clearly (turned the other way when the zoom was at that
    end of its range); then it is turned back."""
    before = ingame.steady_view(window)
    point = (ingame.WORLD[0] + ingame.WORLD[2] // 2, ingame.WORLD[1] + ingame.WORLD[3] // 2)
    for clicks in (-3, 3):
        window.wheel(point[0], point[1], clicks)

        def zoomed():
            return compare_images(grab_box(window, ingame.WORLD), crop(before, ingame.WORLD),
                                  max_mean=4.0, max_pixels=1 << 30).ok is False
        try:
            wait_until(zoomed, 15, "the world to zoom")
            break
        except DriverFailure:
            continue  # the zoom was at that end of its range
    else:
        raise DriverFailure("mismatch", "the mouse wheel over the world changes nothing")
    turned = grab_box(window, ingame.WORLD)
    window.wheel(point[0], point[1], -clicks)
    import playthrough_combat as combat
    combat.wheel_taken(window, turned)
    window.mouse_move(*AWAY)


# The options screen's controls tab and the key button of "run forward"
# (playthrough_options); the key-binding popup (750 x 290) opens under the
# button with its keyboard. Its ground shows alone below the keyboard, also
# over the options screen's lower edge.
KEY_POPUP_GROUND = (40, 56, 72)
KEY_POPUP_FOOT = (options.VALUE_LEFT + 10, options.RUN_FORWARD[1] + 250, 300, 40)


def key_popup_share(window):
    return ingame.share(grab_box(window, KEY_POPUP_FOOT), (0, 0) + KEY_POPUP_FOOT[2:], KEY_POPUP_GROUND, 3)


def check_key_popup(s, number, shot, window):
    """On the open options screen: the controls tab, then the key button of
    "run forward" opens the key-binding popup with its keyboard
    (screenshot); Esc closes the popup and the key file keeps its
    bindings."""
    keys = s.read_text(ingame.KEY_FILE)
    window.mouse_move(*options.TABS[2])
    accounts.settled(s, window, ingame.OPTIONS_BOX)
    window.click(*options.TABS[2])
    window.mouse_move(*options.RUN_FORWARD)
    accounts.settled(s, window, ingame.OPTIONS_BOX)
    accounts.click_until(window, options.RUN_FORWARD, lambda: key_popup_share(window) > 0.9,
                         "the key-binding popup", timeout=60)
    window.mouse_move(*AWAY)
    shot(s, number, "keys_key_popup", window)
    window.key("Escape")
    wait_until(lambda: key_popup_share(window) < 0.1, 30, "Esc: the key-binding popup to close")
    if s.read_text(ingame.KEY_FILE) != keys:
        raise DriverFailure("mismatch", "the key file changed with the key-binding popup closed by Esc")


def stage(s, number, shot, press):
    """Each panel key of the key file (character, inventory, journal, map,
    skills, spells, quest log, bestiary, reputation, legendary) opens its
    panel in its place and closes it again. With the character and the
    inventory open, Esc closes the inventory (the topmost), a second Esc the
    character; Esc with no panel open opens the options screen. On its
    controls page the key-binding popup of "run forward" opens, and Esc
    closes it with the bindings kept; Esc again closes the options screen.
    The screenshot key writes a PNG of the view into screenshots; the mouse
    wheel over the world zooms the view. Alt+Enter puts the game into a
    window, and a drag of the window's top-left corner makes it smaller:
    the toolbar shows, unscaled, at the bottom middle of the smaller view
    (the device was reset to the new size and the HUD laid out for it).
    The game is closed after it with the full-screen size put back in its
    settings; the next stage starts play again."""
    window = ingame.in_play(s, press)
    window.mouse_move(*AWAY)
    keys = bound_keys(s)
    missing = sorted(a for a in PANEL_ACTIONS if a not in keys)
    if len(missing) > 1 or "gui_toggle_character_panel" in missing or "gui_toggle_inventory_panel" in missing:
        raise DriverFailure("mismatch", "the key file binds no key to %s" % ", ".join(missing))
    if missing:
        # The options stage gives a panel's key to running forward.
        print("playthrough: keys_and_panels: %s has no key in the key file (its key was rebound)" % missing[0])
    for action, tree in PANEL_ACTIONS.items():
        if action in missing:
            continue
        window.key(keys[action])
        wait_panel(window, tree, True, "the panel of %s (%s)" % (keys[action], action))
        window.key(keys[action])
        wait_panel(window, tree, False, "the panel of %s (%s)" % (keys[action], action))
    character, inventory = PANEL_ACTIONS["gui_toggle_character_panel"], PANEL_ACTIONS["gui_toggle_inventory_panel"]
    window.key(keys["gui_toggle_character_panel"])
    wait_panel(window, character, True, "the character panel")
    window.key(keys["gui_toggle_inventory_panel"])
    wait_panel(window, inventory, True, "the inventory over the character panel")
    shot(s, number, "keys_two_panels", window)
    window.key("Escape")
    wait_panel(window, character, True, "Esc: the inventory (topmost)")
    window.key("Escape")
    wait_panel(window, character, False, "Esc: the character panel")
    window.key("Escape")
    ingame.wait_options(s, window, True, "Esc: the options screen to open")
    shot(s, number, "keys_options", window)
    check_key_popup(s, number, shot, window)
    window.key("Escape")
    ingame.wait_options(s, window, False, "Esc: the options screen to close")
    check_screenshot_key(s, window, keys.get("miscellaneous_take_screenshot", "F12"))
    check_wheel(s, window)
    check_resize(s, number, shot, window)



# The toolbar's upper 40 rows at 1680 x 1050 (the toolbar sits at
# (840 - 305, 1050 - 75), 610 x 75): in a window the frame's lower edge
# (and so the view's last rows) reaches past the screen's bottom.
TOOLBAR = (535, 975, 610, 40)
# Where the drag takes the window's top-left corner.
CORNER_DRAG = ((2, 2), (302, 202))


def mean_difference(a, b):
    """The mean absolute difference of two pictures of one size, over the
    three channels."""
    return sum(ImageStat.Stat(ImageChops.difference(a.convert("RGB"), b.convert("RGB"))).mean[:3]) / 3.0


def best_match(screen, picture, around, reach):
    """The place (x, y) within `reach` pixels of `around` where the screen
    shows `picture` best (both halved), and its mean difference."""
    small = picture.resize((picture.width // 2, picture.height // 2), Image.BOX)
    best = None
    for dy in range(-reach, reach + 1, 2):
        for dx in range(-reach, reach + 1, 2):
            x, y = around[0] + dx, around[1] + dy
            part = screen.crop((x, y, x + picture.width, y + picture.height))
            part = part.resize(small.size, Image.BOX)
            mean = mean_difference(part, small)
            if best is None or mean < best[1]:
                best = ((x, y), mean)
    return best


def steady_geometry(window, condition, what, timeout=30):
    """The window's place and size once they meet `condition` and stay the
    same for a second."""
    state = {"last": None, "since": 0.0}

    def settled():
        g = window.geometry()
        if not condition(g):
            state["last"] = None
            return None
        if g != state["last"]:
            state["last"], state["since"] = g, time.monotonic()
            return None
        return g if time.monotonic() - state["since"] >= 1.0 else None
    return wait_until(settled, timeout, what)


def check_resize(s, number, shot, window):
    """Alt+Enter, then the window's top-left corner dragged inwards: the
    toolbar's picture shows at the bottom middle of the smaller view."""
    full = ingame.steady_view(window)
    toolbar = crop(full, TOOLBAR)
    window.key("alt+Return")
    framed = steady_geometry(window, lambda g: g != (0, 0, full.width, full.height), "Alt+Enter: the game in a window")
    start, end = CORNER_DRAG
    for attempt in (1, 2):
        # A drag while the frame is still being drawn may not take: once more.
        s.screen.drag(start, end)
        try:
            steady_geometry(window, lambda g: g[2] < framed[2] - 200 and g[3] < framed[3] - 100,
                            "the window to shrink with the drag of its corner (it was %s)" % (framed,), timeout=20)
            break
        except DriverFailure:
            if attempt == 2:
                raise
    gx, gy, gw, gh = window.geometry()
    # The client area lies inside the window's frame (a few pixels at the
    # sides and the bottom, the caption at the top).
    expected = (gx + gw // 2 - 305, gy + gh - 75)

    def toolbar_shown():
        place, mean = best_match(s.screen.grab(), toolbar, expected, 12)
        return (place, mean) if mean < 10.0 else None
    try:
        place, mean = wait_until(toolbar_shown, 60, "the toolbar at the bottom middle of the smaller view")
    finally:
        shot(s, number, "keys_resized")
    stale = mean_difference(crop(s.screen.grab(), TOOLBAR), toolbar)
    if stale < mean + 8.0:
        raise DriverFailure("mismatch", "the toolbar still shows at its full-screen place (%.1f)" % stale)
    print("playthrough: keys_and_panels: the window %dx%d at %d,%d shows the toolbar at %d,%d (%.1f)"
          % (gw, gh, gx, gy, place[0], place[1], mean))
    game.close_game(s, s.game)
    game.write_config(s, display_resolution="%d %d" % full.size)
    s.place = None
