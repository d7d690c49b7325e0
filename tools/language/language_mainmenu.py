COMMENT = 'The main menu: its page captions, status lines and button tooltips'

KEYS = [
    ('game\\game_ex\\mainmenu_joingame_server', 'Server'),
    ('game\\game_ex\\mainmenu_joingame_numplayers', 'Players'),
    ('game\\game_ex\\mainmenu_joingame_latency', 'Latency'),
    ('game\\game_ex\\mainmenu_joingame_latency_milliseconds', 'ms'),
    ('game\\game_ex\\mainmenu_joingame_port', 'Port'),
    ('game\\game_ex\\mainmenu_fps', 'Frames per second'),
    ('game\\game_ex\\mainmenu_loading', 'Loading'),
    ('game\\game_ex\\mainmenu_version', 'Version'),
    ('game\\game_ex\\mainmenu_debug', 'Debug'),
    ('game\\game_ex\\mainmenu_release', 'Release'),
    ('game\\game_ex\\mainmenu_notice', 'All characters, places and events of this game are fictional.'),
    ('game\\game_ex\\mainmenu_loadgame', 'Load game'),
    ('game\\game_ex\\mainmenu_multiplayer', 'Multiplayer'),
    ('game\\game_ex\\mainmenu_options', 'Options'),
    ('game\\game_ex\\mainmenu_news', 'News'),
    ('game\\game_ex\\mainmenu_credits', 'Credits'),
    ('game\\game_ex\\mainmenu_createserver', 'Create a server'),
    ('game\\game_ex\\mainmenu_joinserver', 'Join a server'),
    ('game\\game_ex\\mainmenu_back', 'Back'),
    ('game\\game_ex\\mainmenu_controls', 'Controls'),
    ('game\\game_ex\\mainmenu_exit_question', 'Do you really want to leave the game?'),
    ('game\\game_ex\\mainmenu_close', 'X'),
    ('game\\game_ex\\mainmenu_yes', 'Yes'),
    ('game\\game_ex\\mainmenu_no', 'No'),
    ('game\\game_ex\\navigate_zoomin', 'Closer'),
    ('game\\game_ex\\navigate_zoomout', 'Farther'),
    ('game\\game_ex\\navigate_rotateleft', 'Left'),
    ('game\\game_ex\\navigate_rotateright', 'Right'),
    ('game\\game_ex\\navigate_reset', 'Reset'),
]

# Formatted documents (the document loader's form), by path below
# data/languages/: the main menu's button tooltips, always read from the
# English folder, and the tooltip of any other control.
_TOOLTIPS = 'kyr\\english\\formatted\\tooltips\\mainmenu\\'
DOCUMENTS = [
    (_TOOLTIPS + 'main_newgame.txt', ['Start a new adventure: choose an account or create a new character.']),
    (_TOOLTIPS + 'main_multiplayer.txt', ['Play together with others over the network.']),
    (_TOOLTIPS + 'main_options.txt', ['Change the picture, the sound, the controls and the language.']),
    (_TOOLTIPS + 'main_credits.txt', ['See who made this game.']),
    (_TOOLTIPS + 'main_x.txt', ['Leave the game and return to the desktop.']),
    (_TOOLTIPS + 'main_multiplayer_joinserver.txt', ['Join a game that another player has opened.']),
    (_TOOLTIPS + 'main_multiplayer_startserver.txt', ['Open a game that other players can join.']),
    ('tooltip_c.txt', ['Point at a button to learn what it does.']),
]
