# The in-game scene's console lines for the character sheet, the skills and
# the item reports, the skills' names and the achievements' titles.
COMMENT = 'Console lines of abilities, skills and items; skill names; achievement titles.'

_C = 'game\\game_ex\\console\\'
_S = 'game\\game_ex\\skillspanel_'
_A = 'game\\game_ex\\achievements_panel\\achievement_title_'

KEYS = [
    (_C + 'strength', 'Strength raised'),
    (_C + 'dexterity', 'Dexterity raised'),
    (_C + 'vitality', 'Vitality raised'),
    (_C + 'charisma', 'Charisma raised'),
    (_C + 'intelligence', 'Intelligence raised'),
    (_C + 'skill_upgraded', 'Skill improved'),
    (_C + 'spell_upgraded', 'Spell improved'),
    (_C + 'item_received', 'Item received'),
    (_C + 'item_lost', 'Item lost'),
    (_S + 'onehandedswords', 'One-handed swords'),
    (_S + 'onehandedmaces', 'One-handed maces'),
    (_S + 'onehandedaxes', 'One-handed axes'),
    (_S + 'twohandedswords', 'Two-handed swords'),
    (_S + 'twohandedmaces', 'Two-handed maces'),
    (_S + 'twohandedaxes', 'Two-handed axes'),
    (_S + 'knives', 'Knives'),
    (_S + 'polearms', 'Polearms'),
    (_S + 'spears', 'Spears'),
    (_S + 'staves', 'Staves'),
    (_S + 'bows', 'Bows'),
    (_S + 'humanoidlore', 'Humanoid lore'),
    (_S + 'animallore', 'Animal lore'),
    (_S + 'elementallore', 'Elemental lore'),
    (_S + 'reptilelore', 'Reptile lore'),
    (_S + 'arachnidlore', 'Arachnid lore'),
    (_S + 'ancientbeastlore', 'Ancient beast lore'),
    (_S + 'insectlore', 'Insect lore'),
    (_S + 'undeadlore', 'Undead lore'),
    (_S + 'armorsmithing', 'Armoursmithing'),
    (_S + 'brewing', 'Brewing'),
    (_S + 'cooking', 'Cooking'),
    (_S + 'herbalism', 'Herbalism'),
    (_S + 'jewelcrafting', 'Jewelcrafting'),
    (_S + 'leatherworking', 'Leatherworking'),
    (_S + 'metalworking', 'Metalworking'),
    (_S + 'weaponsmithing', 'Weaponsmithing'),
    (_S + 'mining', 'Mining'),
    (_S + 'lumbering', 'Lumbering'),
    (_S + 'tolerancetocold', 'Tolerance to cold'),
    (_S + 'tolerancetofire', 'Tolerance to fire'),
    (_S + 'tolerancetoelectricity', 'Tolerance to electricity'),
    (_S + 'tolerancetoacid', 'Tolerance to acid'),
    (_S + 'tolerancetopoison', 'Tolerance to poison'),
    (_S + 'tolerancetodisease', 'Tolerance to disease'),
    (_S + 'tolerancetomagic', 'Tolerance to magic'),
    (_S + 'devotion', 'Devotion'),
]
# Titles 0 ... 143 (title 109 is never shown: achievements from 109 on
# show the title after their own number).
KEYS += [(_A + str(n), 'Achievement %d' % n) for n in range(144) if n != 109]
