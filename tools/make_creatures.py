#!/usr/bin/env python3
"""Writes the sample creature templates into data/gamedata/kyr/creatures/:

  level_a/monsters/<path>.creature   one .creature file per entry of CREATURES
  templates/male_normal.creature,    the human character templates (head and
  templates/female_normal.creature   hair 0) on the character template entities
  tests/animation_states.creature    a set of its own for every animation
                                     state, the sword and two-weapon variants
                                     of attack and combat idle, and sounds
                                     with chances on idle and the sword attack
  level_a/tests/editor_sample.creature
                                     the creature designer's sample: every
                                     node kind of its templates (icons on the
                                     effect and the special attack), "idle"
                                     with two sounds of chances 1 and 0, an
                                     old-form animation node ("sound",
                                     "percentage", one link), a three-node
                                     logic graph, a destruction tree on an
                                     entity of seven named entity nodes;
                                     nodes placed for the designer's
                                     workspace

A .creature file is one block of four keyword blocks ("adddesign:",
"addlogic:", "addanimtree:", "adddestructiontree:"), each holding an
"addgraph:" line and a node graph in the block text form that
make_gui_content.py writes. Names and bestiary texts are language keys; their
English texts are in tools/language/language_creatures.py.

Together the samples hold a melee creature with an "Item" chain, a ranged
missile with explosion and shockwave chains, a caster with special attacks
and sounds, every animation group, one file that takes its animation tree
from another ("Load From Creature File"), and destruction trees with parts.
They use the committed entities, animations and sounds of data/.

Run from anywhere: python3 tools/make_creatures.py  (--check compares the
committed files with a fresh run, exit status 1 on a difference).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_gui_content import Graph  # noqa: E402  (the node-graph text form)

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
FOLDER = ("gamedata", "kyr", "creatures", "level_a", "monsters")
GAME_FOLDER = "gamedata\\kyr\\creatures\\level_a\\monsters\\"

ANIMATION = "animations\\sample.animation"
ANIMATION_PROP = "animations\\prop.animation"
ANIMATION_EMPTY = "animations\\empty.animation"
HUM = "sounds\\entities\\hum.wav"
CLICK = "sounds\\gui\\click.wav"
HOVER = "sounds\\gui\\hover.wav"
ENTITY = "entities\\prop.entity"
PART = "entities\\part.entity"
GEM = "entities\\gem.entity"
# Seven named entity nodes: the body with its box and six parts.
EDITOR_SAMPLE_BODY = "entities\\kyr\\tests\\editor_sample_body.entity"


def key(name):
    return "creatures\\level_a\\" + name


# ---------------------------------------------------------------------------
# Design trees
# ---------------------------------------------------------------------------
def creature_node(g, name, level, abilities, resistances=(0,) * 7, size=0, ai_group=1, race=255, gender=255,
                  treasure=-1, speed=3.0, attack_speed=1.0, extra=None):
    creature = g.add("Creature")
    g.link(creature, 0, g.add("Name", name=key(name)))
    s, d, v, c, i = abilities
    g.link(creature, 1, g.add("Ability Scores", strength=s, dexterity=d, vitality=v, charisma=c, intelligence=i))
    names = ("frost", "fire", "electric", "acid", "poison", "disease", "magic")
    g.link(creature, 2, g.add("Resistances", **dict(zip(names, resistances))))
    additional = dict(level=level, type=1, size=size, experience=0, race=race, gender=gender, head=-1, hair=-1,
                      treasuretable=treasure, ai_group=ai_group)
    additional.update(extra or {})
    g.link(creature, 3, g.add("Additional", **additional))
    g.link(creature, 4, g.add("Movement", movementspeed=speed))
    g.link(creature, 5, g.add("Combat", attack_speed=attack_speed))
    return creature


def common_nodes(g, name, respawn=120, size=1.0, flags=("spawn_during_day", "spawn_during_night"), script=""):
    g.add("Render Skin", r=120, g=100, b=80)
    g.add("Render Hair", r=40, g=30, b=20)
    g.add("Creature Morale", morale=80)
    g.add("Death Visuals", entity=GEM, entity_animation=ANIMATION_PROP, creation_delay=0.25, life=3.0,
          camera_shake=0.5)
    g.add("Bestiary Data", image_file="textures\\kyr\\bestiary\\%s.dds" % name.replace("\\", "_"),
          description_file=key(name + "_description"))
    data = dict((f, True) for f in flags)
    data.update(awareness_radius=18.0, activation_radius=12.0, respawn_rate=respawn,
                script_when_dead=script, size=size, use_items=True, bleeds=True)
    g.add("Creature Data", **data)


def melee_attack(g, low, high, cooldown=0):
    return g.add("Creature Attack", min_damage=low, max_damage=high, radius_min=0.0, radius_max=3.5, chance=70,
                 timeout=0.8, require_faith=0, ranged=False, target=0, condition_1=0, condition_2=0, condition_3=0,
                 cooldown=cooldown, cooldown_time=4000.0)


def sound(g, path, low=20000, high=24000):
    return g.add("Sound", filename=path, frequency_min=low, frequency_max=high, volume_min=0.6, volume_max=0.9)


def chain(g, nodes):
    """Links each node to the next through link 0; gives the first."""
    for a, b in zip(nodes, nodes[1:]):
        g.link(a, 0, b)
    return nodes[0]


def visuals(g, missile=None, explosions=(), target_waves=(), caster_waves=(), decals=(), spawn=None,
            sounds=(HUM, None), debris="", impact=GEM):
    texts = dict(hands=GEM, casting=ENTITY, casting_animation=ANIMATION_PROP, missile=missile or "", decals=debris,
                 ward="", target_animation=ANIMATION_PROP, target=impact)
    if spawn:
        texts.update(spawn=ENTITY, spawn_animation=ANIMATION_PROP, spawn_creature=spawn, spawn_min=1, spawn_max=2)
    v = g.add("Attack Visuals", **texts)
    if decals:
        g.link(v, 0, chain(g, [g.add("Decals", min_decals=a, max_decals=b, min_radius=0.5, max_radius=1.5)
                               for a, b in decals]))
    if missile:
        g.link(v, 1, g.add("Missile", offset_x=0.0, offset_y=1.2, offset_z=0.4, creation_delay=0.3, life=4.0,
                           maneuverability=90.0, speed=14.0, camera_shake=0.2))
    if explosions:
        g.link(v, 2, chain(g, [g.add("Explosion", type=t, num_sprites_min=4, num_sprites_max=9, size_min=0.5,
                                     size_max=1.5, life_min=0.4, life_max=0.9, vert_offset_min=0.0,
                                     vert_offset_max=0.5) for t in explosions]))
    for link, waves in ((3, target_waves), (4, caster_waves)):
        if waves:
            g.link(v, link, chain(g, [g.add("Shockwave", type=t, num_waves_min=1, num_waves_max=3, min_radius=0.5,
                                            max_radius=4.0, time_min=0.3, time_max=0.8, vert_offset_min=0.0,
                                            vert_offset_max=0.2) for t in waves]))
    for link, path in zip((5, 6), sounds):
        if path:
            g.link(v, link, sound(g, path))
    return v


def special(g, attack, slot, name, icon, chance, effects, visual=None, duration=5.0):
    s = g.add("Special Attack", attack_name=key(name), attack_icon=icon, duration=duration, flag_affectsgroup=False,
              flag_affectsradius=slot == 1, affects_group=0, affects_radius=4.0, chance=chance)
    for i, (kind, param, damage) in enumerate(effects):
        g.link(s, i, g.add("Attack Effect", effect_type=kind, param=param, damage_type=damage))
    if visual is not None:
        g.link(s, 5, visual)
    g.link(attack, slot, s)
    return s


def items(g, creature, kinds):
    first = chain(g, [g.add("Item", type=t, racematerial=0, variation=0, specialmodifier=0, setmodifier=0)
                      for t in kinds])
    g.link(creature, 6, first)


# ---------------------------------------------------------------------------
# Animation trees
# ---------------------------------------------------------------------------
def animation(g, kind_tag="", path=ANIMATION, speed=1.0, sounds=()):
    a = g.add("Animation", animation=path, speed=speed, tag=kind_tag)
    if sounds:
        nodes = []
        for i, (first, second) in enumerate(sounds):
            args = dict(sound=first, percentage=0.2 + 0.1 * i, offset=0.0)
            if second:
                args.update(sound2=second, percentage2=0.6, offset2=0.05)
            nodes.append(g.add("Sound2" if second else "Sound", **args))
        g.link(a, 1, chain(g, nodes))
    return a


def variants(g, count, **args):
    return chain(g, [animation(g, **args) for _ in range(count)])


def full_animation_tree():
    """Every group of the animation tree, with variants and sounds."""
    g = Graph()
    root = g.add("Creature Animations")
    movement = g.add("Movement Animations")
    for i in range(10):
        g.link(movement, i, animation(g, speed=1.0 + 0.1 * i))
    g.link(movement, 10, animation(g, path=ANIMATION_PROP))
    g.link(root, 0, movement)
    combat = g.add("Combat Animations")
    g.link(combat, 0, variants(g, 2, sounds=[(HUM, None), (CLICK, HOVER)]))
    for i in range(1, 13, 3):
        g.link(combat, i, animation(g, kind_tag="heavy" if i == 4 else ""))
    g.link(root, 1, combat)
    idle = g.add("Combat Idle Animations")
    for i in range(0, 8, 2):
        g.link(idle, i, animation(g))
    g.link(root, 2, idle)
    g.link(root, 3, animation(g, path=ANIMATION_PROP, sounds=[(CLICK, None)]))
    interaction = g.add("Interaction Animations")
    g.link(interaction, 0, animation(g))
    g.link(interaction, 1, animation(g, path=ANIMATION_PROP))
    g.link(root, 4, interaction)
    action = g.add("Action Animations")
    for i in range(8):
        g.link(action, i, animation(g))
    g.link(root, 5, action)
    g.link(root, 6, animation(g, sounds=[(HUM, None)]))
    g.link(root, 7, variants(g, 3, kind_tag="calm"))
    g.link(root, 8, animation(g, path=ANIMATION_PROP))
    return g


def small_animation_tree(sounds=()):
    g = Graph()
    root = g.add("Creature Animations")
    g.link(root, 0, animation(g))
    g.link(root, 1, variants(g, 2, sounds=sounds))
    g.link(root, 2, animation(g))
    g.link(root, 3, animation(g, path=ANIMATION_PROP))
    g.link(root, 6, animation(g))
    g.link(root, 7, animation(g))
    return g


def borrowed_animation_tree(path):
    g = Graph()
    g.add("Load From Creature File", file=GAME_FOLDER + path)
    return g


# ---------------------------------------------------------------------------
# Destruction trees
# ---------------------------------------------------------------------------
def destruction_tree(parts=((PART, 0), (PART, 1)), entity=ENTITY):
    g = Graph()
    creature = g.add("Creature", entity=entity)
    for path, kind in parts:
        g.link(g.add("Detachable Part", entity=path, type=kind), 0, creature)
    g.add("Melee Death Description", num_parts_min=2, num_parts_max=4, time_to_expire_min=6.0,
          time_to_expire_max=9.0, speed_randomness=0.5, speed_min=3.0, speed_max=8.0)
    g.add("Spell Death Description", num_parts_min=3, num_parts_max=6, time_to_expire_min=8.0,
          time_to_expire_max=12.0, speed_randomness=0.9, speed_min=6.0, speed_max=14.0)
    return g


def logic_graph():
    """A logic graph as the editor writes one; the game reads past it."""
    g = Graph()
    g.link(g.add("Condition", state=0, kind=5), 0, g.add("Action", action=1, param=1))
    return g


# ---------------------------------------------------------------------------
# The samples
# ---------------------------------------------------------------------------
def black_widow_young():
    g = Graph()
    c = creature_node(g, "black_widow_young", 3, (12, 14, 11, 4, 6), resistances=(0, 0, 0, 10, 40, 10, 0))
    items(g, c, [0, 5, 7, 18])
    common_nodes(g, "black_widow_young", size=0.8)
    a = melee_attack(g, 4, 9)
    special(g, a, 0, "black_widow_poison_bite", 12, 30, [(7, 3, 4)], visuals(g, sounds=(CLICK, HOVER)))
    melee_attack(g, 2, 5)
    return g, full_animation_tree(), destruction_tree()


def fire_zombie():
    g = Graph()
    creature_node(g, "fire_zombie", 6, (14, 8, 13, 2, 9), resistances=(-20, 60, 0, 0, 30, 50, 0), size=2)
    common_nodes(g, "fire_zombie", flags=("spawn_during_night",))
    a = g.add("Creature Attack", min_damage=6, max_damage=12, radius_min=4.0, radius_max=18.0, chance=60, timeout=1.5,
              require_faith=5, ranged=True, target=1, condition_1=0, condition_2=0, condition_3=0, cooldown=2,
              cooldown_time=6000.0)
    v = visuals(g, missile=GEM, explosions=(1, 3, 4), target_waves=(0, 2), caster_waves=(5,), decals=((1, 3), (2, 5)))
    special(g, a, 0, "fire_zombie_fireball", 20, 100, [(0, 8, 1), (9, 2, 1)], v)
    melee_attack(g, 3, 6)
    return g, full_animation_tree(), destruction_tree(parts=((PART, 2),))


def crumbling_zombie():
    g = Graph()
    creature_node(g, "crumbling_zombie", 4, (11, 6, 12, 2, 6), resistances=(0, 10, 0, 0, 30, 50, 0), size=1)
    common_nodes(g, "crumbling_zombie", respawn=300)
    melee_attack(g, 3, 7)
    return g, borrowed_animation_tree("zombie\\fire_zombie.creature"), destruction_tree(parts=((PART, 0),) * 3)


def kolpia():
    g = Graph()
    creature_node(g, "kolpia", 9, (8, 10, 10, 12, 16), resistances=(20, 20, 40, 0, 0, 0, 50), size=3,
                  extra=dict(levels_per_diff=2))
    common_nodes(g, "kolpia", flags=("spawn_during_day", "spawn_during_night", "not_visible_on_minimap"))
    g.link(g.add("Creature Effects", effect_name=key("kolpia_aura"), effect_icon=33, duration=30.0,
                 flag_affectsgroup=True, flag_affectsradius=True, affects_group=2, affects_radius=6.0), 0,
           g.add("Creature Effect", effect_type=16, param=5))
    a = g.add("Creature Attack", min_damage=8, max_damage=15, radius_min=2.0, radius_max=14.0, chance=80, timeout=2.0,
              require_faith=12, ranged=True, target=1, condition_1=1, condition_2=0, condition_3=0, cooldown=5,
              cooldown_time=9000.0)
    special(g, a, 0, "kolpia_frost_bolt", 41, 70, [(1, 6, 2)],
            visuals(g, missile=GEM, explosions=(2,), target_waves=(1,), sounds=(HUM, CLICK)))
    special(g, a, 1, "kolpia_lightning", 42, 40, [(3, 9, 3), (12, 2, 0)],
            visuals(g, caster_waves=(3, 4), decals=((2, 4),), sounds=(CLICK, HOVER)))
    special(g, a, 2, "kolpia_summon", 43, 15, [], visuals(g, spawn=GAME_FOLDER + "spiders\\black_widow\\young_a.creature"))
    return g, small_animation_tree(sounds=[(HUM, CLICK), (HOVER, None)]), destruction_tree()


def simple(name, level, abilities, attack, size=0, ai_group=1, parts=((PART, 0),), item_kinds=()):
    def make():
        g = Graph()
        c = creature_node(g, name, level, abilities, size=size, ai_group=ai_group)
        if item_kinds:
            items(g, c, list(item_kinds))
        common_nodes(g, name)
        melee_attack(g, *attack)
        return g, small_animation_tree(), destruction_tree(parts=parts)
    return make


# ---------------------------------------------------------------------------
# Combat creatures: weighted special attacks with requirements, a missile
# caster with debris, impact, explosions and shockwaves, a self-buffer, a
# summoner and a creature that loses parts
# ---------------------------------------------------------------------------
MISSILE = "entities\\kyr\\spells\\path_of_pain\\strands_of_shadow\\missile.entity"
DEBRIS = "entities\\kyr\\spells\\debris_a.entity"
IMPACT = "entities\\kyr\\spells\\impact_a.entity"


def special_attack(g, low, high, chance, radius=(0.0, 3.5), faith=0, ranged=False, target=0, conditions=(0, 0, 0),
                   cooldown=0, cooldown_time=0.0, timeout=1.0):
    return g.add("Creature Attack", min_damage=low, max_damage=high, radius_min=radius[0], radius_max=radius[1],
                 chance=chance, timeout=timeout, require_faith=faith, ranged=ranged, target=target,
                 condition_1=conditions[0], condition_2=conditions[1], condition_3=conditions[2], cooldown=cooldown,
                 cooldown_time=cooldown_time)


def marauder():
    """Melee: a day strike and a night strike of weights 30 and 10, the night
    one only while the marauder still has half its health."""
    g = Graph()
    creature_node(g, "combat_marauder", 4, (14, 12, 12, 4, 5), size=2, speed=3.0, attack_speed=1.5)
    common_nodes(g, "combat_marauder")
    day = special_attack(g, 4, 9, 30, conditions=(13, 0, 0), cooldown=1, cooldown_time=3.0)
    special(g, day, 0, "combat_marauder_strike", 10, 100, [(0, 4, 0)], visuals(g, impact=IMPACT))
    night = special_attack(g, 6, 12, 10, conditions=(14, 5, 0), cooldown=2, cooldown_time=5.0)
    special(g, night, 0, "combat_marauder_night_strike", 11, 60, [(7, 2, 4)], visuals(g, impact=IMPACT))
    return g, small_animation_tree(), destruction_tree()


def shade_caster():
    """A missile with debris, an impact entity, explosions and shockwaves."""
    g = Graph()
    creature_node(g, "combat_shade_caster", 5, (8, 10, 10, 10, 16), size=1)
    common_nodes(g, "combat_shade_caster")
    bolt = special_attack(g, 5, 10, 60, radius=(3.0, 16.0), faith=4, ranged=True, cooldown=3, cooldown_time=2.5)
    v = visuals(g, missile=MISSILE, explosions=(2, 12), target_waves=(1, 9), caster_waves=(0,), debris=DEBRIS,
                impact=IMPACT)
    special(g, bolt, 0, "combat_shade_bolt", 21, 100, [(1, 6, 2)], v)
    melee_attack(g, 2, 4)
    return g, small_animation_tree(), destruction_tree()


def war_priest():
    """Heals itself once wounded."""
    g = Graph()
    creature_node(g, "combat_war_priest", 6, (12, 9, 14, 12, 12), size=2)
    common_nodes(g, "combat_war_priest")
    heal = special_attack(g, 0, 0, 50, faith=6, target=1, conditions=(2, 0, 0), cooldown=4, cooldown_time=8.0)
    special(g, heal, 0, "combat_war_priest_mending", 30, 100, [(9, 12, 0)], visuals(g, caster_waves=(4,)))
    melee_attack(g, 3, 7)
    return g, small_animation_tree(), destruction_tree()


def summoner():
    """Calls one or two forest wolves."""
    g = Graph()
    creature_node(g, "combat_summoner", 7, (8, 10, 11, 14, 15), size=1)
    common_nodes(g, "combat_summoner")
    call = special_attack(g, 0, 0, 20, radius=(0.0, 15.0), faith=10, target=1, cooldown=5, cooldown_time=20.0)
    special(g, call, 0, "combat_summoner_call", 40, 100, [],
            visuals(g, spawn=GAME_FOLDER + "forest_wolf\\male_a.creature"))
    melee_attack(g, 2, 5)
    return g, small_animation_tree(), destruction_tree()


def bone_golem():
    """Sheds parts when hit and when it dies."""
    g = Graph()
    creature_node(g, "combat_bone_golem", 8, (18, 6, 16, 2, 2), size=4)
    common_nodes(g, "combat_bone_golem")
    melee_attack(g, 6, 13)
    return g, small_animation_tree(), destruction_tree(parts=((PART, 0), (GEM, 0), (PART, 1)))


CREATURES = [
    ("spiders\\black_widow\\young_a.creature", black_widow_young),
    ("zombie\\fire_zombie.creature", fire_zombie),
    ("zombie\\crumbling_zombie.creature", crumbling_zombie),
    ("kolpia\\kolpia.creature", kolpia),
    ("forest_wolf\\male_a.creature", simple("forest_wolf_male", 2, (10, 13, 9, 3, 4), (2, 5), size=1)),
    # The player house's wolf pack: the same wolf on the player's side.
    ("forest_wolf\\male_a_friendly.creature",
     simple("forest_wolf_male", 2, (10, 13, 9, 3, 4), (2, 5), size=1, ai_group=0)),
    ("bear\\brown\\male_a.creature", simple("brown_bear_male", 7, (18, 8, 16, 3, 3), (7, 14), size=4)),
    ("fire_elemental\\fire_elemental_a.creature",
     simple("fire_elemental", 10, (15, 12, 14, 6, 12), (9, 16), size=3, parts=((GEM, 1), (PART, 2)))),
    ("varr\\varr\\male_a.creature", simple("varr_male", 5, (13, 11, 12, 8, 9), (4, 8), size=2, item_kinds=(1, 3))),
    ("combat\\marauder.creature", marauder),
    ("combat\\shade_caster.creature", shade_caster),
    ("combat\\war_priest.creature", war_priest),
    ("combat\\summoner.creature", summoner),
    ("combat\\bone_golem.creature", bone_golem),
    # What the developer console spawns and turns the player into.
    ("skittler\\skittler\\adult_a.creature", simple("skittler_adult", 3, (9, 15, 8, 3, 4), (2, 4))),
    ("bezharal\\bezharal_a.creature", simple("bezharal", 8, (16, 9, 15, 5, 7), (6, 11), size=3)),
    ("spider_queen\\spider_queen_a.creature",
     simple("spider_queen", 12, (17, 14, 16, 6, 10), (8, 15), size=4, item_kinds=(0, 7))),
]


# ---------------------------------------------------------------------------
# Character templates and the animation-state creature (outside level_a)
# ---------------------------------------------------------------------------
CHARACTER_TEMPLATES = "entities\\kyr\\characters\\templates\\"


def character_template(gender):
    """The templates the game makes characters from: a human of the gender
    with head and hair 0, on the character template entity."""
    def make():
        g = Graph()
        creature_node(g, "character_%s" % gender, 1, (10, 10, 10, 10, 10), ai_group=0, race=0,
                      gender=0 if gender == "male" else 1, extra=dict(head=0, hair=0))
        common_nodes(g, "character_%s" % gender)
        melee_attack(g, 1, 3)
        entity = CHARACTER_TEMPLATES + "%s_normal.entity" % gender
        return g, small_animation_tree(), character_destruction(entity)
    return make


def character_destruction(entity):
    g = Graph()
    g.add("Creature", entity=entity)
    return g


def state(name):
    return "animations\\kyr\\states\\%s.animation" % name


def state_animation(g, name, sounds=()):
    """An animation of the state's own set; sounds: (file, chance, delay)."""
    a = g.add("Animation", animation=state(name), speed=1.0, tag="")
    if sounds:
        g.link(a, 1, chain(g, [g.add("Sound", sound=f, percentage=c, offset=d) for f, c, d in sounds]))
    return a


