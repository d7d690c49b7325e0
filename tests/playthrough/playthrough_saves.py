"""The play-through's stages of the in-game save and load windows at
1680 x 1050: a save under a typed name through the options' "savegame",
found in the save window's list, loaded again through the load window,
and deleted through the save window.

The places follow tools/make_gui_content.py (`options_screen`,
`save_windows`, `confirm_boxes`): the options screen (640 x 480) and the
load and save windows (500 x 420) centred in the view. The windows draw
their list themselves: rows 64 high from 12 below the list's top, the
name at 78, 12 of its row; the selected row on a lighter ground."""
import datetime
import os
import re

from kyr_driver import DriverFailure, compare_images, wait_until
from PIL import Image, ImageOps
import game_program as game
import playthrough_accounts as accounts
import playthrough_combat as combat
import playthrough_hudtexts as hudtexts
import playthrough_ingame as ingame
from playthrough_menu import AWAY, crop, region

OPTIONS = ingame.OPTIONS_BOX
OPTIONS_SAVE, OPTIONS_LOAD = (OPTIONS[0] + 85, OPTIONS[1] + 435), (OPTIONS[0] + 242, OPTIONS[1] + 435)
WINDOW = (590, 315, 500, 420)
LIST = (WINDOW[0] + 10, WINDOW[1] + 40)
LIST_BOX = LIST + (300, 330)
ROW_HEIGHT = 64
# The screenshot frame's inside, the name line and the buttons.
FRAME = (WINDOW[0] + 321, WINDOW[1] + 41, 168, 104)
EDIT = (WINDOW[0] + 405, WINDOW[1] + 232)
EDIT_BOX = (WINDOW[0] + 320, WINDOW[1] + 220, 170, 24)
DELETE = (WINDOW[0] + 405, WINDOW[1] + 235)
SAVE_OR_LOAD, CANCEL = (WINDOW[0] + 80, WINDOW[1] + 395), (WINDOW[0] + 420, WINDOW[1] + 395)
SAVE_NAME = "Stage save"
SAVE_FILE = re.compile(r"^savegame_\d{8}_\d{6}\.savegame$")


def row_top(i):
    return LIST[1] + 12 + ROW_HEIGHT * i


def row_point(i):
    return (LIST[0] + 140, row_top(i) + 32)


def row_name(i):
    """The box of a row's name (the thumbnail left of it, the difficulty
    icon right of it)."""
    return (LIST[0] + 78, row_top(i) + 10, 130, 22)


def window_saves(s):
    folder = s.path(accounts.SAVE_FOLDER)
    return {n for n in os.listdir(folder) if SAVE_FILE.match(n)}


# ---------------------------------------------------------------------------
# The windows.

def open_options(s, press, window):
    press(s, window, ingame.minimap_button("options"))
    window.mouse_move(*AWAY)
    # The screen fades in (slowly on a loaded machine): its picture, which
    # tells later when it is back, is taken once it has rested for a while
    # (a game at a frame a second shows the same fading picture to two
    # looks a moment apart).
    ingame.wait_options(s, window, True, "the options screen to open")
    return ingame.steady_view(window)


def close_options(s, press, window, options):
    """The mini-map's options button again: the options screen goes."""
    press(s, window, ingame.minimap_button("options"))
    window.mouse_move(*AWAY)
    ingame.wait_options(s, window, False, "the options screen to close")


def open_list_window(s, press, window, button):
    """From play: the options screen, then its "savegame" or "loadgame";
    the window once it shows, and the options screen's picture. (The
    list's place tells: the buttons lighten under the pointer.)"""
    options = open_options(s, press, window)
    press(s, window, button)
    window.mouse_move(*AWAY)
    s.wait_region(region(window, LIST_BOX), changed_from=crop(options, LIST_BOX), timeout=30, max_mean=6.0)
    return ingame.steady_view(window), options


def back_to_options(s, window, options):
    """Waits until the options screen shows again in the list's place."""
    s.wait_region(region(window, LIST_BOX), matches=crop(options, LIST_BOX), timeout=30, max_mean=6.0,
                  max_pixels=3000)


def leave_list_window(s, press, window, options):
    """"cancel" goes back to the options screen, which is closed too."""
    press(s, window, CANCEL)
    window.mouse_move(*AWAY)
    back_to_options(s, window, options)
    close_options(s, press, window, ingame.steady_view(window))


