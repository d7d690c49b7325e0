"""The walk's casting from the toolbar: spell items of the three areas at
several use counts (every spell of tools/make_gamedata.py casts its spell
data when used) put into the bag of a prepared quick save, with toolbar
shortcuts to the caster's and the ward's; a click on the first slot and the
key of the second cast them. Each cast shows around the player (the casting
pose, hands and shockwaves) and starts its slot's cooldown sweep; a quick
save after holds both uses counted and the faith paid. The targeted one
is cast at the war priest in the `creature_display_and_hit` stage
(cast_at_priest)."""
import re

from kyr_driver import DriverFailure, compare_images, wait_until
import game_program as game
import playthrough_combat as combat
import playthrough_ingame as ingame
import playthrough_panels as panels
import playthrough_world as world
from playthrough_menu import AWAY, crop

TOOLBAR = ingame.HUD["toolbar"][1]
SPELL_CATEGORY = 30
# (icon, area, use count): the caster's spell at level 1 (row 0), the
# ward at level 5 (row 22), the target's at level 12 (row 6, cast at a
# chosen creature within reach: cast_at_priest).
SPELLS = [(396, "caster", 0), (436, "area", 100), (402, "targetcreature", 20000)]
# The toolbar slots the first two are put on (0 clicked, 1 by its key):
# (toolbar slot, spell) each.
CAST_SLOTS = (0, 1)
CAST_SHORTCUTS = ((0, 0), (1, 1))
# The targeted spell's shortcut, cast at the war priest by a click.
TARGET_SHORTCUTS = ((2, 2),)
SLOT_KEYS = {1: "gui_toolbar_use_item_2"}
# The view around the player's feet and head, in pixels from his place.
AROUND_PLAYER = (-160, -260, 320, 300)


def slot_box(p):
    """The part of toolbar slot p that the cooldown sweep covers."""
    return (TOOLBAR[0] + 4 + 57 * p + 2, TOOLBAR[1] + 2 + 3, 48, 48)


def slot_point(p):
    box = slot_box(p)
    return box[0] + box[2] // 2, box[1] + box[3] // 2


def item_block(text, slot):
    """(start, end) of the bag item at `slot` of the local player."""
    start, end = world.player_part(text)
    m = re.compile(r"\n(\t*)additem: %d\r?\n" % slot).search(text, start, end)
    close = re.compile(r"\n%s\}\r?\n" % (m.group(1) + "\t")).search(text, m.end())
    return m.start(), close.end()


def set_spell(text, slot, icon, area, uses):
    """The spell data of the bag item at `slot`: one rune (33, 1), the
    icon's row, the area and the use count."""
    start, end = item_block(text, slot)
    block = text[start:end]
    block = re.sub(r"(\n\t*num_times_used: )-?\d+", lambda m: m.group(1) + str(uses), block, count=1)
    block = re.sub(r"(\n\t*addeffect_0: )-?\d+ -?\d+", lambda m: m.group(1) + "33 1", block, count=1)
    icon_line = re.search(r"\n(\t*)icon: -?\d+(\r?)(?=\n)", block)
    block = block[:icon_line.start()] + "\n%sicon: %d%s\n%sarea: %s%s" % (
        icon_line.group(1), icon, icon_line.group(2), icon_line.group(1), area, icon_line.group(2)) + \
        block[icon_line.end():]
    return text[:start] + block + text[end:]


def prepare_spells(s, name, record, shortcuts=CAST_SHORTCUTS):
    """The spells in the bag's first free slots, the toolbar's shortcuts
    (slot, spell) and the faith full (its limit kept in the record)."""
    size, held = world.bag_slots(s, name)
    free = [k for k in range(size) if k not in held][:len(SPELLS)]
    if len(free) < len(SPELLS):
        raise DriverFailure("mismatch", "the prepared save's bag has %d free slots; the spells need %d" %
                            (len(free), len(SPELLS)))
    record["slots"] = free
    world.add_bag_items(s, name, [(k, SPELL_CATEGORY, 0, []) for k in free], plain=True)
    text = combat.save_text(s, name)
    for k, (icon, area, uses) in zip(free, SPELLS):
        text = set_spell(text, k, icon, area, uses)
    start, end = world.player_part(text)
    mana = re.compile(r"\n(\t*)setmana: -?\d+ (-?\d+)(\r?)\n").search(text, start, end)
    record["mana"] = int(mana.group(2))
    lines = "".join("%sshortcut: %d 0 %d%s\n" % (mana.group(1), p, free[i], mana.group(3))
                    for p, i in shortcuts)
    text = text[:mana.start() + 1] + "%ssetmana: %d %d%s\n" % (
        mana.group(1), record["mana"], record["mana"], mana.group(3)) + lines + text[mana.end():]
    world.write_save(s, name, text)


