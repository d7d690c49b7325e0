COMMENT = 'Status lines of the terrain while a level loads'
KEYS = [
    ('game\\game_ex\\ulmex\\terrain_init_terrain_data', 'Reading the terrain layers'),
    ('game\\game_ex\\ulmex\\terrain_loading_sector', 'Loading terrain sector'),
    ('game\\game_ex\\ulmex\\terrain_init_terrain_material', 'Loading terrain material'),
    ('game\\game_ex\\ulmex\\terrain_addlayer', 'Adding terrain layer'),
]
