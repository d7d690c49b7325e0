COMMENT = 'The load and save windows, the defeated and bug-report windows and the effect info box'

_G = 'game\\game_ex\\'
_P = _G + 'savegamepanel_'
_S = 'game\\savegame_ex\\'

_STATS = [('strength', 'Strength'), ('dexterity', 'Dexterity'), ('vitality', 'Vitality'), ('charisma', 'Charisma'),
          ('intelligence', 'Intelligence'), ('attack', 'Attack'), ('damage', 'Damage'), ('armor', 'Armour'),
          ('defense', 'Defence'), ('coldresistance', 'Cold resistance'), ('fireresistance', 'Fire resistance'),
          ('electricityresistance', 'Electricity resistance'), ('acidresistance', 'Acid resistance'),
          ('poisonresistance', 'Poison resistance'), ('diseaseresistance', 'Disease resistance'),
          ('magicresistance', 'Magic resistance')]
_KINDS = [('humanoids', 'humanoids'), ('animals', 'animals'), ('elementals', 'elementals'),
          ('reptiles', 'reptiles'), ('arachnids', 'arachnids'), ('ancientbeasts', 'ancient beasts'),
          ('insects', 'insects'), ('undead', 'undead')]

KEYS = [
    (_P + 'title_load', 'Load game'),
    (_P + 'title_save', 'Save game'),
    (_P + 'newsavegame', '- new save game -'),
    (_P + 'name', 'Name of the save'),
    (_P + 'delete_static', 'Delete this save'),
    (_P + 'delete', 'Delete'),
    (_P + 'save', 'Save'),
    (_P + 'load', 'Load'),
    (_P + 'cancel', 'Cancel'),
    (_S + 'confirm_top_line', 'Do you really want to delete this save?'),
    (_S + 'confirm_bottom_line', 'It cannot be brought back.'),
    (_S + 'confirm_overwrite_top_line', 'Do you really want to overwrite this save?'),
    (_S + 'confirm_overwrite_bottom_line', 'The old save is lost.'),
    ('game\\profile\\level', 'level'),
    (_G + 'defeated_title', 'You have been defeated'),
    (_G + 'defeated_regenerate', 'Regenerate'),
    (_G + 'defeated_loadgame', 'Load a game'),
    (_G + 'defeated_mainmenu', 'Main menu'),
    (_G + 'bugreport_send', 'Send report'),
    (_G + 'bugreport_back', 'Back'),
    (_G + 'creaturedisplay\\hitpoints_per_sec', 'hit points per second'),
    (_G + 'creaturedisplay\\faithpoints_per_sec', 'faith points per second'),
    (_G + 'creaturedisplay\\regenerates', 'Regenerates'),
    (_G + 'creaturedisplay\\drains', 'Drains'),
    (_G + 'creaturedisplay\\duration', 'Duration'),
    (_G + 'creaturedisplay\\seconds', 'seconds'),
] + [(_G + 'itemtooltip_effect_modify' + k, t) for k, t in _STATS] + [
    (_G + 'itemtooltip_effect_modifyarmorvs' + k, 'Armour against ' + t) for k, t in _KINDS] + [
    (_G + 'itemtooltip_effect_modifydamagevs' + k, 'Damage against ' + t) for k, t in _KINDS] + [
    (_G + 'itemtooltip_effect_modifymovementspeed', 'Movement speed'),
    (_G + 'itemtooltip_effect_stunned', 'Stunned'),
    (_G + 'itemtooltip_effect_spawncreature', 'Summons a creature'),
    (_G + 'itemtooltip_effect_damage', 'Damage'),
    (_G + 'itemtooltip_effect_fear', 'Fear'),
]