def type_save_name(s, window, name):
    """Clicks into the name line and types the name, again until the line
    shows a text of its own: an emptied line shows the new save's text as
    its placeholder, so only the typed text tells that it has the keys."""
    placeholder = s.screen.grab(region(window, EDIT_BOX))

    def typed():
        window.click(*EDIT)
        window.key("End", *["BackSpace"] * 30)
        window.type(name)
        try:
            return wait_until(lambda: not compare_images(s.screen.grab(region(window, EDIT_BOX)), placeholder).ok,
                              5, "the typed name")
        except DriverFailure:
            return None
    wait_until(typed, 60, "the name %r in the save window's name line" % name)


def choose_row(s, window, i):
    """Clicks a row until it shows as chosen (its ground turns lighter)."""
    box = row_name(i)
    before = brightness(s.screen.grab(region(window, box)))
    # The GUI takes the pointer's place once a tick: the pointer rests on the
    # row first, so that the first click is not given to the old place.
    window.mouse_move(*row_point(i))
    accounts.settled(s, window, box, timeout=5)
    accounts.click_until(window, row_point(i), lambda: brightness(s.screen.grab(region(window, box))) > before + 40,
                         "row %d chosen" % i, timeout=60)
    window.mouse_move(*AWAY)
    return ingame.steady_view(window)


def brightness(image):
    part = image.convert("L")
    return sum(part.getdata()) / float(part.size[0] * part.size[1])


def check_frame(image, thumbnail):
    """The window's screenshot frame shows the save's thumbnail."""
    picture = Image.open(thumbnail).convert("RGB").resize(FRAME[2:], Image.BILINEAR)
    result = compare_images(crop(image, FRAME), picture, max_mean=12.0, max_pixels=3000)
    if not result.ok:
        raise DriverFailure("mismatch", "the load window's frame does not show %s: %s" % (thumbnail, result))


# ---------------------------------------------------------------------------
# The stages.

def stage_save_game(s, number, shot, press):
    """In play the options' "savegame" opens the save window with the new
    save's line chosen; a name typed into its name line and "save" write
    "save\\kyr\\savegame_<date>_<time>.savegame" with its thumbnail (the log
    names both), and the game's save reader passes it with the typed name
    on the built-in world. Opened again, the window lists the save first
    after the new save's line; chosen, the line shows the delete button in
    place of the name line."""
    window = ingame.in_play(s, press)
    hudtexts.close_intro(s, press, window)
    known = window_saves(s)
    image, options = open_list_window(s, press, window, OPTIONS_SAVE)
    # A busy game may show the window a frame before its chosen line.
    def new_line_chosen():
        image = window.grab()
        return brightness(crop(image, row_name(0))) >= brightness(crop(image, row_name(1))) + 40
    try:
        wait_until(new_line_chosen, 30, "the save window's new save line to show as chosen")
    except DriverFailure:
        raise DriverFailure("mismatch", "the save window's new save line is not chosen")
    type_save_name(s, window, SAVE_NAME)
    shot(s, number, "save_game_named", window)
    press(s, window, SAVE_OR_LOAD)
    window.mouse_move(*AWAY)
    new = wait_until(lambda: sorted(window_saves(s) - known), 60, "a new save in save\\kyr")[-1]
    s.game.wait_log_line(r"saved game: \[%s\]\[save\\kyr\\%s\]" % (re.escape(SAVE_NAME), re.escape(new)), timeout=30)
    thumbnail = accounts.SAVE_FOLDER + "/" + new[:-len(".savegame")] + ".jpg"
    s.wait_file(thumbnail, timeout=30)
    check_saved(s, new, SAVE_NAME)
    # The save window closes and the options screen is back.
    back_to_options(s, window, options)
    press(s, window, OPTIONS_SAVE)
    window.mouse_move(*AWAY)
    s.wait_region(region(window, LIST_BOX), changed_from=crop(options, LIST_BOX), timeout=30, max_mean=6.0)
    before = ingame.steady_view(window)
    chosen = choose_row(s, window, 1)
    if compare_images(crop(chosen, EDIT_BOX), crop(before, EDIT_BOX)).ok:
        raise DriverFailure("mismatch", "choosing the save's line leaves the name line in place of the delete button")
    shot(s, number, "save_game_listed", window)
    s.stage_save = (new, crop(chosen, row_name(1)))
    leave_list_window(s, press, window, options)


