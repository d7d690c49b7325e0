COMMENT = 'Texts of the world: the progress of loading a map'
KEYS = [
    ('game\\game_ex\\ulmex\\world_init_precaching_creature_emitters', 'Preparing the creatures'),
]