def saved_spells(s, name, slots):
    """(mana, [use count of the item at each slot]) of a save."""
    text = combat.save_text(s, name)
    start, end = world.player_part(text)
    mana = int(re.compile(r"setmana: (-?\d+)").search(text, start, end).group(1))
    uses = []
    for k in slots:
        a, b = item_block(text, k)
        uses.append(int(re.search(r"num_times_used: (-?\d+)", text[a:b]).group(1)))
    return mana, uses


def saved_position(s, name):
    m = re.search(r"playerposition: (\S+) (\S+) (\S+)", combat.save_text(s, name))
    return tuple(float(v) for v in m.group(1, 2, 3))


def around(window, player):
    x, y = world.screen_point(player, (player[0], player[1] + 1.0, player[2]))
    return (x + AROUND_PLAYER[0], y + AROUND_PLAYER[1], AROUND_PLAYER[2], AROUND_PLAYER[3])


def cast(s, press, window, p, player, what):
    """Slot p used (clicked, or its key pressed) until its cooldown sweep
    shows over it and the view around the player changes."""
    key = panels.bound_keys(s).get(SLOT_KEYS[p]) if p in SLOT_KEYS else None
    if p in SLOT_KEYS and not key:
        raise DriverFailure("mismatch", "the key file binds no key to %s" % SLOT_KEYS[p])
    window.mouse_move(*AWAY)
    before = ingame.steady_view(window)
    slot, view = slot_box(p), around(window, player)

    def shown():
        image = window.grab()
        return not compare_images(crop(image, slot), crop(before, slot), max_mean=2.0, max_pixels=40).ok and \
            not compare_images(crop(image, view), crop(before, view), max_mean=1.0, max_pixels=400).ok

    def used():
        world.close_late_intro(window)
        if key:
            window.key(key)
        else:
            # A slot does not light up under the pointer: a plain click.
            window.click(*slot_point(p))
            window.mouse_move(*AWAY)
        try:
            return wait_until(shown, 5, what)
        except DriverFailure:
            return None
    # The global cooldown of a cast before refuses the next for 3 s.
    wait_until(used, 60, what)


def cast_from_toolbar(s, number, shot, press, window, saves):
    """The casts of the module's doc string from a prepared save of
    saves[1] (the player away from every hiding place and creature)."""
    record = {}
    player = saved_position(s, saves[1])
    name = combat.prepared_save(s, saves[1], (player[0], player[2]))
    prepare_spells(s, name, record)
    combat.quick_load(s, window, name)
    world.close_late_intro(window)
    player = saved_position(s, name)
    try:
        cast(s, press, window, 0, player, "the caster's spell cast by a click on toolbar slot 1")
        shot(s, number, "toolbar_cast_caster", window)
        cast(s, press, window, 1, player, "the ward cast by the key of toolbar slot 2")
        shot(s, number, "toolbar_cast_ward", window)
        after = world.quick_save_after(s, window, (saves[1], name))
        mana, uses = saved_spells(s, after, record["slots"])
        combat.remove_save(s, after)
        expected = [u + (1 if i < len(CAST_SLOTS) else 0) for i, (_, _, u) in enumerate(SPELLS)]
        if uses != expected or not mana < record["mana"]:
            raise DriverFailure("mismatch", "after the two casts the save holds uses %s (not %s) and faith %d of %d"
                                % (uses, expected, mana, record["mana"]))
        print("playthrough: two spells cast from the toolbar; faith %d of %d, uses %s" % (mana, record["mana"], uses))
    finally:
        combat.remove_save(s, name)


