"""The play-through's stages of the in-game windows a player works with at
1680 x 1050: the toolbar's set buttons and the spell book, the character
sheet and the inventory, the carried items with the item tooltip, and the
world map.

The places follow tools/make_gui_content.py (`toolbar_tree`,
`spellbook_tree`, `character_panel_trees`, `inventory_tree`,
`world_map_trees`): the toolbar's tree at its HUD place, the panels opened
at 200, 100 (playthrough_ingame.panel_place) with their controls at the
generator's offsets; the world map lays itself out over the view (25 px in
from its edges). Each panel is opened by its key of the run folder's key
file (playthrough_panels.bound_keys) and closed by its "x" or Esc."""
import os
import time

from kyr_driver import DriverFailure, compare_images, wait_until
import game_program as game
import playthrough_accounts as accounts
import playthrough_combat as combat
import playthrough_hudtexts as hudtexts
import playthrough_ingame as ingame
import playthrough_map as worldmap
import playthrough_panels as panels
from playthrough_menu import AWAY, crop, region

TOOLBAR = ingame.HUD["toolbar"][1]
SET_UP, SET_DOWN = (TOOLBAR[0] + 591, TOOLBAR[1] + 12), (TOOLBAR[0] + 591, TOOLBAR[1] + 54)
SET_CAPTION = (TOOLBAR[0] + 578, TOOLBAR[1] + 24, 26, 18)
CHARACTER, INVENTORY, SPELL_BOOK, MAP = (ingame.PANELS[n] for n in ("character", "inventory", "spellbook", "map"))
JOURNAL, REPUTATION, SKILLS, BESTIARY = (ingame.PANELS[n] for n in ("journal", "reputation", "skill", "bestiary"))
KEYS = {CHARACTER: "gui_toggle_character_panel", INVENTORY: "gui_toggle_inventory_panel",
        SPELL_BOOK: "gui_toggle_spells_panel", MAP: "gui_toggle_map_panel", JOURNAL: "gui_toggle_journal_panel",
        REPUTATION: "gui_toggle_reputation_panel", SKILLS: "gui_toggle_skills_panel",
        BESTIARY: "gui_toggle_bestiary_panel"}
BUTTONS = {CHARACTER: "character", INVENTORY: "inventory", SPELL_BOOK: "spellbook", MAP: "map", JOURNAL: "journal",
           REPUTATION: "reputation", SKILLS: "skill", BESTIARY: "bestiary"}


def at(tree, x, y, w=None, h=None):
    """A point (or with w, h a box) of a panel, from its top-left corner."""
    px, py = ingame.panel_place(tree)[:2]
    return (px + x, py + y) if w is None else (px + x, py + y, w, h)


