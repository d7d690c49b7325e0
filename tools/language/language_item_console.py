COMMENT = 'Console lines of the item nodes: the label before an identified item\'s name and before a revealed curse.'
KEYS = [
    ('game\\game_ex\\console\\item_identified', 'Identified'),
    ('game\\game_ex\\console\\item_cursedidentified', 'Curse revealed'),
]
