# The in-game scene's own texts: console lines of experience, combat, loading
# and saving, and the labels of its statistics display.
COMMENT = 'Texts of the in-game scene (console lines and the statistics display).'

KEYS = [
    ('game\\game_ex\\player_gained_experience', 'You gain %u experience points.'),
    ('game\\game_ex\\player_gained_level_of_experience', 'You have reached a new experience level!'),
    ('game\\game_ex\\console_attack_successful', '%s hits %s for %s damage.'),
    ('game\\game_ex\\console_attack_failed', '%s misses %s.'),
    ('game\\game_ex\\console_attack_calculations', '(attack %u, defence %u, chance %u%%)'),
    ('game\\game_ex\\console_combat_kill', '%s has slain %s.'),
    ('game\\game_ex\\loading_map', 'Loading the map...'),
    ('game\\game_ex\\loading_save_game', 'Loading the saved game...'),
    ('game\\game_ex\\saving_save_game', 'Game saved.'),
    ('game\\game_ex\\game_system_fps', 'Frames per second:'),
    ('game\\game_ex\\game_system_streaming', 'Streaming:'),
    ('game\\game_ex\\game_system_streamed', 'Streamed:'),
    ('game\\game_ex\\game_system_file', 'File:'),
]
