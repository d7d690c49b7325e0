"""The play-through's stages at the sample level's scripted objects at 1680
x 1050: the store and the player house, the rune lock and the villager's
conversation, and the inventory with the chest's loot.

The player is put beside an object by a prepared quick save (as the combat
stages do, playthrough_combat.prepared_save), 2.5 m on the camera's side of
it: the follow camera looks along +z from behind the player (its first
direction; no stage turns it), so the object stands just beyond him in the
view. Its point on the screen is worked out from the camera's rig (the
client's follow rig: distance 20, its lift and look-ahead, a horizontal
field of view of 1.134464 rad), and the object is right-clicked there as a
player does (a right click on a scripted object within 4 m runs its
"Entity Clicked"); while its window does not show, the click is tried again
on a ring of points around it, as a player's aim wanders.

The objects and their places come from the run folder's level file
(tools/make_sample_level.py: `SCRIPTED_ENTITIES` on the ground, the house's
furnishings "playerhouse\\..." beside the house object). Windows are found
by their tree's colour (playthrough_ingame.tree_colour) wherever the game
placed them; their controls lie at the offsets of tools/make_gui_content.py
(`store_tree`, `playerhouse_tree`, `pick_up_tree`, `world_window_trees`).

Sections: the level's objects; the camera and a click in the world;
windows by colour; the saves; the stages."""
import contextlib
import math
import os
import re
import struct
import time

from kyr_driver import WAIT_SCALE, DriverFailure, Image, ImageChops, compare_images, log_lines, wait_a_while, wait_until
import game_program as game
import playthrough_accounts as accounts
import playthrough_combat as combat
import playthrough_hudtexts as hudtexts
import playthrough_ingame as ingame
import playthrough_windows as windows
from playthrough_hudtexts import close_late_intro
from playthrough_menu import AWAY, crop, grab_box, region

LEVEL_DATA = "maps/kyr/level_a/level.level_data"
SCREEN_W, SCREEN_H = 1680, 1050

# ---------------------------------------------------------------------------
# The level's objects.


def level_objects(s, composites=None):
    """Named instances of the run folder's level: name -> (x, y, z) (with
    `composites`, a dictionary, also name -> composite file)."""
    with open(s.path(LEVEL_DATA), "rb") as f:
        text = f.read().decode("utf-16")
    found = {}
    for block in text.split("addcompositeinstance:")[1:]:
        name = re.search(r"addname: ([^\r\n]*)", block)
        data = re.search(r"data: (\S+) (\S+) (\S+)", block)
        if name and data and name.group(1).strip():
            found[name.group(1).strip()] = tuple(float(v) for v in data.groups())
            composite = re.search(r"addcompositefile: ([^\r\n]*)", block)
            if composites is not None and composite:
                composites[name.group(1).strip()] = composite.group(1).strip()
    return found


def object_place(s, name):
    places = level_objects(s)
    if name not in places:
        raise DriverFailure("missing-file", "the level %s holds no object %s" % (LEVEL_DATA, name))
    return places[name]


# ---------------------------------------------------------------------------
# The camera and a click in the world.

HEAD = 1.5
CAMERA_DISTANCE = 20.0
RIG_K = math.sqrt(1250.0)
FOV = 1.134464
# How far on the camera's side of an object the player is put.
BESIDE = 2.5


def follow_camera(player):
    """(eye, front, right, up) of the follow camera behind a player at
    `player`, its direction +z (the rig of the client's camera)."""
    s = math.sqrt(CAMERA_DISTANCE * CAMERA_DISTANCE * 0.5)
    r = s / RIG_K
    lift = 2.0 * r * r * RIG_K
    look_ahead = min(1.0, max(0.0, 1.0 - (CAMERA_DISTANCE - 14.5) * 0.11111111)) * 2.0
    px, py, pz = player
    eye = (px, py + HEAD + lift, pz - s)
    target = (px, py + HEAD, pz + look_ahead)
    front = unit(tuple(t - e for t, e in zip(target, eye)))
    right = unit(cross((0.0, 1.0, 0.0), front))
    up = cross(front, right)
    return eye, front, right, up


def unit(v):
    m = math.sqrt(sum(c * c for c in v))
    return tuple(c / m for c in v)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def screen_point(player, point):
    """The pixel where the camera behind `player` shows a world point."""
    eye, front, right, up = follow_camera(player)
    d = tuple(p - e for p, e in zip(point, eye))
    z = dot(d, front)
    t = math.tan(FOV * 0.5)
    x = dot(d, right) / z / t
    y = dot(d, up) / z / t * (SCREEN_W / float(SCREEN_H))
    return int(round((x + 1.0) * SCREEN_W / 2)), int(round((1.0 - y) * SCREEN_H / 2))


def beside_place(place):
    """Where the player stands for an object at `place`: on the camera's
    side of it."""
    return place[0], place[2] - BESIDE


# Where a wandering aim tries next, in pixels from the worked-out point.
AIM_RING = [(0, 0), (0, -25), (0, 25), (-25, 0), (25, 0), (0, -50), (-30, -30), (30, -30), (0, 50), (-50, 0),
            (50, 0), (0, -80)]


# How high above its foot an object is aimed at: the prop's box, the gem's
# sphere (tools/make_sample_entities.py).
AIM_HEIGHT = {"entities\\gem.entity": 2.0}


def click_window_until(window, point, condition, what, timeout=60, again=5):
    """Clicks a control of a window until the condition holds, a late
    introduction closed first each time. A failure says which of the
    play screen's windows show over the point."""
    try:
        return accounts.click_until(window, point, condition, what, timeout=timeout, again=again,
                                    before=lambda: close_late_intro(window))
    except DriverFailure as failure:
        image = window.grab()
        shown = ["tree %d at %s" % (tree, box) for tree, box in
                 ((tree, window_box(image, tree)) for tree in sorted(SIZES)) if box]
        if hudtexts.shown(window, "text_display"):
            shown.append("the text display")
        raise DriverFailure(failure.kind, "%s (clicked at %s; shown: %s)" %
                            (failure.message, point, ", ".join(shown) or "none of the known windows"))


def click_object(s, window, place, player, opened, what, timeout=150, height=1.0):
    """Right-clicks the object at `place` (its foot; aimed `height` above
    it) seen from the player at `player` until `opened()` holds; returns its
    answer."""
    aim = screen_point(player, (place[0], place[1] + height, place[2]))
    tries = []

    def clicked():
        close_late_intro(window)
        dx, dy = AIM_RING[len(tries) % len(AIM_RING)]
        tries.append((aim[0] + dx, aim[1] + dy))
        x, y = tries[-1]
        window.mouse_move(x, y)
        window.click(x, y, button=3)
        try:
            return wait_until(opened, 4, what)
        except DriverFailure:
            return None
    try:
        return wait_until(clicked, timeout, what)
    finally:
        print("playthrough: %s: right-clicked the object at %s (%d tries)" % (what, tries[-1] if tries else aim,
                                                                            len(tries)))


def settle(s, window, point):
    """Rests the pointer on a control of an opened window until the control
    shows it (its hover look): the GUI takes the pointer's place once a
    tick, and a click before that would go to the place it had, in the
    world (the object right-clicked: a left click there walks the player
    off, which closes the window). A control already under the pointer
    shows no change."""
    box = (point[0] - 30, point[1] - 12, 60, 24)
    before = s.screen.grab(region(window, box))
    window.mouse_move(*point)
    try:
        s.wait_region(region(window, box), changed_from=before, timeout=10)
    except DriverFailure:
        pass


# ---------------------------------------------------------------------------
# Windows by colour.

TREES = {"store": 15, "conversation": 21, "pick_up": 8, "unlock": 33, "playerhouse": 34, "gods": 31}
# The windows' sizes (tools/make_gui_content.py).
SIZES = {15: (600, 440), 21: (600, 300), 8: (300, 360), 33: (420, 490), 34: (420, 360), 31: (420, 360)}


