#!/usr/bin/env python3
"""Writes the game rules of the sample game into data/gamedata/kyr/game_rules/.

  make_gamedata.py                 writes the rules files
  make_gamedata.py --check         compares the committed files with a fresh
                                   run; exit status 1 and one line per
                                   differing file
  make_gamedata.py --atlas PATH    writes the item-icon atlas (made by the
                                   build as textures\\kyr\\items.dds) and the
                                   same pixels beside it as items.tga

The rules files are block text as the game's savers write it (UTF-16
little-endian with a byte-order mark, CR LF, blocks indented by tabs):
set_items.txt, unique_items.txt, additional_items.txt, masteries.txt and
items/basic_items_<category>.txt for each of the 37 item categories, each
with the one "addbasicitem:" block of its category, and the sample
level's item holders itemholders/level_a_chest.txt (a chest's fill) and
itemholders/level_a_store.txt (a merchant's stock). Names and descriptions
are language keys; their English texts are LANGUAGE_KEYS, which
tools/language/language_items.py hands to tools/make_language.py.

The atlas is 2048 x 2048 A8R8G8B8, cells of 64 x 64, 32 per row. Every cell
holds a shape in its category's colour and, at (60, 60), a 4 x 4 patch whose
colour names the cell (red 0xC3, green the high and blue the low byte of the
cell index), as in the toolkit's icons.tga. Cell 751 is the recipe scroll,
cells 948-952 the difficulty icons; cells 798 on (the rune lock's rune
cells) show rune stones.

Other issues extend the rules through the hooks below (one function per
file); each returns the lines of its file.
"""
import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, 'data', 'gamedata', 'kyr', 'game_rules')

CATEGORIES = [
    'helms', 'pants', 'gloves', 'armors', 'boots', 'rings', 'necklaces', '1handedswords', '2handedswords',
    '1handedmaces', '2handedmaces', '1handedaxes', '2handedaxes', 'knives', 'bows', 'staves', 'spears', 'polearms',
    'shields', 'food', 'valuables', 'keys', 'potions', 'household', 'metal', 'jewel', 'wood', 'leather', 'herb',
    'bones', 'spells', 'unique', 'scrolls', 'runestones', 'books', 'bags', 'relics',
]
WEAPONS = range(7, 18)
EQUIPMENT = range(0, 19)
MATERIALS = range(24, 30)

MASTERY_TYPES = [
    'mastery_swords', 'mastery_maces', 'mastery_axes', 'mastery_fists_and_knives', 'mastery_polearms_and_spears',
    'mastery_staves', 'mastery_bows', 'mastery_shields', 'path_of_pain', 'path_of_secrets', 'path_of_harmony',
    'path_of_aegis', 'path_of_tempest', 'path_of_titan', 'path_of_discipline', 'path_of_spiteful',
    'path_of_harbinger',
]

RUNES = [
    'Cold', 'Fire', 'Lightning', 'Acid', 'Poison', 'Disease', 'Magic', 'Swiftness', 'Endurance', 'Strength',
    'Agility', 'Vigour', 'Wisdom', 'Grace', 'Fury', 'Iron', 'Guard', 'Wrath', 'Men', 'Beasts', 'Storms', 'Scales',
    'Webs', 'Ancients', 'Swarms', 'the Dead', 'Life',
]

