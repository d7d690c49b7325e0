"""The play-through's account stages at 1680 x 1050: the account page and
the world list that "newgame" opens, the accounts written into the run
folder's save\\kyr, and the game's own reader of saved files
(bin/game_kyr_save_check.exe).

The places follow tools/make_gui_content.py (`account_pages`,
`confirm_boxes`) and the menu's placement: the account page (360 x 500) at
the right edge, the world list (300 x 400) at the left edge, both centred
in height; the confirm box's "msgbox" (360 x 150) centred in the view."""
import os
import re
import time

from kyr_driver import DriverFailure, compare_images, log_lines, wait_until
import game_program as game
from playthrough_menu import AWAY, MENU_BUTTONS, PREVIEW_MIDDLE, crop, grab_box, region, start_menu

ACCOUNT_PAGE = (1320, 275, 360, 500)
ACCOUNT_BUTTONS = {name: (1415 + 170 * (i % 2), 685 + 50 * (i // 2)) for i, name in
                   enumerate(["createaccount", "deleteaccount", "previous", "next"])}
# The account list's lines (48 high, the list at 20, 50 of the page) and the
# world list's (53 high, at 20, 50 of its page).
ACCOUNT_LINE_HEIGHT, WORLD_LINE_HEIGHT = 48, 53
CONFIRM_YES = (760, 555)
SAVE_FOLDER = "save/kyr"
CHECKER = "bin/game_kyr_save_check.exe"
SAMPLE = "samples/kyr/profile_07032026_090503.netuser"
# The three accounts the "accounts" stage finds: (file, name, race, gender),
# newest first by the date in their names.
ACCOUNTS = [("profile_20022026_120000.netuser", "Brannoc", "human", "male"),
            ("profile_10022026_090000.netuser", "Cerys", "danian", "female"),
            ("profile_05012026_100000.netuser", "Alda", "elf", "female")]
# A world of the test's own: its .info file below maps.
TEST_WORLD = ("maps/test_world/test_world.info", "Test World", "maps\\test_world")


def account_line(i):
    return (1480, 354 + ACCOUNT_LINE_HEIGHT * i)


def account_text(i):
    """The box of an account line's text (its name)."""
    return (1390, 340 + ACCOUNT_LINE_HEIGHT * i, 170, 40)


def world_line(i):
    return (150, 401 + WORLD_LINE_HEIGHT * i)


def world_text(i):
    return (75, 390 + WORLD_LINE_HEIGHT * i, 150, 40)


# The text colour of a chosen line of a drawn list.
CHOSEN = (255, 127, 0)


def chosen(window, box):
    """The line in the box shows the chosen line's text colour."""
    return game.count_near(grab_box(window, box), CHOSEN, 30) >= 10


def click_until(window, point, condition, what, timeout=90, again=5, before=None):
    """Clicks a point until the condition holds: the GUI reads the pointer
    once a tick, a click before that is given to the old place, and the
    player clicks again when nothing happened for `again` seconds.
    `before()`, when given, runs before each click (a window that came up
    over the point closed)."""
    window.mouse_move(*point)

    def clicked():
        if before:
            before()
            window.mouse_move(*point)
        window.click(*point)
        try:
            return wait_until(condition, again, what)
        except DriverFailure:
            return None
    return wait_until(clicked, timeout, what)


def settled(s, window, box, timeout=15):
    """The box once two looks a little apart agree (the pointer's look
    included)."""
    state = {"last": s.screen.grab(region(window, box))}

    def steady():
        time.sleep(0.3)
        image = s.screen.grab(region(window, box))
        same = image.tobytes() == state["last"].tobytes()
        state["last"] = image
        return same
    try:
        wait_until(steady, timeout, "the box to rest")
    except DriverFailure:
        pass
    return state["last"]


def press_changes(s, window, point, box, again=5):
    """Moves onto a control, then clicks it until the box (on a still part
    of the view) shows a change."""
    window.mouse_move(*point)
    before = settled(s, window, box)
    click_until(window, point, lambda: not compare_images(s.screen.grab(region(window, box)), before).ok,
                "a change at %d,%d %dx%d after a click at %d,%d" % (tuple(box) + tuple(point)), again=again)


# ---------------------------------------------------------------------------
# Files.

def write_account(s, file_name, name, race, gender):
    """An account file in the run folder's save\\kyr: the committed sample
    (as the account writer wrote it) with the account's and the character's
    name, race and gender of its own."""
    text = s.read_text(SAMPLE).replace("\r\n", "\n")
    text = re.sub(r"(?m)^(\s*account:) .*$", r"\1 " + name, text, count=1)
    text = re.sub(r"(?m)^(\s*setname:) Mira$", r"\1 " + name, text, count=1)
    text = re.sub(r"(?m)^(\s*setrace:) .*$", r"\1 " + race, text, count=1)
    text = re.sub(r"(?m)^(\s*setgender:) .*$", r"\1 " + gender, text, count=1)
    game.write_bytes(s, SAVE_FOLDER + "/" + file_name, b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le"))


def write_test_world(s):
    path, name, _ = TEST_WORLD
    game.write_bytes(s, path, ("mapname: %s\r\nstarting_position: 10 2 -5\r\n" % name).encode("ascii"))


def account_files(s):
    folder = s.path(SAVE_FOLDER)
    return sorted(n for n in os.listdir(folder) if n.lower().endswith(".netuser")) if os.path.isdir(folder) else []


def run_checker(s, *relative):
    """What the game's readers make of run-folder files: one line per file."""
    checker = s.start(CHECKER, [r.replace("/", "\\") for r in relative])
    checker.wait_exit(timeout=120)
    checker.check_ended(0, check_log=False)
    return checker.stdout()


# ---------------------------------------------------------------------------
# The log.

def last_fill(p):
    """The account names of the newest filling of the list: the last run of
    consecutive "adding user:" lines of the log, in their order."""
    names, previous = [], False
    for line in log_lines(p.log_path()):
        m = re.search(r"adding user: (.*)$", line)
        if m and not previous:
            names = []
        if m:
            names.append(m.group(1).strip())
        previous = bool(m)
    return names


def wait_fill(p, expected, timeout=60):
    """Waits until the newest filling of the list names the accounts."""
    wait_until(lambda: last_fill(p) == expected, timeout, "the account list %s (the log: %s)" % (expected, "adding user"))


# ---------------------------------------------------------------------------
# The page.

def open_account_page(s, press):
    """From a new start: "newgame" opens the account page and the world
    list; returns the window once the page shows."""
    window = start_menu(s)
    menu = game.steady_grab(window)
    press(s, window, MENU_BUTTONS["newgame"])
    window.mouse_move(*AWAY)
    s.wait_region(region(window, ACCOUNT_PAGE), changed_from=crop(menu, ACCOUNT_PAGE), timeout=60)
    return window


def on_account_page(s, press):
    """The window of a game showing the account page: the one an earlier
    stage left there, else a new start."""
    p = getattr(s, "game", None)
    if p is not None and p.running() and getattr(s, "place", None) == "accounts":
        return game.wait_game_window(p)
    s.place = None
    window = open_account_page(s, press)
    s.place = "accounts"
    return window


def choose_account(s, window, line):
    """Clicks a line of the account list until it shows as chosen."""
    click_until(window, account_line(line), lambda: chosen(window, account_text(line)),
                "account line %d chosen" % line)
    window.mouse_move(*AWAY)
    return window.grab()


def stage(s, number, shot, press):
    """Three accounts in save\\kyr (the sample account with names, races
    and genders of their own, dated in their names) are listed newest first;
    choosing the second shows its character in the preview; deleting the
    oldest and answering the confirm box "yes" removes its file and the
    list keeps the other two."""
    for file_name, name, race, gender in ACCOUNTS:
        write_account(s, file_name, name, race, gender)
    write_test_world(s)
    window = on_account_page(s, press)
    p = s.game
    wait_fill(p, [a[1] for a in ACCOUNTS])
    shot(s, number, "accounts", window)
    first = choose_account(s, window, 0)
    choose_account(s, window, 1)
    s.wait_region(region(window, PREVIEW_MIDDLE), changed_from=crop(first, PREVIEW_MIDDLE), timeout=30,
                  max_mean=4.0, max_pixels=200)
    shot(s, number, "accounts_second", window)
    choose_account(s, window, 2)
    # The confirm box's buttons have the look of the page's own.
    button = window.pixel(ACCOUNT_BUTTONS["previous"][0] - 60, ACCOUNT_BUTTONS["previous"][1])
    press(s, window, ACCOUNT_BUTTONS["deleteaccount"])
    window.mouse_move(*AWAY)
    wait_until(lambda: game.near(window.pixel(CONFIRM_YES[0] - 50, CONFIRM_YES[1]), button, 12), 30,
               "the confirm box")
    shot(s, number, "accounts_delete", window)
    gone = ACCOUNTS[2][0]
    click_until(window, CONFIRM_YES, lambda: gone not in account_files(s), "the deleted account's file to go")
    window.mouse_move(*AWAY)
    wait_fill(p, [a[1] for a in ACCOUNTS[:2]])
    if account_files(s) != sorted(a[0] for a in ACCOUNTS[:2]):
        raise DriverFailure("mismatch", "save\\kyr holds %s after the delete" % account_files(s))


def stage_worlds(s, number, shot, press):
    """The world list holds the built-in world and, second, the test's own
    world from its .info file below maps (the log names its folder); a
    click on its line chooses it, and the built-in world is chosen again
    for play."""
    write_test_world(s)
    window = on_account_page(s, press)
    p = s.game
    p.wait_log_line(r"mod found: .*test_world", timeout=60)
    wait_until(lambda: ink(grab_box(window, world_text(1)), (0, 0) + world_text(1)[2:]) > 40, 30, "the second world's name in the list")
    click_until(window, world_line(1), lambda: chosen(window, world_text(1)), "the test world chosen")
    window.mouse_move(*AWAY)
    shot(s, number, "worlds", window)
    click_until(window, world_line(0), lambda: chosen(window, world_text(0)) and not chosen(window, world_text(1)),
                "the built-in world chosen again")
    window.mouse_move(*AWAY)


def ink(image, box):
    """Pixels of the box that differ clearly from its most common colour."""
    part = crop(image, box)
    colours = part.getcolors(1 << 22) or []
    if not colours:
        return 0
    ground = max(colours)[1][:3]
    return part.size[0] * part.size[1] - game.count_near(part, ground, 60)