def window_box(image, tree, least=120, slack=8):
    """The window's box on the screen, found by its tree's flat colour (its
    root's ground): the largest connected patch of that colour in a
    quarter-size picture whose extent is the window's size (within `slack`
    pixels; the ground's margins run round the controls, so a whole window
    spans it). A patch of another extent is no window of the tree: a
    window still fading in shows only the parts of its ground over a world
    of near colour (a box taken from such a patch once sent the store's
    "buy" click 216 pixels left of the button, into the world, and the
    walk it started closed the store), and the world's grass and earth
    come near some trees' colours in patches of their own. None while no
    such patch of `least` cells shows."""
    colour = ingame.tree_colour(tree)
    small = image.convert("RGB").resize((SCREEN_W // 4, SCREEN_H // 4), Image.NEAREST)
    # Above the toolbar, whose colour some trees' nearly share.
    w, h = small.size[0], ingame.HUD["toolbar"][1][1] // 4 - 2
    cells = near_cells(small.crop((0, 0, w, h)), colour, 6)
    ww, wh = SIZES[tree]
    best, box = least - 1, None
    while cells:
        todo, patch = [cells.pop()], []
        while todo:
            x, y = todo.pop()
            patch.append((x, y))
            for n in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if n in cells:
                    cells.remove(n)
                    todo.append(n)
        if len(patch) <= best:
            continue
        left, top = 4 * min(x for x, _ in patch), 4 * min(y for _, y in patch)
        right, bottom = 4 * (max(x for x, _ in patch) + 1), 4 * (max(y for _, y in patch) + 1)
        if abs(right - left - ww) <= slack and abs(bottom - top - wh) <= slack:
            best, box = len(patch), (left, top, ww, wh)
    return box


def near_cells(image, colour, tolerance):
    """The set of (x, y) of the image's pixels whose channels all lie
    within `tolerance` of the colour's, found by per-channel tables (a
    Python test per pixel of a quarter-size view cost 0.16 s a look)."""
    bands = [band.point(game.within_table(c, tolerance)) for band, c in zip(image.convert("RGB").split(), colour)]
    mask = ImageChops.darker(ImageChops.darker(bands[0], bands[1]), bands[2]).tobytes()
    w = image.size[0]
    cells, at = set(), mask.find(255)
    while at >= 0:
        cells.add((at % w, at // w))
        at = mask.find(255, at + 1)
    return cells


def shown_window(window, tree):
    return window_box(window.grab(), tree)


def at(box, x, y):
    return box[0] + x, box[1] + y


def quiet_region(s, window, box, timeout=20):
    """The box's picture once it has stopped changing."""
    return s.wait_quiet(region(window, box), quiet=0.8, timeout=timeout, max_mean=1.0, max_pixels=40)


def click_until_changed(s, window, point, box, what, before=None, timeout=60):
    """Clicks a control until the box shows another picture."""
    before = before or quiet_region(s, window, box)
    return click_window_until(window, point, lambda: not compare_images(
        s.screen.grab(region(window, box)), before, max_mean=1.0, max_pixels=30).ok, what, timeout=timeout)


# ---------------------------------------------------------------------------
# The saves.


def set_gold(s, name, gold):
    """The local player's gold in a prepared save."""
    text = combat.save_text(s, name)
    player = text.index("addflag: localplayer")
    m = re.compile(r"setgold: -?\d+").search(text, player)
    write_save(s, name, text[:m.start()] + "setgold: %d" % gold + text[m.end():])


def saved_gold(s, name):
    text = combat.save_text(s, name)
    return int(re.compile(r"setgold: (-?\d+)").search(text, text.index("addflag: localplayer")).group(1))


def player_part(text):
    """(start, end) of the local player's entity in a save's text: from his
    flag to the first line indented less than the entity's parts (the
    level's script objects follow, their item holders with items too)."""
    start = text.index("addflag: localplayer")
    end = re.compile(r"\n\t?\S").search(text, start)
    return start, end.start() if end else len(text)


def bag_slots(s, name):
    """The first bag of the local player in a save: (its size, {slot:
    (category, variation)} of the items he carries)."""
    return bag_slots_of_text(combat.save_text(s, name))


def bag_slots_of_text(text):
    """bag_slots of a save's text."""
    start, end = player_part(text)
    size = int(re.compile(r"activeitemslots: 0 (\d+)").search(text, start, end).group(1))
    items = re.compile(r"\n\t*additem: (\d+)\r?\n[^}]*?itemtemplate: (\d+)\r?\n\t*itemtemplatevariation: (\d+)")
    return size, {int(m.group(1)): (int(m.group(2)), int(m.group(3))) for m in items.finditer(text, start, end)}


# The use requirements of an item in a save (they are written for every
# item, -1 for none), and its flags' key.
REQUIREMENT_KEYS = ["min_%s_required_to_use" % name for name in
                    ("level", "strength", "dexterity", "vitality", "intelligence", "1handedswords",
                     "2handedswords", "1handedaxes", "2handedaxes", "1handedmaces", "2handedmaces", "knives",
                     "polearms", "spears", "staves", "bows")]


def add_bag_items(s, name, items, plain=False):
    """Puts items, (bag slot, category, variation[, flag words]) each one
    of its kind, into the local player's bag in a prepared save: copies of
    the first item he carries, remade; `plain` ones without his item's
    flags (a recipe, an unidentified or cursed item) and use requirements,
    so any player may wear them (with flag words, a list, the copy's flags
    are those words alone)."""
    text = combat.save_text(s, name)
    start, end = player_part(text)
    first = re.compile(r"\n(\t*)additem: \d+\r?\n").search(text, start, end)
    indent = first.group(1)
    close = re.compile(r"\n%s\t\}\r?\n" % indent).search(text, first.end())
    block = text[first.start() + 1:close.end()]
    if plain:
        block = re.sub(r"\n\t*flags: \S+\r?(?=\n)", "", block)
        for key in REQUIREMENT_KEYS:
            block = re.sub(r"(\n\t*%s: )-?\d+" % key, lambda m: m.group(1) + "-1", block, count=1)
    added = ""
    for slot, category, variation, *flags in items:
        item = re.sub(r"additem: \d+", "additem: %d" % slot, block, count=1)
        for key, value in (("itemtemplate", category), ("itemtemplatevariation", variation), ("numitems", 1)):
            item = re.sub(r"(\n\t*%s: )-?\d+" % key, lambda m: m.group(1) + str(value), item, count=1)
        if flags:
            item = re.sub(r"\n\t*flags: [^\r\n]*\r?(?=\n)", "", item)
            line = re.search(r"\n(\t*)itemtemplatevariation: [^\r\n]*(\r?\n)", item)
            words = "".join("%sflags: %s%s" % (line.group(1), word, line.group(2)) for word in flags[0])
            item = item[:line.end()] + words + item[line.end():]
        added += item
    text = text[:close.end()] + added + text[close.end():]
    write_save(s, name, text)


def set_bag_size(s, name, bag, size):
    """The number of usable slots of the local player's bag (0 ... 14) in a
    prepared save."""
    text = combat.save_text(s, name)
    start, end = player_part(text)
    m = re.compile(r"activeitemslots: %d -?\d+" % bag).search(text, start, end)
    write_save(s, name, text[:m.start()] + "activeitemslots: %d %d" % (bag, size) + text[m.end():])


def empty_bag(s, name, bag, size):
    """The local player's bag (0 ... 14) in a prepared save emptied and
    given `size` usable slots."""
    text = combat.save_text(s, name)
    start, end = player_part(text)
    item = re.compile(r"\n(\t*)additem: (\d+)\r?\n")
    at = start
    while True:
        m = item.search(text, at, end)
        if not m:
            break
        close = re.compile(r"\n%s\t\}\r?\n" % m.group(1)).search(text, m.end())
        if 70 * bag <= int(m.group(2)) < 70 * bag + 70:
            text = text[:m.start() + 1] + text[close.end():]
            end -= close.end() - m.start() - 1
            at = m.start()
        else:
            at = close.end() - 1
    write_save(s, name, text)
    set_bag_size(s, name, bag, size)


def write_save(s, name, text):
    with open(s.path(accounts.SAVE_FOLDER + "/" + name), "wb") as f:
        f.write(combat.unscrambled(text.encode("utf-16-le")))


def worn(s, name, index):
    """(category, variation) of the local player's equipped item `index`
    in a save, or None."""
    text = combat.save_text(s, name)
    start, end = player_part(text)
    m = re.compile(r"\n\t*addactiveitem: %d\r?\n[^}]*?itemtemplate: (\d+)\r?\n\t*itemtemplatevariation: (\d+)"
                   % index).search(text, start, end)
    return (int(m.group(1)), int(m.group(2))) if m else None


def beside_object(s, window, name, gold=None, bag=None, plain=False, prepare=None):
    """The player's own quick save, then a prepared one that puts him
    beside the object (and gives him `gold`, and the items `bag` of
    add_bag_items, a function of the prepared save's name, `plain` ones
    when asked; `prepare`, when
    given, changes the prepared save by its name first) loaded; returns
    (saves, the object's place, the player's place)."""
    place = object_place(s, name)
    base = ingame.quick_save(s, window, set())
    x, z = beside_place(place)
    prepared = combat.prepared_save(s, base, (x, z))
    without_hostiles_by(s, prepared, [(place[0], place[2])])
    if gold is not None:
        set_gold(s, prepared, gold)
    if prepare is not None:
        prepare(prepared)
    if bag is not None:
        add_bag_items(s, prepared, bag(prepared), plain=plain)
    combat.quick_load(s, window, prepared)
    return (base, prepared), place, (x, place[1], z)


# Play started afresh in the middle of the walk (a later CTest entry's
# first stage, or a run by hand from there) holds the level's creatures
# where their emitters put them, and the hostile ones by the objects that
# the stages visit fight the fresh character during a stage's steps there
# (a marauder by the shrine killed him during the sacrifice on a loaded
# machine). Such a start goes on from a quick save without the hostile
# creatures within their awareness (18 m) and a margin of a named object.
HOSTILE_REACH = 30.0


def without_hostiles_by(s, name, places):
    """A prepared save without the hostile creatures within reach of
    `places`: the stages at an object start out of every fight (in the
    whole walk the marauder by the shrine killed the player during the
    sacrifice on a loaded machine too)."""
    text, gone = combat.without_hostiles_near(combat.save_text(s, name), places, HOSTILE_REACH, level_emitters(s))
    for creature, (x, z), emitter in gone:
        print("playthrough: %s without the hostile %s at (%.1f, %.1f) (emitter %d)" % (name, creature, x, z, emitter))
    write_save(s, name, text)
    return gone


def level_emitters(s):
    """The (x, z) of the run folder's level's creature emitters, by index."""
    with open(s.path("maps/kyr/level_a/level.ai"), "rb") as f:
        text = f.read().decode("utf-16")
    return [tuple(float(v) for v in re.search(r"addvs: (\S+) \S+ (\S+)", block).groups())
            for block in text.split("addcreatureemitter:")[1:]]


def without_hostiles_by_objects(s, press, window):
    """The fresh start's own quick save, then one without the hostile
    creatures by the level's named objects (their emitters emptied)
    loaded; both saves are removed after, as a stage removes its own."""
    base = ingame.quick_save(s, window, set())
    places = [(x, z) for x, _, z in level_objects(s).values()]
    saves = (base, combat.new_quick_save(s, base, combat.save_text(s, base)))
    without_hostiles_by(s, saves[1], places)
    combat.quick_load(s, window, saves[1])
    hudtexts.close_intro(s, press, window)
    window.mouse_move(*AWAY)
    for name in saves:
        combat.remove_save(s, name)


def quick_save_after(s, window, saves):
    """A quick save of play as it is now (newer than the stage's two)."""
    ingame.next_second(saves[1])
    return ingame.quick_save(s, window, set(saves))


# ---------------------------------------------------------------------------
# The stages.

# The store (tree 15, 600 x 440): the first merchant and inventory lines
# (54 pixels high from the lists' tops), the trade buttons and the money.
STORE_MERCHANT_LINE = (10 + 140, 40 + 28)
STORE_INVENTORY_LINE = (305 + 140, 40 + 28)
STORE_BUY, STORE_SELL = (10 + 70, 378 + 13), (305 + 70, 378 + 13)
STORE_MONEY = (305, 410, 280, 22)
STORE_X = (568 + 13, 4 + 13)
STORE_INVENTORY = (305, 40, 285, 330)
STORE_GOLD = 1000000
# The player house (tree 34, 420 x 360): the first offer's buy button.
HOUSE_BUY = (10 + 6 + 35, 40 + 58 + 12)
HOUSE_GOLD = 5000000


def stage_store_and_house(s, number, shot, press):
    """Beside the sample merchant (a prepared quick save, with money), a
    right click opens the store: its first stock line clicked and "buy"
    pressed, the money captions and the inventory list change; the first
    inventory line (the bought item) and "sell" change them again; "x"
    closes the store and the player's saved money is no longer what he
    came with. Beside the house object the house's window opens; the first upgrade's "buy" turns on the first
    carpet in the world (the view around it changes); the player runs
    forward and the window closes. The player's own quick save is loaded
    back."""
    window = ingame.in_play(s, press)
    hudtexts.close_intro(s, press, window)
    window.mouse_move(*AWAY)
    saves, place, player = beside_object(s, window, "shop_01", STORE_GOLD)
    try:
        box = click_object(s, window, place, player, lambda: shown_window(window, TREES["store"]), "the store")
        settle(s, window, at(box, *STORE_BUY))
        money_box = (box[0] + STORE_MONEY[0], box[1] + STORE_MONEY[1]) + STORE_MONEY[2:]
        inventory_box = (box[0] + STORE_INVENTORY[0], box[1] + STORE_INVENTORY[1]) + STORE_INVENTORY[2:]
        close_late_intro(window)
        window.mouse_move(*AWAY)
        bag = quiet_region(s, window, inventory_box)
        shot(s, number, "store", window)
        trade(s, window, at(box, *STORE_MERCHANT_LINE), at(box, *STORE_BUY), money_box, "buying")
        s.wait_region(region(window, inventory_box), changed_from=bag, timeout=30)
        window.mouse_move(*AWAY)
        shot(s, number, "store_bought", window)
        bought_bag = quiet_region(s, window, inventory_box)
        trade(s, window, at(box, *STORE_INVENTORY_LINE), at(box, *STORE_SELL), money_box, "selling")
        s.wait_region(region(window, inventory_box), changed_from=bought_bag, timeout=30)
        window.mouse_move(*AWAY)
        shot(s, number, "store_sold", window)
        click_window_until(window, at(box, *STORE_X), lambda: shown_window(window, TREES["store"]) is None,
                           "the store to close by its x")
        window.mouse_move(*AWAY)
        after = quick_save_after(s, window, saves)
        gold = saved_gold(s, after)
        combat.remove_save(s, after)
        if gold == STORE_GOLD:
            raise DriverFailure("mismatch", "after buying and selling the player still holds %d" % gold)
    finally:
        combat.back_to_own_save(s, window, saves)
    house(s, number, shot, window)


def trade(s, window, line, button, money_box, what, timeout=90):
    """A list line chosen, then the trade button pressed, until the money
    captions change. Each try starts from what the player sees: a late
    introduction is closed first (the captions are looked at again), the
    line is clicked until it is drawn chosen with the pointer off it, and
    the button is pressed while the line stays chosen; a press a busy game
    lost is made again. A failure says what each try saw and leaves the
    screen of the first unchanged try among the artifacts."""
    line_box = (line[0] - 130, line[1] - 25, 260, 50)
    window.mouse_move(*AWAY)
    state = {"unchosen": quiet_region(s, window, line_box), "money": quiet_region(s, window, money_box),
             "seen": []}

    def chosen():
        return not compare_images(s.screen.grab(region(window, line_box)), state["unchosen"], max_mean=1.0,
                                  max_pixels=30).ok

    def changed():
        # A sale may change no more than the copper's two digits.
        return not compare_images(s.screen.grab(region(window, money_box)), state["money"], max_mean=0.3,
                                  max_pixels=4).ok

    def look(seen):
        if not state["seen"]:
            s.screenshot("%s_store_%s_unchanged" % (s.test, what), window)
        state["seen"].append(seen)
        return None

    def traded():
        if close_late_intro(window):
            state["money"] = quiet_region(s, window, money_box)
        if shown_window(window, TREES["store"]) is None:
            raise DriverFailure("mismatch", "the store closed while %s (tries: %s; the game's log: %s)"
                                % (what, state["seen"], panel_closed_lines(s)))
        if not chosen():
            settle(s, window, line)
            window.click(*line)
            window.mouse_move(*AWAY)
            try:
                wait_until(chosen, 10, "the line to be drawn chosen")
            except DriverFailure:
                return look("the line not drawn chosen")
        settle(s, window, button)
        window.click(*button)
        try:
            return wait_until(changed, 5, what)
        except DriverFailure:
            window.mouse_move(*AWAY)
            return look("pressed, the captions unchanged (the line %s)" % ("chosen" if chosen() else "not chosen"))
    try:
        wait_until(traded, timeout, "the money captions to change after " + what)
    except DriverFailure as error:
        raise DriverFailure(error.kind, "%s (tries: %s)" % (error.message, "; ".join(state["seen"])))
    finally:
        print("playthrough: %s: %d unchanged tries" % (what, len(state["seen"])))


def panel_closed_lines(s):
    """The game's log lines that tell why a panel closed (the player went
    too far from where it opened), or "no such line"."""
    lines = [line for line in log_lines(s.game.log_path()) if "closed: the player stands" in line]
    return "; ".join(lines[-3:]) or "no such line"


def house(s, number, shot, window):
    saves, place, player = beside_object(s, window, "house_01", HOUSE_GOLD)
    try:
        carpet = object_place(s, "playerhouse\\carpet_a")
        cx, cy = screen_point(player, (carpet[0], carpet[1] + 0.5, carpet[2]))
        around = (cx - 60, cy - 60, 120, 120)
        box = click_object(s, window, place, player, lambda: shown_window(window, TREES["playerhouse"]),
                           "the player house")
        settle(s, window, at(box, *HOUSE_BUY))
        window.mouse_move(*AWAY)
        before = quiet_region(s, window, around)
        shot(s, number, "house", window)
        click_window_until(window, at(box, *HOUSE_BUY), lambda: not compare_images(
            s.screen.grab(region(window, around)), before, max_mean=3.0, max_pixels=300).ok,
            "the first carpet in the view", timeout=60)
        window.mouse_move(*AWAY)
        shot(s, number, "house_carpet", window)
        # The player runs on until the window closes (a busy game moves him
        # less in a second of holding the key).
        def walked_off():
            close_late_intro(window)
            ingame.walk(s, window, 1.0)
            return shown_window(window, TREES["playerhouse"]) is None
        wait_until(walked_off, 90, "the house window to close when the player walks away")
    finally:
        combat.back_to_own_save(s, window, saves)


# The rune lock (tree 33, 420 x 490): "unlock" and the 25 slots of its
# "area" (from (18, 40); 52 x 54, 83 and 85 pixels apart); the
# conversation (tree 21, 600 x 300): its answer list "npclist" from (10, 40).
UNLOCK_BUTTON = (150 + 60, 448 + 15)
LOCK_SLOT = (18, 40, 52, 54, 83, 85)
ANSWER_LIST = (10, 40, 580, 250)
# The rune stones (category 33) and the door's treasure, a copper ring
# (category 5, variation 0; tools/make_sample_scripts.py, door_nodes).
RUNE_STONES = 33
DOOR_RING = (5, 0)
# The god locks' rune order (the game's lock rules: the rune of slot k of
# a god m's lock at (x, y, z) is 9 m + ORDER[(a + 3 c + 7 e + k) mod 36],
# a, c, e = floor(17 |x|), floor(13 |y|), floor(11 |z|); the start slot
# (a + e) mod 10, the end slot (3 a + 7 c + e) mod 10 + 15).
GOD_LOCK_ORDER = (8, 7, 4, 6, 3, 2, 5, 1, 0, 1, 6, 4, 0, 3, 2, 5, 8, 7,
                  1, 3, 5, 6, 2, 0, 7, 8, 4, 6, 8, 0, 3, 4, 1, 2, 5, 7)
LOCK_CENTRE = 12


def floored(factor, value):
    """floor(factor |value|) as the game takes it from 32-bit floats."""
    single = struct.unpack("<f", struct.pack("<f", value))[0]
    return int(math.floor(factor * abs(single)))


def god_lock(place, god=0):
    """(the 25 slots' runes, the start slot, the end slot) of god's lock
    at place."""
    a, c, e = floored(17.0, place[0]), floored(13.0, place[1]), floored(11.0, place[2])
    runes = [9 * god + GOD_LOCK_ORDER[(a + 3 * c + 7 * e + k) % 36] for k in range(25)]
    return runes, (a + e) % 10, (3 * a + 7 * c + e) % 10 + 15


def lock_path(start, end):
    """The slots between start and end on a shortest way through the
    board's neighbouring slots (never diagonally, never through a god
    lock's centre), in order."""
    came = {start: None}
    todo = [start]
    while todo and end not in came:
        k = todo.pop(0)
        r, c = divmod(k, 5)
        for dr, dc in ((-1, 0), (0, -1), (1, 0), (0, 1)):
            n = 5 * (r + dr) + c + dc
            if 0 <= r + dr < 5 and 0 <= c + dc < 5 and n != LOCK_CENTRE and n not in came:
                came[n] = k
                todo.append(n)
    way = []
    k = came[end]
    while k != start:
        way.append(k)
        k = came[k]
    return way[::-1]


def lock_slot_box(box, k):
    x, y, w, h, dx, dy = LOCK_SLOT
    return box[0] + x + dx * (k % 5), box[1] + y + dy * (k // 5), w, h


def rune_stones_for(s, place):
    """The bag items that open the door's lock at place: a stone of each
    slot's rune on the way from start to end, in the bag's first free
    slots. Returns (a function of the prepared save giving the items, the
    record {"way", "stones", "carried"} filled when it is called: the
    lock's slots in order, the bag slot and item of each one's stone, what
    the bag holds with them)."""
    runes, start, end = god_lock(place)
    record = {"way": lock_path(start, end)}

    def items(name):
        size, held = bag_slots(s, name)
        free = [k for k in range(size) if k not in held]
        if len(free) < len(record["way"]) + 1:
            raise DriverFailure("mismatch", "the prepared save's bag has %d free slots; the lock's way needs %d and "
                                "the treasure one" % (len(free), len(record["way"])))
        record["stones"] = [(slot, (RUNE_STONES, runes[k])) for slot, k in zip(free, record["way"])]
        record["carried"] = dict(held)
        record["carried"].update(record["stones"])
        return [(slot, item[0], item[1]) for slot, item in record["stones"]]
    return items, record


def lay_rune(s, window, stone, slot, what, timeout=60):
    """Drags the rune stone from its bag cell onto the lock's slot by the
    mouse until the slot's look changes (a drag again of a stone laid lays
    nothing more; the open lock proves the stones)."""
    window.mouse_move(*AWAY)
    empty = quiet_region(s, window, slot)

    def laid():
        try:
            return s.wait_region(region(window, slot), changed_from=empty, timeout=5, max_mean=2.0)
        except DriverFailure:
            return None
    drag_until(s, window, windows.bag_point(stone), slot, laid, what, timeout=timeout, empty=empty)


def drag_until(s, window, start, box, done, what, timeout=60, empty=None):
    """Drags by the mouse from `start` to the middle of `box` until `done()`
    holds after the release: the item taken up where the GUI shows the
    pointer on it, carried over and let go once the box shows the pointer
    (or the item) over it (`empty`: the box's look before, by default its
    quiet look with the pointer away)."""
    target = (box[0] + box[2] // 2, box[1] + box[3] // 2)
    if empty is None:
        window.mouse_move(*AWAY)
        empty = quiet_region(s, window, box)
    tries = []

    def dragged():
        tries.append(1)
        close_late_intro(window)
        settle(s, window, start)
        s.screen.xdotool("mousedown", "1")
        for i in range(1, 9):
            window.mouse_move(start[0] + (target[0] - start[0]) * i // 8, start[1] + (target[1] - start[1]) * i // 8)
        try:
            s.wait_region(region(window, box), changed_from=empty, timeout=10)
        except DriverFailure:
            pass
        s.screen.xdotool("mouseup", "1")
        window.mouse_move(*AWAY)
        return done()
    try:
        return wait_until(dragged, timeout, what)
    finally:
        print("playthrough: %s: %d drag(s)" % (what, len(tries)))


def open_lock(s, window, place, player):
    box = click_object(s, window, place, player, lambda: shown_window(window, TREES["unlock"]), "the rune lock")
    settle(s, window, at(box, *UNLOCK_BUTTON))
    window.mouse_move(*AWAY)
    return box


def close_inventory(s, window):
    """The lock opens beside the inventory, which stays when it closes."""
    if ingame.panel_look(window, windows.INVENTORY) > ingame.PANEL_SHOWN_SHARE:
        windows.close_by_x(s, window, windows.INVENTORY, windows.INVENTORY_X)


# The boxes the door's script drops beside the player when the lock
# answers (tools/make_sample_scripts.py, LOCK_MARKERS): their offset from
# him along the world's axes and their colour's test on a pixel: yellow for
# "Success" on his left, magenta for "Failed" on his right. A 1 m box
# shows some 60 pixels wide here; its lit faces count.
LOCK_MARKERS = {"Success": ((-2.5, 0.0, 0.0), lambda r, g, b: min(r, g) > 110 and b < 0.6 * min(r, g)),
                "Failed": ((2.5, 0.0, 0.0), lambda r, g, b: min(r, b) > 110 and g < 0.6 * min(r, b))}
MARKER_LEAST = 400
MARKER_HALF = 90


def marker_box(player, answer, dropped=None):
    """The screen box where the answer's box lies, seen from the player at
    `player` when it was dropped beside him at `dropped` (by default where
    he stands)."""
    dropped = dropped or player
    offset, _ = LOCK_MARKERS[answer]
    x, y = screen_point(player, (dropped[0] + offset[0], dropped[1] + 0.5, dropped[2] + offset[2]))
    return x - MARKER_HALF, y - MARKER_HALF, 2 * MARKER_HALF, 2 * MARKER_HALF


def marker_pixels(image, box, answer):
    """How many pixels of the answer's colour the box of the screen holds."""
    part = image.convert("RGB").crop((box[0], box[1], box[0] + box[2], box[1] + box[3]))
    test = LOCK_MARKERS[answer][1]
    return sum(1 for p in part.getdata() if test(*p))


def lock_answered(s, window, player, answer, what, dropped=None):
    """Waits until the answer's box shows beside the player while the
    other answer's place stays without one (the screen shows which branch
    the door's script went on)."""
    other = "Failed" if answer == "Success" else "Success"
    boxes = {a: marker_box(player, a, dropped) for a in (answer, other)}
    seen = {}

    def shown():
        image = ingame.grab_boxes(window, list(boxes.values()))
        seen.update((a, marker_pixels(image, b, a)) for a, b in boxes.items())
        return seen[answer] >= MARKER_LEAST
    try:
        wait_until(shown, 60, what)
    finally:
        print("playthrough: %s: %s" % (what, seen))
    if seen[other] >= MARKER_LEAST // 4:
        raise DriverFailure("mismatch", "%s: the %s box shows too (%s)" % (what, other, seen))


def no_lock_answer(s, window, player, what):
    """Neither answer's box shows beside the player: waited for, as a load
    shows the loaded game a few frames after its log line. A late level
    introduction (its magenta frame is the "Failed" box's colour) is closed
    first."""
    seen = {}

    def absent():
        if close_late_intro(window):
            return False
        boxes = {a: marker_box(player, a) for a in LOCK_MARKERS}
        image = ingame.grab_boxes(window, list(boxes.values()))
        seen.update((a, marker_pixels(image, boxes[a], a)) for a in LOCK_MARKERS)
        return max(seen.values()) < MARKER_LEAST // 4
    try:
        wait_until(absent, 60, what)
    except DriverFailure:
        raise DriverFailure("mismatch", "%s: a lock answer's box shows (%s)" % (what, seen))


def load_again(s, window, name):
    """The quick-load key loads the newest quick save, `name`, once more
    (ingame.press_quick_load: this load's own log lines), then the first
    steady frame of play."""
    ingame.press_quick_load(s, window, name)
    return combat.wait_play_undefeated(s, window)


def run_back_key(s):
    """The key that runs the player backwards in the run folder's key file
    (S by default)."""
    m = re.search(r"bindkey_normal:\s+(\S+)\s+movement_run_backward", s.read_text(ingame.KEY_FILE) or "")
    return m.group(1) if m else "s"


def run_back(s, window, seconds):
    """The player runs backwards (towards the camera) for a while, holding
    the run key."""
    with running_back(s, window):
        time.sleep(seconds)  # the player holds the key


@contextlib.contextmanager
def running_back(s, window):
    """The player runs backwards while the block runs, the run key held
    down; `again()` (yielded) presses it anew, after a window that took the
    keys was closed."""
    key = run_back_key(s)

    def again():
        s.screen.xdotool("keyup", key)
        window.focus()
        s.screen.xdotool("keydown", key)
    window.focus()
    s.screen.xdotool("keydown", key)
    try:
        yield again
    finally:
        s.screen.xdotool("keyup", key)


def stage_rune_lock_and_conversation(s, number, shot, press):
    """Beside the door (a prepared quick save whose player carries the rune
    stones of the door's lock: a stone for each slot on a way from its start
    to its end), a right click opens its rune lock beside the inventory;
    "unlock" with no runes laid fails and closes it (the inventory is closed
    by its x), and the door's script drops its magenta "Failed" box on the
    player's right. Loaded again, the lock opened a second time closes as
    the player runs off, and the script drops the "Failed" box where he
    ran. Loaded again and opened, each stone is dragged by the mouse from
    its bag cell onto its slot, which lights up; "unlock" opens the lock,
    the yellow "Success" box drops on his left and the door gives up what
    it guards: a ring shows in the bag's cell the game gives it, the stones
    stay in theirs. Beside the villager a right click starts his
    conversation with the HUD hidden: the title and the two answers show,
    and the second ("Goodbye.") clicked ends it, its branch ending the
    cutscene (the HUD comes back). The game is closed then (see
    `conversation`)."""
    window = ingame.in_play(s, press)
    hudtexts.close_intro(s, press, window)
    window.mouse_move(*AWAY)
    stones, record = rune_stones_for(s, object_place(s, "door_01"))
    saves, place, player = beside_object(s, window, "door_01", bag=stones)
    try:
        no_lock_answer(s, window, player, "beside the door")
        box = open_lock(s, window, place, player)
        shot(s, number, "rune_lock", window)
        # A second click on a lock that is already closing would reach the
        # world and walk the player off: a busy game gets 20 s to start it.
        click_window_until(window, at(box, *UNLOCK_BUTTON), lambda: shown_window(window, TREES["unlock"]) is None,
                           "the failed lock to close", timeout=90, again=20)
        window.mouse_move(*AWAY)
        close_inventory(s, window)
        lock_answered(s, window, player, "Failed", "the failed lock's box")
        shot(s, number, "rune_lock_failed", window)
        walk_off_lock(s, number, shot, window, place, player, saves)
        load_again(s, window, saves[1])
        no_lock_answer(s, window, player, "beside the door loaded again")
        solve_lock(s, number, shot, window, place, player, saves, record)
    finally:
        combat.back_to_own_save(s, window, saves)
    conversation(s, number, shot, window)


def walk_off_lock(s, number, shot, window, place, player, saves):
    """The prepared save loaded again (the first answer's box gone), the
    lock opened a second time closes as the player runs off backwards (the
    game closes it once he is 1 m from where it opened), and the door's
    script goes on at "Failed": its box lies 1 m or so before the player's
    first place, on its right, seen from where he stopped (his place in a
    quick save after)."""
    load_again(s, window, saves[1])
    no_lock_answer(s, window, player, "beside the door loaded again")
    open_lock(s, window, place, player)

    def walked_off():
        close_late_intro(window)
        run_back(s, window, 0.5)
        return shown_window(window, TREES["unlock"]) is None
    wait_until(walked_off, 90, "the lock to close when the player runs off")
    window.mouse_move(*AWAY)
    after = quick_save_after(s, window, saves)
    _, there = ingame.read_save(s, after)
    combat.remove_save(s, after)
    dropped = (player[0], player[1], player[2] - 1.0)
    lock_answered(s, window, (there[0], player[1], there[2]), "Failed", "the box of the lock left behind",
                  dropped=dropped)
    shot(s, number, "rune_lock_walked_off", window)


def solve_lock(s, number, shot, window, place, player, saves, record):
    """The door's lock opened again and solved with the stones: the door's
    ring shows in the bag, and the quick save after holds it beside the
    stones. (The stage has loaded the prepared save again, so the player
    stands where the aim expects him whatever the attempts before did.)"""
    box = open_lock(s, window, place, player)
    for (stone, _), k in zip(record["stones"], record["way"]):
        lay_rune(s, window, stone, lock_slot_box(box, k), "the rune stone of bag slot %d laid on lock slot %d" %
                 (stone, k))
    bag = quiet_region(s, window, windows.BAG_GRID)
    shot(s, number, "rune_lock_laid", window)
    settle(s, window, at(box, *UNLOCK_BUTTON))
    click_window_until(window, at(box, *UNLOCK_BUTTON), lambda: shown_window(window, TREES["unlock"]) is None,
                       "the solved lock to open", timeout=60)
    window.mouse_move(*AWAY)
    after = quick_save_after(s, window, saves)
    _, carried = bag_slots(s, after)
    combat.remove_save(s, after)
    given = [k for k, item in carried.items() if item == DOOR_RING and k not in record["carried"]]
    kept = dict((k, carried.get(k)) for k, _ in record["stones"])
    if len(given) != 1 or kept != dict(record["stones"]):
        raise DriverFailure("mismatch", "after the lock opened the bag holds %s (rings given: %s; stones %s, laid "
                            "were %s)" % (carried, given, kept, dict(record["stones"])))
    cell = windows.bag_point(given[0])
    cell = (cell[0] - 25, cell[1] - 25, 50, 50)
    before = bag.crop((cell[0] - windows.BAG_GRID[0], cell[1] - windows.BAG_GRID[1],
                       cell[0] - windows.BAG_GRID[0] + 50, cell[1] - windows.BAG_GRID[1] + 50))
    s.wait_region(region(window, cell), changed_from=before, timeout=30)
    shot(s, number, "rune_lock_opened", window)
    close_inventory(s, window)
    lock_answered(s, window, player, "Success", "the opened lock's box")
    shot(s, number, "rune_lock_success", window)


def conversation(s, number, shot, window):
    """The villager's conversation, the last of the stage: the player is
    gone from the level once a conversation with an object has ended (the
    quick save after it holds no local player and the quick-load key does
    nothing), so the game is closed after it and a later stage starts play
    afresh."""
    saves, place, player = beside_object(s, window, "villager_01")
    combat.remove_save(s, saves[1])
    box = click_object(s, window, place, player, lambda: shown_window(window, TREES["conversation"]),
                       "the villager's conversation")
    window.mouse_move(*AWAY)
    answers = (box[0] + ANSWER_LIST[0], box[1] + ANSWER_LIST[1]) + ANSWER_LIST[2:]
    wait_until(lambda: accounts.ink(window.grab(answers), (0, 0) + answers[2:]) > 200, 60, "the answers to be drawn")
    # The window's texts fade in: on a starved machine each frame is only a
    # little darker than the one before, so a quiet box can still be pale.
    # The look waits until the answers read as lines (a wrong count still
    # fails below, at the bound).
    wait_a_while(lambda: len(answer_lines(s.screen.grab(region(window, answers)))) >= 2, 60 * WAIT_SCALE,
                 "two answer lines to be read in the conversation")
    image = quiet_region(s, window, answers)
    shot(s, number, "conversation", window)
    # The HUD's own boxes (the answers' box holds none of them: a look there
    # could never see one).
    hud = ingame.hud_shown(ingame.grab_boxes(window, [box for _, box in ingame.HUD.values()]))
    if hud:
        raise DriverFailure("mismatch", "the conversation shows with the HUD windows %s" % hud)
    lines = answer_lines(image)
    if len(lines) != 2:
        raise DriverFailure("mismatch", "the conversation shows %d answer lines, not 2" % len(lines))
    top, bottom = lines[1]
    point = (answers[0] + 30, answers[1] + (top + bottom) // 2)
    click_window_until(window, point, lambda: shown_window(window, TREES["conversation"]) is None,
                       "the conversation to end after the second answer", timeout=60)
    window.mouse_move(*AWAY)
    # The answer's branch ends the cutscene: the HUD comes back.
    ingame.wait_toolbar(window, timeout=60)
    shot(s, number, "conversation_ended", window)
    game.close_game(s, s.game)
    s.place = None


def answer_lines(image):
    """The rows of text in the answer list below the title: (top, bottom)
    of each run of inked rows, looked at right of the answers' bullets
    (`ANSWER_TEXT`), in the list's pixels."""
    part = image.convert("L")
    w, h = part.size
    pixels = part.load()
    columns = range(ANSWER_TEXT[0], min(w, ANSWER_TEXT[1]))
    base = sorted(pixels[x, y] for x in columns[::5] for y in range(0, h, 5))
    base = base[len(base) // 2]
    inked = [sum(1 for x in columns if abs(pixels[x, y] - base) > 60) > 2 for y in range(h)]
    runs, start = [], None
    for y, on in enumerate(inked + [False]):
        if on and start is None:
            start = y
        elif not on and start is not None:
            runs.append((start, y))
            start = None
    return [r for r in runs if r[1] - r[0] >= 4][1:]


# The answers' texts begin 50 pixels into the list (their bullets before).
ANSWER_TEXT = (48, 400)


# The pick-up window (tree 8, opened beside the inventory): its items,
# "take_all" and "x".
PICKUP_ITEMS = (31, 66, 252, 251)
PICKUP_TAKE_ALL = (90 + 60, 324 + 14)
PICKUP_X = (268 + 13, 4 + 13)
# The inventory's controls on the panel at its place (tools/make_gui_content.py,
# inventory_tree): the helmet's in "active_items" (on the window's green while
# nothing is worn there), "sort_asc", and the bag buttons in three columns
# 58 apart; a usable cell of the bag's grid is drawn in its own blue.
HELMET_BOX = windows.at(windows.INVENTORY, 12, 72, 56, 57)
ACTIVE_ITEMS_GROUND = (94, 197, 88)
SORT_ASC = windows.at(windows.INVENTORY, 500 + 42, 330 + 13)
USABLE_CELL = (0x2C, 0x4C, 0x6C)
HELMET = 1
# The stage's items: a helmet (category 0) in bag 1, of another variation
# than one the player may wear; bag 2, emptied and given five rows, holds a
# one-handed sword (7) and a torso (3) with an empty slot between, which
# sort to the torso, the sword, then the empty slot.
BAG_2, BAG_2_SIZE = 1, 35
UNSORTED = {70: (7, 0), 72: (3, 0)}
SORTED = {70: (3, 0), 71: (7, 0)}
# The sample chest's script opens it with "Gui_OpenChestPanel", which names
# no container kind: kind 0, whose opening and closing sounds are both one
# of wood_box a ... i (tools/make_program_media.py: 4500 ... 4820 Hz).
WOOD_BOX_BAND = (4470, 4850)


def bag_button(bag):
    """The middle of the button of bag 0 ... 14."""
    return windows.at(windows.INVENTORY, 500 + 58 * (bag % 3) + 28, 36 + 58 * (bag // 3) + 28)


def cell_box(slot):
    x, y = windows.bag_point(slot)
    return x - 25, y - 25, 50, 50


def shows_item(image, slot):
    """The bag cell of the slot (of the bag on show) shows an icon in its
    middle, where an empty usable cell is blue."""
    x, y = windows.bag_point(slot % 70)
    return ingame.share(image, (x - 8, y - 8, 16, 16), USABLE_CELL, 12) < 0.5


def usable_rows(image):
    """How many rows of the grid show usable cells (told by their corners,
    which no icon covers; a mouse-over frame may cover one)."""
    def usable(slot):
        x, y = windows.bag_point(slot)
        return ingame.share(image, (x - 23, y - 23, 6, 6), USABLE_CELL, 12) > 0.8
    return sum(1 for row in range(10) if sum(1 for c in range(7) if usable(7 * row + c)) >= 5)


def shown_rows(size):
    """The rows usable_rows counts for a bag of `size` usable slots."""
    return min(size, 70) // 7 + (1 if size < 70 and size % 7 >= 5 else 0)


def bag_shown(window, rows, items, empty):
    """The grid shows a bag of `rows` usable rows with icons in the cells
    of the slots `items` and none in those of `empty`."""
    image = window.grab()
    return usable_rows(image) == rows and all(shows_item(image, k) for k in items) and \
        not any(shows_item(image, k) for k in empty)


def helmet_worn(window):
    return ingame.share(grab_box(window, HELMET_BOX), (0, 0) + HELMET_BOX[2:], ACTIVE_ITEMS_GROUND, 12) < 0.5


def capture_mark(s):
    """How far the slot's sound capture has got."""
    path = game.capture_path(s)
    if not path:
        raise DriverFailure("missing-file", "no sound capture (run in a test slot)")
    return os.path.getsize(path) if os.path.exists(path) else 0


def wait_tone(s, mark, band, what, timeout=30):
    """Waits until the capture holds a tone of the band after the mark
    (every 2,048 frames looked at: the tones last 0.6 s)."""
    path = game.capture_path(s)
    heard = []

    def found():
        heard[:] = hudtexts.pitches(path, mark, os.path.getsize(path), stride=2048)
        return hudtexts.first_heard(heard, *band) is not None
    try:
        wait_until(found, timeout, what)
    except DriverFailure:
        raise DriverFailure("mismatch", "%s: not heard within %d s (the capture's pitches: %s)"
                            % (what, timeout, hudtexts.summary(heard)))


def inventory_items(s, record):
    """The stage's items for the prepared save (add_bag_items): the helmet
    in bag 1's first free slot, the unsorted pair in bag 2 (emptied by the
    stage first). Fills the record with the helmet's slot and the worn helmet."""
    def items(name):
        size, held = bag_slots(s, name)
        free = [k for k in range(size) if k not in held]
        if not free:
            raise DriverFailure("mismatch", "the prepared save's bag 1 has no free slot")
        record["worn"] = worn(s, name, HELMET)
        record["helmet"] = (0, 1) if record["worn"] == (0, 0) else (0, 0)
        record["slot"], record["size"] = free[0], size
        return [(record["slot"],) + record["helmet"]] + [(k,) + item for k, item in sorted(UNSORTED.items())]
    return items


def stage_inventory_and_loot(s, number, shot, press):
    """Beside the sample chest (a prepared quick save whose player carries
    a helmet in bag 1 and an unsorted bag 2), the inventory's key opens the
    inventory: the helmet is dragged by the mouse onto the helmet's control
    and back into its cell, bag 2 is chosen and "sort_asc" sorts it (a
    quick save holds the helmet in its cell, the worn one unchanged and bag
    2 sorted), bag 1 chosen again and the inventory closed. A right click on
    the chest opens the pick-up window with the chest's items beside the
    inventory, and its opening sound is heard; "take all" empties its cells
    and the items show in the inventory's bag; the pick-up window's "x"
    closes it with its closing sound, the inventory's "x" the inventory."""
    window = ingame.in_play(s, press)
    hudtexts.close_intro(s, press, window)
    window.mouse_move(*AWAY)
    record = {}
    saves, place, player = beside_object(s, window, "chest_01", bag=inventory_items(s, record), plain=True,
                                         prepare=lambda name: empty_bag(s, name, BAG_2, BAG_2_SIZE))
    composites = {}
    level_objects(s, composites)
    try:
        inventory(s, number, shot, press, window, saves, record)
        # A marauder roams near the chest: by the end of the inventory's
        # steps on a busy machine he may have drawn the player into a fight
        # away from his place. The prepared save is loaded again first.
        load_again(s, window, saves[1])
        loot(s, number, shot, window, place, player, composites)
    finally:
        combat.back_to_own_save(s, window, saves)


def inventory(s, number, shot, press, window, saves, record):
    """The helmet worn and taken off by the mouse, bag 2 sorted, each step
    seen on the screen; the inventory closed at the end."""
    windows.open_panel(s, press, window, windows.INVENTORY)
    slot, rows = record["slot"], shown_rows(record["size"])
    drag_until(s, window, windows.bag_point(slot), HELMET_BOX,
               lambda: wait_shown(lambda: helmet_worn(window) and bag_shown(window, rows, [], [slot])),
               "the helmet dragged onto its control")
    shot(s, number, "helmet_worn", window)
    drag_until(s, window, windows.centre(HELMET_BOX), cell_box(slot),
               lambda: wait_shown(lambda: not helmet_worn(window) and bag_shown(window, rows, [slot], [])),
               "the helmet dragged back into bag slot %d" % slot)
    choose_bag(window, BAG_2, shown_rows(BAG_2_SIZE), [70, 72], [71], "bag 2 to show with its unsorted items")
    shot(s, number, "bag_2", window)
    click_window_until(window, SORT_ASC, lambda: bag_shown(window, shown_rows(BAG_2_SIZE), [70, 71], [72]),
                       "bag 2 to show its items sorted")
    shot(s, number, "bag_2_sorted", window)
    choose_bag(window, 0, rows, [slot], [], "bag 1 to show again")
    windows.close_by_x(s, window, windows.INVENTORY, windows.INVENTORY_X)
    after = quick_save_after(s, window, saves)
    _, carried = bag_slots(s, after)
    wearing = worn(s, after, HELMET)
    combat.remove_save(s, after)
    bag_2 = dict((k, item) for k, item in carried.items() if 70 * BAG_2 <= k < 70 * BAG_2 + 70)
    if carried.get(slot) != record["helmet"] or wearing != record["worn"] or bag_2 != SORTED:
        raise DriverFailure("mismatch", "after the drags and the sort bag slot %d holds %s (the helmet %s), the "
                            "helmet worn is %s (was %s), bag 2 holds %s (sorted: %s)"
                            % (slot, carried.get(slot), record["helmet"], wearing, record["worn"], bag_2, SORTED))


def wait_shown(condition, timeout=10):
    """True once the condition holds within the time, else False."""
    try:
        return wait_until(condition, timeout, "the screen to show it")
    except DriverFailure:
        return False


def choose_bag(window, bag, rows, items, empty, what):
    """The bag's button clicked until the grid shows it."""
    click_window_until(window, bag_button(bag), lambda: bag_shown(window, rows, items, empty), what)


def loot(s, number, shot, window, place, player, composites):
    """The chest opened and emptied by "take all", both sounds heard."""
    mark = capture_mark(s)
    box = click_object(s, window, place, player, lambda: shown_window(window, TREES["pick_up"]),
                       "the chest's pick-up window", height=AIM_HEIGHT.get(composites.get("chest_01"), 1.0))
    wait_tone(s, mark, WOOD_BOX_BAND, "the chest's opening sound")
    settle(s, window, at(box, *PICKUP_TAKE_ALL))
    window.mouse_move(*AWAY)
    items = (box[0] + PICKUP_ITEMS[0], box[1] + PICKUP_ITEMS[1]) + PICKUP_ITEMS[2:]
    full = quiet_region(s, window, items)
    if ingame.panel_look(window, windows.INVENTORY) < ingame.PANEL_SHOWN_SHARE:
        raise DriverFailure("mismatch", "the pick-up window shows without the inventory")
    bag = quiet_region(s, window, windows.BAG_GRID)
    shot(s, number, "loot", window)
    click_until_changed(s, window, at(box, *PICKUP_TAKE_ALL), items, "the chest's items to be taken", full)
    # The items land in the bag.
    s.wait_region(region(window, windows.BAG_GRID), changed_from=bag, timeout=30)
    window.mouse_move(*AWAY)
    shot(s, number, "loot_taken", window)
    mark = capture_mark(s)
    click_window_until(window, at(box, *PICKUP_X), lambda: shown_window(window, TREES["pick_up"]) is None,
                       "the pick-up window to close by its x", timeout=60)
    wait_tone(s, mark, WOOD_BOX_BAND, "the chest's closing sound")
    window.mouse_move(*AWAY)
    # The pick-up window's "x" closes the inventory beside it too.
    close_inventory(s, window)


# The shrine of the gods (tree 31, opened beside the inventory): the first
# slot's image and "sacrifice" (tools/make_gui_content.py, gods_tree). The
# sample shrine is Veles' (tools/make_sample_scripts.py, shrine_nodes).
GODS_SLOT = (20, 40, 56, 56)
GODS_SACRIFICE = (290 + 55, 306 + 15)
# What the player brings: two crafting materials (a metal and a herb of
# tools/make_gamedata.py) and a copper ring with a known curse.
SHRINE_MATERIALS = [(24, 0), (28, 0)]
CURSED_RING = (5, 0)
BLESSING = "game\\gods\\blessing_of_veles"
# The curse-removed line writes the item's name in light blue (#09D4FF).
LIGHT_BLUE_LEAST = 15


def light_blue(image):
    """How many pixels of the console show the light blue of an item's name."""
    part = image.convert("RGB").crop((ingame.CONSOLE[0], ingame.CONSOLE[1], ingame.CONSOLE[0] + ingame.CONSOLE[2],
                                      ingame.CONSOLE[1] + ingame.CONSOLE[3]))
    return sum(1 for r, g, b in part.getdata() if b > 170 and g > 130 and r < 100 and b - r > 100)


def bag_item_text(text, slot):
    """The lines of the local player's bag item in `slot` of a save's text
    (up to its count), or None."""
    start, end = player_part(text)
    m = re.compile(r"\n\t*additem: %d\r?\n(.*?)\n\t*numitems:" % slot, re.S).search(text, start, end)
    return m.group(1) if m else None


def shrine_items(s, record):
    """The bag items for the shrine: the two materials and the cursed ring
    in the bag's free slots nearest its left edge (their slots kept in the
    record): the item tooltip that opens right of a resting pointer then
    ends short of the shrine's slot, which a drag ends on."""
    def items(name):
        size, held = bag_slots(s, name)
        free = sorted((k for k in range(size) if k not in held), key=lambda k: (k % 7, k // 7))[:3]
        if len(free) < 3:
            raise DriverFailure("mismatch", "the prepared save's bag has %d free slots; the shrine needs 3" % len(free))
        record["slots"] = free
        print("playthrough: the shrine's items in bag slots %s (the bag of %d holds %s)" % (free, size, held))
        return [(free[0],) + SHRINE_MATERIALS[0] + ([],), (free[1],) + SHRINE_MATERIALS[1] + ([],),
                (free[2],) + CURSED_RING + (["item_cursed"],)]
    return items


def stage_shrine(s, number, shot, press):
    """Beside the sample shrine (a prepared quick save whose player carries
    two crafting materials and a copper ring with a known curse), a right
    click opens Veles' shrine beside the inventory; the opening lifts the
    ring's curse, and the console shows the line with the ring's name in
    light blue. The first material dragged by the mouse from its bag cell
    onto the shrine's one slot shows there, the second dragged onto it takes
    its place, and "sacrifice" gives the god's blessing: its icon joins
    those under the portrait bar. A quick save after holds the first
    material, not the sacrificed second one, the ring without its curse and
    the blessing. The player's own quick save is loaded back."""
    window = ingame.in_play(s, press)
    hudtexts.close_intro(s, press, window)
    window.mouse_move(*AWAY)
    record = {}
    saves, place, player = beside_object(s, window, "shrine_01", bag=shrine_items(s, record))
    try:
        window.mouse_move(*AWAY)
        blue = light_blue(ingame.steady_view(window))
        box = click_object(s, window, place, player, lambda: shown_window(window, TREES["gods"]),
                           "the shrine of the gods")
        window.mouse_move(*AWAY)
        wait_until(lambda: light_blue(ingame.grab_boxes(window, [ingame.CONSOLE])) >= blue + LIGHT_BLUE_LEAST, 30,
                   "the console's line of the ring's lifted curse")
        shot(s, number, "shrine", window)
        slot = at(box, *GODS_SLOT[:2]) + GODS_SLOT[2:]
        empty = quiet_region(s, window, slot)
        for k in (0, 1):
            lay_rune(s, window, record["slots"][k], slot, "material %d dragged onto the shrine's slot" % (k + 1))
        icons = crop(ingame.steady_view(window), windows.EFFECT_ICONS)
        shot(s, number, "shrine_slot", window)
        # The sacrificed material was the slot's only one: the slot empties.
        settle(s, window, at(box, *GODS_SACRIFICE))
        click_window_until(window, at(box, *GODS_SACRIFICE), lambda: compare_images(
            s.screen.grab(region(window, slot)), empty, max_mean=3.0, max_pixels=200).ok,
            "the sacrificed material to leave the slot", timeout=60, again=10)
        window.mouse_move(*AWAY)
        s.wait_region(region(window, windows.EFFECT_ICONS), changed_from=icons, timeout=30, max_mean=255.0,
                      max_pixels=600)
        shot(s, number, "shrine_blessing", window)
        after = quick_save_after(s, window, saves)
        text = combat.save_text(s, after)
        combat.remove_save(s, after)
        check_sacrifice(text, record["slots"])
    finally:
        combat.back_to_own_save(s, window, saves)


def check_sacrifice(text, slots):
    """The quick save after the sacrifice: the first material kept, the
    second given, the ring's curse lifted, the blessing on the player."""
    _, held = bag_slots_of_text(text)
    ring = bag_item_text(text, slots[2]) or ""
    found = {"first material": held.get(slots[0]), "second material": held.get(slots[1]),
             "ring cursed": "item_cursed" in ring, "blessing": BLESSING in text}
    if found != {"first material": SHRINE_MATERIALS[0], "second material": None, "ring cursed": False,
                 "blessing": True}:
        raise DriverFailure("mismatch", "after the sacrifice the save shows %s (the bag: %s)" % (found, held))