# English names of the variations, by category (the level ranges follow
# the order: early items first).
NAMES = {
    'helms': ['Leather Cap', 'Iron Helm', 'Steel Helm', 'Knight\'s Helm'],
    'pants': ['Linen Trousers', 'Leather Leggings', 'Chain Leggings', 'Plate Greaves'],
    'gloves': ['Cloth Gloves', 'Leather Gloves', 'Chain Gauntlets', 'Plate Gauntlets'],
    'armors': ['Padded Jerkin', 'Leather Armour', 'Chain Mail', 'Plate Armour'],
    'boots': ['Sandals', 'Leather Boots', 'Iron Boots', 'Plate Sabatons'],
    'rings': ['Copper Ring', 'Silver Ring', 'Gold Ring', 'Ring of the Seer'],
    'necklaces': ['Bead Necklace', 'Silver Chain', 'Gold Amulet', 'Amulet of Warding'],
    '1handedswords': ['Short Sword', 'Broadsword', 'Sabre', 'Knight\'s Sword'],
    '2handedswords': ['Greatsword', 'Claymore', 'Flamberge', 'Executioner\'s Blade'],
    '1handedmaces': ['Club', 'Mace', 'Morning Star', 'Flanged Mace'],
    '2handedmaces': ['Maul', 'War Hammer', 'Great Flail', 'Crusher'],
    '1handedaxes': ['Hatchet', 'Hand Axe', 'Bearded Axe', 'War Axe'],
    '2handedaxes': ['Woodcutter\'s Axe', 'Broad Axe', 'Battle Axe', 'Great Axe'],
    'knives': ['Paring Knife', 'Dagger', 'Stiletto', 'Kris'],
    'bows': ['Hunting Bow', 'Short Bow', 'Long Bow', 'Composite Bow'],
    'staves': ['Walking Stick', 'Quarterstaff', 'Iron-shod Staff', 'Runed Staff'],
    'spears': ['Boar Spear', 'Spear', 'Winged Spear', 'Partisan'],
    'polearms': ['Bill', 'Glaive', 'Halberd', 'Poleaxe'],
    'shields': ['Buckler', 'Round Shield', 'Kite Shield', 'Tower Shield'],
    'food': ['Bread', 'Cheese', 'Smoked Fish', 'Roast Fowl'],
    'valuables': ['Silver Goblet', 'Gold Chalice', 'Jewelled Crown'],
    'keys': ['Iron Key', 'Brass Key', 'Cellar Key'],
    'potions': ['Healing Draught', 'Faith Draught', 'Potion of Vigour', 'Elixir of Life'],
    'household': ['Candle', 'Rope', 'Lantern', 'Fishing Rod'],
    'metal': ['Copper Ore', 'Iron Ore', 'Silver Ore', 'Gold Ore'],
    'jewel': ['Quartz', 'Amethyst', 'Emerald', 'Ruby'],
    'wood': ['Pine Log', 'Oak Log', 'Yew Log'],
    'leather': ['Rabbit Pelt', 'Wolf Hide', 'Bear Hide'],
    'herb': ['Sage', 'Nightshade', 'Mandrake', 'Silverleaf'],
    'bones': ['Rat Skull', 'Wolf Fang', 'Troll Bone'],
    'spells': ['Blank Spell Scroll', 'Spell of the Caster', 'Spell of the Storm'],
    'unique': ['Crown of the Old King', 'Blade of the First Dawn'],
    'scrolls': ['Scroll of Return', 'Scroll of Light', 'Scroll of Warding', 'Scroll of Insight'],
    'runestones': ['Rune of ' + r for r in RUNES],
    'books': ['Old Almanac', 'Book of Herbs', 'Treatise on Steel'],
    'bags': ['Pouch', 'Satchel', 'Backpack'],
    'relics': ['Relic of the Sun', 'Relic of the Moon', 'Relic of the Storm', 'Relic of the Deep',
               'Relic of the Wild', 'Relic of the Forge'],
}

# Variations that follow a category's first ones. They are never drawn at
# random (nor stocked), so the choosers see the same candidates as without
# them, and their icons follow the first ones' cells (from cell
# NUM_BASE_CELLS), so no earlier icon number moves.
#   keys: the 13 keys of the rune locks are variations 0-12;
#   runestones: 0-26 the gods' runes (rune types 0-26), 27-36 the runes of
#     the activation locks and the spell book's level slots, 37 the
#     activation key, 38-64 the spell runes the item tooltip shows for rune
#     type t (variation 38 + t);
#   food, herb, jewel, leather, metal: crafted items (CRAFTED_IN_PLAY).
ACTIVATION_RUNES = ['Dawn', 'Dusk', 'Stone', 'Water', 'Root', 'Ember', 'Frost', 'Thunder', 'Shadow', 'Light']
ACTIVATION_KEY = 37
FIRST_SPELL_RUNE = 38
EXTRA_NAMES = {
    'keys': ['Copper Key', 'Silver Key', 'Gold Key', 'Bone Key', 'Crystal Key', 'Rusty Key', 'Tower Key',
             'Crypt Key', 'Gate Key', 'Vault Key'],
    'runestones': (['Rune of ' + r for r in ACTIVATION_RUNES] + ['Key of Awakening'] +
                   ['Spell Rune of ' + r for r in RUNES]),
    'food': ['Porridge', 'Hunter\'s Stew', 'Wild Berries'],
    'herb': ['Herbal Poultice'],
    'jewel': ['Cut Emerald'],
    'leather': ['Cured Leather'],
    'metal': ['Armour Plate', 'Steel Ingot', 'Blade Blank'],
}
BASE_COUNT = {name: len(names) for name, names in NAMES.items()}
for _name, _extra in EXTRA_NAMES.items():
    NAMES[_name] = NAMES[_name] + _extra


def is_extra(category, index):
    return index >= BASE_COUNT[CATEGORIES[category]]


# Category colours of the atlas shapes (R, G, B).
def category_colour(c):
    import colorsys
    r, g, b = colorsys.hsv_to_rgb((c * 0.61803) % 1.0, 0.75, 0.95)
    return int(r * 255), int(g * 255), int(b * 255)


RECIPE_ICON = 751
DIFFICULTY_ICONS = range(948, 953)