def centre(box):
    return (box[0] + box[2] // 2, box[1] + box[3] // 2)


def open_panel(s, press, window, tree):
    """The panel's key (then its mini-map button, in turn) until the panel
    shows: a key pressed while the game is busy may be lost, and the
    introduction, which a loaded game may bring back, takes the keys while
    it shows (it is closed first)."""
    key = panels.bound_keys(s).get(KEYS[tree])
    if not key:
        raise DriverFailure("mismatch", "the key file binds no key to %s" % KEYS[tree])
    what = "the panel of %s (%s)" % (key, KEYS[tree])

    tries = []

    def opened():
        hudtexts.close_intro(s, press, window)
        window.mouse_move(*AWAY)
        if ingame.panel_look(window, tree) <= ingame.PANEL_SHOWN_SHARE:
            if len(tries) % 2 == 0:
                window.key(key)
            else:
                # The mini-map's button of the panel, as a player tries next.
                press(s, window, ingame.minimap_button(BUTTONS[tree]))
                window.mouse_move(*AWAY)
            tries.append(1)
        try:
            panels.wait_panel(window, tree, True, what)
            return True
        except DriverFailure:
            return None
    wait_until(opened, 120, what + " to open")
    return ingame.steady_view(window)


def close_by_x(s, window, tree, x_point):
    """The panel's "x" clicked until the panel has gone."""
    accounts.click_until(window, x_point, lambda: ingame.panel_look(window, tree) < ingame.PANEL_CLOSED_SHARE,
                         "the panel %d to close by its x" % tree, timeout=60)
    window.mouse_move(*AWAY)


def expect_ink(image, boxes, what, least=8):
    """Each named box shows a text (ink on its ground)."""
    blank = [name for name, box in boxes.items() if accounts.ink(image, box) < least]
    if blank:
        raise DriverFailure("mismatch", "%s: no text in %s" % (what, ", ".join(sorted(blank))))


def press_until_changed(s, press, window, point, box, what, before=None):
    """A control pressed (again after a while) until the box shows another
    picture than before; returns the new picture of the box."""
    before = before or s.screen.grab(region(window, box))
    state = {}

    def changed():
        image = s.screen.grab(region(window, box))
        state["image"] = image
        return not compare_images(image, before, max_mean=2.0, max_pixels=8).ok

    def pressed():
        press(s, window, point)
        window.mouse_move(*AWAY)
        try:
            return wait_until(changed, 5, what)
        except DriverFailure:
            return None
    wait_until(pressed, 60, what)
    return state["image"]


# ---------------------------------------------------------------------------
# The toolbar and the spell book.

SPELL_X = at(SPELL_BOOK, 539, 19)
SPELL_TITLE = at(SPELL_BOOK, 20, 8, 480, 24)
SPELL_PROGRESS = at(SPELL_BOOK, 10, 324, 300, 12)
# The area check boxes: caster, creature, area.
SPELL_CHECKS = [at(SPELL_BOOK, 10 + 180 * i, 296, 170, 24) for i in range(3)]
# The toolbar's end masks (164 x 97, from 76 px left of the toolbar and
# 88 px in from its right end, 21 px above it): the plain ones show nothing,
# the "active" ones, drawn within 80 m of a legendary item's hiding place
# that is still to be found, are flat cells of their own colours and cover
# the set buttons. Their parts beside the toolbar, above its top:
MASK_LEFT = (TOOLBAR[0] - 70, TOOLBAR[1] - 19, 60, 14)
MASK_RIGHT = (TOOLBAR[0] + TOOLBAR[2] + 6, TOOLBAR[1] - 19, 60, 14)
MASK_COLOURS = {MASK_LEFT: (0xF0, 0x60, 0x10), MASK_RIGHT: (0x10, 0xF0, 0x60)}
# Places of the walk's level (x, z): 66 m from hiding place 22 (1075, 164),
# and more than 130 m from every hiding place; both well away from the war
# priest (1104, 144). The level's own start (1094, 75) lies 91 m from
# hiding place 22, so a few steps bring the active masks.
NEAR_HIDING_PLACE = (1020.0, 200.0)
AWAY_FROM_HIDING_PLACES = (1060.0, 30.0)


def masks_active(image):
    """Whether both active masks show beside the toolbar's ends."""
    return all(ingame.share(image, box, colour, 24) > 0.8 for box, colour in MASK_COLOURS.items())


def masks_plain(image):
    return all(ingame.share(image, box, colour, 24) < 0.05 for box, colour in MASK_COLOURS.items())


def load_at(s, press, window, base, place):
    """A prepared quick save of `base` with the player at `place`, loaded;
    the introduction the load brings back is closed. Returns its name."""
    name = combat.prepared_save(s, base, place)
    combat.quick_load(s, window, name)
    hudtexts.close_intro(s, press, window)
    window.mouse_move(*AWAY)
    return name


def check_masks(s, number, shot, press, window, base):
    """Near a hiding place the toolbar's active masks show at its ends;
    away from every hiding place the plain ones (nothing). Returns the
    prepared save the player is left in (away)."""
    near = load_at(s, press, window, base, NEAR_HIDING_PLACE)
    wait_until(lambda: masks_active(ingame.grab_boxes(window, list(MASK_COLOURS))), 30, "the toolbar's active masks near a hiding place")
    shot(s, number, "toolbar_masks_near_hiding_place", window)
    combat.remove_save(s, near)
    ingame.next_second(near)
    away = load_at(s, press, window, base, AWAY_FROM_HIDING_PLACES)
    wait_until(lambda: masks_plain(ingame.grab_boxes(window, list(MASK_COLOURS))), 30, "the toolbar's plain masks away from the hiding places")
    return away


def stage_toolbar_and_spell_book(s, number, shot, press):
    """Within 80 m of a legendary item's hiding place (a prepared quick
    save) the toolbar's two active masks show at its ends; away from every
    hiding place they go. There the toolbar's set number ("1") turns to
    another set under its "+" and back to the first under its "-". The
    spell-book key opens the spell book with its title and level bar drawn;
    "creature" among the area check boxes changes its look when clicked,
    and the book's "x" closes it. Two spells put on the toolbar (a
    prepared save there, playthrough_spells) are cast by a click on their
    slot and by a slot's key. The player's own quick save is loaded back."""
    # Imported here: its helpers' module imports this one.
    import playthrough_spells as spells
    window = ingame.in_play(s, press)
    hudtexts.close_intro(s, press, window)
    window.mouse_move(*AWAY)
    base = ingame.quick_save(s, window, set())
    away = check_masks(s, number, shot, press, window, base)
    first = s.screen.grab(region(window, SET_CAPTION))
    if accounts.ink(ingame.steady_view(window), SET_CAPTION) < 8:
        raise DriverFailure("mismatch", "the toolbar shows no set number")
    press_until_changed(s, press, window, SET_UP, SET_CAPTION, "the toolbar's next set", first)
    shot(s, number, "toolbar_next_set", window)
    press(s, window, SET_DOWN)
    window.mouse_move(*AWAY)
    s.wait_region(region(window, SET_CAPTION), matches=first, timeout=30, max_mean=2.0, max_pixels=8)
    image = open_panel(s, press, window, SPELL_BOOK)
    expect_ink(image, {"title": SPELL_TITLE, "level bar": SPELL_PROGRESS}, "the spell book")
    creature = SPELL_CHECKS[1]
    # A check box does not light up under the pointer: it is clicked until
    # its look changes.
    before = crop(image, creature)
    accounts.click_until(window, (creature[0] + 12, centre(creature)[1]), lambda: not compare_images(
        s.screen.grab(region(window, creature)), before, max_mean=2.0, max_pixels=8).ok,
        "the spell book's creature box to change", timeout=60)
    window.mouse_move(*AWAY)
    shot(s, number, "spell_book", window)
    close_by_x(s, window, SPELL_BOOK, SPELL_X)
    spells.cast_from_toolbar(s, number, shot, press, window, (base, away))
    combat.back_to_own_save(s, window, (base, away))


# ---------------------------------------------------------------------------
# The character sheet and the inventory.

CHARACTER_X = at(CHARACTER, 319, 19)
CHARACTER_TEXTS = dict([("name", at(CHARACTER, 20, 8, 250, 22)), ("race", at(CHARACTER, 20, 34, 120, 20)),
                        ("level", at(CHARACTER, 150, 34, 60, 20))] +
                       [(name, at(CHARACTER, 20, 80 + 30 * i, 80, 24)) for i, name in
                        enumerate(["str", "dex", "vit", "cha", "int"])] +
                       [(name, at(CHARACTER, 170, 80 + 26 * i, 150, 22)) for i, name in
                        enumerate(["attack", "armor", "damage", "defense", "health", "faith"])] +
                       [(name, at(CHARACTER, 20 + 100 * i, 440, 90, 22)) for i, name in
                        enumerate(["gold", "silver", "copper"])])
INVENTORY_X = at(INVENTORY, 661, 17)
INVENTORY_TITLE = at(INVENTORY, 80, 6, 300, 24)
# The bag's grid (7 x 10 cells of 50) inside "items_background", and the
# colours the cells are drawn in: the ground, its lines and a usable cell.
BAG_GRID = at(INVENTORY, 142, 37, 350, 500)
BAG_COLOURS = [(0x18, 0x20, 0x28), (0x30, 0x38, 0x48), (0x2C, 0x4C, 0x6C)]
INVENTORY_MONEY = dict((name, at(INVENTORY, 140 + 90 * i, 546, 80, 20)) for i, name in
                       enumerate(["gold", "silver", "copper"]))


def bag_share(image):
    return sum(ingame.share(image, BAG_GRID, colour, 12) for colour in BAG_COLOURS)


def stage_character_and_inventory(s, number, shot, press):
    """The character key opens the character sheet: the name, race, level,
    the five abilities, the six scores and the money show their texts; its
    "x" closes it. The inventory key opens the inventory: its title, the
    bag's grid of cells over its background and the money's three captions
    show; its "x" closes it."""
    window = ingame.in_play(s, press)
    hudtexts.close_intro(s, press, window)
    image = open_panel(s, press, window, CHARACTER)
    shot(s, number, "character", window)
    expect_ink(image, CHARACTER_TEXTS, "the character sheet")
    close_by_x(s, window, CHARACTER, CHARACTER_X)
    image = open_panel(s, press, window, INVENTORY)
    shot(s, number, "inventory", window)
    expect_ink(image, dict(INVENTORY_MONEY, title=INVENTORY_TITLE), "the inventory")
    # A panel fades in: on a busy machine the game ticks slowly and two
    # looks apart may differ too little to tell the fade from a steady view
    # (the bag was once looked at with 0.12 of it in the cells' colours, and
    # drawn whole a moment later). The grid is waited for, bounded.
    looks = [bag_share(image)]

    def grid_drawn():
        if looks[-1] < 0.8:
            looks.append(bag_share(window.grab()))
        return looks[-1] >= 0.8
    try:
        wait_until(grid_drawn, 30, "the bag's grid of cells")
    except DriverFailure:
        raise DriverFailure("mismatch", "the inventory's bag shows no grid of cells (%.2f of it in the cells' colours)"
                            % max(looks))
    close_by_x(s, window, INVENTORY, INVENTORY_X)


# ---------------------------------------------------------------------------
# The carried items and the item tooltip.

# The sample character carrying the items in play (written by the in-game
# item tests, see game_kyr/README.md), on the walk's world.
ITEMS_SAVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "saves", "items_in_play.savegame")
FIRST_CELL = (BAG_GRID[0], BAG_GRID[1], 50, 50)
# Bag slots of the sample (the item tests' FillSample), seven to a row: a
# chest armour's recipe (no armour worn), a stack of twelve healing
# draughts (an effect of 10 s with its icon), a copper ring (a ring is
# worn) and an iron helm with every requirement (its weapon skills fail).
ARMOUR_RECIPE, DRAUGHTS, RING, HELM = 0, 18, 36, 41
# The item tooltip opens 50 px right of the pointer at its height, 400 px
# wide, in its ground colour; a comparison tooltip of the item worn in the
# same place stands right beside it. The helm's failed skill values lie
# 215 ... 305 px right and 200 ... 400 px below the pointer, and blink.
TOOLTIP_GROUND = (80, 112, 160)
HELM_SKILL_VALUES = (215, 200, 90, 200)
# The active effects' icons under the portrait bar.
EFFECT_ICONS = (1520, 90, 80, 90)


