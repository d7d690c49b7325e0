"""The play-through stage "options": the options screen opened from the main
menu at 1680 x 1050, its five pages, a video change, a rebound key, a
language and the number of quick saves, and what the game keeps of them.

The places below follow the layouts of tools/make_gui_content.py (the
main page and "game\\options_b.guiscript") and the options screen's page
geometry (holders at the page's corner, rows 28 high, groups with a title of
28 and 6 of frame, value buttons in the right half of a row)."""
import re

from kyr_driver import DriverFailure, wait_until
import game_program as game
from playthrough_menu import AWAY, crop, region, start_menu

# The main page's "options" button; the options window (640 x 480) centred.
OPTIONS_BUTTON = (840, 529)
WINDOW = (520, 285, 640, 480)
PAGE = (530, 331, 620, 364)
TABS = [(586 + 118 * i, 309) for i in range(5)]
BACK = (919, 746)  # "mainmenu", moved to y 446 of the window in the menu
# Controls of the pages (screen points): the value buttons' left edge and
# centre, the rows' centres.
VALUE_X, VALUE_LEFT = 972, 829
SHADOWS = (VALUE_X, 562)            # video: shadows check box (group 4 row 1)
GRASS_TITLE = (825, 500)            # video: the closed grass group's title
GRASS_DENSITY = (VALUE_X, 556)      # video: its density row, once open
RUN_FORWARD = (VALUE_X, 494)        # controls: movement, row 1
TEXT_LANGUAGE = (VALUE_X, 376)      # language: row 1
QUICK_SAVES = (VALUE_X, 404)        # interface: row 2
CONFIRM_NO = (920, 555)


def press(s, window, point):
    """Moves onto the control, lets the GUI's tick see the pointer there,
    then clicks (a press before that tick goes to the old place)."""
    window.mouse_move(*point)
    game.steady_grab(window)
    window.click(*point)


def changed(s, window, box, before, timeout=15):
    return s.wait_region(region(window, box), changed_from=crop(before, box), timeout=timeout)


def show_page(s, window, tab):
    """Clicks a tab and waits until its page is drawn: on a loaded machine a
    still picture right after the click may still be the old page, and a
    click meant for the new page would land on the old one."""
    before = game.steady_grab(window)
    press(s, window, tab)
    changed(s, window, PAGE, before)
    return game.steady_grab(window)


def popup_item(button_bottom, index, height=24):
    """The centre of popup line `index` under a value button."""
    return (VALUE_LEFT + 160, button_bottom + 3 + height * index + height // 2)


def stage(s, number, shot):
    """From the main menu: each tab shows its page (a screenshot each); the
    shadows switch goes off and the screen comes back; the grass group
    opens and its density popup shows the skin (screenshot), "Low" is
    chosen; "run forward" is rebound on the keyboard popup (screenshot) to
    Q, whose row then shows it and config\\kyr_keys.txt holds it; the second
    text language is chosen and the confirm box answered "no"; 15 quick
    saves are chosen; back to the main menu. After the game's exit the
    settings hold the changed values."""
    window = start_menu(s)
    menu = game.steady_grab(window)
    press(s, window, OPTIONS_BUTTON)
    changed(s, window, WINDOW, menu)
    for i, point in enumerate(TABS):
        before = game.steady_grab(window)
        press(s, window, point)
        if i:
            changed(s, window, PAGE, before)
        shot(s, number, "options_tab%d" % (i + 1), window)
    # Video: shadows off (one blank frame, then the page again).
    video = show_page(s, window, TABS[0])
    press(s, window, SHADOWS)
    window.mouse_move(*AWAY)
    changed(s, window, (VALUE_LEFT, SHADOWS[1] - 10, 30, 20), video)  # the tick at the box's left
    # The blank frame may last a while on a loaded machine: the page is
    # looked at until it is back.
    spot = (PAGE[0] + 40, PAGE[1] + 10)
    try:
        wait_until(lambda: game.near(window.pixel(*spot), video.getpixel(spot)[:3], 8), 30, "the video page")
    except DriverFailure:
        raise DriverFailure("mismatch", "the video page did not come back after the shadows switch")
    back = game.steady_grab(window)
    # The grass group opens; its density popup.
    press(s, window, GRASS_TITLE)
    changed(s, window, PAGE, back)
    before = game.steady_grab(window)
    press(s, window, GRASS_DENSITY)
    changed(s, window, (VALUE_LEFT, GRASS_DENSITY[1] + 20, 320, 100), before)
    shot(s, number, "options_grass_popup", window)
    press(s, window, popup_item(GRASS_DENSITY[1] + 14, 1))
    window.mouse_move(*AWAY)
    # Controls: "run forward" on the keyboard picture; Q lies 53, 70 into
    # the keyboard, which the popup draws 83, 60 into itself.
    keys = show_page(s, window, TABS[2])
    press(s, window, RUN_FORWARD)
    top = RUN_FORWARD[1] + 14 + 3
    changed(s, window, (VALUE_LEFT, top + 10, 700, 250), keys)
    keyboard = shot(s, number, "options_keyboard", window)
    press(s, window, (VALUE_LEFT + 83 + 53, top + 60 + 70))
    window.mouse_move(*AWAY)
    wait_until(lambda: re.search(r"bindkey_normal:\s+q\s+movement_run_forward",
                                 s.read_text("config/kyr_keys.txt") or ""), 15, "Q for run forward in the key file")
    # The popup goes and the row shows the new key in place of W.
    changed(s, window, (1250, top + 200, 200, 60), keyboard)
    changed(s, window, (VALUE_X - 40, RUN_FORWARD[1] - 8, 80, 16), keys)
    shot(s, number, "options_rebound", window)
    # Language: the second text language, then "no".
    before = show_page(s, window, TABS[3])
    press(s, window, TEXT_LANGUAGE)
    changed(s, window, (VALUE_LEFT, TEXT_LANGUAGE[1] + 20, 320, 60), before)
    press(s, window, popup_item(TEXT_LANGUAGE[1] + 14, 1))
    window.mouse_move(*AWAY)
    shot(s, number, "options_language_confirm", window)
    press(s, window, CONFIRM_NO)
    # Interface: 15 quick saves; then back to the menu.
    show_page(s, window, TABS[4])
    press(s, window, QUICK_SAVES)
    game.steady_grab(window)
    press(s, window, popup_item(QUICK_SAVES[1] + 14, 4))
    window.mouse_move(*AWAY)
    shot(s, number, "options_interface", window)
    press(s, window, BACK)
    window.mouse_move(*AWAY)
    s.wait_region(region(window, (690, 365, 300, 320)), matches=crop(menu, (690, 365, 300, 320)), timeout=20,
                  max_mean=6.0, max_pixels=400)
    game.close_game(s, s.game)
    config = game.read_config(s)
    expected = {"shadows_on": "0", "grass_density": "1", "language": "26", "numquicksaves": "4"}
    for key, value in expected.items():
        if config.get(key) != value:
            raise DriverFailure("mismatch", "the settings hold %s: %r, not %r" % (key, config.get(key), value))
