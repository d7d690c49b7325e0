# The character panels: the journal's group titles and achievement
# descriptions (a "%s" shows the achievement's maximum), the sheet's race
# names, the skills panel's group titles, descriptions and points line, and
# the reputation window's factions and standings.
COMMENT = 'Journal groups and descriptions; races; skill groups and descriptions; factions and standings.'

_J = 'game\\game_ex\\achievements_panel\\'
_G = 'game\\game_ex\\'
_D = 'game\\game_ex\\skillspanel\\description\\'

_GROUPS = ['Wanderer', 'Explorer', 'Hunter', 'Slayer', 'Warrior', 'Archer', 'Mage', 'Healer', 'Crafter',
           'Gatherer', 'Merchant', 'Collector', 'Lone wolf', 'Questing', 'Chronicles', 'Bestiary',
           'Legends', 'Attributes', 'Skills', 'Faithful', 'Mastery']

KEYS = [(_J + 'group_%d' % g, name) for g, name in enumerate(_GROUPS)]
# Descriptions 0 ... 143 (109 is never read); every tenth names its maximum.
KEYS += [(_J + 'achievement_desc_%d' % n, ('reach %s points' if n % 10 == 0 else 'deed number %d' % n))
         for n in range(144) if n != 109]
KEYS += [
    (_G + 'characterpanel_racedisplay_human', 'Human'),
    (_G + 'characterpanel_racedisplay_elf', 'Elf'),
    (_G + 'characterpanel_racedisplay_danian', 'Danian'),
    (_G + 'characterpanel_racedisplay_undead', 'Undead'),
    (_G + 'skillspanel_weaponskills', 'Weapon skills'),
    (_G + 'skillspanel_creatureloreskills', 'Creature lore'),
    (_G + 'skillspanel_craftingskills', 'Crafting'),
    (_G + 'skillspanel_gatheringskills', 'Gathering'),
    (_G + 'skillspanel_resistanceskills', 'Resistances'),
    (_G + 'skillspanel_divineskills', 'Divine'),
    (_G + 'skills_pointslefttodistribute', 'Skill points left'),
    (_G + 'reputation_type_independent_traders', 'Independent traders'),
    (_G + 'reputation_type_north_trade_guild', 'North trade guild'),
    (_G + 'reputation_type_elven_traders', 'Elven traders'),
    (_G + 'reputation_type_sidis_tarea_traders', 'Sidis Tarea traders'),
    (_G + 'reputation_type_independent_merchants', 'Independent merchants'),
    (_G + 'reputation_type_monger_guild', 'Monger guild'),
    (_G + 'reputation_hostile', 'Hostile'),
    (_G + 'reputation_hated', 'Hated'),
    (_G + 'reputation_neutral', 'Neutral'),
    (_G + 'reputation_friendly', 'Friendly'),
    (_G + 'reputation_honored', 'Honored'),
]
_DESCRIPTIONS = [
    '1handed_swords', '1handed_maces', '1handed_axes', '2handed_swords', '2handed_maces', '2handed_axes', 'knives',
    'polearms', 'spears', 'staves', 'bows', 'humanoid_lore', 'animal_lore', 'elemental_lore', 'reptile_lore',
    'arachnid_lore', 'ancient_beast_lore', 'insect_lore', 'undead_lore', 'armorsmithing', 'cooking', 'herbalism',
    'jewelcrafting', 'leatherworking', 'metalworking', 'weaponsmithing', 'mining', 'lumbering', 'tolerance_to_cold',
    'tolerance_to_fire', 'tolerance_to_electricity', 'tolerance_to_acid', 'tolerance_to_poison',
    'tolerance_to_disease', 'tolerance_to_magic', 'devotion']
KEYS += [(_D + d, 'Each point in %s makes the character better at it.' % d.replace('_', ' '))
         for d in _DESCRIPTIONS]
