# The item tooltip's texts: slots, labels, damage kinds, usability, charges,
# curses, requirements, effect lines, resistances, families, runes, spells
# and sets. The skill names it shows come from language_ingame_console.py.
# Texts used as formats carry exactly their placeholders: criticaldamage-
# increase, expandinventory, requiresfaith and spell_level_guarantee one
# integer, cooldownonuse and effect_lasts one floating-point value, relic a
# name and an integer.
COMMENT = 'Item tooltip: slots, values, usability, curses, requirements, effects, runes, spells and sets.'

_T = 'game\\game_ex\\itemtooltip_'
_G = 'game\\game_ex\\'

KEYS = [
    (_T + 'primaryhand', 'Primary hand'),
    (_T + 'secondaryhand', 'Secondary hand'),
    (_T + 'head', 'Head'),
    (_T + 'legs', 'Legs'),
    (_T + 'forearms', 'Forearms'),
    (_T + 'chest', 'Chest'),
    (_T + 'feet', 'Feet'),
    (_T + 'finger', 'Finger'),
    (_T + 'neck', 'Neck'),
    (_T + 'equipslot', 'Worn on'),
    (_T + 'itemtype', 'Weapon class'),
    (_T + 'damagetype', 'Damage type'),
    (_T + 'level', 'Level'),
    (_T + 'armor', 'Armour'),
    (_T + 'armor_base', 'base'),
    (_T + 'armor_craft', 'material'),
    (_T + 'defense', 'Defence'),
    (_T + 'defense_base', 'base'),
    (_T + 'defense_craft', 'material'),
    (_T + 'damage', 'Damage'),
    (_T + 'damage_base', 'base'),
    (_T + 'damage_craft', 'material'),
    (_T + 'attack', 'Attack'),
    (_T + 'weight', 'Weight'),
    (_T + 'weight_units', 'stone'),
    (_T + 'money_cost', 'Value'),
    (_T + 'money_goldcoins', 'gold'),
    (_T + 'money_silvercoins', 'silver'),
    (_T + 'money_coppercoins', 'copper'),
    (_T + 'durability_title', 'Condition'),
    (_T + 'durability_warning', 'Broken, needs repair'),
    (_T + 'progress', 'Progress to the next level'),
    (_T + 'currentlevel', 'This level'),
    (_T + 'nextlevel', 'Next level'),
    (_T + 'cooldowntime', 'Recovery'),
    (_T + 'durationtime', 'Lasts'),
    (_T + 'seconds', 's'),
    (_T + 'piercing', 'Piercing'),
    (_T + 'slashing', 'Slashing'),
    (_T + 'bashing', 'Bashing'),
    (_T + 'piercing_damage_bonuses', 'Piercing weapons against'),
    (_T + 'slashing_damage_bonuses', 'Slashing weapons against'),
    (_T + 'bashing_damage_bonuses', 'Bashing weapons against'),
    (_T + 'criticaldamage50percent', 'Critical hits deal 50% more damage'),
    (_T + 'criticaldamage100percent', 'Critical hits deal double damage'),
    (_T + 'criticaldamageincrease', 'Critical hit chance +%d%%'),
    (_T + 'usability_canbeused', 'Can be used.'),
    (_T + 'usability_canbeused_rightclicktouse', 'Right-click to use it.'),
    (_T + 'usability_notbymale', 'Not for men'),
    (_T + 'usability_notbyfemale', 'Not for women'),
    (_T + 'usability_notbyhuman', 'Not for humans'),
    (_T + 'usability_notbyelf', 'Not for elves'),
    (_T + 'usability_notbydanian', 'Not for danians'),
    (_T + 'not_identified', 'Not identified'),
    (_T + 'requiresfaith', 'Needs %d faith'),
    (_T + 'destroyedonuse', 'Used up when used'),
    (_T + 'cooldownonuse', 'Usable again after %.1f s'),
    (_T + 'expandinventory', 'Opens %d more bag places'),
    (_T + 'craftingitems', 'Made from:'),
    (_T + 'craftingskills', 'Making it needs:'),
    (_T + 'blessing_perun_title', 'Blessing of Perun'),
    (_T + 'blessing_svarog_title', 'Blessing of Svarog'),
    (_T + 'blessing_veles_title', 'Blessing of Veles'),
    (_T + 'relic', 'Relic: %s (%d worn)'),
    (_T + 'scroll_of_crafting_top_desc', 'This scroll teaches how to make'),
    (_T + 'scroll_of_crafting_bottom_desc', 'Read it with the materials in your bags.'),
]
_CURSES = ['marowit', 'flins', 'berstuk', 'zirnitra', 'triglav', 'morana']
_CURSE_NAMES = ['Curse of weakness', 'Curse of clumsiness', 'Curse of frailty', 'Curse of dullness',
                'Curse of the lost path', 'Curse of withering']
_CURSE_ADDITIONS = ['Strength is lowered.', 'Dexterity is lowered.', 'Vitality is lowered.',
                    'Intelligence is lowered.', 'Experience is not gained.', 'Health drains away.']
