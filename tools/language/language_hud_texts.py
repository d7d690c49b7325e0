COMMENT = 'The tip window\'s title, the text display\'s button and the first map\'s introduction'

KEYS = [
    ('game\\game_ex\\tooltipwindow_tipoftheday', 'Tip of the day'),
    ('game\\game_ex\\textdisplay_ok', 'OK'),
    ('game\\game_ex\\map_intro\\map_a_intro_title', 'The fall of the old keep'),
    ('game\\game_ex\\map_intro\\map_a_intro',
     'The old keep above the ford has fallen. Its walls, which guarded the valley for three hundred years, '
     'lie in ruins, and the roads below are no longer safe. '
     '<newline>You wake on the river bank with nothing but your clothes and a name you barely remember. '
     'The villagers of the ford speak of raiders in the hills and of lights in the ruins at night. '
     'Find out what happened to the keep, and why the river brought you here.'),
]
