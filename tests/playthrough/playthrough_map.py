"""The world map's zoom slider, bookmarks and filters, and the bestiary, in
the play-through at 1680 x 1050 (parts of the `world_map` stage).

The world map lays itself out over the view: its window at 25, 25 is
1630 x 1000, the zoom slider 245 px in from its left and 48 px up from its
bottom (1175 x 36), "filter" 176 px in from its right and 46 px up from its
bottom (150 x 29). A right-click on the map opens a popup of one line (24
high) at the pointer; the filter popup (16 lines of 32, 320 wide) opens
leftwards and upwards from the filter button's top-right corner. The name
box (360 x 190) is centred in the view, its "edit" 20, 75 and "yes" 40, 110
within it. A bookmark's title is drawn 256 x 24 above its point.

The player kills nothing in the walk and cannot reach the developer
console (its commands are typed into the chat line, which play never
shows), so the bestiary is read from a prepared quick save: the player's
own with a killed creature's record added. The bestiary opens at 200, 100;
its list (10, 28 within, 440 x 466) starts its rows 19 px down, a row the
height of the font's "!" and 5; a creature page draws the creature's
picture 213 px in and 48 px down and its back link 20, 435 in the list."""
import time

from kyr_driver import DriverFailure, compare_images, wait_until
import game_program as game
import playthrough_accounts as accounts
import playthrough_combat as combat
import playthrough_hudtexts as hudtexts
import playthrough_ingame as ingame
import playthrough_panels as panels
from playthrough_menu import AWAY, crop, grab_box