class Text:
    """Block text lines as the savers indent them: a block's braces and its
    contents one tab deeper than the line that opens it."""

    def __init__(self):
        self.lines = []
        self.depth = 0

    def line(self, text):
        self.lines.append('\t' * self.depth + text)

    def block(self, key, fill):
        self.line(key)
        self.depth += 1
        self.line('{')
        fill(self)
        self.line('}')
        self.depth -= 1


def key(category, index, suffix=''):
    return 'game\\items\\%s_%d%s' % (category, index, suffix)


def _first_cells(counts, cell):
    first = []
    for name in CATEGORIES:
        first.append(cell)
        cell += counts(name)
    return first, cell


FIRST_CELL, NUM_BASE_CELLS = _first_cells(lambda name: BASE_COUNT[name], 0)
FIRST_EXTRA_CELL, NUM_ITEM_CELLS = _first_cells(lambda name: len(NAMES[name]) - BASE_COUNT[name], NUM_BASE_CELLS)
# The rune lock shows rune number n in cell 798 + n.
FIRST_RUNE_CELL = 798
RUNE_CELLS = range(FIRST_RUNE_CELL, FIRST_RUNE_CELL + len(NAMES['runestones']))


def icon_of(category, index):
    """The first variations' cells in category order from cell 0, then the
    added ones' (all clear of 366, where the spell icons start)."""
    if is_extra(category, index):
        return FIRST_EXTRA_CELL[category] + index - BASE_COUNT[CATEGORIES[category]]
    return FIRST_CELL[category] + index


def level_range(index, count):
    """Variations spread over levels 0-40."""
    step = 40 // max(count, 1)
    return index * step, min(40, index * step + step + 10)


def variation_flags(c, i, count):
    flags = []
    if is_extra(c, i):
        flags.append('notrandomgenerated')
    if c in EQUIPMENT:
        flags.append('usable_by_all')
    elif c in (19, 22, 32):
        flags += ['usable', 'destroyed_when_used']
    if c in (21, 30, 31) and i > 0:
        if not is_extra(c, i):
            flags.append('notrandomgenerated')
    elif c == 31:
        flags.append('notrandomgenerated')
    elif c not in (22, 19, 23, 32) and count > 2 and i == count - 1:
        # The best item of a category is found, never bought.
        flags.append('notgeneratedinshops')
    if c in (0, 3) and i == 2:
        flags.append('notrandomgenerated')
    return flags


def variation_values(c, i, t):
    if c in WEAPONS:
        t.line('damage: %d' % (3 + 3 * i + (c % 3)))
    if c in (0, 1, 2, 3, 4, 18):
        t.line('armor: %d' % (1 + 2 * i + (3 if c == 3 else 0)))
        t.line('defense: %d' % (2 + 3 * i))
    if c in (5, 6):
        t.line('fire_resistance: %d' % (5 + 5 * i))
        t.line('magic_resistance: %d' % (3 * i))
    t.line('gold: %d' % variation_gold(c, i))


def creation_requirements(c, i, t):
    """Potions, armours and swords of the first two variations are recipes."""
    needs = {22: [(28, 0, 2), (28, 1, 1)], 3: [(27, 1, 3)], 7: [(24, 1, 2), (26, 0, 1)]}
    if c not in needs or i > 1:
        return
    for category, variation, count in needs[c]:
        def fill(t, category=category, variation=variation, count=count):
            t.line('itemtype: %s' % CATEGORIES[category])
            t.line('itemvariation: %d' % variation)
            t.line('numitems: %d' % count)
        t.block('requiresforcreation:', fill)
    skill = {22: 'brewing', 3: 'armorsmithing', 7: 'weaponsmithing'}[c]
    t.line('requiresskillforcreation: %s %d' % (skill, 2 + 3 * i))
    t.line('levelofcreation: %d %d' % (1 + 5 * i, 10 + 5 * i))


def potion_effect(i, t):
    sub = ['regenerate_health', 'regenerate_mana', 'modify_vitality', 'regenerate_health'][i]
    def effect(t):
        t.line('name: %s' % key('potions', i, '_effect'))
        t.line('icon: %d' % icon_of(22, i))
        t.line('time: %f' % (10.0 * (i + 1)))
        def subeffect(t):
            t.line('type: %s' % sub)
            t.line('param: %d' % (5 + 5 * i))
            t.line('param_ex: 0')
        t.block('addsubeffect:', subeffect)
    t.block('addeffect:', effect)


