COMMENT = 'Names, bestiary descriptions, attacks and effects of the sample creatures (tools/make_creatures.py).'

_CREATURES = [
    ('black_widow_young', 'Young black widow',
     'A spider no larger than a dog, already quick to bite.'),
    ('fire_zombie', 'Fire zombie', 'A corpse that smoulders from within and hurls its embers.'),
    ('crumbling_zombie', 'Crumbling zombie', 'It falls apart a little more with every step.'),
    ('kolpia', 'Kolpia', 'A cold spirit of the marshes that calls others to its side.'),
    ('forest_wolf_male', 'Forest wolf', 'A grey hunter of the woods, rarely alone.'),
    ('brown_bear_male', 'Brown bear', 'Slow to anger, slower to stop.'),
    ('fire_elemental', 'Fire elemental', 'Living flame bound to a shape of stone.'),
    ('varr_male', 'Varr', 'A hill raider armed with whatever it took from the last traveller.'),
    ('character_male', 'Man', 'A traveller like any other.'),
    ('character_female', 'Woman', 'A traveller like any other.'),
    ('animation_states', 'Restless one', 'It cannot keep still for a moment.'),
    ('editor_sample', 'Sample creature', 'The creature designer\'s sample: every node kind of its pages.'),
    ('skittler_adult', 'Skittler', 'A many-legged scavenger that runs before it is seen.'),
    ('bezharal', 'Bezharal', 'A horned brute of the caves, patient as the stone around it.'),
    ('spider_queen', 'Spider queen', 'The mother of every web in the wood, and the largest of them.'),
]

KEYS = []
for _name, _title, _description in _CREATURES:
    KEYS.append(('creatures\\level_a\\' + _name, _title))
    KEYS.append(('creatures\\level_a\\' + _name + '_description', _description))

KEYS += [
    ('creatures\\level_a\\black_widow_poison_bite', 'Poison bite'),
    ('creatures\\level_a\\fire_zombie_fireball', 'Ember throw'),
    ('creatures\\level_a\\kolpia_aura', 'Chilling aura'),
    ('creatures\\level_a\\kolpia_frost_bolt', 'Frost bolt'),
    ('creatures\\level_a\\kolpia_lightning', 'Marsh lightning'),
    ('creatures\\level_a\\kolpia_summon', 'Call of the marsh'),
    ('creatures\\level_a\\editor_sample_aura', 'Sample aura'),
    ('creatures\\level_a\\editor_sample_strike', 'Sample strike'),
]
