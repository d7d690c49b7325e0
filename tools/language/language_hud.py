COMMENT = '// The texts of the head-up display: the message console, the curses of the portrait bar and the mini-map\'s tips.'
KEYS = [
    ('game\\game_ex\\consolepanel_welcome', '<color:#FFFFD080>Welcome, traveller.<reset> Your deeds are told here.'),
    ('game\\curse_known\\description', 'This item is cursed. The curse is known to you and weighs on you while you wear it.'),
    ('game\\curse_unknown\\description', 'This item is cursed, but you do not know the nature of the curse yet.'),
    ('game\\game_ex\\minimap_zoom_in', 'Zoom in'),
    ('game\\game_ex\\minimap_zoom_out', 'Zoom out'),
]
