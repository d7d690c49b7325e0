COMMENT = 'Texts the sample level\'s scripts show (data/scripts/kyr/level_a).'
KEYS = [
    ('scripts\\kyr\\level_a\\sign_01', 'North: the old mill.\nSouth: the river crossing.'),
]
