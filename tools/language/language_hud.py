COMMENT = '// The texts of the head-up display: the message console.'
KEYS = [
    ('game\\game_ex\\consolepanel_welcome', '<color:#FFFFD080>Welcome, traveller.<reset> Your deeds are told here.'),
]
