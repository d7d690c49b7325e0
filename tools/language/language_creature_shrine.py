COMMENT = ('// The creature display (its remaining labels) and the shrine of '
           'the gods (titles, blessings, statistics, sacrifice levels, console lines).')
_DISPLAY = [
    ('permanent', 'Permanent'),
    ('ability_strength', 'Strength'), ('ability_dexterity', 'Dexterity'), ('ability_vitality', 'Vitality'),
    ('ability_charisma', 'Charisma'), ('ability_intelligence', 'Intelligence'), ('score_attack', 'Attack'),
    ('score_damage', 'Damage'), ('score_armor', 'Armor'), ('score_defense', 'Defense'),
    ('resistance_cold', 'Cold resistance'), ('resistance_fire', 'Fire resistance'),
    ('resistance_electric', 'Electricity resistance'), ('resistance_acid', 'Acid resistance'),
    ('resistance_poison', 'Poison resistance'), ('resistance_disease', 'Disease resistance'),
    ('resistance_magic', 'Magic resistance'),
]
# The effect lines and the box's labels are in the save-games topic.
KEYS = ([('game\\game_ex\\creaturedisplay\\' + k, t) for k, t in _DISPLAY] + [
    ('game\\gods\\title', 'Shrine'),
    ('game\\gods\\perun_title', 'Shrine of Perun'),
    ('game\\gods\\svarog_title', 'Shrine of Svarog'),
    ('game\\gods\\veles_title', 'Shrine of Veles'),
    ('game\\gods\\blessing_of_perun', 'Blessing of Perun'),
    ('game\\gods\\blessing_of_svarog', 'Blessing of Svarog'),
    ('game\\gods\\blessing_of_veles', 'Blessing of Veles'),
    ('game\\gods\\sacrifice', 'Sacrifice'),
    ('game\\game_ex\\spellspanel_tooltip_apprentice', 'Apprentice'),
    ('game\\game_ex\\spellspanel_tooltip_expert', 'Expert'),
    ('game\\game_ex\\spellspanel_tooltip_master', 'Master'),
    ('game\\game_ex\\spellspanel_tooltip_grandmaster', 'Grandmaster'),
    ('game\\game_ex\\console\\item_blessed', 'Blessed'),
    ('game\\game_ex\\console\\item_curseremoved', 'Curse removed'),
])