KEYS += [(_T + 'curse_type_' + c, n) for c, n in zip(_CURSES, _CURSE_NAMES)]
KEYS += [(_T + 'curse_description', 'lies on this item.')]
KEYS += [(_T + 'curse_addition_' + c, a) for c, a in zip(_CURSES, _CURSE_ADDITIONS)]

_REQUIRED = [('level', 'Level'), ('strength', 'Strength'), ('dexterity', 'Dexterity'), ('vitality', 'Vitality'),
             ('intelligence', 'Intelligence'), ('1handed_swords', 'One-handed swords'),
             ('2handed_swords', 'Two-handed swords'), ('1handed_axes', 'One-handed axes'),
             ('2handed_axes', 'Two-handed axes'), ('1handed_maces', 'One-handed maces'),
             ('2handed_maces', 'Two-handed maces'), ('knives', 'Knives'), ('polearms', 'Polearms'),
             ('spears', 'Spears'), ('staves', 'Staves'), ('bows', 'Bows')]
KEYS += [(_T + 'required_min_' + k, 'Needs ' + t) for k, t in _REQUIRED]

_FAMILIES = [('humanoids', 'humanoids'), ('animals', 'animals'), ('elementals', 'elementals'),
             ('reptiles', 'reptiles'), ('arachnids', 'arachnids'), ('ancientbeasts', 'ancient beasts'),
             ('insects', 'insects'), ('undead', 'undead')]
_EFFECTS = [('regeneratehealth', 'Health'), ('regeneratemana', 'Faith'), ('modifystrength', 'Strength'),
            ('modifydexterity', 'Dexterity'), ('modifyvitality', 'Vitality'), ('modifycharisma', 'Charisma'),
            ('modifyintelligence', 'Intelligence'), ('modifyattack', 'Attack'), ('modifydamage', 'Damage'),
            ('modifyarmor', 'Armour'), ('modifydefense', 'Defence'),
            ('modifycoldresistance', 'Cold resistance'), ('modifyfireresistance', 'Fire resistance'),
            ('modifyelectricityresistance', 'Electricity resistance'),
            ('modifyacidresistance', 'Acid resistance'), ('modifypoisonresistance', 'Poison resistance'),
            ('modifydiseaseresistance', 'Disease resistance'), ('modifymagicresistance', 'Magic resistance')]
_EFFECTS += [('modifyarmorvs' + k, 'Armour against ' + t) for k, t in _FAMILIES]
_EFFECTS += [('modifydamagevs' + k, 'Damage against ' + t) for k, t in _FAMILIES]
_EFFECTS += [('modifymovementspeed', 'Speed'), ('stunned', 'Stuns'), ('spawncreature', 'Calls a creature'),
             ('damage', 'Hurts'), ('fear', 'Frightens')]
# The effect info box's topic (savegames) gives the other effect names; the
# tooltip reads the same keys.
KEYS += [(_T + 'effect_' + k, t) for k, t in _EFFECTS if k in ('regeneratehealth', 'regeneratemana')]
KEYS += [(_T + 'effect_sec', 'per second'), (_T + 'effect_lasts', 'for %.1f s')]

_RESISTANCES = ['cold', 'fire', 'electricity', 'acid', 'poison', 'disease', 'magic']
KEYS += [(_T + 'resistance_' + r, r.capitalize() + ' resistance') for r in _RESISTANCES]
KEYS += [(_T + 'ability_' + a, a.capitalize()) for a in
         ['strength', 'dexterity', 'vitality', 'intelligence', 'charisma']]
KEYS += [(_G + 'item_tooltip\\vs_' + k, 'against ' + t) for k, t in _FAMILIES]

# Runes a to i of each god; the caster texts say what the rune does to the
# caster, the target texts what it does to the target.
_RUNE_WORDS = ['health', 'faith', 'strength', 'dexterity', 'vitality', 'intelligence', 'armour', 'attack',
               'damage']
for god, name in (('parun', 'Perun'), ('svarog', 'Svarog'), ('veles', 'Veles')):
    for i, word in enumerate(_RUNE_WORDS):
        letter = 'abcdefghi'[i]
        KEYS.append((_G + 'runestones\\caster\\%s_rune_%s' % (god, letter), '%s rune %s: your %s' %
                     (name, letter.upper(), word)))
        KEYS.append((_G + 'runestones\\targetcreature\\%s_rune_%s' % (god, letter), '%s rune %s: target %s' %
                     (name, letter.upper(), word)))

KEYS += [
    (_G + 'spellspanel_tooltip_areaofeffect', 'Reaches'),
    (_G + 'spellspanel_tooltip_area_caster', 'the caster'),
    (_G + 'spellspanel_tooltip_area_creature', 'one creature'),
    (_G + 'spellspanel_tooltip_area_area', 'everyone around'),
    (_G + 'spellspanel_tooltip_requires_faith', 'Faith'),
    (_G + 'spellspanel_second', 's'),
    (_T + 'spell_level_guarantee', 'Casts at level %d at least'),
    (_G + 'set_item\\common_title', 'Part of a set:'),
    (_G + 'set_item\\bonuses', 'The whole set gives:'),
]
