COMMENT = '// The inventory and the loot container windows: titles and button captions.'
_G = 'game\\game_ex\\'
KEYS = [
    (_G + 'inventory_title', 'Inventory'),
    (_G + 'inventory_sort_asc', 'Sort bag'),
    (_G + 'inventory_sort_desc', 'Sort all'),
    (_G + 'inventory_sort_ident', 'By kind'),
    (_G + 'inventory_sort_price', 'By price'),
    (_G + 'pickup_title', 'Loot'),
    (_G + 'pickup_take_all', 'Take all'),
]
