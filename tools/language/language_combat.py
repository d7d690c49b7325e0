COMMENT = 'Combat: the floating texts of a missed and an absorbed attack, and the combat creatures of tools/make_creatures.py.'

KEYS = [
    ('game\\game_ex\\ulmex\\world_attack_miss', 'Miss'),
    ('game\\game_ex\\ulmex\\world_attack_absorbed', 'Absorbed'),
]

_CREATURES = [
    ('combat_marauder', 'Marauder', 'A raider who strikes hardest by day and fights dirty by night.'),
    ('combat_shade_caster', 'Shade caster', 'It hurls strands of shadow that burst into splinters.'),
    ('combat_war_priest', 'War priest', 'A warrior who mends his own wounds in the middle of a fight.'),
    ('combat_summoner', 'Summoner', 'Wolves answer its call.'),
    ('combat_bone_golem', 'Bone golem', 'Every blow knocks a piece of it loose.'),
]
for _name, _title, _description in _CREATURES:
    KEYS.append(('creatures\\level_a\\' + _name, _title))
    KEYS.append(('creatures\\level_a\\' + _name + '_description', _description))

KEYS += [
    ('creatures\\level_a\\combat_marauder_strike', 'Cleaving strike'),
    ('creatures\\level_a\\combat_marauder_night_strike', 'Night stab'),
    ('creatures\\level_a\\combat_shade_bolt', 'Strands of shadow'),
    ('creatures\\level_a\\combat_war_priest_mending', 'Mending'),
    ('creatures\\level_a\\combat_summoner_call', 'Call of the pack'),
]