def states_animation_tree():
    """Every state has a set of its own; the one-handed-sword and the
    two-weapon variants of attack and combat idle too. Idle and the sword
    attack have sounds with chances."""
    g = Graph()
    root = g.add("Creature Animations")
    movement = g.add("Movement Animations")
    g.link(movement, 0, state_animation(g, "landmovementnormal"))
    g.link(movement, 10, state_animation(g, "falling"))
    g.link(root, 0, movement)
    combat = g.add("Combat Animations")
    g.link(combat, 0, state_animation(g, "attack"))
    g.link(combat, 1, state_animation(g, "attack_1handedswords", sounds=[(CLICK, 0.5, 0.25)]))
    g.link(combat, 12, state_animation(g, "attack_dualwield"))
    g.link(root, 1, combat)
    idle = g.add("Combat Idle Animations")
    g.link(idle, 0, state_animation(g, "combatidle"))
    g.link(idle, 1, state_animation(g, "combatidle_1handedswords"))
    g.link(idle, 7, state_animation(g, "combatidle_dualwield"))
    g.link(root, 2, idle)
    g.link(root, 3, state_animation(g, "casting"))
    interaction = g.add("Interaction Animations")
    g.link(interaction, 0, state_animation(g, "onhit"))
    g.link(interaction, 1, state_animation(g, "knockdown"))
    g.link(root, 4, interaction)
    action = g.add("Action Animations")
    for i, name in enumerate(("taunt", "wave", "drink", "eat", "reston", "restoff", "readscroll", "idletalk")):
        g.link(action, i, state_animation(g, name))
    g.link(root, 5, action)
    g.link(root, 6, state_animation(g, "dying"))
    g.link(root, 7, state_animation(g, "idle", sounds=[(HUM, 0.3, 0.5)]))
    g.link(root, 8, state_animation(g, "activation"))
    return g