def variation(c, i, count):
    name = CATEGORIES[c]

    def fill(t):
        t.line('name: ' + key(name, i))
        t.line('icon: %d' % icon_of(c, i))
        t.line('description: ' + key(name, i, '_desc'))
        if c in EQUIPMENT:
            t.line('attachment_male: entities\\kyr\\items\\%s_%d_male.attachment' % (name, i))
            t.line('attachment_female: entities\\kyr\\items\\%s_%d_female.attachment' % (name, i))
        variation_values(c, i, t)
        if c == 30:
            t.line('requiresfaith: %d' % (5 * i))
        lo, hi = level_range(i, count) if c not in (33, 36) and not is_extra(c, i) else (0, 40)
        t.line('level: %d %d' % (lo, hi))
        t.line('weight: %f' % (0.5 if is_extra(c, i) else 0.5 + i))
        for flag in variation_flags(c, i, count):
            t.line('flag: ' + flag)
        if c in WEAPONS:
            t.line('requires: %s %d' % (weapon_skill(c), i))
            t.line('cooldown: %s %f' % (weapon_cooldown(c), 1.0 + 0.25 * i))
        if c == 22:
            t.line('cooldown: items_potions %f' % 30.0)
            potion_effect(i, t)
        if c == 32:
            t.line('cooldown: items_scrolls %f' % 60.0)
        creation_requirements(c, i, t)
        t.line('maxinstack: %d' % (20 if c in (19, 22, 24, 25, 26, 27, 28, 29, 32, 33) else 1))
        if rune_type(c, i) is not None:
            t.line('rune_type: %d' % rune_type(c, i))
        if c == 30 and i > 0:
            t.line('guaranteed_spell_level: %d' % i)
        items_in_play(c, i, t)
    return fill


def rune_type(c, i):
    """The gods' runes and the spell runes carry their rune type; the
    activation runes and key none."""
    if c != 33:
        return None
    if i < len(RUNES):
        return i
    return i - FIRST_SPELL_RUNE if i >= FIRST_SPELL_RUNE else None


def weapon_skill(c):
    return {7: '1handedswords', 8: '2handedswords', 9: '1handedmaces', 10: '2handedmaces', 11: '1handedaxes',
            12: '2handedaxes', 13: 'knives', 14: 'bows', 15: 'staves', 16: 'spears', 17: 'polearms'}[c]


def weapon_cooldown(c):
    return {7: 'combat_swords', 8: 'combat_swords', 9: 'combat_maces', 10: 'combat_maces', 11: 'combat_axes',
            12: 'combat_axes', 13: 'combat_fistandknives', 14: 'combat_bows', 15: 'combat_staves',
            16: 'combat_polearmsandspears', 17: 'combat_polearmsandspears'}[c]


# --- one function per file (hooks) -------------------------------------------
def basic_items_file(c):
    name = CATEGORIES[c]
    names = NAMES[name]
    t = Text()
    t.line('// Basic item template of the category %s (%d).' % (name, c))

    def fill(t):
        t.line('type: ' + name)
        t.line('typeid: %d' % c)
        for i in range(len(names)):
            t.block('addvariation: // variation %d' % i, variation(c, i, BASE_COUNT[name]))
        if c in WEAPONS:
            def modifier(t):
                t.line('addconstant: 2')
                t.line('addoperator: multiply')
                t.line('min: %f' % 0.5)
                t.line('max: %f' % 1.5)
            t.block('addmodifier: damage', modifier)
        if c in (3, 18):
            def requirement(t):
                t.line('amount: 2')
                t.line('resourcetype: metal')
                t.line('resourceid: 1')
            t.block('requires:', requirement)
    t.block('addbasicitem:', fill)
    return t.lines


def modifier_block(name, applies, values, levels, components=()):
    def fill(t):
        t.line('name: ' + name)
        for c in applies:
            t.line('applies_to: ' + CATEGORIES[c])
        for k, v in values:
            t.line('%s: %d' % (k, v))
        t.line('level: %d %d' % levels)
        for component in components:
            t.line('set_component: %d' % component)
    return fill


def set_items_file():
    t = Text()
    t.line('// Set modifiers: items of a set carry one of these.')
    sets = [
        ('game\\items\\set_0', [0, 3, 4], [('armor', 4), ('vitality', 2), ('armor_vs_undead', 5)], (5, 30), [0, 3, 4]),
        ('game\\items\\set_1', [7, 18, 2], [('attack', 6), ('damage', 3), ('damage_vs_animals', 4)], (10, 40),
         [7, 18, 2]),
    ]
    for name, applies, values, levels, components in sets:
        t.block('addsetmodifier:', modifier_block(name, applies, values, levels, components))
    return t.lines


