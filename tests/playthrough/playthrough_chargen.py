"""The play-through stages "character_creation" and
"new_account_after_restart" at 1680 x 1050: from the account page through
the race and gender, ability, appearance and name pages into a new account,
which a new start of the game lists and enters play with.

The places follow tools/make_gui_content.py (`chargen_frame` and the page
functions): every creation page is 360 x 500 at the view's right edge,
centred in height (1320, 275), with "previous" and "next" at its bottom;
the skin palette area (256 x 100) holds the colour swatch (64 x 24) at its
corner. The palettes' colours come from the generator's formula."""
import os
import sys

from kyr_driver import DriverFailure, compare_images, wait_until
import game_program as game
import playthrough_accounts as accounts
import playthrough_ingame as ingame
from playthrough_menu import AWAY, crop, grab_box, region

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import make_gui_content  # noqa: E402

PAGE = (1320, 275, 360, 500)
LEFT, TOP = PAGE[0], PAGE[1]
NEXT, PREVIOUS = (LEFT + 280, TOP + 471), (LEFT + 80, TOP + 471)
RACE_BUTTONS = {name: (LEFT + 95 + 170 * (i % 2), TOP + 67 + 40 * (i // 2)) for i, name in
                enumerate(["humanmale", "humanfemale", "elfmale", "elffemale", "danianmale", "danianfemale"])}
RACE_TEXT = (LEFT + 20, TOP + 190, 320, 120)
ABILITY_UP = {name: (LEFT + 310, TOP + 62 + 40 * i) for i, name in enumerate(["str", "dex", "vit", "int", "cha"])}
POINTS_LEFT = (LEFT + 180, TOP + 250, 50, 24)
RANDOMIZE = (LEFT + 95, TOP + 395)
NEXT_HEAD = (LEFT + 320, TOP + 65)
SKIN_AREA = (LEFT + 52, TOP + 170, 256, 100)
SWATCH_INSIDE = (SKIN_AREA[0] + 4, SKIN_AREA[1] + 4, 56, 16)
NAME_EDIT = (LEFT + 180, TOP + 96)
DIFFICULTY = {name: (LEFT + 140, TOP + 187 + 44 * i) for i, name in
              enumerate(["easy", "normal", "hard", "legendary", "custom"])}
HERO = "Test Hero"
# The account list's difficulty icons (tools/make_gamedata.py, cells 948 on:
# a disc of (200, 40 + 40 * difficulty, 40)) left of each line's name.
DIFFICULTY_COLOURS = {name: (200, 40 + 40 * i, 40) for i, name in enumerate(["easy", "normal", "hard", "legendary",
                                                                            "custom"])}


def check_box(point):
    """The box of a check box's tick at the left of the control."""
    return (point[0] - 19, point[1] - 17, 38, 34)


PAGE_TITLE = (LEFT + 20, TOP + 8, 280, 24)


def turn_page(s, window, point):
    """A button that shows another page: clicked until the page's title
    changes (again only after a long while: a second click on "next" would
    turn the new page too)."""
    accounts.press_changes(s, window, point, PAGE_TITLE, again=20)
    window.mouse_move(*AWAY)


def pick_skin(s, window, at):
    """Clicks the skin palette at a point of the area until the swatch
    shows the picked colour (the GUI reads the pointer once a tick: a click
    before that is given to the old place, and the player clicks again)."""
    window.mouse_move(*at)
    px, py = at[0] - SKIN_AREA[0], (at[1] - SKIN_AREA[1]) * 256 // SKIN_AREA[3]
    argb = make_gui_content.palette_pixel(make_gui_content.PALETTE_BASES["elven"], px, py)
    expected = ((argb >> 16) & 255, (argb >> 8) & 255, argb & 255)
    middle = (SWATCH_INSIDE[0] + SWATCH_INSIDE[2] // 2, SWATCH_INSIDE[1] + SWATCH_INSIDE[3] // 2)

    def picked():
        window.click(*at)
        return wait_until_or_none(lambda: game.near(window.pixel(*middle), expected, 16), 5)
    wait_until(picked, 60, "the swatch in the picked colour %s (it shows %s)" % (expected, window.pixel(*middle)))


def wait_until_or_none(condition, timeout):
    try:
        return wait_until(condition, timeout, "")
    except DriverFailure:
        return None


def type_name(s, window, name):
    """Clicks into the name box, empties it and types the name, again
    until the box shows the typed text (a click the GUI gave to the old
    pointer place leaves the box without the keyboard)."""
    box = (NAME_EDIT[0] - 150, NAME_EDIT[1] - 10, 300, 20)
    window.mouse_move(*NAME_EDIT)
    empty = {}

    def typed():
        window.click(*NAME_EDIT)
        window.key("End", *["BackSpace"] * 24)
        empty.setdefault("image", accounts.settled(s, window, box))
        window.type(name)
        try:
            return wait_until(lambda: not compare_images(s.screen.grab(region(window, box)), empty["image"]).ok, 5,
                              "the typed name")
        except DriverFailure:
            return None
    wait_until(typed, 90, "the name %r in the name box" % name)


def stage(s, number, shot, press):
    """From the account page: "createaccount" shows the race and gender
    page, "elffemale" changes the preview; five strength raises change the
    points left and "randomize" spends them all ("next" is then enabled);
    two heads on and a click on the skin palette put the palette's colour
    at that point into the swatch; the name "Test Hero" and "hard", then
    "next": the account page comes back listing "Test Hero" first, and the
    game's account reader reads its new file in save\\kyr as an elf woman of
    that name on hard (difficulty 2 and seven values of 2). A screenshot of
    every page."""
    window = accounts.on_account_page(s, press)
    p = s.game
    before_files = set(accounts.account_files(s))
    listed = accounts.last_fill(p)
    turn_page(s, window, accounts.ACCOUNT_BUTTONS["createaccount"])
    shot(s, number, "race_gender", window)
    elf = RACE_BUTTONS["elffemale"]
    # The race's description below the buttons changes to the elves'.
    accounts.press_changes(s, window, elf, RACE_TEXT)
    window.mouse_move(*AWAY)
    turn_page(s, window, NEXT)
    shot(s, number, "abilities", window)
    for _ in range(5):
        accounts.press_changes(s, window, ABILITY_UP["str"], POINTS_LEFT)
    accounts.press_changes(s, window, RANDOMIZE, POINTS_LEFT)
    window.mouse_move(*AWAY)
    shot(s, number, "abilities_spent", window)
    turn_page(s, window, NEXT)
    for _ in range(2):
        press(s, window, NEXT_HEAD)
        window.mouse_move(*AWAY)
    pick_skin(s, window, (SKIN_AREA[0] + 192, SKIN_AREA[1] + 50))
    shot(s, number, "appearance", window)
    turn_page(s, window, NEXT)
    type_name(s, window, HERO)
    hard = DIFFICULTY["hard"]
    accounts.press_changes(s, window, hard, check_box((hard[0] - 100, hard[1])))
    window.mouse_move(*AWAY)
    shot(s, number, "name", window)
    turn_page(s, window, NEXT)
    new = new_account(s, p, before_files, HERO, listed)
    shot(s, number, "accounts_new", window)
    expect_account(s, new, HERO, "race 2; gender 1; difficulty 2; values 2 2 2 2 2 2 2")


def new_account(s, p, before_files, name, listed):
    """Waits for the new account's file and the list naming it first."""
    wait_until(lambda: set(accounts.account_files(s)) - before_files, 30, "the new account's file in save\\kyr")
    new = sorted(set(accounts.account_files(s)) - before_files)
    accounts.wait_fill(p, [name] + listed)
    return new[0]


def expect_account(s, file_name, name, expected):
    out = accounts.run_checker(s, accounts.SAVE_FOLDER + "/" + file_name)
    if "account %s; character %s; %s" % (name, name, expected) not in out:
        raise DriverFailure("mismatch", "the game's reader of the new account: %s" % out.strip())


def difficulty_icon(i):
    """The box of an account line's difficulty icon."""
    return (1346, 337 + accounts.ACCOUNT_LINE_HEIGHT * i, 44, 44)


def icon_shows(window, i, difficulty):
    """The line's icon holds a disc's worth of its difficulty's colour."""
    return game.count_near(grab_box(window, difficulty_icon(i)), DIFFICULTY_COLOURS[difficulty], 12) >= 200


def made_accounts(s, name):
    """The files in save\\kyr whose account and character the game's reader
    reads as the name."""
    files = accounts.account_files(s)
    if not files:
        return []
    out = accounts.run_checker(s, *[accounts.SAVE_FOLDER + "/" + f for f in files])
    return [f for f in files if "%s: account %s; character %s;" % (f, name, name) in out]


def stage_new_account_after_restart(s, number, shot, press):
    """The account that character creation made outlasts the game: the
    game is closed and started again, and the account page lists "Test
    Hero" first with the hard difficulty's icon (a sample account after it
    keeps its custom one); choosing it and pressing "next" enters play (the
    log names its line, the HUD's toolbar shows). The game is closed after."""
    if not made_accounts(s, HERO):
        raise DriverFailure("missing-file", "save\\kyr holds no account of %r: character_creation makes it" % HERO)
    p = getattr(s, "game", None)
    if p is not None and p.running():
        game.close_game(s, p)
    s.place = None
    window = accounts.on_account_page(s, press)
    names = wait_until(lambda: accounts.last_fill(s.game), 60, "the account list")
    if names[0] != HERO:
        raise DriverFailure("mismatch", "after a new start the account list is %s, not %r first" % (names, HERO))
    wait_until(lambda: icon_shows(window, 0, "hard"), 30,
               "the hard difficulty's icon on the first account line")
    sample_names = [a[1] for a in accounts.ACCOUNTS]
    if len(names) > 1 and names[1] in sample_names:
        wait_until(lambda: icon_shows(window, 1, "custom"), 30, "the custom difficulty's icon on %r's line" % names[1])
    shot(s, number, "accounts_restarted", window)
    ingame.enter_play(s, press, line=0)
    shot(s, number, "play", game.wait_game_window(s.game))
    game.close_game(s, s.game)
    s.place = None