MAP_WINDOW = (25, 25, 1630, 1000)
SLIDER = (MAP_WINDOW[0] + 245, MAP_WINDOW[1] + MAP_WINDOW[3] - 48, MAP_WINDOW[2] - 455, 36)
FILTER = (MAP_WINDOW[0] + MAP_WINDOW[2] - 176, MAP_WINDOW[1] + MAP_WINDOW[3] - 46, 150, 29)
FILTER_POPUP = (FILTER[0] + FILTER[2] - 320, FILTER[1] - 16 * 32, 320, 16 * 32)
SELECT_ALL, DESELECT_ALL = 12, 13
NAME_BOX = ((1680 - 360) // 2, (1050 - 190) // 2, 360, 190)
NAME_EDIT = (NAME_BOX[0] + 20 + 160, NAME_BOX[1] + 75 + 12)
NAME_YES = (NAME_BOX[0] + 40 + 60, NAME_BOX[1] + 110 + 15)
# The bookmark's name uses no letter the key file binds (the box's edit
# line takes them, but a key lost to the game would open a panel). Its
# point is looked for on the visited land (not the fog's colour), its title
# clear of the name box and of the filter popup.
BOOKMARK_NAME = "fen"
FOG = (0x22, 0x22, 0x22)
MAP_VIEW = (60, 85, 1560, 860)
# The map's view left of the filter popup's place.
MAP_LEFT = (60, 85, 1200, 860)
ARROW_MIDDLE = (MAP_WINDOW[0] + MAP_WINDOW[2] // 2, MAP_WINDOW[1] + MAP_WINDOW[3] // 2)


def title_box(point):
    return (point[0] - 128, point[1] - 32, 256, 24)


def overlaps(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def visited_point(image):
    """A point of the map on visited land, with room for its title there,
    away from the player's arrow, the name box and the filter popup."""
    for y in range(MAP_VIEW[1] + 80, MAP_VIEW[1] + MAP_VIEW[3] - 40, 40):
        for x in range(MAP_VIEW[0] + 160, MAP_VIEW[0] + MAP_VIEW[2] - 160, 40):
            box = title_box((x, y))
            room = (box[0] - 8, box[1] - 8, box[2] + 16, box[3] + 56)
            if overlaps(room, NAME_BOX) or overlaps(room, FILTER_POPUP):
                continue
            if abs(x - ARROW_MIDDLE[0]) < 120 and abs(y - ARROW_MIDDLE[1]) < 120:
                continue
            if ingame.share(image, room, FOG, 16) < 0.02 and accounts.ink(image, box) < 4:
                return (x, y)
    raise DriverFailure("mismatch", "the world map shows no visited land with room for a bookmark's title")


ZOMBIE = ("gamedata\\kyr\\creatures\\level_a\\monsters\\zombie\\crumbling_zombie.creature", "Crumbling zombie", 3)
KILLS = 47
BESTIARY = ingame.PANELS["bestiary"]
BESTIARY_LIST = (200 + 10, 100 + 28, 440, 466)
FIRST_ENTRY = (BESTIARY_LIST[0] + 60, BESTIARY_LIST[1] + 19 + 8)
# A part of the zombie's picture (163 x 256, its green at half alpha over
# the page) and the back link's start.
PICTURE = (BESTIARY_LIST[0] + 213 + 60, BESTIARY_LIST[1] + 48 + 100, 40, 56)
BACK_LINK = (BESTIARY_LIST[0] + 20 + 14, BESTIARY_LIST[1] + 435 + 8)


def popup_item(box, i, height):
    return (box[0] + 100, box[1] + height * i + height // 2)


def region_changed(window, box, before, pixels=40, mean=0.5):
    return not compare_images(grab_box(window, box), before, max_mean=mean, max_pixels=pixels).ok


def check_slider(s, window, drag):
    """The zoom slider's thumb (at the right end: the map starts zoomed in)
    dragged to the left by `drag` (a player's pace) zooms the map out."""
    window.mouse_move(*AWAY)
    before = crop(ingame.steady_view(window), MAP_LEFT)
    y = SLIDER[1] + SLIDER[3] // 2
    thumb, left = (SLIDER[0] + SLIDER[2] - 9, y), (SLIDER[0] + SLIDER[2] // 3, y)

    def zoomed():
        drag(s, window, thumb, left)
        window.mouse_move(*AWAY)
        try:
            return wait_until(lambda: region_changed(window, MAP_LEFT, before, 2000, 2.0), 10, "the zoom")
        except DriverFailure:
            return None
    wait_until(zoomed, 60, "the world map to zoom out by its slider")


def check_bookmark(s, window):
    """Right-click on visited land, "add", the name typed with real keys,
    "yes": the bookmark's title shows above its point. Returns the title's
    box."""
    hudtexts.close_late_intro(window)
    window.mouse_move(*AWAY)
    image = ingame.steady_view(window)
    point = visited_point(image)
    box_title = title_box(point)
    title, box = crop(image, box_title), crop(image, NAME_BOX)
    shown = [box]

    def popup_then_add():
        if hudtexts.close_late_intro(window):
            shown[0] = crop(ingame.steady_view(window), NAME_BOX)
        window.mouse_move(*point)
        window.click(*point, button=3)
        time.sleep(0.5)  # the popup fades in before it takes a click
        window.click(point[0] + 20, point[1] + 12)
        window.mouse_move(*AWAY)
        try:
            return wait_until(lambda: region_changed(window, NAME_BOX, shown[0], 4000, 4.0), 10, "the name box")
        except DriverFailure:
            return None  # the next right-click puts the popup up again
    wait_until(popup_then_add, 90, "the bookmark name box from the map's right-click popup")
    typed = [crop(ingame.steady_view(window), NAME_BOX)]

    def name_typed():
        # A click while the box still fades in leaves the edit without the
        # keyboard, and the keys go nowhere: clicked and typed again (a
        # late introduction over the box closed first).
        if hudtexts.close_late_intro(window):
            typed[0] = crop(ingame.steady_view(window), NAME_BOX)
        window.mouse_move(*NAME_EDIT)
        window.click(*NAME_EDIT)
        window.type(BOOKMARK_NAME, delay_ms=120)
        try:
            return wait_until(lambda: region_changed(window, NAME_BOX, typed[0], 20, 0.05), 8, "the typed name")
        except DriverFailure:
            return None
    wait_until(name_typed, 60, "the typed name in the name box")
    accounts.click_until(window, NAME_YES, lambda: not region_changed(window, NAME_BOX, box, 4000, 4.0),
                         "the name box to close on yes", timeout=60)
    window.mouse_move(*AWAY)
    wait_until(lambda: accounts.ink(grab_box(window, box_title), (0, 0) + box_title[2:]) > 20 and
               region_changed(window, box_title, title, 40, 1.0), 30, "the bookmark's title on the map")
    return box_title


def choose_filter(s, window, item):
    """The filter popup opened by its button and one of its lines chosen."""
    window.mouse_move(*AWAY)
    popup = crop(ingame.steady_view(window), FILTER_POPUP)
    accounts.click_until(window, (FILTER[0] + FILTER[2] // 2, FILTER[1] + FILTER[3] // 2),
                         lambda: region_changed(window, FILTER_POPUP, popup, 20000, 8.0), "the filter popup",
                         timeout=60)
    time.sleep(0.5)  # the popup fades in before it takes a click
    point = popup_item(FILTER_POPUP, item, 32)
    accounts.click_until(window, point, lambda: not region_changed(window, FILTER_POPUP, popup, 20000, 8.0),
                         "the filter popup to close on line %d" % item, timeout=60)
    window.mouse_move(*AWAY)


def check_filters(s, window, box_title):
    """"Deselect all" hides the icons, bookmarks and titles: the bookmark's
    title goes; "select all" brings it back."""
    choose_filter(s, window, DESELECT_ALL)
    wait_until(lambda: accounts.ink(grab_box(window, box_title), (0, 0) + box_title[2:]) < 10, 30,
               "the bookmark's title to go with every filter off")
    choose_filter(s, window, SELECT_ALL)
    wait_until(lambda: accounts.ink(grab_box(window, box_title), (0, 0) + box_title[2:]) > 20, 30,
               "the bookmark's title back with every filter on")


def kills_save(s, source, record, kills):
    """A new quick save, newer than every other, made from `source` with a
    killed creature's record (file, name, group) and its kills added to the
    player's progress; returns its name."""
    text = combat.save_text(s, source)
    file, name, group = record
    at = text.index("\taddreputation: ")
    lines = ["\taddkilledcreature:", "\t\t{", "\t\tfile: %s" % file, "\t\tname: %s" % name,
             "\t\tkillcount: %d" % kills, "\t\tlocalcount: %d" % kills, "\t\tgroup: %d" % group, "\t\t}"]
    text = text[:at] + "".join(line + "\r\n" for line in lines) + text[at:]
    return combat.new_quick_save(s, source, text)


def picture_shown(image):
    """Whether the picture's part is green: its green clearly above its red
    and blue (the page and list around it are grey)."""
    pixels = list(crop(image, PICTURE).getdata())
    r, g, b = (sum(p[k] for p in pixels) / float(len(pixels)) for k in range(3))
    return g - max(r, b) > 24


def check_bestiary(s, number, shot, press, window, open_panel):
    """With a killed zombie in the player's progress (a prepared quick save)
    the bestiary lists it; a click on its line opens its page with the
    creature's picture; the back link returns to the list. The player's own
    save is loaded back."""
    base = ingame.quick_save(s, window, set())
    prepared = kills_save(s, base, ZOMBIE, KILLS)
    combat.quick_load(s, window, prepared)
    hudtexts.close_intro(s, press, window)
    window.mouse_move(*AWAY)
    image = open_panel(s, press, window, BESTIARY)
    if picture_shown(image):
        raise DriverFailure("mismatch", "the bestiary's list shows green where the page's picture goes")
    if accounts.ink(image, (FIRST_ENTRY[0] - 40, FIRST_ENTRY[1] - 8, 300, 20)) < 8:
        raise DriverFailure("mismatch", "the bestiary lists no killed creature")
    accounts.click_until(window, FIRST_ENTRY, lambda: picture_shown(window.grab()),
                         "the zombie's page with its picture", timeout=60)
    window.mouse_move(*AWAY)
    shot(s, number, "bestiary_page", window)
    accounts.click_until(window, BACK_LINK, lambda: not picture_shown(window.grab()),
                         "the bestiary's back link to the list", timeout=60)
    window.mouse_move(*AWAY)
    key = panels.bound_keys(s).get("gui_toggle_bestiary_panel")
    window.key(key)
    panels.wait_panel(window, BESTIARY, False, "the bestiary by its key")
    combat.back_to_own_save(s, window, (base, prepared))