def unique_items_file():
    t = Text()
    t.line('// Special modifiers of legendary and magic items.')
    specials = [
        ('game\\items\\special_0', list(WEAPONS), [('damage', 3), ('attack', 5)], (1, 20)),
        ('game\\items\\special_1', list(WEAPONS), [('damage', 6), ('strength', 2), ('attack_vs_undead', 10)],
         (15, 40)),
        ('game\\items\\special_2', [0, 1, 2, 3, 4, 18], [('armor', 3), ('defense', 5), ('cold_resistance', 10)],
         (1, 25)),
        ('game\\items\\special_3', [5, 6], [('intelligence', 2), ('magic_resistance', 15)], (1, 40)),
        ('game\\items\\special_4', list(EQUIPMENT), [('charisma', 1), ('dexterity', 1), ('speed', 1)], (10, 40)),
        # Keys and rings at level 3: the magical items of the player nodes' tests.
        ('game\\items\\special_5', [21, 5], [('charisma', 1), ('cost', 5)], (3, 3)),
        # Crafting materials of the highest levels (which crafting counts
        # as no resource).
        ('game\\items\\special_6', list(MATERIALS), [('cost', 20)], (30, 40)),
    ]
    for name, applies, values, levels in specials:
        t.block('addspecialmodifier:', modifier_block(name, applies, values, levels))
    return t.lines


def additional_items_file():
    t = Text()
    t.line('// Racial materials: what an item is made of and by whom.')
    materials = [
        ('game\\items\\material_0', list(EQUIPMENT), [('armor', 1), ('defense', 2), ('cost', 10)], (1, 20)),
        ('game\\items\\material_1', list(EQUIPMENT), [('attack', 3), ('damage', 2), ('weight', -1)], (10, 30)),
        ('game\\items\\material_2', list(EQUIPMENT), [('armor', 4), ('speed', 1), ('cost', 30)], (20, 40)),
        ('game\\items\\material_3', [21, 5], [('cost', 5)], (3, 3)),
        ('game\\items\\material_4', list(MATERIALS), [('cost', 15)], (30, 40)),
    ]
    for name, applies, values, levels in materials:
        t.block('addadditionalitem:', modifier_block(name, applies, values, levels))
    return t.lines


def masteries_file():
    t = Text()
    t.line('// Mastery types and their masteries.')
    in_hand = {0: [7, 8], 1: [9, 10], 2: [11, 12], 3: [13], 4: [16, 17], 5: [15], 6: [14], 7: [18]}
    cooldowns = {0: 'combat_swords', 1: 'combat_maces', 2: 'combat_axes', 3: 'combat_fistandknives',
                 4: 'combat_polearmsandspears', 5: 'combat_staves', 6: 'combat_bows', 7: 'combat_shields'}
    for m, name in enumerate(MASTERY_TYPES):
        def group(t, m=m, name=name):
            t.line('name: game\\masteries\\%s' % name)
            t.line('alias: %s' % name)
            t.line('background: textures\\kyr\\masteries\\%s.dds' % name)
            for c in in_hand.get(m, []):
                t.line('requiresinhanditem: ' + CATEGORIES[c])
            if m in cooldowns:
                t.line('cooldown: ' + cooldowns[m])
        t.block('addmasterytype:', group)
    for m, name in enumerate(MASTERY_TYPES):
        for k in range(2):
            def mastery(t, m=m, name=name, k=k):
                t.line('name: game\\masteries\\%s_%d' % (name, k))
                t.line('icon: %d' % (600 + 2 * m + k))
                t.line('position: %d %d' % (k, 0))
                t.line('type: ' + name)
                t.line('level: %d' % (1 + 4 * k))
                t.line('maxlevel: %d' % (5 + 5 * k))
                if k:
                    t.line('requires: %d' % (2 * m))
            t.block('addmastery:', mastery)
    return t.lines


def itemholder_level_a_chest_file():
    """gamedata/kyr/itemholders/level_a_chest.txt, the sample level's chest:
    keys that always come, an entry of a type that is no category (it adds
    nothing) and food at chance 0."""
    t = Text()
    t.line('{')
    t.depth += 1
    for chance, item_type, level in ((100, 'keys', (1, 3)), (100, 'dragonscales', (1, 1)), (0, 'food', (1, 1))):
        def fill(t, chance=chance, item_type=item_type, level=level):
            t.line('chance: %d' % chance)
            t.line('itemtype: ' + item_type)
            t.line('variation: 0')
            t.line('amount: 1 1')
            t.line('level: %d %d' % level)
        t.block('additem:', fill)
    t.depth -= 1
    t.line('}')
    return t.lines


# The sample merchant's stock (slot: category, variation, level): slot 2
# is empty, so only slots 0 and 1 are listed. The merchant's script trades
# with faction STORE_FACTION (tools/make_sample_scripts.py, shop_nodes).
STORE_STOCK = {0: (22, 0, 1), 1: (19, 1, 1), 3: (24, 1, 2), 4: (22, 2, 3)}
STORE_FACTION = 2


def variation_gold(c, i):
    return 5 + 10 * i + c


