# The world map and the bestiary: the map's bookmark captions and name box,
# the filter popup's lines, and the bestiary's statistic labels, creature
# families and sizes and its back link.
COMMENT = 'World map bookmarks and filters; bestiary labels, families, sizes and back link.'

_G = 'game\\game_ex\\'
_M = 'game\\maps\\'

KEYS = [
    ('game\\map\\addbookmark', 'Add bookmark'),
    ('game\\map\\deletebookmark', 'Delete bookmark'),
    (_G + 'maps_bookmark_box_title_top', 'New bookmark'),
    (_G + 'maps_bookmark_box_title_bottom', 'Name the bookmark:'),
    (_M + 'filtertype_blacksmith', 'Blacksmiths'),
    (_M + 'filtertype_bridge', 'Bridges'),
    (_M + 'filtertype_cemetery', 'Cemeteries'),
    (_M + 'filtertype_fortress', 'Fortresses'),
    (_M + 'filtertype_statue', 'Statues of the gods'),
    (_M + 'filtertype_house', 'Houses'),
    (_M + 'filtertype_inn', 'Inns'),
    (_M + 'filtertype_location', 'Places'),
    (_M + 'filtertype_merchant', 'Merchants'),
    (_M + 'filtertype_underground', 'Entrances'),
    (_M + 'filtertype_bookmark', 'Bookmarks'),
    (_M + 'filtertype_selectall', 'Select all'),
    (_M + 'filtertype_deselectall', 'Deselect all'),
    (_M + 'filtertype_togglebackground', 'Dim the background'),
]

_STATS = [('level', 'Level'), ('experience', 'Experience'), ('strength', 'Strength'), ('dexterity', 'Dexterity'),
          ('vitality', 'Vitality'), ('intelligence', 'Intelligence'), ('charisma', 'Charisma'),
          ('health', 'Health'), ('faith', 'Faith'), ('type', 'Type'), ('size', 'Size'), ('attack', 'Attack'),
          ('armor', 'Armor'), ('defense', 'Defense'), ('damage', 'Damage'), ('attackspeed', 'Attack speed'),
          ('movementspeed', 'Movement speed'), ('coldresistance', 'Cold resistance'),
          ('fireresistance', 'Fire resistance'), ('electricityresistance', 'Electricity resistance'),
          ('acidresistance', 'Acid resistance'), ('poisonresistance', 'Poison resistance'),
          ('diseaseresistance', 'Disease resistance'), ('magicresistance', 'Magic resistance'),
          ('type_humanoid', 'Humanoid'), ('type_animal', 'Animal'), ('type_elemental', 'Elemental'),
          ('type_reptile', 'Reptile'), ('type_arachnid', 'Arachnid'), ('type_ancient_beast', 'Ancient beast'),
          ('type_insect', 'Insect'), ('type_undead', 'Undead'), ('size_tiny', 'Tiny'), ('size_small', 'Small'),
          ('size_normal', 'Normal'), ('size_big', 'Big'), ('size_very_big', 'Very big')]
KEYS += [(_G + 'game_bestiary_' + key, text) for key, text in _STATS]
KEYS += [(_G + 'legendaryitems\\back_line', 'Back')]
