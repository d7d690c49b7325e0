#!/usr/bin/env python3
"""Writes the sample entity graphs of data/entities/ and the gizmo model they
use (data/models/entities/pivot_box.model, the editor box with one position
gizmo and one axis gizmo), and the spell table's visuals (SPELL_ROWS: the
entities and casting animations; tools/make_world_render_content.py writes
their aura materials from the same table). Run from the repository root:
    python3 tools/make_sample_entities.py
"""
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
DATA = os.path.join(ROOT, "data")


class Graph:
    def __init__(self):
        self.nodes = []

    def node(self, name, links=(), **args):
        """links: (target, sub-link) pairs; args: name -> value (float, int,
        bool or str; a bool is written as "bool", an int as "int")."""
        self.nodes.append((name, list(links), args))
        return len(self.nodes) - 1

    def text(self):
        out = ["{"]
        for name, links, args in self.nodes:
            out += ["\taddnode:", "\t{"]
            out += ["\t\taddlink: %d %d" % l for l in links]
            out += ["\t\taddnodedata:", "\t\t{", "\t\t\tname: %s" % name, "\t\t\targuments: %d" % len(args)]
            for key, value in args.items():
                if isinstance(value, bool):
                    kind, data = "bool", "1" if value else "0"
                elif isinstance(value, int):
                    kind, data = "int", str(value)
                elif isinstance(value, float):
                    kind, data = "float", "%f" % value
                else:
                    kind, data = "char", value
                out += ["\t\t\taddarg:", "\t\t\t{", "\t\t\t\tsetname: %s" % key, "\t\t\t\tsettype: %s" % kind,
                        "\t\t\t\tsetdata: %s" % data, "\t\t\t\tadduserdata: -1", "\t\t\t\tadduserparam: -1",
                        "\t\t\t}"]
            out += ["\t\t}", "\t}"]
        out.append("}")
        return "\r\n".join(out) + "\r\n"

    def write(self, name):
        path = os.path.join(DATA, "entities", *name.split("\\"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", newline="") as f:
            f.write(self.text())


def axes(x, y, z):
    return dict(vs_position_x=float(x), vs_position_y=float(y), vs_position_z=float(z), vs_right_x=1.0,
                vs_right_y=0.0, vs_right_z=0.0, vs_up_x=0.0, vs_up_y=1.0, vs_up_z=0.0, vs_front_x=0.0,
                vs_front_y=0.0, vs_front_z=1.0)


def pivot_model():
    with open(os.path.join(DATA, "models", "editor", "box.model"), "rb") as f:
        text = f.read().decode("utf-16")
    end = text.rstrip().rfind("}")
    gizmos = "\taddposgizmo: 0.000000 0.500000 0.000000\r\n\taddaxisgizmo: 1.000000 0.000000 5.000000 " \
             "0.000000 0.000000 1.000000\r\n"
    text = text[:end] + gizmos + text[end:]
    with open(os.path.join(DATA, "models", "entities", "pivot_box.model"), "wb") as f:
        f.write(text.encode("utf-16"))


def prop():
    g = Graph()
    root = g.node("Scene Root", scriptfile="")
    body = g.node("Entity", [(root, 0)], nodename="prop", **axes(0, 0, 0))
    box = g.node("Mesh", [(body, 0)], modelfile="models\\editor\\box.model", nodename="body", streaming_priority=2)
    params = g.node("Additional Mesh Parameters", [(box, 0)], mat_0_visible=True)
    g.node("Color", [(params, 0)], r=1.0, g=0.5, b=0.25)
    g.node("Mesh", [(body, 0)], modelfile="models\\editor\\sphere.model", nodename="knob")
    hand = g.node("Entity", [(body, 0)], nodename="hand", **axes(3, 0, 0))
    g.node("Mesh Offset", [(hand, 0)], modelfile="models\\entities\\pivot_box.model", offset=0)
    pivot = g.node("Pivot From Mesh Axis", [(body, 0)], nodename="hinge")
    g.node("Mesh", [(pivot, 0)], modelfile="models\\entities\\pivot_box.model", nodename="door")
    g.node("Composite Object", [(body, 0)], compositefile="entities\\part.entity")
    g.write("prop.entity")


def part():
    g = Graph()
    root = g.node("Scene Root")
    e = g.node("Entity, Angular", [(root, 0)], nodename="part", vs_position_x=-3.0, angle_y=90.0)
    g.node("Mesh", [(e, 0)], modelfile="models\\editor\\box.model", nodename="partmesh")
    g.write("part.entity")


def gem():
    g = Graph()
    root = g.node("Scene Root")
    e = g.node("Entity", [(root, 0)], nodename="gem", **axes(0, 2, 0))
    g.node("Mesh", [(e, 0)], modelfile="models\\editor\\sphere.model", nodename="gemmesh")
    g.write("gem.entity")


def attachments():
    g = Graph()
    category = g.node("Category", title="props")
    g.node("Attachment", [(category, 0)], entity="entities\\gem.entity", parent="hand")
    g.node("Attachment", [(category, 0)], entity="entities\\part.entity", parent="hand")
    g.write("prop.attachment")
    g = Graph()
    g.node("Attachment", attachment="entities\\prop.attachment")
    g.write("prop.animatedentity")


CHARACTERS = "kyr\\characters\\"
# The bones of the character templates and where they sit under the body.
BONES = [("head", (0, 2, 0)), ("back_r", (-0.5, 1, -1)), ("back_l", (0.5, 1, -1)), ("weapon_l", (-1.5, 0, 0)),
         ("arm_l_hand", (-1.5, -0.5, 0)), ("arm_r_hand", (1.5, -0.5, 0)), ("spell_l_hand", (-1.5, -0.5, 0.5)),
         ("spell_r_hand", (1.5, -0.5, 0.5))]


def body_with_parts(height, mesh_name, parts):
    """A "body" entity `height` above the root with the box as its mesh and
    the named parts (name, place) below it."""
    g = Graph()
    root = g.node("Scene Root", scriptfile="")
    body = g.node("Entity", [(root, 0)], nodename="body", **axes(0, height, 0))
    g.node("Mesh", [(body, 0)], modelfile="models\\editor\\box.model", nodename=mesh_name)
    for name, (x, y, z) in parts:
        g.node("Entity", [(body, 0)], nodename=name, **axes(x, y, z))
    return g


def character_templates():
    """The male and female character templates: a body box and the bones
    that heads, hair and items hang on."""
    for gender in ("male", "female"):
        body_with_parts(1, "bodymesh", BONES).write(CHARACTERS + "templates\\%s_normal.entity" % gender)


def character_parts():
    """A few heads (a sphere on the bone), hair (a box above the head) and
    the attachment of the first one-handed sword."""
    heads = ["human\\male\\head\\normal\\head_a_a", "human\\male\\head\\normal\\head_b_b",
             "human\\female\\head\\normal\\head_a", "human\\female\\head\\normal\\head_ab",
             "danian\\male\\head\\normal\\head_a", "elf\\female\\head\\normal\\head_ab",
             "undead\\skeleton\\head"]
    for path in heads:
        g = Graph()
        root = g.node("Scene Root")
        e = g.node("Entity", [(root, 0)], nodename="headpart", **axes(0, 0, 0))
        g.node("Mesh", [(e, 0)], modelfile="models\\editor\\sphere.model", nodename="headmesh")
        g.write(CHARACTERS + path + ".entity")
    for path in ("human\\male\\hair\\hair_a", "human\\male\\hair\\hair_b", "human\\female\\hair\\hair_h",
                 "elf\\female\\hair\\hair_a"):
        g = Graph()
        root = g.node("Scene Root")
        e = g.node("Entity", [(root, 0)], nodename="hairpart", **axes(0, 1.5, 0))
        g.node("Mesh", [(e, 0)], modelfile="models\\editor\\box.model", nodename="hairmesh")
        g.write(CHARACTERS + path + ".entity")
    g = Graph()
    root = g.node("Scene Root")
    e = g.node("Entity", [(root, 0)], nodename="sword", **axes(0, -1, 0))
    g.node("Mesh", [(e, 0)], modelfile="models\\editor\\box.model", nodename="blade")
    g.write("kyr\\items\\weapons\\sword_a.entity")
    for gender in ("male", "female"):
        g = Graph()
        category = g.node("Category", title="weapon")
        g.node("Attachment", [(category, 0)], entity="entities\\kyr\\items\\weapons\\sword_a.entity",
               parent="arm_r_hand")
        g.write("kyr\\items\\1handedswords_0_%s.attachment" % gender)


# The animation states of a creature; each gets a set of its own whose
# length (1 + 0.25 x its number) tells the tests which one plays.
STATE_ANIMATIONS = ["idle", "landmovementnormal", "dying", "attack", "combatidle", "casting", "activation", "onhit",
                    "falling", "knockdown", "idletalk", "taunt", "wave", "drink", "eat", "reston", "restoff",
                    "readscroll", "attack_1handedswords", "attack_dualwield", "combatidle_1handedswords",
                    "combatidle_dualwield"]


def state_animations():
    for i, name in enumerate(STATE_ANIMATIONS):
        out = ["{", "\tsetlength: %f" % (1.0 + 0.25 * i), "}"]
        path = os.path.join(DATA, "animations", "kyr", "states", name + ".animation")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", newline="") as f:
            f.write("\r\n".join(out) + "\r\n")


def animation():
    write_animation("prop.animation", 2.0,
                    [("prop", [("position_x", [(0.0, 0.0), (2.0, 2.0)]), ("position_y", [(0.0, 0.0), (2.0, 0.0)]),
                               ("position_z", [(0.0, 0.0), (2.0, 0.0)])]),
                     ("body", [("scale", [(0.0, 1.0), (2.0, 1.5)])])])


LEVER_PARTS = [("lever_base", (0, 0, 0), "models\\editor\\box.model"),
               ("lever_arm", (0, 1, 0), "models\\editor\\box.model"),
               ("lever_knob", (0, 2, 0), "models\\editor\\sphere.model")]


def level_a_lever():
    """The sample level's lever (entities/kyr/level_a/lever.entity): three
    entities side by side under the root, which the level chains as one
    instance, each with a glow effect, and its animation (animations/kyr/level_a/lever.animation),
    which moves the arm 2 m along x in 2 s and lifts the knob 1 m."""
    g = Graph()
    root = g.node("Scene Root", scriptfile="")
    for name, position, model in LEVER_PARTS:
        e = g.node("Entity", [(root, 0)], nodename=name, **axes(*position))
        g.node("Mesh", [(e, 0)], modelfile=model, nodename=name + "_mesh")
        g.node("Effect", [(e, 0)], effectfile="effects\\fire.effect", nodename=name + "_glow")
    g.write("kyr\\level_a\\lever.entity")
    write_animation("kyr\\level_a\\lever.animation", 2.0,
                    [("lever_arm", [("position_x", [(0.0, 0.0), (2.0, 2.0)]), ("position_y", [(0.0, 1.0), (2.0, 1.0)]),
                                    ("position_z", [(0.0, 0.0), (2.0, 0.0)])]),
                     ("lever_knob", [("position_x", [(0.0, 0.0), (2.0, 0.0)]), ("position_y", [(0.0, 2.0), (2.0, 3.0)]),
                                     ("position_z", [(0.0, 0.0), (2.0, 0.0)])])])


def level_a_lamp():
    """The sample level's lamp (entities/kyr/level_a/lamp.entity): one entity
    whose components the entity nodes reach by name: the effect "fx", the
    light "lamp" (patch 2), the mesh "body" (material set 0) and the physics
    sphere "phys"."""
    g = Graph()
    root = g.node("Scene Root", scriptfile="")
    e = g.node("Entity", [(root, 0)], nodename="lamp_post", **axes(0, 0, 0))
    g.node("Mesh", [(e, 0)], modelfile="models\\editor\\box.model", nodename="body", materialsetindex=0)
    g.node("Light", [(e, 0)], radius=4.0, time=1.0, patch=2, nodename="lamp")
    g.node("Effect", [(e, 0)], effectfile="effects\\fire.effect", nodename="fx")
    g.node("Physics Sphere", [(e, 0)], radius=0.5, nodename="phys")
    g.write("kyr\\level_a\\lamp.entity")


def level_a_crate():
    """The sample level's crate (entities/kyr/level_a/crate.entity): a box
    with its lid as the child entity "detach", the part Entity_Destroy breaks
    off."""
    g = Graph()
    root = g.node("Scene Root", scriptfile="")
    e = g.node("Entity", [(root, 0)], nodename="crate", **axes(0, 0, 0))
    g.node("Mesh", [(e, 0)], modelfile="models\\editor\\box.model", nodename="crate_mesh")
    lid = g.node("Entity", [(e, 0)], nodename="detach", **axes(0, 1, 0))
    g.node("Mesh", [(lid, 0)], modelfile="models\\editor\\box.model", nodename="lid")
    g.write("kyr\\level_a\\crate.entity")


# The boxes the door's script drops beside the player when its lock
# answers (tools/make_sample_scripts.py, door_nodes): yellow for
# "Success", magenta for "Failed".
LOCK_MARKERS = [("lock_opened", (1.0, 1.0, 0.0)), ("lock_refused", (1.0, 0.0, 1.0))]


def level_a_lock_markers():
    """The door's two answer boxes (entities/kyr/level_a/lock_opened.entity
    and lock_refused.entity: a 1 m box of its colour each) and the
    one-second animation they are made with
    (animations/kyr/level_a/lock_marker.animation)."""
    for name, (r, gr, b) in LOCK_MARKERS:
        g = Graph()
        root = g.node("Scene Root", scriptfile="")
        e = g.node("Entity", [(root, 0)], nodename=name, **axes(0, 0, 0))
        mesh = g.node("Mesh", [(e, 0)], modelfile="models\\editor\\box.model", nodename=name + "_mesh")
        params = g.node("Additional Mesh Parameters", [(mesh, 0)], mat_0_visible=True)
        g.node("Color", [(params, 0)], r=r, g=gr, b=b)
        g.write("kyr\\level_a\\%s.entity" % name)
    write_animation("kyr\\level_a\\lock_marker.animation", 1.0, [])


def level_a_decal():
    """The decal the crate's script scatters (entities/kyr/level_a/decal.entity):
    a small sphere."""
    g = Graph()
    root = g.node("Scene Root")
    e = g.node("Entity", [(root, 0)], nodename="decal", **axes(0, 0, 0))
    g.node("Mesh", [(e, 0)], modelfile="models\\editor\\sphere.model", nodename="decalmesh")
    g.write("kyr\\level_a\\decal.entity")


def dungeon_pieces():
    """The dungeon layout's pieces (entities/kyr/dungeons/human_a/): the
    ceiling laid over every dark cell and the wall put towards it, each one
    box of the editor's models."""
    for name in ("ceiling_a", "wall_a"):
        g = Graph()
        root = g.node("Scene Root", scriptfile="")
        e = g.node("Entity", [(root, 0)], nodename=name, **axes(0, 0, 0))
        g.node("Mesh", [(e, 0)], modelfile="models\\editor\\box.model", nodename=name + "_mesh")
        g.write("kyr\\dungeons\\human_a\\%s.entity" % name)


def entity_sets():
    """The sample entity set (entities/sets/sample.entityset): three members
    linked to the "Entity Set" node, with their places in the editor's node
    workspace (the members in a column left of the set)."""
    g = Graph()
    root = g.node("Entity Set", panel_posx=360, panel_posy=120)
    for row, (path, radius) in enumerate((("entities\\box.entity", 1.0), ("entities\\gem.entity", 0.5),
                                          ("entities\\kyr\\level_a\\crate.entity", 1.5))):
        g.node("Entity", [(root, 0)], entity_file=path, min_terrain_angle=0.0, max_terrain_angle=1.0,
               can_intersect=False, radius=radius, panel_posx=20, panel_posy=20 + 150 * row)
    g.write("sets\\sample.entityset")


def combat_entities():
    """The default missile of creature spells, and the debris and impact
    entities of the combat creatures' missiles: a small sphere each."""
    for path, node, y in (("kyr\\spells\\path_of_pain\\strands_of_shadow\\missile.entity", "missile", 0),
                          ("kyr\\spells\\debris_a.entity", "debris", 0),
                          ("kyr\\spells\\impact_a.entity", "impact", 1)):
        g = Graph()
        root = g.node("Scene Root")
        e = g.node("Entity", [(root, 0)], nodename=node, **axes(0, y, 0))
        g.node("Mesh", [(e, 0)], modelfile="models\\editor\\sphere.model", nodename=node + "mesh")
        g.write(path)


def write_animation(relative, length, groups):
    """An animation set of the groups: (title, [(channel, [(time, value)])])."""
    out = ["{", "\tsetlength: %f" % length]
    for title, lines in groups:
        out += ["\taddgroup:", "\t{", "\t\taddtitle: %s" % title, "\t\tadddescription: ", "\t\taddtype: NODE",
                "\t\taddicon: -1", "\t\taddskin: -1", "\t\taddflags: 0"]
        for channel, keys in lines:
            out += ["\t\taddline:", "\t\t{", "\t\t\taddtitle: %s" % channel, "\t\t\taddskin: -1",
                    "\t\t\taddflags: 0", "\t\t\taddcontrollertype: float_tcb", "\t\t\taddchannel:", "\t\t\t{"]
            out += ["\t\t\t\taddnode: %f 0.000000 0.000000 0.000000 %f" % k for k in keys]
            out += ["\t\t\t}", "\t\t}"]
        out.append("\t}")
    out.append("}")
    path = os.path.join(DATA, "animations", *relative.split("\\"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(out) + "\r\n")


def temporary_entities():
    """What the temporary-entity and cutscene nodes' samples name: the box
    of World_SpawnEntity (entities/box.entity, a 1 m box), a flash
    (entities/kyr/tests/flash.entity, a small sphere) with its one-second
    animation, and the villager's cutscene camera
    (animations/kyr/level_a/villager_camera.animation, group "Camera": it
    moves from (0, 5, -10) to (10, 5, -10) in 2 s looking along +z) with a
    copy that only the tests use (animations/kyr/tests/camera.animation)."""
    g = Graph()
    root = g.node("Scene Root")
    e = g.node("Entity", [(root, 0)], nodename="box", **axes(0, 0, 0))
    g.node("Mesh", [(e, 0)], modelfile="models\\editor\\box.model", nodename="box_mesh")
    g.write("box.entity")
    g = Graph()
    root = g.node("Scene Root")
    e = g.node("Entity", [(root, 0)], nodename="flash", **axes(0, 1, 0))
    g.node("Mesh", [(e, 0)], modelfile="models\\editor\\sphere.model", nodename="flash_mesh")
    g.write("kyr\\tests\\flash.entity")
    write_animation("kyr\\tests\\flash.animation", 1.0,
                    [("flash", [("scale", [(0.0, 1.0), (1.0, 2.0)])])])
    for name in ("level_a\\villager_camera", "tests\\camera"):
        write_camera_animation("kyr\\%s.animation" % name)


def write_camera_animation(relative):
    write_animation(relative, 2.0,
                    [("Camera", [("fov_angle", [(0.0, 1.0), (2.0, 1.0)]),
                                 ("position_x", [(0.0, 0.0), (2.0, 10.0)]),
                                 ("position_y", [(0.0, 5.0), (2.0, 5.0)]),
                                 ("position_z", [(0.0, -10.0), (2.0, -10.0)]),
                                 ("target_x", [(0.0, 0.0), (2.0, 0.0)]),
                                 ("target_y", [(0.0, 0.0), (2.0, 0.0)]),
                                 ("target_z", [(0.0, 1.0), (2.0, 1.0)])])])


def client_arrow():
    """The player's visual arrow (a bow shot): a thin box along its front."""
    g = Graph()
    root = g.node("Scene Root")
    e = g.node("Entity", [(root, 0)], nodename="arrow", **axes(0, 0, 0))
    g.node("Mesh", [(e, 0)], modelfile="models\\editor\\box.model", nodename="arrowmesh")
    g.write("kyr\\characters\\weapons\\human\\set_d\\arrow_a.entity")


NOTIFY_EFFECT = "kyr\\spells\\path_of_aegis\\pa-runs_charge\\casting"


def notify_effect():
    """The notify effect that script nodes show at the player: a small sphere
    (entities/kyr/spells/path_of_aegis/pa-runs_charge/casting.entity) and a
    one-second animation of the same name under animations/, at whose end
    the effect entity removes itself."""
    g = Graph()
    root = g.node("Scene Root")
    e = g.node("Entity", [(root, 0)], nodename="notify", **axes(0, 1, 0))
    g.node("Mesh", [(e, 0)], modelfile="models\\editor\\sphere.model", nodename="notifymesh")
    g.write(NOTIFY_EFFECT + ".entity")
    path = os.path.join(DATA, "animations", *NOTIFY_EFFECT.split("\\")) + ".animation"
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(["{", "\tsetlength: 1.000000", "}"]) + "\r\n")


def console_entities():
    """What the developer console places: the exclamation mark over the
    player ("/dir": entities/kyr/helpers/npc_markings/exclamation_a.entity, a
    small sphere above the head, with its one-second bobbing animation of the
    same name under animations/kyr/entities/), the tornado that mirrors the
    player ("/tornado": entities/tornado.entity) and the pick-up ("/item":
    entities/pickup.entity, a small box on the ground)."""
    g = Graph()
    root = g.node("Scene Root")
    e = g.node("Entity", [(root, 0)], nodename="exclamation", **axes(0, 2.5, 0))
    g.node("Mesh", [(e, 0)], modelfile="models\\editor\\sphere.model", nodename="exclamation_mesh")
    g.write("kyr\\helpers\\npc_markings\\exclamation_a.entity")
    write_animation("kyr\\entities\\helpers\\npc_markings\\exclamation_a.animation", 1.0,
                    [("exclamation", [("position_y", [(0.0, 2.5), (0.5, 2.8), (1.0, 2.5)])])])
    g = Graph()
    root = g.node("Scene Root")
    e = g.node("Entity", [(root, 0)], nodename="tornado", **axes(0, 1, 0))
    g.node("Mesh", [(e, 0)], modelfile="models\\editor\\sphere.model", nodename="tornado_mesh")
    g.write("tornado.entity")
    g = Graph()
    root = g.node("Scene Root")
    e = g.node("Entity", [(root, 0)], nodename="pickup", **axes(0, 0.25, 0))
    g.node("Mesh", [(e, 0)], modelfile="models\\editor\\box.model", nodename="pickup_mesh")
    g.write("pickup.entity")


SHRINE_CASTINGS = ["kyr\\spells\\path_of_discipline\\breath_of_smorog\\casting",
                   "kyr\\spells\\path_of_pain\\shadow_nova\\casting"]


def shrine_castings():
    """The casting effects of the shrines of gods 1 and 2 (god 0 uses the
    notify effect): a sphere each and a one-second animation at whose end
    the entity removes itself."""
    for name in SHRINE_CASTINGS:
        g = Graph()
        root = g.node("Scene Root")
        e = g.node("Entity", [(root, 0)], nodename="casting", **axes(0, 1, 0))
        g.node("Mesh", [(e, 0)], modelfile="models\\editor\\sphere.model", nodename="castingmesh")
        g.write(name + ".entity")
        path = os.path.join(DATA, "animations", *name.split("\\")) + ".animation"
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", newline="") as f:
            f.write("\r\n".join(["{", "\tsetlength: 1.000000", "}"]) + "\r\n")


# The spell visual table of the in-game scene: per row (spell, aura, ward,
# missile), and per path (folder, first row, number of rows).
SPELL_ROWS = [
    ("pestilence", "pestilence", "ward_of_pain", "pestilence"),
    ("misfortune", "misfortune", "ward_of_pain", "misfortune"),
    ("vaes_command", "vaes_command", "ward_of_pain", "vaes_command"),
    ("shadow_nova", "varunajs_embrace", "ward_of_pain", "strands_of_shadow"),
    ("oath_of_blood", "oath_of_blood", "ward_of_pain", "oath_of_blood"),
    ("lash_of_velunas", "lash_of_velunas", "ward_of_pain", "lash_of_velunas"),
    ("strands_of_shadow", "blessing_of_pain", "ward_of_pain", "strands_of_shadow"),
    ("varunajs_bargain", "blessing_of_pain", "ward_of_pain", "varunajs_bargain"),
    ("wither_strength", "wither_strength", "ward_of_secrets", "wither_strength"),
    ("lament_of_velunas", "lament_of_velunas", "ward_of_secrets", "wither_strength"),
    ("varunajs_spite", "veles_shadow_visions", "ward_of_secrets", "varunajs_spite"),
    ("weaponry_of_dreams", "blessing_of_vae", "velunas_breath", "crippling_grasp"),
    ("velunas_guise", "blessing_of_harmony", "ward_of_discord", "curse_of_discord"),
    ("numb_intelligence", "numb_intelligence", "velunas_breath", "numb_intelligence"),
    ("runes_of_froeras", "paruns_charge", "ward_of_the_aegis", "pa-runs_touch"),
    ("song_of_strength", "song_of_strength", "ward_of_the_aegis", "berouns_thunder"),
    ("lightning_nova", "song_of_strength", "ward_of_the_aegis", "pa-runs_touch"),
    ("pa-runs_touch", "paruns_guise", "ward_of_the_aegis", "pa-runs_touch"),
    ("pa-runs_vigilance", "paruns_vigilance", "ward_of_the_aegis", "berouns_thunder"),
    ("berouns_thunder", "paruns_guise", "ward_of_the_aegis", "berouns_thunder"),
    ("pa-runs_charge", "paruns_charge", "ward_of_the_aegis", "pa-runs_touch"),
    ("berouns_cover", "berouns_cover", "ward_of_the_aegis", "berouns_thunder"),
    ("freoras_war_chant", "froeras_war_chant", "pa-runs_ward", "freoras_war_chant"),
    ("blessing_of_pa-run", "blessing_of_parun", "pa-runs_ward", "lightning_arc"),
    ("froeras_chosen", "froeras_chosen", "pa-runs_ward", "freoras_war_chant"),
    ("pa-runs_ward", "froeras_chosen", "pa-runs_ward", "berouns_piercing_stare"),
    ("chant_of_agility", "chant_of_agility", "pa-runs_ward", "lightning_arc"),
    ("cloak_of_pa-run", "cloak_of_parun", "pa-runs_ward", "freoras_war_chant"),
    ("misty_haze", "misty_haze", "pa-runs_ward", "berouns_piercing_stare"),
    ("blessing_of_the_wind", "berouns_piercing_stare", "pa-runs_ward", "lightning_arc"),
    ("pa-runs_gaze", "paruns_gaze", "ward_of_the_titans", "pa-runs_gaze"),
    ("incantations_of_pa-run", "righteous_might_of_parun", "ward_of_the_titans", "pa-runs_gaze"),
    ("lightning", "paruns_bastion", "ward_of_the_titans", "lightning"),
    ("smorogs_scale", "smorogs_scale", "smorogs_ward", "smorogs_searing_light"),
    ("breath_of_smorog", "smorogs_searing_light", "smorogs_ward", "breath_of_smorog"),
    ("smorogs_strike", "word_of_slumber", "smorogs_ward", "smorogs_strike"),
    ("smorogs_mark", "smorogs_burning_curse", "ward_of_spite", "smorogs_mark"),
    ("tongues_of_smorog", "tongues_of_smorog", "ward_of_spite", "smorogs_burning_curse"),
    ("smorogs_command", "smorogs_command", "ward_of_spite", "smorogs_command"),
    ("cripple_agility", "cripple_agility", "ward_of_the_harbinger", "cripple_agility"),
    ("illusionary_shield", "illusionary_shield", "smorogs_frost_rune", "cripple_agility"),
    ("zvar-rons_embrace", "zvarrons_bliss", "ward_of_the_harbinger", "ksvargas_glance"),
]
SPELL_PATHS = [
    ("path_of_aegis", 14, 8),
    ("path_of_discipline", 33, 3),
    ("path_of_harmony", 11, 3),
    ("path_of_pain", 0, 8),
    ("path_of_secrets", 8, 3),
    ("path_of_spiteful", 36, 3),
    ("path_of_harbinger", 39, 3),
    ("path_of_tempest", 22, 8),
    ("path_of_titan", 30, 3),
]


def spell_path_of_row(row):
    for folder, first, count in SPELL_PATHS:
        if first <= row < first + count:
            return folder
    return None


def spell_assets(row):
    """The row's visuals as the in-game scene names them: (kind, path below
    data/ without its extension). Kinds: hands, casting, animation, aura,
    ward, missile, missile_m, missile_h, decals."""
    spell, aura, ward, missile = SPELL_ROWS[row]
    e = "entities\\kyr\\spells\\%s\\" % spell_path_of_row(row)
    assets = [("hands", e + spell + "\\hands"), ("casting", e + spell + "\\casting"),
              ("animation", "animations\\kyr\\spells\\%s\\%s\\casting" % (spell_path_of_row(row), spell)),
              ("aura", "materials\\kyr\\auras\\spells\\%s\\%s" % (spell_path_of_row(row), aura)),
              ("ward", e + ward + "\\ward")]
    assets += [(kind, e + missile + "\\" + kind) for kind in ("missile", "missile_m", "missile_h", "decals")]
    exceptions = {(24, "hands"): "entities\\kyr\\spells\\froeras_chosen\\hands",
                  (34, "decals"): "entities\\kyr\\spells\\path_of_discipline\\word_of_slumber\\decals"}
    return [(kind, exceptions.get((row, kind), path)) for kind, path in assets]


def spell_tint(row, kind):
    """The colour of a row's visual: red the row (row / 41), green the kind."""
    kinds = ["hands", "casting", "ward", "missile", "missile_m", "missile_h", "decals", "aura"]
    return row / 41.0, kinds.index(kind) / 7.0 if kind in kinds else 0.0, 0.5


def spell_visuals():
    """The spell table's visuals (rows of SPELL_ROWS, paths as the in-game
    scene builds them): for every row the hands, casting, ward, three
    missiles (by level) and decals, each a small box or sphere tinted by
    the first row that names it (spell_tint), and the casting's one-second
    animation. Files another function writes (the notify effect, the
    shrines' castings, the combat creatures' missile) are left to it."""
    kept = {"entities\\" + p for p in [NOTIFY_EFFECT] + SHRINE_CASTINGS} | {
        "entities\\kyr\\spells\\path_of_pain\\strands_of_shadow\\missile"}
    written = set()
    for row in range(len(SPELL_ROWS)):
        for kind, path in spell_assets(row):
            if path in written or path in kept or kind == "aura":
                continue
            written.add(path)
            if kind == "animation":
                write_animation(path[len("animations\\"):] + ".animation", 1.0, [])
                continue
            model = "box" if kind in ("hands", "ward", "decals") else "sphere"
            r, gr, b = spell_tint(row, kind)
            g = Graph()
            root = g.node("Scene Root")
            e = g.node("Entity", [(root, 0)], nodename=kind, **axes(0, 1 if kind == "casting" else 0, 0))
            mesh = g.node("Mesh", [(e, 0)], modelfile="models\\editor\\%s.model" % model, nodename=kind + "_mesh")
            params = g.node("Additional Mesh Parameters", [(mesh, 0)])
            g.node("Color", [(params, 0)], r=r, g=gr, b=b)
            g.write(path[len("entities\\"):] + ".entity")


def character_generation():
    """The set behind the character being created: a floor of boxes, a
    warm and a cold point light, one spring system and two rays of light
    falling in from above."""
    g = Graph()
    root = g.node("Scene Root", scriptfile="")
    floor = g.node("Entity", [(root, 0)], nodename="floor", **axes(0, -1, 0))
    for x in (-4, -2, 0, 2, 4):
        for z in (-4, -2, 0, 2):
            tile = g.node("Entity", [(floor, 0)], nodename="tile", **axes(x, 0, z))
            g.node("Mesh", [(tile, 0)], modelfile="models\\editor\\box.model", nodename="floormesh")
    for name, (x, y, z), (r, gr, b) in (("warm", (2, 3, 2), (1.0, 0.7, 0.4)), ("cold", (-2, 3, 1), (0.4, 0.5, 1.0))):
        light = g.node("Entity", [(root, 0)], nodename=name, **axes(x, y, z))
        g.node("Point Light", [(light, 0)], nodename=name + "light", r=r, g=gr, b=b, intensity=1.0, radius=8.0,
               attenuation_1=1.0, attenuation_2=1.0, attenuation_3=1.0)
    cloth = g.node("Entity", [(root, 0)], nodename="banner", **axes(-3, 2, -3))
    g.node("Spring System", [(cloth, 0)], type=0, scale_x=1.0, scale_y=1.0, scale_z=1.0,
           material="materials\\kyr\\sfx\\beams\\beams_a.material")
    for name, x in (("ray_left", -1.5), ("ray_right", 1.5)):
        ray = g.node("Entity", [(root, 0)], nodename=name, **axes(x, 0, -2))
        g.node("Ray", [(ray, 0)], height=6.0, length=4.0, width=1.0)
    g.write("kyr\\scenes\\character_generation.entity")


# The body parts the entity editor's common panel hangs on a character, in
# its order, and the builds of each sex.
BODY_PARTS = ["pelvis", "torso", "arm_r_up", "arm_r_down", "arm_r_hand", "arm_l_up", "arm_l_down", "arm_l_hand",
              "leg_r_up", "leg_l_down", "leg_r_foot", "leg_l_up", "leg_r_down", "leg_l_foot"]
BODY_BUILDS = ["normal", "fat", "slim"]


def small_box(name, r, gr, b):
    """One entity with a small box mesh of its own colour."""
    g = Graph()
    root = g.node("Scene Root", scriptfile="")
    e = g.node("Entity", [(root, 0)], nodename=name, **axes(0, 0, 0))
    mesh = g.node("Mesh", [(e, 0)], modelfile="models\\editor\\box.model", nodename=name + "_mesh")
    params = g.node("Additional Mesh Parameters", [(mesh, 0)])
    g.node("Color", [(params, 0)], r=r, g=gr, b=b)
    return g


def body_parts():
    """The 84 body-part entities (two sexes, three builds, 14 parts) and the
    two eyes, small boxes of distinct colours, and the rig that carries them
    (entities/kyr/characters/tests/body_rig.entity: one "Entity" node named
    after each part and eye)."""
    for s, sex in enumerate(("female", "male")):
        for b, build in enumerate(BODY_BUILDS):
            for p, part in enumerate(BODY_PARTS):
                g = small_box(part, p / 13.0, b / 2.0, float(s))
                g.write("kyr\\characters\\human\\%s\\body\\%s\\%s.entity" % (sex, build, part))
    small_box("eye_l", 1.0, 1.0, 1.0).write("female_body\\eye_l.entity")
    small_box("eye_r", 0.0, 0.0, 0.0).write("female_body\\eye_r.entity")
    g = Graph()
    root = g.node("Scene Root", scriptfile="")
    top = g.node("Entity", [(root, 0)], nodename="rig", **axes(0, 0, 0))
    for i, name in enumerate(BODY_PARTS + ["eye_l", "eye_r"]):
        g.node("Entity", [(top, 0)], nodename=name, **axes(0, i * 0.1, 0))
    g.write("kyr\\characters\\tests\\body_rig.entity")


EDITOR_SAMPLE_PARTS = [("head", (0, 2.5, 0)), ("arm_l", (-3, 0.5, 0)), ("arm_r", (3, 0.5, 0)),
                       ("leg_l", (-1, -2.5, 0)), ("leg_r", (1, -2.5, 0)), ("tail", (0, 0, -3))]


def editor_sample_body():
    """The creature designer sample's entity (entities/kyr/tests/editor_sample_body.entity):
    seven named "Entity" nodes, the "body" at the origin with the box, and
    below it the six parts without meshes (the bones "Generate Bones"
    turns into detachable parts)."""
    body_with_parts(0, "body_mesh", EDITOR_SAMPLE_PARTS).write("kyr\\tests\\editor_sample_body.entity")


def preview_cases():
    """The entity editor's drawing cases (entities/kyr/tests/preview_cases.entity):
    a light of radius 3 in the entity "cases" at the origin (the tests move it
    to (5, 0, 0)), an area (0, 0, 0)-(2, 1, 1) under the entity "zone" at
    (10, 0, 0), the physics box, sphere, capsule and mesh under "shapes" at
    (0, 0, 10), a ray, a projector, a spring system and a trail caster."""
    g = Graph()
    root = g.node("Scene Root", scriptfile="")
    e = g.node("Entity", [(root, 0)], nodename="cases", **axes(0, 0, 0))
    light = g.node("Light", [(e, 0)], radius=3.0, time=1.0, nodename="lamp")
    g.node("Color", [(light, 0)], r=1.0, g=1.0, b=1.0)
    zone = g.node("Entity", [(e, 0)], nodename="zone", **axes(10, 0, 0))
    g.node("Area", [(zone, 0)], offset_x=0.0, offset_y=0.0, offset_z=0.0, width=2.0, height=1.0, length=1.0, type=0)
    shapes = g.node("Entity", [(e, 0)], nodename="shapes", **axes(0, 0, 10))
    g.node("Physics Box", [(shapes, 0)], nodename="box", offset_x=0.0, offset_y=0.0, offset_z=0.0, width=1.0,
           height=2.0, length=1.0)
    g.node("Physics Sphere", [(shapes, 0)], nodename="sphere", radius=0.5)
    g.node("Physics Capsule", [(shapes, 0)], nodename="capsule", radius=0.25, height=1.0)
    g.node("Physics Mesh", [(shapes, 0)], nodename="mesh")
    g.node("Ray", [(e, 0)], height=6.0, length=4.0, width=1.0)
    g.node("Projector", [(e, 0)], material="materials\\lit.material", radius=2.0, height=4.0, rotation=1.0)
    g.node("Spring System", [(e, 0)], type=2, scale_x=1.0, scale_y=1.0, scale_z=1.0,
           material="materials\\lit.material")
    g.node("Trail Caster", [(e, 0)], end_x=0.0, end_y=1.5, end_z=0.0)
    g.write("kyr\\tests\\preview_cases.entity")


if __name__ == "__main__":
    pivot_model()
    prop()
    part()
    gem()
    attachments()
    animation()
    character_templates()
    character_parts()
    state_animations()
    combat_entities()
    dungeon_pieces()
    entity_sets()
    level_a_lever()
    level_a_lamp()
    level_a_crate()
    level_a_decal()
    level_a_lock_markers()
    temporary_entities()
    client_arrow()
    notify_effect()
    console_entities()
    shrine_castings()
    spell_visuals()
    character_generation()
    body_parts()
    preview_cases()
    editor_sample_body()