def itemholder_level_a_store_file():
    """gamedata/kyr/itemholders/level_a_store.txt, a store's 25 slots as the
    item holder reads them ("additem: slot" and the instance)."""
    t = Text()
    t.line('{')
    t.depth += 1
    for slot, (c, i, level) in sorted(STORE_STOCK.items()):
        def fill(t, c=c, i=i, level=level):
            t.line('level: %d' % level)
            t.line('itemtemplate: %d' % c)
            t.line('itemtemplatevariation: %d' % i)
            for name in ('racematerialtemplate', 'specialmodifiertemplate', 'setmodifiertemplate'):
                t.line('%s: 65535' % name)
            t.line('gold: %d' % variation_gold(c, i))
            t.line('numitems: 1')
        t.block('additem: %d' % slot, fill)
    t.depth -= 1
    t.line('}')
    return t.lines


def passive_file():
    """passive.txt, the passive-skill graph: five nodes on grid points (types
    0 ... 2, ids 1 ... 5) and four links, in the form the graph window
    writes."""
    t = Text()
    nodes = [(120.0 * c + (60.0 if r % 2 else 0.0), 0.0, 120.0 * r * 0.75 ** 0.5, ty, i + 1)
             for i, (c, r, ty) in enumerate(((10, 10, 0), (11, 10, 1), (10, 11, 2), (12, 12, 0), (13, 11, 1)))]
    for x, y, z, ty, node_id in nodes:
        def fill(t, x=x, y=y, z=z, ty=ty, node_id=node_id):
            t.line('position: %f %f %f' % (x, y, z))
            t.line('type: %d' % ty)
            t.line('id: %d' % node_id)
        t.block('addnode:', fill)
    for a, b in ((0, 1), (0, 2), (1, 3), (3, 4)):
        t.block('addlink:', lambda t, a=a, b=b: t.line('link: %d %d' % (a, b)))
    return t.lines


def files():
    """{relative path: lines}"""
    out = {
        'set_items.txt': set_items_file(),
        'unique_items.txt': unique_items_file(),
        'additional_items.txt': additional_items_file(),
        'masteries.txt': masteries_file(),
        'passive.txt': passive_file(),
        '../itemholders/level_a_chest.txt': itemholder_level_a_chest_file(),
        '../itemholders/level_a_store.txt': itemholder_level_a_store_file(),
    }
    for c, name in enumerate(CATEGORIES):
        out['items/basic_items_%s.txt' % name] = basic_items_file(c)
    return out


# --- language -------------------------------------------------------------------
DESCRIPTIONS = {
    'helms': 'Protects the head.', 'pants': 'Protects the legs.', 'gloves': 'Protects the hands.',
    'armors': 'Protects the body.', 'boots': 'Protects the feet.', 'rings': 'A ring worn on the finger.',
    'necklaces': 'Worn around the neck.', 'shields': 'Held in the off hand to block blows.',
    'food': 'Something to eat.', 'valuables': 'Worth a good price to a trader.', 'keys': 'Opens a lock.',
    'potions': 'A draught in a small bottle.', 'household': 'A thing of everyday use.',
    'metal': 'Raw metal for the smithy.', 'jewel': 'A precious stone.', 'wood': 'Wood for the crafter.',
    'leather': 'A hide for the tanner.', 'herb': 'A herb for brewing.', 'bones': 'Bones of a creature.',
    'spells': 'A spell made from runes.', 'unique': 'There is no other like it.',
    'scrolls': 'Read it to release its magic.', 'runestones': 'A stone carved with a rune.',
    'books': 'A book to read.', 'bags': 'Holds more things.', 'relics': 'An ancient relic of great power.',
}


def description(category):
    if category in DESCRIPTIONS:
        return DESCRIPTIONS[category]
    return 'A weapon for close combat.' if category != 'bows' else 'A weapon for ranged combat.'


def language_keys():
    keys = []
    for c, name in enumerate(CATEGORIES):
        for i, text in enumerate(NAMES[name]):
            keys.append((key(name, i), text))
            keys.append((key(name, i, '_desc'), description(name)))
    for i, text in enumerate(['Healing', 'Faith', 'Vigour', 'Life']):
        keys.append((key('potions', i, '_effect'), text))
    for i, text in enumerate(['Set of the Warden', 'Set of the Hunter']):
        keys.append(('game\\items\\set_%d' % i, text))
    for i, text in enumerate(['Keen', 'Vengeful', 'Warding', 'Wise', 'Nimble', 'Locksmith\'s', 'Pure']):
        keys.append(('game\\items\\special_%d' % i, text))
    for i, text in enumerate(['Danian-made', 'Elven', 'Dwarf-forged', 'Brass-bound', 'Masterwork']):
        keys.append(('game\\items\\material_%d' % i, text))
    for name in MASTERY_TYPES:
        title = name.replace('_', ' ').title()
        keys.append(('game\\masteries\\' + name, title))
        keys.append(('game\\masteries\\%s_0' % name, title + ': First Step'))
        keys.append(('game\\masteries\\%s_1' % name, title + ': Second Step'))
    return keys


# --- writing --------------------------------------------------------------------
def encode(lines):
    return b'\xff\xfe' + ''.join(line + '\r\n' for line in lines).encode('utf-16-le')