def check_saved(s, name, title):
    """The game's save reader passes the save with its name on the
    built-in world; the player's place in it."""
    out = accounts.run_checker(s, accounts.SAVE_FOLDER + "/" + name)
    m = re.search(r"save passed; map (\S+); name (.*); player at (\S+) (\S+) (\S+)", out)
    if not m or m.group(1).lower() != "maps\\kyr\\level_a" or m.group(2).strip() != title:
        raise DriverFailure("mismatch", "the game's reader of %s: %s" % (name, out.strip()))
    return tuple(float(v) for v in m.group(3, 4, 5))


# ---------------------------------------------------------------------------
# Saves prepared beside the stage's own for the load window's list: another
# window save a second older, and three autosaves ("savegame-" names), the
# newest two seconds older, the others hours older. The list keeps only the
# newest autosave (the older ones are deleted with their thumbnails when it
# is built), so its first rows are the stage's save, the other window save
# and the newest autosave. Each has a thumbnail of its own (the stage's
# in other colours), which the frame shows when its row is chosen.

SECOND_SAVE = "Second save"
AUTOSAVE_NAME = "~ autosave ~"


def channels_turned(picture):
    """The picture with its colours' channels moved round (green grass
    turns blue)."""
    r, g, b = picture.split()
    return Image.merge("RGB", (b, r, g))


# (kind of name, seconds older than the stage's save, name in the file, the
# thumbnail made of the stage's)
PREPARED = [("_", 1, SECOND_SAVE, ImageOps.invert), ("-", 2, AUTOSAVE_NAME, channels_turned),
            ("-", 3600, AUTOSAVE_NAME, ImageOps.flip), ("-", 7200, AUTOSAVE_NAME, ImageOps.flip)]


def name_time(name):
    """The time a save's file name holds."""
    return datetime.datetime.strptime(name[9:24], "%d%m%Y_%H%M%S")


def thumbnail_of(name):
    return accounts.SAVE_FOLDER + "/" + name[:-len(".savegame")] + ".jpg"


def prepare_saves(s, source):
    """Writes the prepared saves beside `source` (its text with the name
    line changed) with their thumbnails; returns their names in the order
    of PREPARED."""
    text = combat.save_text(s, source)
    with Image.open(s.path(thumbnail_of(source))) as picture:
        thumbnail = picture.convert("RGB")
    names = []
    for kind, older, title, turn in PREPARED:
        name = "savegame%s%s.savegame" % (kind, (name_time(source) - datetime.timedelta(seconds=older))
                                          .strftime("%d%m%Y_%H%M%S"))
        data = re.sub(r"(?m)^(\s*name: ).*?(\r?)$", lambda m: m.group(1) + title + m.group(2), text, count=1)
        game.write_bytes(s, accounts.SAVE_FOLDER + "/" + name, combat.unscrambled(data.encode("utf-16-le")))
        turn(thumbnail).save(s.path(thumbnail_of(name)), "JPEG", quality=95)
        names.append(name)
    return names


def autosaves(s):
    folder = s.path(accounts.SAVE_FOLDER)
    return {n for n in os.listdir(folder) if n.startswith("savegame-") and n.endswith(".savegame")}


def check_prepared_list(s, window, prepared):
    """Only the newest autosave and its thumbnail are left; the second and
    (when it is the newest autosave) the third row, chosen, show their
    thumbnails in the frame. Then the first row is chosen again."""
    second, newest, older = prepared[0], prepared[1], prepared[2:]
    left = sorted(autosaves(s), key=name_time)
    if left != [max(left + [newest], key=name_time)] or any(os.path.exists(s.path(thumbnail_of(n))) for n in older):
        raise DriverFailure("mismatch", "the load window left the autosaves %s (of %s); it keeps the newest only"
                            % (", ".join(left), ", ".join(prepared[1:])))
    check_frame(choose_row(s, window, 1), s.path(thumbnail_of(second)))
    if left == [newest]:
        check_frame(choose_row(s, window, 2), s.path(thumbnail_of(newest)))
    else:
        print("playthrough: load_game: the game's own autosave %s is the newest: the third row not looked at"
              % left[0])
    return choose_row(s, window, 0)


