COMMENT = '// The rune lock and the activation board: their titles and open buttons.'
KEYS = [
    ('game\\unlock\\title', 'Rune Lock'),
    ('game\\unlock\\unlock', 'Unlock'),
    ('game\\activation\\title', 'Activation'),
    ('game\\activation\\activation', 'Activate'),
]
