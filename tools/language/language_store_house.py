COMMENT = '// The store and the player house windows: captions and the 48 house upgrades.'
_G = 'game\\game_ex\\'
_HOUSE = ['Carpet (east)', 'Carpet (west)', 'Carpet (hall)', 'Carpet (stairs)', 'Carpet (study)',
          'Carpet (bedroom)', 'Carpet (kitchen)', 'Carpet (porch)', 'Oak table', 'Long table', 'Round table',
          'Weapon rack', 'Sword rack', 'Axe rack', 'Spear rack', 'Closet', 'Wardrobe', 'Linen chest',
          'Cupboard', 'Shoe cabinet', 'Dresser', 'Herb bed', 'Herb shelf', 'Drying rack', 'Bust',
          'Mounted swordfish', 'Book of the east', 'Book of the west', 'Book of the sky', 'Book of the deep',
          'Bed', 'Drums', 'Boar trophy', 'Stag trophy', 'Bear trophy', 'Troll trophy', 'Drake trophy',
          'Wyvern trophy', 'Dragon trophy', 'Forge', 'Crates', 'Bedroll', 'Second bedroll', 'Archery range',
          'Gong', 'Ship', 'Oracle', 'Wolf pack']
KEYS = [
    (_G + 'store_title', 'Merchant'),
    (_G + 'store_buy', 'Buy'),
    (_G + 'store_buy_all', 'Buy 5'),
    (_G + 'store_sell', 'Sell'),
    (_G + 'store_sell_all', 'Sell all'),
    (_G + 'playerhouse_title', 'Your house'),
    (_G + 'playerhouse_buy', 'Buy'),
    (_G + 'playerhouse_prev', '<'),
    (_G + 'playerhouse_next', '>'),
] + [('game\\playerhouse\\item_%02u' % (i + 1), name) for i, name in enumerate(_HOUSE)]
assert len(_HOUSE) == 48
