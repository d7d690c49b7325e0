"""The play-through's stage of the character panels at 1680 x 1050: the
character sheet's ability raises, the skills panel's upgrade button, a
journal group opened and the reputation rows.

The player gets points to spend from a prepared quick save (the player's
own with ability and skill points given, as a level-up would give them):
the developer console's commands are typed into the chat line, which play
never shows, so a player cannot reach them by input.

The places follow tools/make_gui_content.py (`character_panel_trees`) with
the panels opened at 200, 100 (playthrough_ingame.panel_place); the
journal's and the skills' lists are control holders filling their "back"
window: a group is a title check box 28 high (3 px in, 5 px from the left)
with rows of 56 below it, each row 3 px in from the holder's left."""
import re

from kyr_driver import DriverFailure, compare_images, wait_until
import playthrough_accounts as accounts
import playthrough_combat as combat
import playthrough_hudtexts as hudtexts
import playthrough_ingame as ingame
import playthrough_panels as panels
import playthrough_windows as windows
from playthrough_menu import AWAY, crop, grab_box

CHARACTER, JOURNAL, REPUTATION, SKILLS = (ingame.PANELS[n] for n in ("character", "journal", "reputation", "skill"))
# The sheet: the five ability captions and their raise buttons (strength
# first), the points left.
ABILITIES = [windows.at(CHARACTER, 20, 80 + 30 * i, 80, 24) for i in range(5)]
RAISES = [windows.at(CHARACTER, 106, 80 + 30 * i, 24, 24) for i in range(5)]
POINTS_LEFT = windows.at(CHARACTER, 20, 232, 110, 22)
# The skills panel: the first row (one-handed swords) of the first group
# (weapons, open at the start), its upgrade button (61 ... 85, 6 ... 27 in
# the row) and the points caption.
SKILL_ROW = windows.at(SKILLS, 10 + 3, 40 + 3 + 28, 270, 56)
SKILL_UPGRADE = (SKILL_ROW[0] + 72, SKILL_ROW[1] + 16)
SKILL_BAR = (SKILL_ROW[0] + 60, SKILL_ROW[1], SKILL_ROW[2] - 70, SKILL_ROW[3])
SKILL_POINTS = windows.at(SKILLS, 20, 366, 260, 24)
# The journal: the first group's title, and the place its rows take when
# it opens (below the title, over the closed groups' titles).
JOURNAL_GROUP = windows.at(JOURNAL, 10 + 5 + 3 + 60, 40 + 3 + 14)
JOURNAL_ROWS = windows.at(JOURNAL, 10 + 3, 40 + 3 + 28, 480, 112)
# The reputation rows' pictures (403 x 81, each its own colour), drawn
# unfaded 9 px in and 3 px down in rows of the list (10, 40 in the panel);
# the list shows the first two whole.
REPUTATION_LIST = windows.at(REPUTATION, 10, 40, 340, 350)
REPUTATION_COLOURS = [(0x80, 0x40, 0xA0), (0x40, 0xA0, 0x80)]
ABILITY_POINTS, SKILL_POINTS_GIVEN = 2, 1


def points_save(s, source, ability_points, skill_points):
    """A new quick save, newer than every other, made from `source` with
    the local player's unspent ability and skill points set; returns its
    name."""
    text = combat.save_text(s, source)
    player = text.index("addflag: localplayer")
    for key, value in (("setabilitypoints", ability_points), ("skillpoints", skill_points)):
        m = re.compile(r"(\t%s: )-?\d+" % key).search(text, player)
        if not m:
            raise DriverFailure("mismatch", "the save %s holds no %s for the player" % (source, key))
        text = text[:m.start()] + m.group(1) + str(value) + text[m.end():]
    return combat.new_quick_save(s, source, text)


def open_by_key(s, press, window, tree):
    """The panel's key until the panel shows (playthrough_windows.open_panel
    tries its mini-map button in turn)."""
    return windows.open_panel(s, press, window, tree)


def close_by_key(s, window, tree):
    window.key(panels.bound_keys(s)[windows.KEYS[tree]])
    panels.wait_panel(window, tree, False, "the panel %d by its key" % tree)


def box_of(window, box):
    return grab_box(window, box)


def changed(window, box, before, pixels=8):
    return not compare_images(box_of(window, box), before, max_mean=2.0, max_pixels=pixels).ok


