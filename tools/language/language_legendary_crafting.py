# The legendary items window (six categories, 101 names with their
# descriptions, the introduction) and the crafting window (skill names and
# titles, grid titles and labels). Item 40's name is empty and item 41's
# one character: both are listed as headings in every category. Items 7 and
# 8 begin with "a" and "A", which get a heading each.
COMMENT = 'Legendary items: categories, names, descriptions, introduction; crafting window captions.'

_L = 'game\\game_ex\\legendaryitems\\'
_C = 'game\\game_ex\\craftingpanel_'

_FIRST = ['Amber', 'Bronze', 'Crimson', 'Dusk', 'Ember', 'Frost', 'Gilded', 'Hollow', 'Iron', 'Jade', 'Kestrel',
          'Lunar', 'Mist', 'Night', 'Oak', 'Pale', 'Quiet', 'Raven', 'Silver', 'Thorn', 'Umber', 'Vale', 'Wolf',
          'Yew', 'Zephyr']
_SECOND = ['Crown', 'Blade', 'Sigil', 'Horn', 'Mantle', 'Chalice', 'Lantern', 'Shield']


def _name(n):
    if n == 0:
        return 'Crown of the First Prince'
    if 1 <= n <= 4:
        return ['Sign of Thunder', 'Sign of the Forge', 'Sign of the Deep', 'Sign of the Hearth'][n - 1]
    if n == 7:
        return 'amulet of the morning'
    if n == 8:
        return 'Ash Staff of the Hermit'
    if n == 40:
        return ''
    if n == 41:
        return 'Q'
    return '%s %s %d' % (_FIRST[n % len(_FIRST)], _SECOND[n % len(_SECOND)], n)


KEYS = [
    (_L + 'all', 'All items'),
    (_L + 'rareartefacts', 'Rare artefacts'),
    (_L + 'ancientrelics', 'Ancient relics'),
    (_L + 'godsigns', 'Signs of the gods'),
    (_L + 'legendaryitems', 'Legendary items'),
    (_L + 'others', 'Others'),
    (_L + 'sort_button', 'Category'),
    (_L + 'common_description',
     'Legendary items are scattered over the land. Every one you find is written down here; '
     'open a found item to read its story.'),
]
KEYS += [(_L + 'list\\item_%03u' % n, _name(n)) for n in range(101)]
KEYS += [(_L + 'list\\item_%03u_description' % n,
          'Item %d of the collection. Its story is told by the old people of the valley.' % n) for n in range(101)]

_SKILLS = ['armorsmithing', 'brewing', 'cooking', 'herbalism', 'jewelcrafting', 'leatherworking', 'metalworking',
           'weaponsmithing', 'mining', 'lumbering']
KEYS += [(_C + s, s.capitalize()) for s in _SKILLS]
KEYS += [(_C + 'title_' + s, 'Crafting: ' + s) for s in _SKILLS]
KEYS += [
    (_C + 'gridtitle_item', 'Item'),
    (_C + 'gridtitle_resources', 'Resources'),
    (_C + 'static_requiresskill', 'Requires skill'),
    (_C + 'static_chanceofsuccess', 'Chance of success'),
    (_C + 'static_gold', 'Gold'),
    (_C + 'static_silver', 'Silver'),
    (_C + 'static_copper', 'Copper'),
    (_C + 'skillbutton', 'Skill'),
    (_C + 'prev', 'Back'),
    (_C + 'next', 'Next'),
    (_C + 'craft', 'Craft'),
    ('game\\character\\label_level', 'Level'),
    ('game\\crafting\\level', 'Crafting level'),
]
