"""The play-through's stage of the legendary items window at 1680 x 1050:
its key opens it at 200, 100 in its tree's colour with the table of
contents drawn in "list_r"; a real click on a line of an item not found
keeps the contents as they are; the key closes it again.

The window's tree (tools/make_gui_content.py, legendary_items_tree) is 440 x
480: the page list "list_r" at (10, 272), 420 x 200."""
from kyr_driver import DriverFailure, compare_images, wait_until
import game_program as game
import playthrough_ingame as ingame
import playthrough_panels as panels
from playthrough_menu import AWAY, crop

TREE = 28
ACTION = "gui_toggle_legendary_panel"
LIST_R = (200 + 10, 100 + 272, 420, 200)
# The first contents line below the headings of the empty and one-letter
# names and their letter headings: past 5 headings of 30 from y0 = 19.
FIRST_LINE = (LIST_R[0] + 40, LIST_R[1] + 19 + 5 * 30 + 6)


def ink(image, box, background_tolerance=24):
    """Pixels of the box that are neither the tree's colour nor the list's
    own look: text and dots drawn over it."""
    part = crop(image, box).convert("RGB")
    colours = part.getcolors(1 << 22) or []
    base = max(colours)[1] if colours else (0, 0, 0)
    return part.size[0] * part.size[1] - game.count_near(part, base, background_tolerance)


def stage_legendary_items(s, number, shot, press):
    """The legendary key opens the window with its contents drawn; a click
    on a missing item's line changes nothing; the key closes it."""
    window = ingame.in_play(s, press)
    window.mouse_move(*AWAY)
    keys = panels.bound_keys(s)
    if ACTION not in keys:
        raise DriverFailure("mismatch", "the key file binds no key to %s" % ACTION)
    window.key(keys[ACTION])
    panels.wait_panel(window, TREE, True, "the legendary items window")
    wait_until(lambda: ink(window.grab(LIST_R), (0, 0) + LIST_R[2:]) > 200, 30, "the table of contents to be drawn")
    shot(s, number, "legendary_contents", window)
    before = ingame.steady_view(window)
    window.click(*FIRST_LINE)
    window.mouse_move(*AWAY)
    after = ingame.steady_view(window)
    same = compare_images(crop(after, LIST_R), crop(before, LIST_R), max_mean=6.0, max_pixels=400)
    if not same.ok:
        raise DriverFailure("mismatch", "a click on a missing item's line changed the contents: %s" % same)
    window.key(keys[ACTION])
    panels.wait_panel(window, TREE, False, "the legendary items window")