def stage_load_game(s, number, shot, press):
    """The player runs away from where he saved. Beside the save are
    another window save, a second older, and three autosaves, the newest
    two seconds older. The options' "loadgame" opens the load window with
    the newest save, the one the save window listed, chosen first (its line
    shows the same name) and its thumbnail in the screenshot frame; the
    list holds the other window save and only the newest autosave (the
    older ones and their thumbnails are deleted), and each chosen shows its
    own thumbnail. "load" on the first line closes the window with a
    console line, and a quick save shows the player back where the save had
    him. The save window then deletes the save: its line chosen, "delete"
    and "yes" in the confirm box remove the save and its thumbnail."""
    window = ingame.in_play(s, press)
    hudtexts.close_intro(s, press, window)
    if not getattr(s, "stage_save", None):
        stage_save_game(s, number, shot, press)
    name, listed = s.stage_save
    there = check_saved(s, name, SAVE_NAME)
    prepared = prepare_saves(s, name)
    ingame.walk(s, window)
    open_list_window(s, press, window, OPTIONS_LOAD)
    # The options screen fades out over the load window (slowly on a loaded
    # machine): the first line is looked at until it shows.
    try:
        s.wait_region(region(window, row_name(0)), matches=listed, timeout=30, max_mean=4.0, max_pixels=40)
    except DriverFailure as failure:
        shot(s, number, "load_game_list", window)
        raise DriverFailure("mismatch", "the load window's first line is not the save window's %s: %s"
                            % (name, failure.message))
    image = ingame.steady_view(window)
    shot(s, number, "load_game_list", window)
    check_frame(image, s.path(thumbnail_of(name)))
    image = check_prepared_list(s, window, prepared)
    console = crop(image, ingame.CONSOLE)
    press(s, window, SAVE_OR_LOAD)
    window.mouse_move(*AWAY)
    s.wait_region(region(window, LIST_BOX), changed_from=crop(image, LIST_BOX), timeout=60, max_mean=6.0)
    s.wait_region(region(window, ingame.CONSOLE), changed_from=console, timeout=60)
    ingame.wait_play(s, window)
    shot(s, number, "load_game_loaded", window)
    for gone in prepared:
        combat.remove_save(s, gone)
    back = ingame.quick_save(s, window, set())
    _, now = ingame.read_save(s, back)
    for gone in (back, back[:-len(".savegame")] + ".jpg"):
        if os.path.exists(s.path(accounts.SAVE_FOLDER + "/" + gone)):
            os.unlink(s.path(accounts.SAVE_FOLDER + "/" + gone))
    if ingame.distance(now, there) > 0.5:
        raise DriverFailure("mismatch", "after loading %s the player is at %s, not %s" % (name, now, there))
    delete_save(s, press, window, name)
    s.stage_save = None


def delete_save(s, press, window, name):
    """The save window's second line (the newest save) chosen, "delete",
    and "yes" in the confirm box: the save and its thumbnail are gone."""
    _, options = open_list_window(s, press, window, OPTIONS_SAVE)
    chosen = choose_row(s, window, 1)
    press(s, window, DELETE)
    window.mouse_move(*AWAY)
    s.wait_region(region(window, CONFIRM), changed_from=crop(chosen, CONFIRM), timeout=30)
    accounts.click_until(window, accounts.CONFIRM_YES, lambda: name not in window_saves(s),
                         "the deleted save's file to go", timeout=60)
    window.mouse_move(*AWAY)
    # The game deletes the thumbnail right after the save: a loaded machine
    # may show the moment between the two.
    thumbnail = s.path(accounts.SAVE_FOLDER + "/" + name[:-len(".savegame")] + ".jpg")
    try:
        wait_until(lambda: not os.path.exists(thumbnail), 10, "the thumbnail to go")
    except DriverFailure:
        raise DriverFailure("mismatch", "deleting %s left its thumbnail" % name)
    leave_list_window(s, press, window, options)


# The confirm box's "msgbox" (360 x 150), centred.
CONFIRM = (660, 450, 360, 150)
