# The teleport list's region names (one per teleport stone) and the quest
# log's sample quests: title, giver, location and description, with the
# female player's variant. Quest 3 has no title, so the log skips it.
COMMENT = 'Teleport regions; sample quests of the quest log.'

_R = 'map_a\\regions\\'
_Q = 'game\\game_ex\\quests\\quest_%d\\'

_REGIONS = [
    ('castle_arenboa', 'Castle Arenboa'), ('kordensfall', 'Kordensfall'),
    ('kordensfall_cemetary', 'Kordensfall Cemetery'), ('southern_feron_plains', 'Southern Feron Plains'),
    ('northern_feron_plains', 'Northern Feron Plains'), ('suraia_hills', 'Suraia Hills'),
    ('korovia_forest', 'Korovia Forest'), ('ardan_mountain_range', 'Ardan Mountain Range'),
    ('lake_farau', 'Lake Farau'), ('myndra_forest', 'Myndra Forest'), ('suramar_plateau', 'Suramar Plateau'),
    ('koshk', 'Koshk'), ('ungoras_wastes', 'Ungoras Wastes'), ('river_tharn', 'River Tharn'),
    ('city_of_recea', 'City of Recea'), ('martuk_bridge', 'Martuk Bridge'), ('ruins_of_dinez', 'Ruins of Dinez'),
    ('ruins_of_beloren', 'Ruins of Beloren'), ('oderin_passage', 'Oderin Passage'),
]
KEYS = [(_R + key, name) for key, name in _REGIONS]

_QUESTS = ['The Lost Lamp', 'Wolves at the Gate', 'A Letter for Korden', None, 'The Miller\'s Debt',
           'Bones in the Cemetery', 'Herbs for the Healer', 'The Broken Bridge', 'A Gem of Lake Farau',
           'Smoke over Koshk', 'The Silent Shrine', 'Roads of Recea', 'The Last Ferry', 'Iron for the Smith',
           'The Tharn Crossing', 'Lights of Beloren']
for n, title in enumerate(_QUESTS):
    if title:
        KEYS.append((_Q % n + 'title', title))
    KEYS += [
        (_Q % n + 'giver', 'Giver %d' % n),
        (_Q % n + 'location', 'Place %d' % n),
        (_Q % n + 'description', 'He asks you for help with task %d.' % n),
        (_Q % n + 'description_female', 'He asks you, lady, for help with task %d.' % n),
    ]