def raise_hidden(image, i):
    """Whether the raise button i has gone: its place shows the sheet's
    ground."""
    return ingame.share(image, RAISES[i], ingame.tree_colour(CHARACTER)) > 0.9


def all_raises_hidden(image):
    return all(raise_hidden(image, i) for i in range(5))


def check_sheet(s, number, shot, press, window):
    """Points to spend show every raise button; strength's raised once
    changes its caption and writes a console line; raised again, the last
    point is spent and every raise button hides."""
    image = open_by_key(s, press, window, CHARACTER)
    shown = [i for i in range(5) if not raise_hidden(image, i)]
    if not shown:
        raise DriverFailure("mismatch", "the character sheet shows no raise button with %d points to spend"
                            % ABILITY_POINTS)
    strength, points = crop(image, ABILITIES[0]), crop(image, POINTS_LEFT)
    console = crop(image, ingame.CONSOLE)
    # Each raise spends a point: a click is sent again only when nothing
    # changed for a long while (a busy game takes the click late).
    accounts.click_until(window, windows.centre(RAISES[0]), lambda: changed(window, ABILITIES[0], strength),
                         "strength's caption to rise", again=20)
    wait_until(lambda: changed(window, POINTS_LEFT, points), 30, "the points left to change")
    wait_until(lambda: changed(window, ingame.CONSOLE, console, 40), 30, "a console line for the raise")
    accounts.click_until(window, windows.centre(RAISES[0]), lambda: all_raises_hidden(window.grab()),
                         "the raise buttons to hide after the last point", again=20)
    window.mouse_move(*AWAY)
    shot(s, number, "character_raised", window)
    close_by_key(s, window, CHARACTER)


def check_skills(s, press, window):
    """With a skill point the first weapon skill's upgrade button raises it:
    its bar and the points caption change."""
    image = open_by_key(s, press, window, SKILLS)
    bar, points = crop(image, SKILL_BAR), crop(image, SKILL_POINTS)
    accounts.click_until(window, SKILL_UPGRADE, lambda: changed(window, SKILL_POINTS, points),
                         "the skill points caption to change after an upgrade", again=20)
    window.mouse_move(*AWAY)
    wait_until(lambda: changed(window, SKILL_BAR, bar), 30, "the raised skill's row to change")
    close_by_key(s, window, SKILLS)


def check_journal(s, press, window):
    """The journal's groups start closed: a click on the first group's title
    opens it, and its rows show below it."""
    image = open_by_key(s, press, window, JOURNAL)
    rows = crop(image, JOURNAL_ROWS)
    accounts.click_until(window, JOURNAL_GROUP, lambda: changed(window, JOURNAL_ROWS, rows, 400),
                         "the journal's first group to open", again=10)
    window.mouse_move(*AWAY)
    close_by_key(s, window, JOURNAL)


def check_reputation(s, number, shot, press, window):
    """The reputation window shows its rows with their pictures."""
    image = open_by_key(s, press, window, REPUTATION)
    shot(s, number, "reputation", window)
    for k, colour in enumerate(REPUTATION_COLOURS):
        part = ingame.share(image, REPUTATION_LIST, colour, 24)
        if part < 0.05:
            raise DriverFailure("mismatch", "the reputation window shows no picture of row %d (%.3f of the list)"
                                % (k, part))
    close_by_key(s, window, REPUTATION)


def stage_character_panels(s, number, shot, press):
    """The player's own quick save with two ability points and one skill
    point to spend (as after a level-up) is loaded. On the character sheet
    strength's raise button raises strength (its caption changes, a console
    line appears), and after the second raise, the last point, every raise
    button hides. On the skills panel the first weapon skill's upgrade
    button raises it (its row and the points caption change). The
    journal's first group opens by a click on its title; the reputation
    window shows its rows' pictures. The player's own save is loaded
    back."""
    window = ingame.in_play(s, press)
    hudtexts.close_intro(s, press, window)
    window.mouse_move(*AWAY)
    base = ingame.quick_save(s, window, set())
    prepared = points_save(s, base, ABILITY_POINTS, SKILL_POINTS_GIVEN)
    combat.quick_load(s, window, prepared)
    hudtexts.close_intro(s, press, window)
    window.mouse_move(*AWAY)
    check_sheet(s, number, shot, press, window)
    check_skills(s, press, window)
    check_journal(s, press, window)
    check_reputation(s, number, shot, press, window)
    combat.back_to_own_save(s, window, (base, prepared))
