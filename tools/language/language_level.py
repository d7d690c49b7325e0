COMMENT = 'Status lines of the level while its entities load'
KEYS = [
    ('game\\game_ex\\ulmex\\level_init_loading_entities', 'Loading the level entities'),
    ('game\\game_ex\\ulmex\\level_init_async_entity_loading', 'Reading entity file'),
    ('game\\game_ex\\ulmex\\level_init_creating_composite_entity', 'Creating entity'),
]