def write_all(out_dir):
    for rel, lines in files().items():
        path = os.path.join(out_dir, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(encode(lines))


def check(out_dir):
    bad = 0
    for rel, lines in files().items():
        path = os.path.join(out_dir, rel)
        try:
            with open(path, 'rb') as f:
                same = f.read() == encode(lines)
        except OSError:
            same = False
        if not same:
            print('differs: ' + rel)
            bad = 1
    return bad


# --- the atlas ------------------------------------------------------------------
ATLAS = 2048
CELL = 64
COLUMNS = 32


def cell_category(index):
    if index == RECIPE_ICON:
        return 32
    if index in RUNE_CELLS:
        return 33
    if index in DIFFICULTY_ICONS or index >= NUM_ITEM_CELLS:
        return None
    first = FIRST_CELL if index < NUM_BASE_CELLS else FIRST_EXTRA_CELL
    return max(c for c in range(len(CATEGORIES)) if first[c] <= index)


def draw_cell(px, index):
    x0, y0 = (index % COLUMNS) * CELL, (index // COLUMNS) * CELL
    c = cell_category(index)
    if index in DIFFICULTY_ICONS:
        colour = (200, 40 + 40 * (index - 948), 40)
    elif c is None:
        colour = (90, 90, 90)
    else:
        colour = category_colour(c)
    argb = struct.pack('<BBBB', colour[2], colour[1], colour[0], 255)
    # A diamond for items, a rolled scroll (a band) for the recipe, a disc
    # for the difficulty icons.
    for y in range(4, 60):
        d = abs(y - 32)
        if index == RECIPE_ICON:
            half = 26 if 12 <= y < 52 else 0
        elif index in DIFFICULTY_ICONS:
            half = int((28 * 28 - d * d) ** 0.5) if d < 28 else 0
        else:
            half = 28 - d
        if half <= 0:
            continue
        start = ((y0 + y) * ATLAS + x0 + 32 - half) * 4
        px[start:start + 2 * half * 4] = argb * (2 * half)
    code = struct.pack('<BBBB', index & 0xFF, (index >> 8) & 0xFF, 0xC3, 255)
    for y in range(60, 64):
        start = ((y0 + y) * ATLAS + x0 + 60) * 4
        px[start:start + 16] = code * 4


def write_atlas(path):
    """The atlas as a DDS at `path` and, beside it, the same pixels as a TGA
    (the editor's icon menus and node icons are GDI bitmaps read from it)."""
    px = bytearray(ATLAS * ATLAS * 4)
    for index in range(COLUMNS * (ATLAS // CELL)):
        draw_cell(px, index)
    write_dds(path, px)
    write_tga(os.path.splitext(path)[0] + '.tga', px)


def write_dds(path, px):
    # The header the engine's frame buffer writes: caps, height, width and
    # pixel format, no pitch.
    flags = 0x1 | 0x2 | 0x4 | 0x1000
    header = struct.pack('<4sIIIIIII', b'DDS ', 124, flags, ATLAS, ATLAS, 0, 0, 0)
    header += b'\0' * 44
    header += struct.pack('<IIIIIIII', 32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    header += struct.pack('<IIIII', 0x1000, 0, 0, 0, 0)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(header)
        f.write(bytes(px))


def write_tga(path, px):
    """Uncompressed 32-bit, rows top-down with 8 alpha bits (descriptor
    0x28): the pixels are already blue, green, red, alpha."""
    header = struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, ATLAS, ATLAS, 32, 0x28)
    with open(path, 'wb') as f:
        f.write(header)
        f.write(bytes(px))


# --- items in play --------------------------------------------------------------
# What the in-game scene's item use, equipment and crafting need of the
# sample rules: functions (legendary item, skill books, travel, fishing,
# bags, repair, the spell cast), a summoning, an entity-creating, an instant and a
# hand-effect item, an item that changes into another when used, a faith
# cost, relics that can be equipped, and a recipe for every crafting skill.
FLASH_ENTITY = 'entities\\kyr\\spells\\path_of_aegis\\pa-runs_charge\\casting.entity'
FLASH_ANIMATION = 'animations\\kyr\\spells\\path_of_aegis\\pa-runs_charge\\casting.animation'
SUMMONED_CREATURE = 'gamedata\\kyr\\creatures\\level_a\\monsters\\zombie\\crumbling_zombie.creature'

# (category, variation): (flags, lines)
ITEMS_IN_PLAY = {
    (31, 0): (['usable', 'destroyed_when_used'], ['function: 0 3 0']),
    (34, 0): (['usable', 'destroyed_when_used'], ['function: 1 0 2']),
    (34, 1): (['usable', 'destroyed_when_used'], ['function: 1 23 1']),
    (32, 0): ([], ['function: 3 0 0']),
    (23, 3): (['usable'], ['function: 4 0 0']),
    (35, 0): (['usable', 'destroyed_when_used'], ['function: 5 1 7']),
    (35, 1): (['usable', 'destroyed_when_used'], ['function: 5 1 14']),
    (35, 2): (['usable', 'destroyed_when_used'], ['function: 5 2 28']),
    (23, 2): (['usable'], ['function: 6 25 0']),
    (32, 1): ([], ['summons: ' + SUMMONED_CREATURE]),
    (32, 2): (['creates_entity'], ['entity: ' + FLASH_ENTITY, 'animation: ' + FLASH_ANIMATION]),
    (32, 3): (['instant', 'requires_target'], ['effect_entity_hands: ' + FLASH_ENTITY,
                                               'effect_entity_casting: ' + FLASH_ENTITY,
                                               'effect_animation_casting: ' + FLASH_ANIMATION]),
    (22, 2): ([], ['requiresfaith: 5']),
    (19, 3): (['changewhenused'], ['changesinto: 29 1']),
}
for r in range(len(NAMES['relics'])):
    ITEMS_IN_PLAY[(36, r)] = (['usable_by_all'], [])
# Every spell casts its spell data when used (from the bag or a toolbar slot).
for r in range(len(NAMES['spells'])):
    ITEMS_IN_PLAY[(30, r)] = (['usable'], ['function: 2 0 0'])

# (category, variation): (skill, level, [(category, variation, count)],
# level of creation). Every skill of the crafting window's menu has recipes;
# their levels run from 1 to 17: two cooking recipes of level 1 (the stew
# lists bread twice), berries that need the skill but nothing to make
# (no recipe), and recipes above level 15 for the top setting.
CRAFTED_IN_PLAY = {
    (19, 1): ('cooking', 1, [(19, 0, 2)], None),
    (28, 3): ('herbalism', 2, [(28, 0, 3)], None),
    (5, 1): ('jewelcrafting', 2, [(25, 0, 2), (24, 2, 1)], None),
    (2, 1): ('leatherworking', 2, [(27, 0, 2)], None),
    (24, 3): ('metalworking', 3, [(24, 2, 3)], None),
    (19, 4): ('cooking', 1, [(19, 0, 1), (28, 0, 1)], None),
    (19, 5): ('cooking', 17, [(19, 0, 2), (28, 0, 1), (19, 0, 1)], (17, 20)),
    (19, 6): ('cooking', 3, [], None),
    (28, 4): ('herbalism', 9, [(28, 0, 2), (28, 1, 1)], None),
    (25, 4): ('jewelcrafting', 16, [(25, 2, 1), (24, 2, 1)], (16, 20)),
    (27, 3): ('leatherworking', 7, [(27, 0, 3)], None),
    (24, 4): ('armorsmithing', 11, [(24, 1, 3)], None),
    (24, 5): ('metalworking', 12, [(24, 1, 2), (26, 0, 1)], (12, 15)),
    (24, 6): ('weaponsmithing', 14, [(24, 2, 2)], None),
}


def item_effect(key_name, flag=None):
    def effect(t):
        t.line('name: %s' % key_name)
        t.line('time: %f' % 10.0)
        if flag:
            t.line('flag: ' + flag)

        def subeffect(t):
            t.line('type: regenerate_health')
            t.line('param: 5')
            t.line('param_ex: 0')
        t.block('addsubeffect:', subeffect)
    return effect


def items_in_play(c, i, t):
    flags, lines = ITEMS_IN_PLAY.get((c, i), ([], []))
    for flag in flags:
        t.line('flag: ' + flag)
    for line in lines:
        t.line(line)
    if (c, i) == (32, 2):
        t.block('addentityeffect:', item_effect(key('potions', 0, '_effect')))
    if (c, i) == (32, 3):
        t.block('addeffect:', item_effect(key('potions', 0, '_effect')))
        t.block('addinstanteffect:', item_effect(key('potions', 0, '_effect'), 'affects_radius'))
    if (c, i) in CRAFTED_IN_PLAY:
        skill, level, needs, creation_levels = CRAFTED_IN_PLAY[(c, i)]
        for category, variation, count in needs:
            def fill(t, category=category, variation=variation, count=count):
                t.line('itemtype: %s' % CATEGORIES[category])
                t.line('itemvariation: %d' % variation)
                t.line('numitems: %d' % count)
            t.block('requiresforcreation:', fill)
        t.line('requiresskillforcreation: %s %d' % (skill, level))
        if creation_levels:
            t.line('levelofcreation: %d %d' % creation_levels)


def main(argv):
    if len(argv) > 1 and argv[1] == '--check':
        return check(OUT_DIR)
    if len(argv) > 2 and argv[1] == '--atlas':
        write_atlas(argv[2])
        return 0
    write_all(OUT_DIR)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