def creature_health(s, name, creature):
    """The two values of the "sethealth:" line of the first creature of a
    template in a save (its health first), None when the save holds
    none."""
    text = combat.save_text(s, name)
    at = text.lower().find(creature.lower(), max(0, text.find("creatures:")))
    if at < 0:
        return None
    end = text.find("adddynamicentity:", at)
    m = re.compile(r"sethealth: (-?\d+) (-?\d+)").search(text, at, end if end > 0 else len(text))
    return (int(m.group(1)), int(m.group(2))) if m else None


# The creature display's health gauge (its row through the bar, x from its
# left to its right end) and the gauge's fill colour.
HEALTH_GAUGE = (700, 31, 980)
GAUGE_FILL = (32, 192, 224)
# The targeted spell's item level: its damage rune draws 5 L + rand() % 10 L
# (15 to 44 at 3), clearly seen on the gauge and clearly less than the 56 of
# 68 the war priest has left when it is cast (the hit must not kill him: his
# display would go before the gauge is read).
TARGET_ITEM_LEVEL = 3


def gauge_fill(window):
    """The share of the creature display's health gauge that is filled
    (its last fill-coloured pixel; the gauge's text sits over its middle),
    read from the gauge's row alone."""
    left, y, right = HEALTH_GAUGE
    row = window.grab((left, y, right - left, 1))
    filled = [x for x in range(right - left) if game.near(row.getpixel((x, 0))[:3], GAUGE_FILL, 24)]
    return (max(filled) + 1) / float(right - left) if filled else 0.0


def set_item_level(text, slot, level):
    start, end = item_block(text, slot)
    block = re.sub(r"(\n\t*level: )-?\d+", lambda m: m.group(1) + str(level), text[start:end], count=1)
    return text[:start] + block + text[end:]


def prepare_target_spell(s, name, record):
    """The spells in a prepared save's bag, toolbar slot 3 the targeted
    one's shortcut, that one at item level TARGET_ITEM_LEVEL."""
    prepare_spells(s, name, record, TARGET_SHORTCUTS)
    slot = record["slots"][TARGET_SHORTCUTS[0][1]]
    world.write_save(s, name, set_item_level(combat.save_text(s, name), slot, TARGET_ITEM_LEVEL))


def cast_at_priest(s, number, shot, window, saves, record):
    """The targeted spell cast from the toolbar at the war priest, chosen
    by a click, in the prepared save the stage stands in (saves[1],
    prepare_target_spell): a click on toolbar slot 3 (again after the
    cooldown, until seen) starts its sweep and the cast shows around the
    player; the missiles' hit takes a share off the priest's health gauge
    on the creature display. A quick save at once holds the use counted,
    the faith paid and the priest's health below what he had."""
    slot, spell = TARGET_SHORTCUTS[0]
    gauge = gauge_fill(window)
    cast(s, None, window, slot, saved_position(s, saves[1]), "the targeted spell cast at the war priest from "
         "toolbar slot 3")
    looks = []

    def hurt():
        looks.append(gauge_fill(window))
        return looks[-1] < gauge - 0.15 and combat.creature_display(window) == "named"
    wait_until(hurt, 10, "the targeted spell's hit to take a share off the war priest's health gauge (%.2f)" % gauge)
    after = world.quick_save_after(s, window, saves)
    shot(s, number, "toolbar_cast_target", window)
    try:
        mana, uses = saved_spells(s, after, record["slots"])
        health = creature_health(s, after, combat.PRIEST_CREATURE)
    finally:
        combat.remove_save(s, after)
    cast_uses = SPELLS[spell][2]
    print("playthrough: the targeted spell cast at the war priest: his gauge %.2f -> %.2f, saved health %s; "
          "faith %d of %d, uses %d" % (gauge, looks[-1], health, mana, record["mana"], uses[spell]))
    # An unhurt creature's save line holds its health twice.
    if uses[spell] <= cast_uses or not mana < record["mana"] or not health or not health[0] < health[1]:
        raise DriverFailure("mismatch", "after the targeted cast the save holds uses %d (before %d), faith %d of "
                            "%d and the priest's health %s" % (uses[spell], cast_uses, mana, record["mana"], health))