def cell_share(image, box):
    return sum(ingame.share(image, box, colour, 12) for colour in BAG_COLOURS)


def bag_point(slot):
    return (BAG_GRID[0] + 50 * (slot % 7) + 25, BAG_GRID[1] + 50 * (slot // 7) + 25)


def tooltip_strips(point):
    """The top strips of the two tooltips' places right of the pointer."""
    return [(point[0] + 70 + 400 * k, point[1] + 4, 80, 6) for k in range(2)]


def tooltips_shown(image, point):
    """How many tooltips stand side by side right of the pointer (their top
    strips in the tooltip's ground): 0, 1 or 2."""
    shown = [ingame.share(image, box, TOOLTIP_GROUND) > 0.9 for box in tooltip_strips(point)]
    return 2 if all(shown) else 1 if shown[0] else 0


def point_at(s, window, slot, count):
    """The pointer rests on a bag slot until `count` tooltips show."""
    point = bag_point(slot)
    window.mouse_move(*point)
    wait_until(lambda: tooltips_shown(ingame.grab_boxes(window, tooltip_strips(point)), point) == count, 30,
               "%d tooltip(s) by bag slot %d" % (count, slot))
    return point


def check_blinking_requirement(s, window):
    """On the helm the failed skill values change their colour: two grabs a
    quarter of a second apart differ there (grabbed for a few seconds)."""
    point = point_at(s, window, HELM, 1)
    x, y, w, h = HELM_SKILL_VALUES
    box = (point[0] + x, point[1] + y, w, h)
    state = {"last": s.screen.grab(region(window, box))}

    def changed():
        time.sleep(0.25)  # the blink's half period
        image = s.screen.grab(region(window, box))
        differs = not compare_images(image, state["last"], max_mean=255.0, max_pixels=200, pixel_threshold=40).ok
        state["last"] = image
        return differs
    wait_until(changed, 10, "the helm's failed requirements to blink")


def check_drinking(s, window):
    """A right click on the draughts drinks one: the effect's icon joins
    those under the portrait bar and goes again after its ten seconds."""
    window.mouse_move(*AWAY)
    before = crop(ingame.steady_view(window), EFFECT_ICONS)
    point = point_at(s, window, DRAUGHTS, 1)
    window.click(*point, button=3)
    window.mouse_move(*AWAY)
    # An icon on its dark backing changes about a thousand pixels; the grass
    # behind sways in a few hundred at most.
    s.wait_region(region(window, EFFECT_ICONS), changed_from=before, timeout=30, max_mean=255.0, max_pixels=600)
    s.wait_region(region(window, EFFECT_ICONS), matches=before, timeout=60, max_mean=255.0, max_pixels=300)


def load_items_save(s, window):
    """A quick save of where the player is, then the sample character as
    the newest quick save, loaded by the quick-load key; returns both
    names."""
    base = ingame.quick_save(s, window, set())
    ingame.next_second(base)
    name = "savegameq%s.savegame" % time.strftime("%d%m%Y_%H%M%S")
    with open(ITEMS_SAVE, "rb") as f:
        game.write_bytes(s, accounts.SAVE_FOLDER + "/" + name, f.read())
    combat.quick_load(s, window, name)
    return base, name


def stage_items_and_tooltip(s, number, shot, press):
    """The sample character that carries the items in play
    (tests/playthrough/saves/items_in_play.savegame, quick-loaded: its
    player, made in another run, becomes the one played): the inventory's
    bag shows the items as pictures over its cells; the pointer resting on
    the first item brings the item tooltip up by it, and moved away the
    tooltip goes. A ring, with a ring worn, shows the worn one's tooltip
    beside its own, an armour's recipe (no armour worn) only its own; the
    helm's failed requirements blink. A right click drinks a healing
    draught: its effect's icon shows under the portrait bar for its ten
    seconds. The player's own quick save is loaded back."""
    window = ingame.in_play(s, press)
    hudtexts.close_intro(s, press, window)
    window.mouse_move(*AWAY)
    saves = load_items_save(s, window)
    hudtexts.close_intro(s, press, window)
    image = open_panel(s, press, window, INVENTORY)
    shot(s, number, "items", window)
    if cell_share(image, FIRST_CELL) > 0.5:
        raise DriverFailure("mismatch", "the inventory's first cell shows no item (%.2f of it in the cells' colours)"
                            % cell_share(image, FIRST_CELL))
    # The tooltip is told by its ground, not by a change of the bag: the
    # toolbar's marks on the bag pulse, so the bag never holds still.
    point = point_at(s, window, ARMOUR_RECIPE, 1)
    shot(s, number, "item_tooltip", window)
    window.mouse_move(*AWAY)
    wait_until(lambda: tooltips_shown(ingame.grab_boxes(window, tooltip_strips(point)), point) == 0, 30, "the item tooltip to go")
    point_at(s, window, ARMOUR_RECIPE, 1)
    point_at(s, window, RING, 2)
    shot(s, number, "item_tooltip_compared", window)
    check_blinking_requirement(s, window)
    check_drinking(s, window)
    close_by_x(s, window, INVENTORY, INVENTORY_X)
    combat.back_to_own_save(s, window, saves)


# ---------------------------------------------------------------------------
# The world map.

# The map over the view: the drawn part (fog and map) and the position
# caption under it, as the map lays itself out at 1680 x 1050.
MAP_VIEW = (60, 85, 1560, 860)
MAP_POSITION = (144, 986, 124, 15)
FOG = (0x22, 0x22, 0x22)
# A drag across the map's view.
MAP_DRAG_FROM, MAP_DRAG_TO = (1100, 500), (500, 300)


def slow_drag(s, window, start, end, steps=20):
    """A drag at a player's pace: the GUI follows the pointer once a tick,
    so each step is held for a moment (a tenth of a second)."""
    window.mouse_move(*start)
    time.sleep(0.2)  # the player rests on the map before pressing
    s.screen.xdotool("mousedown", "1")
    for i in range(1, steps + 1):
        window.mouse_move(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
        time.sleep(0.1)  # the player's hand moves on
    s.screen.xdotool("mouseup", "1")


def stage_world_map(s, number, shot, press):
    """The map key opens the world map over the view: the player's position
    shows under it, the map shows the land and the fog over the parts not
    visited; dragged, the map scrolls. A right-click, "add", a name typed
    with real keys and "yes" put a bookmark whose title shows; "deselect
    all" in the filter popup takes the title away and "select all" brings
    it back; the zoom slider's thumb dragged left zooms the map out. Esc
    closes the map.
    With a killed creature in the player's progress (a prepared quick
    save) the bestiary lists it, its page opens with its picture, and the
    back link returns to the list (playthrough_map)."""
    window = ingame.in_play(s, press)
    hudtexts.close_intro(s, press, window)
    image = open_panel(s, press, window, MAP)
    shot(s, number, "world_map", window)
    expect_ink(image, {"position": MAP_POSITION}, "the world map")
    fog = ingame.share(image, MAP_VIEW, FOG, 16)
    if not 0.02 < fog < 0.98:
        raise DriverFailure("mismatch", "the world map shows %.2f of its view in the fog's colour" % fog)
    # The map starts zoomed in, centred on the player: dragged, it scrolls.
    before = crop(image, MAP_VIEW)
    drags = []

    # A map held at its edge does not scroll further that way: every other
    # try drags the other way, as a player would.
    def scrolled():
        drags.append(1)
        if len(drags) % 2:
            slow_drag(s, window, MAP_DRAG_FROM, MAP_DRAG_TO)
        else:
            slow_drag(s, window, MAP_DRAG_TO, MAP_DRAG_FROM)
        window.mouse_move(*AWAY)
        try:
            return s.wait_region(region(window, MAP_VIEW), changed_from=before, timeout=5, max_mean=2.0)
        except DriverFailure:
            return None
    wait_until(scrolled, 60, "the world map to scroll under a drag")
    shot(s, number, "world_map_scrolled", window)
    title = worldmap.check_bookmark(s, window)
    shot(s, number, "world_map_bookmark", window)
    worldmap.check_filters(s, window, title)
    worldmap.check_slider(s, window, slow_drag)
    window.key("Escape")
    panels.wait_panel(window, MAP, False, "Esc: the world map")
    worldmap.check_bestiary(s, number, shot, press, window, open_panel)