def animation_states():
    g = Graph()
    creature_node(g, "animation_states", 2, (10, 10, 10, 4, 4), ai_group=1)
    common_nodes(g, "animation_states", script="scripts\\tests\\counter.script")
    melee_attack(g, 2, 4)
    return g, states_animation_tree(), character_destruction(ENTITY)


def character_generation():
    """The creature the main menu's character preview starts from: the male
    template with an "idle" animation."""
    g = Graph()
    creature_node(g, "character_generation", 1, (10, 10, 10, 10, 10), ai_group=0, race=0, gender=0,
                  extra=dict(head=0, hair=0))
    common_nodes(g, "character_generation")
    melee_attack(g, 1, 3)
    idle = Graph()
    root = idle.add("Creature Animations")
    idle.link(root, 7, state_animation(idle, "idle"))
    return g, idle, character_destruction(CHARACTER_TEMPLATES + "male_normal.entity")


def lay_out(g, across=6, step_x=240, step_y=150):
    """Node positions for the designer's workspace ("panel_posx",
    "panel_posy"): rows of `across` nodes; the game reads past them."""
    for i, node in enumerate(g.nodes):
        node[1] += [("panel_posx", 20 + (i % across) * step_x), ("panel_posy", 20 + (i // across) * step_y)]
    return g


def editor_sample():
    """The creature designer's sample (see the module comment)."""
    g = Graph()
    c = creature_node(g, "editor_sample", 4, (12, 11, 13, 6, 7), resistances=(5, 10, 0, 0, 20, 0, 0),
                      extra=dict(levels_per_diff=1))
    items(g, c, [0, 5])
    common_nodes(g, "editor_sample")
    effect = g.add("Creature Effects", effect_name=key("editor_sample_aura"), effect_icon=70, duration=6.0,
                   flag_affectsgroup=False, flag_affectsradius=True, affects_group=0, affects_radius=5.0)
    g.link(effect, 0, g.add("Creature Effect", effect_type=3, param=2))
    a = melee_attack(g, 3, 7)
    special(g, a, 0, "editor_sample_strike", 133, 25, [(7, 2, 4)],
            visuals(g, missile=ENTITY, explosions=(1,), target_waves=(2,), decals=((1, 2),)))
    anim = Graph()
    root = anim.add("Creature Animations")
    anim.link(root, 0, animation(anim))
    idle = anim.add("Animation", animation=ANIMATION, speed=1.0, tag="")
    anim.link(idle, 1, anim.add("Sound2", sound=HUM, percentage=1.0, offset=0.0, sound2=CLICK, percentage2=0.0,
                                offset2=0.1))
    anim.link(root, 7, idle)
    old = anim.add("Animation", animation=ANIMATION_PROP, speed=1.0, tag="", sound=HOVER, percentage=0.5)
    anim.link(old, 0, None)
    anim.link(root, 6, old)
    logic = Graph()
    state = logic.add("State", state=0)
    condition = logic.add("Condition", state=0, kind=5)
    logic.link(state, 0, condition)
    logic.link(condition, 0, logic.add("Action", action=1, param=1))
    return lay_out(g), lay_out(anim), lay_out(destruction_tree(entity=EDITOR_SAMPLE_BODY)), lay_out(logic)


OTHER_CREATURES = [
    ("templates\\character_generation.creature", character_generation),
    ("templates\\male_normal.creature", character_template("male")),
    ("templates\\female_normal.creature", character_template("female")),
    ("tests\\animation_states.creature", animation_states),
    ("level_a\\tests\\editor_sample.creature", editor_sample),
    # The world editor's AI tool: its default creature file for agents and
    # emitters, and the zone marker (emitters placed with it get a creature
    # of the sector's zone).
    ("moesmin_a.creature", simple("moesmin_a", 4, (12, 10, 11, 5, 6), (3, 6), size=1)),
    ("-.creature", simple("zone_marker", 1, (5, 5, 5, 5, 5), (1, 2))),
    # The developer console's transmutation into a fire zombie.
    ("level_a\\npcs\\transmutations\\fire_zombie.creature", fire_zombie),
]


def creature_text(design, animations, destruction, logic=None):
    lines = ["{"]
    for word, graph in (("adddesign:", design), ("addlogic:", logic or logic_graph()), ("addanimtree:", animations),
                        ("adddestructiontree:", destruction)):
        lines += ["\t" + word, "\t{", "\t\taddgraph:"]
        lines += ["\t\t" + line for line in graph.text().split("\r\n") if line]
        lines.append("\t}")
    lines.append("}")
    return b"\xff\xfe" + ("\r\n".join(lines) + "\r\n").encode("utf-16-le")


def files():
    """{path under data/: bytes} of every file the script owns."""
    out = {}
    for path, make in CREATURES:
        out[os.path.join(*FOLDER, *path.split("\\"))] = creature_text(*make())
    for path, make in OTHER_CREATURES:
        out[os.path.join(*FOLDER[:3], *path.split("\\"))] = creature_text(*make())
    return out


def main(argv):
    made = files()
    if len(argv) > 1 and argv[1] == "--check":
        faults = [p for p, data in sorted(made.items())
                  if not os.path.exists(os.path.join(ROOT, p)) or open(os.path.join(ROOT, p), "rb").read() != data]
        for p in faults:
            print("data/%s differs from a fresh run of tools/make_creatures.py" % p.replace(os.sep, "/"))
        return 1 if faults else 0
    for p, data in sorted(made.items()):
        full = os.path.join(ROOT, p)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
