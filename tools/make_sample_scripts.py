#!/usr/bin/env python3
"""Writes the sample scripts of the game's node library under
data/scripts/kyr/, in the form the script editor saves them (UTF-16 with a
byte-order mark, CR LF, tab indentation).

  make_sample_scripts.py          writes the files
  make_sample_scripts.py --check  compares the committed files with a fresh
                                  run; exit status 1 and one line per
                                  differing file

A node's links come in slot order, flow outputs first, then one per input
(an object node, or -1 -1 when the input is unconnected). A function node
carries one typed argument per input, named with the input's label as the
palette names it (cut at 31 characters), holding the value the compiler uses
when that input is unconnected; the compiler pairs unconnected slots with
these arguments in order. Object nodes hold their text in "value", events
their state in "state". Every node ends with the editor's panel tags.

The node groups add their own scripts here: build a Graph, add nodes with
event(), value() and function(), and write() it.
"""
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "data", "scripts", "kyr")

# The palette's longest argument name.
MAX_ARGUMENT_NAME = 31
# The language key the String of values.script names (written to the
# language files by tools/make_language.py).
STRING_TEST_KEY = "scripts\\tests\\greeting"

UNCONNECTED = (-1, -1)


class Graph:
    def __init__(self):
        self.nodes = []

    def _add(self, name, links, args):
        x, y = 40 + 220 * (len(self.nodes) % 6), 40 + 140 * (len(self.nodes) // 6)
        args = list(args) + [("panel_posx", "int", str(x)), ("panel_posy", "int", str(y)),
                             ("panel_extruded", "bool", "0"), ("panel_name", "char", "")]
        self.nodes.append((name, links, args))
        return len(self.nodes) - 1

    def event(self, name, state="", target=None):
        """A handler of the event; target: the node its flow output leads to."""
        return self._add(name, [(target, 0) if target is not None else UNCONNECTED], [("state", "char", state)])

    def value(self, type_name, text):
        """An object node of the type holding the text."""
        return self._add(type_name, [], [("value", "char", text)])

    def function(self, name, flows=(), inputs=()):
        """flows: the node each flow output leads to (None: nowhere), in
        order; inputs: (label, object node or None, inline text) per input,
        in declaration order; an input that has an enum list holds an int."""
        links = [(t, 0) if t is not None else UNCONNECTED for t in flows]
        args = []
        for label, target, inline in inputs:
            links.append((target, 0) if target is not None else UNCONNECTED)
            kind = "int" if isinstance(inline, int) else "char"
            args.append((label[:MAX_ARGUMENT_NAME], kind, str(inline)))
        return self._add(name, links, args)

    def text(self):
        out = ["{"]
        for name, links, args in self.nodes:
            out += ["\taddnode:", "\t{"]
            out += ["\t\taddlink: %d %d" % link for link in links]
            out += ["\t\taddnodedata:", "\t\t{", "\t\t\tname: %s" % name, "\t\t\targuments: %d" % len(args)]
            for key, kind, data in args:
                out += ["\t\t\taddarg:", "\t\t\t{", "\t\t\t\tsetname: %s" % key, "\t\t\t\tsettype: %s" % kind,
                        "\t\t\t\tsetdata: %s" % data, "\t\t\t\tadduserdata: 0", "\t\t\t\tadduserparam: 0",
                        "\t\t\t}"]
            out += ["\t\t}", "\t}"]
        out.append("}")
        return "\r\n".join(out) + "\r\n"

    def write(self, relative):
        FILES[relative] = self.text().encode("utf-16")


# relative path -> bytes of every file a run makes
FILES = {}


EVENTS = ["Entity Activated", "Entity Deactivated", "Entity Clicked", "Entity Second Ticked", "Entity Notify",
          "Region Entered", "Region Left", "Region Song Start", "Area Entered", "Area Left", "Area Second Ticked",
          "Level Loaded", "Creature Created", "Creature Killed"]


def arithmetic_chain(g):
    """The value nodes' chain of values.script, run by "Level Loaded": 2 + 3
    into a sum (5), the sum x 3 into a product (15), the product / 2 into a
    quotient (7), 1.5 x 1.5 into a Float (2.25), the quotient + 1 (8). Its
    objects follow the eight value objects: Ints 2, 3, sum, product,
    quotient, divisor 2; Floats 1.5 and the result. Gives the first node."""
    two, three, total, product, quotient, divisor = [g.value("Int", t) for t in ("2", "3", "0", "0", "0", "2")]
    half, result = g.value("Float", "1.5"), g.value("Float", "0")
    increment = g.function("Int_Increment", [None], [("A - Int", quotient, "0")])
    square = g.function("Float_Multiply", [increment], [("A - Float", half, "0"), ("B - Float", half, "0"),
                                                         ("Result - Float", result, "0")])
    divide = g.function("Int_Divide", [square], [("A - Int", product, "0"), ("B - Int", divisor, "0"),
                                                 ("Result - Int", quotient, "0")])
    multiply = g.function("Int_Multiply", [divide], [("A - Int", total, "0"), ("B - Int", three, "0"),
                                                     ("Result - Int", product, "0")])
    return g.function("Int_Add", [multiply], [("A - Int", two, "0"), ("B - Int", three, "0"), ("Result - Int", total, "0")])


def values():
    """One object of every value type, a handler of every event and a
    second "Entity Clicked" for the state "open"."""
    g = Graph()
    for type_name, text in [("Int", "-7"), ("Bool", "1"), ("Float", "2.5"), ("Float_Interval", "3 1"),
                            ("String", STRING_TEST_KEY), ("ObjectName", "gate"), ("Vector3", "1 2 3"),
                            ("Color", "0.2 0.4 0.6")]:
        g.value(type_name, text)
    chain = arithmetic_chain(g)
    for name in EVENTS:
        g.event(name, target=chain if name == "Level Loaded" else None)
    g.event("Entity Clicked", "open")
    g.write(os.path.join("tests", "values.script"))


# What the sample level's scripts name (the level's entities come from
# tools/make_sample_level.py, the lever's files from
# tools/make_sample_entities.py, the chest's from tools/make_gamedata.py, the
# sign's text from tools/make_language.py).
LEVER_ANIMATION = "animations\\kyr\\level_a\\lever.animation"
SIGN_KEY = "scripts\\kyr\\level_a\\sign_01"
CHEST_ITEMS = "gamedata\\kyr\\itemholders\\level_a_chest.txt"
HUM = "sounds\\entities\\hum.wav"
TEST_FIVE = "sounds\\kyr\\lists\\test_five.txt"
LEVEL_MUSIC = "music\\kyr\\level_a.ogg"

# Data files outside data/scripts/kyr/: path relative to data/ -> bytes.
DATA = os.path.join(ROOT, "data")
DATA_FILES = {}


def sound_lists():
    """sounds/kyr/lists/test_five.txt: five sound paths, two of them of no
    sound (one a line as the sound-list objects read them)."""
    lines = [HUM, "sounds\\kyr\\lists\\missing_a.wav", "sounds\\gui\\click.wav",
             "sounds\\kyr\\lists\\missing_b.wav", "sounds\\gui\\hover.wav"]
    DATA_FILES[os.path.join("sounds", "kyr", "lists", "test_five.txt")] = \
        ("\r\n".join(lines) + "\r\n").encode("utf-16")


def resources():
    """One object of each of the 16 types, the resource and holder types
    naming the sample level's things."""
    g = Graph()
    for type_name, text in [("Int", "3"), ("Bool", "1"), ("Float", "0.5"), ("Float_Interval", "1 2"),
                            ("String", STRING_TEST_KEY), ("ObjectName", "lever"), ("Vector3", "10 0 5"),
                            ("Color", "1 0.5 0"), ("Entity", "lever_01"), ("Document", SIGN_KEY),
                            ("Animation", LEVER_ANIMATION), ("ItemHolder", CHEST_ITEMS), ("Music", LEVEL_MUSIC),
                            ("ShopHolder", "7"), ("Sound", HUM), ("Sound_List", TEST_FIVE)]:
        g.value(type_name, text)
    g.event("Level Loaded")
    g.write(os.path.join("tests", "resources.script"))


def lever_nodes(g, objects):
    """The lever's clicks: the first plays its animation on it once (through
    an ExecuteOnce gate), the next stops the animation."""
    entity, animation = objects
    gate = g.value("Bool", "0")
    stop = g.function("Animation_Stop", [None], [("Animation - Animation", animation, "")])
    play = g.function("Entity_Animation_Play", [None], [("Animation - Animation", animation, ""), ("Entity - Entity", entity, "")])
    once = g.function("Threading_ExecuteOnce", [stop, play], [("Bool - Bool", gate, "0")])
    return {"Entity Clicked": once}


def counted_chain(g, steps):
    """steps: (node, number of flow outputs, inputs) in order; every flow
    output of a step counts into an Int of its own and goes on to the next
    step. The counters are made here, in step and output order, after the
    objects the caller made. Gives the first node."""
    counters = [[g.value("Int", "0") for _ in range(n)] for _, n, _ in steps]
    following = None
    for (name, _, inputs), counts in reversed(list(zip(steps, counters))):
        increments = [g.function("Int_Increment", [following], [("A - Int", c, "0")]) for c in counts]
        following = g.function(name, increments, inputs)
    return following


# What the entity, media, emitter, decal, GUI and SFX nodes' scripts name
# (the entity files from tools/make_sample_entities.py, the emitters from
# tools/make_sample_level.py).
DECAL_ENTITY = "entities\\kyr\\level_a\\decal.entity"
TWIN_CREATURE = "gamedata\\kyr\\creatures\\level_a\\monsters\\spiders\\black_widow\\young_a.creature"
TOOLTIP_KEY = "scripts\\kyr\\level_a\\door_tooltip"


def ambience_nodes(g, objects):
    """The ambience's hum plays at the entity as the camera hears it (full
    within 2 m, silent beyond 20 m) every second; its activation starts the
    level's music."""
    entity, hum, _ = objects
    near, far, music = g.value("Float", "2.0"), g.value("Float", "20.0"), g.value("Music", LEVEL_MUSIC)
    positional = g.function("Sound_Play_From_Entity", [None],
                            [("Sound - Sound", hum, ""), ("Entity - Entity", entity, ""),
                             ("Min Radius - Float", near, "0"), ("Max Radius - Float", far, "0")])
    play = g.function("Music_Play", [None], [("Music - Music", music, "")])
    return {"Entity Second Ticked": positional, "Entity Activated": play}


def chest_nodes(g, objects):
    """A click on the chest opens the chest panel."""
    return {"Entity Clicked": g.function("Gui_OpenChestPanel", [None])}


# The boxes the door's lock answer drops beside the player
# (tools/make_sample_entities.py, LOCK_MARKERS): where they land, from his
# feet (yellow on the left for "Success", magenta on the right for
# "Failed"), and how long they stay.
LOCK_MARKERS = {"Success": ("entities\\kyr\\level_a\\lock_opened.entity", (-2.5, 1.0, 0.0)),
                "Failed": ("entities\\kyr\\level_a\\lock_refused.entity", (2.5, 1.0, 0.0))}
LOCK_MARKER_ANIMATION = "animations\\kyr\\level_a\\lock_marker.animation"
LOCK_MARKER_SECONDS = "3600"


def lock_marker(g, answer, following):
    """The answer's box dropped beside the player, kept for an hour; then
    `following`."""
    entity, offset = LOCK_MARKERS[answer]
    inputs = [("Entity - ObjectName", g.value("ObjectName", entity), ""),
              ("Animation - ObjectName", g.value("ObjectName", LOCK_MARKER_ANIMATION), ""),
              ("Delay - Float", g.value("Float", "0"), "0")]
    inputs += [("Offset%s - Float" % a, g.value("Float", repr(o)), "0") for a, o in zip("XYZ", offset)]
    inputs += [("Velocity%s - Float" % a, g.value("Float", "0"), "0") for a in "XYZ"]
    inputs.append(("Timeout - Float", g.value("Float", LOCK_MARKER_SECONDS), "0"))
    return g.function("World_CreatePhysicalRelativeToPlayer", [following], inputs)


def door_nodes(g, objects):
    """A click on the door opens the unlock panel for a Perun lock; the
    player's choice counts into "opened" (Success) or "refused" (Failed)
    and drops that answer's box beside him. Opened, the door gives up what
    it guards: a copper ring into the bag."""
    door, opened, refused = objects
    ring = g.function("Player_Item_AddItem", [None, None],
                      [("Type - Int", None, RINGS), ("Variation - Int", None, "0"), ("Amount - Int", None, "1")])
    shown = [lock_marker(g, "Success", ring), lock_marker(g, "Failed", None)]
    counts = [g.function("Int_Increment", [after], [("A - Int", c, "0")]) for c, after in ((opened, shown[0]),
                                                                                          (refused, shown[1]))]
    unlock = g.function("Gui_OpenUnlockPanel", counts, [("Type - Int", None, 0), ("Entity - Entity", door, "")])
    return {"Entity Clicked": unlock}


def crate_nodes(g, objects):
    """A click breaks the crate's lid off and scatters three decals that
    fly outwards."""
    crate, decal, count, speed, physics = objects
    scatter = g.function("Decals_SpawnFromEntity", [None],
                         [("Entity - Entity", crate, ""), ("Decals Entity - ObjectName", decal, ""),
                          ("Num Decals - Int", count, "0"), ("Range - Float", speed, "0"),
                          ("Physics - Bool", physics, "0")])
    return {"Entity Clicked": g.function("Entity_Destroy", [scatter], [("Entity - Entity", crate, "")])}


def lamp_nodes(g, objects):
    """"Entity Notify" counts into the lamp's Int."""
    _, notified = objects
    return {"Entity Notify": g.function("Int_Increment", [None], [("A - Int", notified, "0")])}
# The world, temporary-entity, camera and cutscene nodes' samples (their
# texts come from tools/language/language_conversations.py, the flash and
# the box from tools/make_sample_entities.py, the emitter from
# tools/make_sample_level.py).
FLASH_ENTITY = "entities\\kyr\\tests\\flash.entity"
FLASH_ANIMATION = "animations\\kyr\\tests\\flash.animation"
VILLAGER_CAMERA = "animations\\kyr\\level_a\\villager_camera.animation"
CONVERSATION_KEYS = "scripts\\kyr\\tests\\"
VILLAGER_KEYS = "scripts\\kyr\\level_a\\villager_"
SCRIPT_EMITTER = "script_emitter_a"


def time_of_day():
    """"Level Loaded" counts day or night (World_DayTime); "Entity Clicked"
    counts whether the hour lies between 8 and 12 (World_IsTimeInterval).
    Ints in order: day, night, inside, outside; Floats: 8, 12."""
    g = Graph()
    counts = [g.value("Int", "0") for _ in range(4)]
    low, high = g.value("Float", "8"), g.value("Float", "12")
    inc = [g.function("Int_Increment", [None], [("A - Int", c, "0")]) for c in counts]
    g.event("Level Loaded", target=g.function("World_DayTime", inc[0:2]))
    interval = g.function("World_IsTimeInterval", inc[2:4], [("From - Float", low, "0"), ("To - Float", high, "0")])
    g.event("Entity Clicked", target=interval)
    g.write(os.path.join("tests", "time_of_day.script"))


def temporary():
    """The nine temporary-entity nodes in a row on "Level Loaded": the flash
    on the player, 1 m above it, on the lever, above the lever, thrown
    along +z, the pillar, on the emitter, above the emitter, and the box
    (on the lever, 6 m up). Objects: the flash and its animation, the delay,
    the offsets, the velocities, the timeout, the emitter, the lever, the
    lever's animation, the pillar model."""
    g = Graph()
    entity, animation = g.value("ObjectName", FLASH_ENTITY), g.value("ObjectName", FLASH_ANIMATION)
    delay = g.value("Float", "0")
    offsets = [g.value("Float", t) for t in ("0", "1", "0")]
    velocity = [g.value("Float", t) for t in ("0", "0", "2")]
    timeout = g.value("Float", "3")
    emitter = g.value("ObjectName", SCRIPT_EMITTER)
    lever = g.value("Entity", "lever_01")
    lever_animation = g.value("Animation", LEVER_ANIMATION)
    model = g.value("ObjectName", "models\\kyr\\destruction\\pillar\\pillar.model")
    base = [("Entity - ObjectName", entity, ""), ("Animation - ObjectName", animation, ""), ("Delay - Float", delay, "0")]
    shift = [("Offset%s - Float" % a, o, "0") for a, o in zip("XYZ", offsets)]
    throw = [("Velocity%s - Float" % a, v, "0") for a, v in zip("XYZ", velocity)] + [("Timeout - Float", timeout, "0")]
    chain = [("World_CreateOnPlayer", base),
             ("World_CreateRelativeToPlayer", base + shift),
             ("World_CreateOnEntity", base + [("EntityPos - Entity", lever, "")]),
             ("World_CreateRelativeToEntity", base + shift + [("EntityPos - Entity", lever, "")]),
             ("World_CreatePhysicalRelativeToPlayer", base + shift + throw),
             ("World_CreatePhysical2RelativeToPlayer", base + shift + throw + [("Model - ObjectName", model, "")]),
             ("World_CreateOnCreatureEmitter", base + [("Emitter Name - ObjectName", emitter, "")]),
             ("World_CreateRelativeToCreatureEmitter", base + shift + [("Emitter Name - ObjectName", emitter, "")]),
             ("World_SpawnEntity", [("Animation - Animation", lever_animation, ""), ("Entity - Entity", lever, "")])]
    target = None
    for name, inputs in reversed(chain):
        target = g.function(name, [target], inputs)
    g.event("Level Loaded", target=target)
    g.write(os.path.join("tests", "temporary.script"))


def conversation_nodes(g, keys, title, answers, item):
    """Cutscene_Start -> Cutscene_AddTitleAndAnswers (title, answers 1 and
    3) -> per answer a count, answer 3 also an item (a key) -> Cutscene_End.
    Gives the start node; the counts are the graph's first two Ints."""
    first, third = g.value("Int", "0"), g.value("Int", "0")
    strings = [g.value("String", keys + k) for k in [title] + answers]
    end = g.function("Cutscene_End", [None])
    kind, variation, amount = g.value("Int", "21"), g.value("Int", "0"), g.value("Int", "1")
    add = g.function("Player_Item_AddItem", [end, end], [("Type - Int", kind, 0), ("Variation - Int", variation, "0"),
                                                         ("Amount - Int", amount, "0")]) if item else end
    flows = [g.function("Int_Increment", [end], [("A - Int", first, "0")]), None,
             g.function("Int_Increment", [add], [("A - Int", third, "0")]), None]
    ask = g.function("Cutscene_AddTitleAndAnswers", flows,
                     [("Title - String", strings[0], ""), ("Answer 1 - String", strings[1], ""),
                      ("Answer 2 - String", None, ""), ("Answer 3 - String", strings[2], ""),
                      ("Answer 4 - String", None, "")])
    return g.function("Cutscene_Start", [ask])


def conversation():
    """"Entity Clicked" holds the test conversation: Ints in order the
    counts of answers 1 and 3."""
    g = Graph()
    g.event("Entity Clicked", target=conversation_nodes(
        g, CONVERSATION_KEYS, "conversation_title", ["conversation_answer_1", "conversation_answer_3"], True))
    g.write(os.path.join("tests", "conversation.script"))


def quest_panel():
    """"Entity Clicked": the panel of five quests whose Active Bools are the
    first five objects (all 0); each quest output and "NoQuest" count into
    the six Ints that follow (NoQuest first)."""
    g = Graph()
    active = [g.value("Bool", "0") for _ in range(5)]
    counts = [g.value("Int", "0") for _ in range(6)]
    names = [g.value("String", CONVERSATION_KEYS + "quest_%d" % j) for j in range(1, 6)]
    title = g.value("String", CONVERSATION_KEYS + "quest_panel_title")
    inc = [g.function("Int_Increment", [None], [("A - Int", c, "0")]) for c in counts]
    inputs = [("Title - String", title, "")]
    inputs += [("#%d Name - String" % j, n, "") for j, n in enumerate(names, 1)]
    inputs += [("#%d Active - Bool" % j, a, "0") for j, a in enumerate(active, 1)]
    g.event("Entity Clicked", target=g.function("Cutscene_StartQuestPanel", inc, inputs))
    g.write(os.path.join("tests", "quest_panel.script"))


def voice_overs():
    """Short tones as the voice-overs of the conversation titles, under
    languages/kyr/english/voiceover/<key>.wav: 0.4 s of 440 Hz for a plain
    key, 880 Hz for its "_female" form (16-bit mono, 22,050 Hz)."""
    import math
    import struct
    rate, seconds = 22050, 0.4
    for key in (CONVERSATION_KEYS + "conversation_title", VILLAGER_KEYS + "greeting"):
        for suffix, hertz in (("", 440.0), ("_female", 880.0)):
            frames = int(rate * seconds)
            samples = b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * hertz * i / rate)))
                               for i in range(frames))
            header = b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVEfmt " + \
                struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16) + b"data" + struct.pack("<I", len(samples))
            parts = ["languages", "kyr", "english", "voiceover"] + (key + suffix + ".wav").split("\\")
            DATA_FILES[os.path.join(*parts)] = header + samples


def villager_nodes(g, objects):
    """The villager's greeting: its camera animation runs while it talks."""
    camera = g.value("Animation", VILLAGER_CAMERA)
    start = conversation_nodes(g, VILLAGER_KEYS, "greeting", ["answer_news", "answer_bye"], False)
    begin = g.function("Cutscene_AnimCameraBegin", [start])
    return {"Entity Clicked": g.function("Cutscene_SetCameraAnimation", [begin], [("Animation - Animation", camera, "")])}


def level_nodes(g, objects):
    """The level fades in over 5 s when it is loaded."""
    seconds = g.value("Float", "5.0")
    return {"Level Loaded": g.function("World_FadeIn", [None], [("Time - Float", seconds, "0")])}
def counter_nodes(g, objects):
    """The counter counts the seconds it is ticked into its first Int and
    its activations (a sector entered, the world's "Level Loaded" event
    when a map or a save game is loaded) into its second; both travel with
    a save game."""
    _, seconds, activations = objects
    return {"Entity Second Ticked": g.function("Int_Increment", [None], [("A - Int", seconds, "0")]),
            "Entity Activated": g.function("Int_Increment", [None], [("A - Int", activations, "0")])}


# The item categories the player scripts name (their category indexes).
KEYS, RINGS = 21, 5


def reward_nodes(g, objects):
    """The reward's click: a key, 50 gold, the experience of a hard quest of
    level 1 (modifier 50) and the notify effect at the player."""
    notify = g.function("Player_CreateNotifyEffect", [None])
    experience = g.function("Player_Experience_AddLeveledByType", [notify],
                            [("Exp Type - Int", None, 3), ("Level - Int", None, "1"),
                             ("Percentage Modifier - Int", None, "50")])
    gold = g.function("Player_Gold_Add", [experience], [("Gold - Int", None, "50")])
    key = g.function("Player_Item_AddItem", [gold, gold],
                     [("Type - Int", None, KEYS), ("Variation - Int", None, "0"), ("Amount - Int", None, "1")])
    return {"Entity Clicked": key}


def chest_holder_nodes(g, objects):
    """The chest's click rolls its contents when they were never made
    (Medium, the level of the chest's map sector), makes it the current
    holder and opens the chest panel."""
    _, holder = objects
    panel = chest_nodes(g, objects)["Entity Clicked"]
    return {"Entity Clicked": g.function("ItemHolder_ActivateRandom", [panel],
                                         [("ItemHolder - ItemHolder", holder, ""), ("Size - Int", None, 1),
                                          ("Level - Int", None, 0)])}


def shop_nodes(g, objects):
    """A click opens the shop, its stock generated once for levels 1 to 5
    and the reputation of the Independent Traders."""
    _, shop = objects
    return {"Entity Clicked": g.function("ShopHolder_Activate", [None],
                                         [("ShopHolder - ShopHolder", shop, ""), ("Min Level - Int", None, "1"),
                                          ("Max Level - Int", None, "5"), ("Reputation - Int", None, 2)])}


def shrine_nodes(g, objects):
    """A click on the shrine opens Veles' window."""
    return {"Entity Clicked": g.function("Gods_Activate", [None], [("Type - Int", None, 2)])}


def house_nodes(g, objects):
    """A click on the house object opens the player house's shop."""
    return {"Entity Clicked": g.function("Gui_OpenPlayerHousePanel", [None])}


def bed_nodes(g, objects):
    """A click on the bed lets the player rest when the last rest is long
    enough ago."""
    rest = g.function("Player_Rest", [None])
    return {"Entity Clicked": g.function("Player_IsRestPossible", [rest, None])}


# The node groups' nodes in the sample level's scripts: script name ->
# function (graph, the script's object nodes in order) giving the node each
# event leads to.
LEVEL_A_NODES = {
    "lever": lever_nodes,
    "ambience": ambience_nodes,
    "chest": chest_holder_nodes,
    "chest_zone7": chest_holder_nodes,
    "shop": shop_nodes,
    "shrine": shrine_nodes,
    "bed": bed_nodes,
    "house": house_nodes,
    "door": door_nodes,
    "crate": crate_nodes,
    "lamp": lamp_nodes,
    "villager": villager_nodes,
    "level": level_nodes,
    "reward": reward_nodes,
    "counter": counter_nodes,
}


def level_a():
    """The sample level's scripts: the level's own and one per scripted
    entity, each with its objects and the events the node groups hang their
    nodes on."""
    scripts = {
        "level": ([("Music", LEVEL_MUSIC)], ["Level Loaded"]),
        "lever": ([("Entity", "lever_01"), ("Animation", LEVER_ANIMATION)], ["Entity Clicked"]),
        "chest": ([("Entity", "chest_01"), ("ItemHolder", CHEST_ITEMS)], ["Entity Clicked"]),
        "shop": ([("Entity", "shop_01"), ("ShopHolder", "7")], ["Entity Clicked"]),
        "sign": ([("Entity", "sign_01"), ("Document", SIGN_KEY)], ["Entity Clicked"]),
        "villager": ([], ["Entity Clicked"]),
        "ambience": ([("Entity", "ambience_01"), ("Sound", HUM), ("Sound_List", TEST_FIVE)],
                     ["Entity Activated", "Entity Second Ticked"]),
        "lamp": ([("Entity", "lamp_01"), ("Int", "0")], ["Entity Notify"]),
        "door": ([("Entity", "door_01"), ("Int", "0"), ("Int", "0")], ["Entity Clicked"]),
        "crate": ([("Entity", "crate_01"), ("ObjectName", DECAL_ENTITY), ("Int", "3"), ("Float", "1.5"),
                   ("Bool", "1")], ["Entity Clicked"]),
        "reward": ([("Entity", "reward_01")], ["Entity Clicked"]),
        "shrine": ([("Entity", "shrine_01")], ["Entity Clicked"]),
        "bed": ([("Entity", "bed_01")], ["Entity Clicked"]),
        "house": ([("Entity", "house_01")], ["Entity Clicked"]),
        "chest_zone7": ([("Entity", "chest_zone7"), ("ItemHolder", "")], ["Entity Clicked"]),
        "counter": ([("Entity", "counter_01"), ("Int", "0"), ("Int", "0")],
                    ["Entity Activated", "Entity Second Ticked"]),
    }
    for name, (objects, events) in sorted(scripts.items()):
        g = Graph()
        nodes = [g.value(type_name, text) for type_name, text in objects]
        targets = LEVEL_A_NODES[name](g, nodes) if name in LEVEL_A_NODES else {}
        for event in events:
            g.event(event, target=targets.get(event))
        g.write(os.path.join("level_a", name + ".script"))


def flow():
    """A Switch_And_Increment_2 counter on "Level Loaded" whose two outputs
    count themselves, and a Random4 fan on "Entity Clicked" with one counter
    per branch. Ints in order: the counter, its two branches, the fan's
    four."""
    g = Graph()
    counter = g.value("Int", "0")
    branches = [g.value("Int", "0") for _ in range(2)]
    fans = [g.value("Int", "0") for _ in range(4)]
    counts = [g.function("Int_Increment", [None], [("A - Int", b, "0")]) for b in branches]
    switch = g.function("Switch_And_Increment_2", counts, [("Int - Int", counter, "0")])
    g.event("Level Loaded", target=switch)
    fan_counts = [g.function("Int_Increment", [None], [("A - Int", f, "0")]) for f in fans]
    fan = g.function("Random4", fan_counts)
    g.event("Entity Clicked", target=fan)
    g.write(os.path.join("tests", "flow.script"))


def lock():
    """Two "Entity Clicked" threads meet a Lock: Lock -> count entering ->
    Pause 1.0 -> UnLock -> count leaving. "Entity Activated" passes an
    ExecuteOnce gate (counts "Executed", then "Out"); "Entity Deactivated"
    clears the gate. Ints in order: entered, left, executed, passed; Bools:
    the lock, the gate."""
    g = Graph()
    guard = g.value("Bool", "0")
    gate = g.value("Bool", "0")
    entered, left, executed, passed = [g.value("Int", "0") for _ in range(4)]
    seconds = g.value("Float", "1.0")
    count_left = g.function("Int_Increment", [None], [("A - Int", left, "0")])
    unlock = g.function("UnLock", [count_left], [("Bool - Bool", guard, "0")])
    pause = g.function("Pause", [unlock], [("Time - Float", seconds, "0")])
    count_entered = g.function("Int_Increment", [pause], [("A - Int", entered, "0")])
    enter = g.function("Lock", [count_entered], [("Bool - Bool", guard, "0")])
    g.event("Entity Clicked", target=enter)
    count_passed = g.function("Int_Increment", [None], [("A - Int", passed, "0")])
    count_executed = g.function("Int_Increment", [None], [("A - Int", executed, "0")])
    once = g.function("Threading_ExecuteOnce", [count_passed, count_executed], [("Bool - Bool", gate, "0")])
    g.event("Entity Activated", target=once)
    clear = g.function("Boolean_Set_To_False", [None], [("Bool - Bool", gate, "0")])
    g.event("Entity Deactivated", target=clear)
    g.write(os.path.join("tests", "lock.script"))


def states():
    """"Entity Clicked" counts and switches to "open"; its "open" handler
    counts and switches back to "default"; "Entity Activated" counts and asks
    for a state no handler names. Ints in order: default runs, open runs,
    unknown runs."""
    g = Graph()
    runs = [g.value("Int", "0") for _ in range(3)]
    names = [g.value("ObjectName", n) for n in ("open", "default", "nowhere")]
    for (state, event), count, name in zip([("", "Entity Clicked"), ("open", "Entity Clicked"),
                                            ("", "Entity Activated")], runs, names):
        switch = g.function("System_SetState", [None], [("State - ObjectName", name, "")])
        counted = g.function("Int_Increment", [switch], [("A - Int", count, "0")])
        g.event(event, state, target=counted)
    g.write(os.path.join("tests", "states.script"))


def animation():
    """The animation nodes on the lever's animation, one event each: objects
    the Animation, the Entity "lever_01" and an Entity of no level entity."""
    g = Graph()
    anim = g.value("Animation", LEVER_ANIMATION)
    lever = g.value("Entity", "lever_01")
    nobody = g.value("Entity", "nobody_here")
    for event, node, entity in [("Entity Clicked", "Entity_Animation_Play", lever),
                                ("Entity Notify", "Entity_Animation_Play_Looping", lever),
                                ("Region Left", "Entity_Animation_Play", nobody),
                                ("Entity Activated", "Animation_Pause", None),
                                ("Entity Deactivated", "Animation_Stop", None),
                                ("Entity Second Ticked", "Animation Bind To Entity", lever),
                                ("Region Entered", "Animation Bind To Entity", nobody),
                                ("Level Loaded", "Animation_Play", None),
                                ("Area Entered", "Animation_Play_Looping", None)]:
        inputs = [("Animation - Animation", anim, "")] + ([("Entity - Entity", entity, "")] if entity is not None else [])
        g.event(event, target=g.function(node, [None], inputs))
    g.write(os.path.join("tests", "animation.script"))


def entity_flags():
    """The flag and activation nodes on the lamp, run by "Level Loaded":
    set, test, toggle, test, clear the "Does Not Cast Shadow" flag, test the
    refused flag 7, then test, switch off, test and switch on the lamp.
    Objects: the Entity "lamp_01", the Ints 2 and 7, then one counter per
    flow output of each step (expected 1 0, 1 0, 1 0, 0 1, 1 0, 0 1, 1 0, 1,
    0 1, 1)."""
    g = Graph()
    lamp, shadow, refused = g.value("Entity", "lamp_01"), g.value("Int", "2"), g.value("Int", "7")

    def flag(name, value):
        return (name, 2, [("Entity - Entity", lamp, ""), ("Flag - Int", value, 0)])

    on = [("Entity - Entity", lamp, "")]
    chain = counted_chain(g, [flag("Entity_ActivateFlag", shadow), flag("Entity_IsFlagActive", shadow),
                              flag("Entity_ToggleFlag", shadow), flag("Entity_IsFlagActive", shadow),
                              flag("Entity_DeActivateFlag", shadow), flag("Entity_IsFlagActive", refused),
                              ("Entity_IsActive", 2, on), ("Entity_Deactivate", 1, on), ("Entity_IsActive", 2, on),
                              ("Entity_Activate", 1, on)])
    g.event("Level Loaded", target=chain)
    g.write(os.path.join("tests", "entity_flags.script"))


def components():
    """The component nodes on the lamp's effect "fx", light "lamp", mesh
    "body" and physics "phys", run by "Level Loaded": the effect on, tested,
    off, tested; the light's radius 6.5 and type 65537; the material set 0
    written and read back into an Int; the body switched off and on; an
    effect of no such name tested. Objects: the Entity, the four names and
    "none", the Float 6.5, the Ints 65537, 0 and the read-back -1, then the
    counters (expected 1, 1 0, 1, 0 1, 1, 1, 1, 1, 1, 1, 0 1)."""
    g = Graph()
    lamp = g.value("Entity", "lamp_01")
    fx, light, body, phys, none = [g.value("ObjectName", n) for n in ("fx", "lamp", "body", "phys", "none")]
    radius, kind, material, read = g.value("Float", "6.5"), g.value("Int", "65537"), g.value("Int", "0"), \
        g.value("Int", "-1")

    def part(name, outputs, component, extra=None):
        inputs = [("Entity - Entity", lamp, ""), ("ObjectName - ObjectName", component, "")]
        return (name, outputs, inputs + ([extra] if extra else []))

    chain = counted_chain(g, [part("EntityEffect_Activate", 1, fx), part("EntityEffect_IsActive", 2, fx),
                              part("EntityEffect_Deactivate", 1, fx), part("EntityEffect_IsActive", 2, fx),
                              part("EntityLight_SetRadius", 1, light, ("Radius - Float", radius, "0")),
                              part("EntityLight_SetType", 1, light, ("Type - Int", kind, "0")),
                              part("EntityModel_SetMaterialSet", 1, body, ("MaterialIndex - Int", material, "0")),
                              part("EntityModel_GetMaterialSet", 1, body, ("MaterialIndex - Int", read, "0")),
                              part("EntityPhysics_Deactivate", 1, phys), part("EntityPhysics_Activate", 1, phys),
                              part("EntityEffect_IsActive", 2, none)])
    g.event("Level Loaded", target=chain)
    g.write(os.path.join("tests", "components.script"))


def media():
    """The document, sound and music nodes, run by "Level Loaded": the
    sign's text shown for 5 s at the sign and held under the name
    "sign_note", the name released at once, the hum played at the ambience
    (2 to 20 m), at half volume, stopped, one sound of the five-line list,
    the music stopped. Objects: Document, Entity "sign_01", the name, Float
    0, Sound, Entity "ambience_01", Floats 2, 20, 0.5, the list, then the
    counters (one each)."""
    g = Graph()
    document, sign, name = g.value("Document", SIGN_KEY), g.value("Entity", "sign_01"), g.value("ObjectName",
                                                                                               "sign_note")
    now, hum, ambience = g.value("Float", "0"), g.value("Sound", HUM), g.value("Entity", "ambience_01")
    near, far, half, five = g.value("Float", "2"), g.value("Float", "20"), g.value("Float", "0.5"), \
        g.value("Sound_List", TEST_FIVE)
    shown = [("Document - Document", document, ""), ("Timeout - Float", None, "0"), ("Entity - Entity", sign, "")]
    sound = ("Sound - Sound", hum, "")
    chain = counted_chain(g, [
        ("Document_Display", 1, shown),
        ("Document_DisplayNamed", 1, shown + [("Name - ObjectName", name, "")]),
        ("Document_RemoveNamed", 1, [("Timeout - Float", now, "0"), ("Name - ObjectName", name, "")]),
        ("Sound_Play_From_Entity", 1, [sound, ("Entity - Entity", ambience, ""), ("Min Radius - Float", near, "0"),
                                       ("Max Radius - Float", far, "0")]),
        ("Sound_Volume", 1, [sound, ("Volume - Float", half, "0")]),
        ("Sound_Stop", 1, [sound]),
        ("SoundList_Play", 1, [("SoundList - SoundList", five, "")]),
        ("Music_Stop", 1, []),
    ])
    g.event("Level Loaded", target=chain)
    g.write(os.path.join("tests", "media.script"))


def emitters():
    """The creature-emitter nodes on the two "twin_emitter" emitters, run
    by "Level Loaded": is a spider alive, spawn both, is one alive now, set
    the named spider's AI group 3, kill it, delete it (the other twin),
    spawn one more at the lamp. Objects: the emitter name, the creature
    file, the Int 3, the Entity "lamp_01", then the counters (expected 0 1,
    1, 1 0, 1 0, 1 0, 1 0, 1)."""
    g = Graph()
    twin, spider, group, lamp = g.value("ObjectName", "twin_emitter"), g.value("ObjectName", TWIN_CREATURE), \
        g.value("Int", "3"), g.value("Entity", "lamp_01")
    named = [("Emitter Name - ObjectName", twin, "")]
    exists = ("CreatureEmitter_DoesCreatureExist", 2, [("Creature File - ObjectName", spider, "")])
    chain = counted_chain(g, [
        exists, ("CreatureEmitter_SpawnCreature", 1, named), exists,
        ("CreatureEmitter_SetNamedCreatureAI", 2, named + [("AI Group - Int", group, "0")]),
        ("CreatureEmitter_KillNamedCreature", 2, named),
        ("CreatureEmitter_DeleteNamedCreature", 2, named),
        ("CreatureEmitter_SpawnFromEntity", 1, [("Entity - Entity", lamp, ""),
                                                ("Creature File - ObjectName", spider, ""),
                                                ("AI Group - Int", group, "0")]),
    ])
    g.event("Level Loaded", target=chain)
    g.write(os.path.join("tests", "emitters.script"))


def decals():
    """The decal node on the lamp, run by "Level Loaded": none, three that
    stay, three thrown at 2 m/s. Objects: the Entity, the decal file, the
    Ints 0 and 3, the Float 2, the Bools 0 and 1, then the counters."""
    g = Graph()
    lamp, decal = g.value("Entity", "lamp_01"), g.value("ObjectName", DECAL_ENTITY)
    none, three, speed = g.value("Int", "0"), g.value("Int", "3"), g.value("Float", "2")
    still, thrown = g.value("Bool", "0"), g.value("Bool", "1")

    def spawn(count, physics):
        return ("Decals_SpawnFromEntity", 1, [("Entity - Entity", lamp, ""), ("Decals Entity - ObjectName", decal, ""),
                                              ("Num Decals - Int", count, "0"), ("Range - Float", speed, "0"),
                                              ("Physics - Bool", physics, "0")])

    g.event("Level Loaded", target=counted_chain(g, [spawn(none, still), spawn(three, still), spawn(three, thrown)]))
    g.write(os.path.join("tests", "decals.script"))


def gui():
    """The GUI nodes, run by "Level Loaded": the chest panel opened and
    closed, the door's tooltip, the house panel, teleport 7, a journal
    entry, an unlock panel for an entity of no level entity ("Failed" at
    once), then the door's Svarog lock, which waits for the player.
    Objects: the Entity "door_01", the Entity "nobody_here", the key, the
    Ints 1 and 7, then the counters (expected 1, 1, 1, 1, 1, 1, 0 1, and
    for the waiting panel the player's choice)."""
    g = Graph()
    door, nobody, key = g.value("Entity", "door_01"), g.value("Entity", "nobody_here"), g.value("ObjectName",
                                                                                                 TOOLTIP_KEY)
    svarog, stone = g.value("Int", "1"), g.value("Int", "7")
    chain = counted_chain(g, [
        ("Gui_OpenChestPanel", 1, []), ("Gui_CloseChestPanel", 1, []),
        ("Gui_ShowTooltip", 1, [("Tooltip Key - ObjectName", key, "")]), ("Gui_OpenPlayerHousePanel", 1, []),
        ("Gui_OpenTeleportPanel", 1, [("ID - Int", stone, "0")]), ("Gui_AddJournalEntry", 1, [("Entry ID - Int", None, "0")]),
        ("Gui_OpenUnlockPanel", 2, [("Type - Int", None, 0), ("Entity - Entity", nobody, "")]),
        ("Gui_OpenUnlockPanel", 2, [("Type - Int", svarog, 1), ("Entity - Entity", door, "")]),
    ])
    g.event("Level Loaded", target=chain)
    g.write(os.path.join("tests", "gui.script"))


def sfx():
    """The SFX nodes at the player, run by "Level Loaded": three explosion
    sprites of type 25 (held to 9) sized 0.5 to 1, then three shockwaves of
    type 12 (held to 6) from 1 to 4 m over 1 s. Objects: the Ints 3, 25, 12,
    the Floats 0.5, 1, 4, then the counters."""
    g = Graph()
    three, big, twelve = g.value("Int", "3"), g.value("Int", "25"), g.value("Int", "12")
    small, one, four = g.value("Float", "0.5"), g.value("Float", "1"), g.value("Float", "4")
    chain = counted_chain(g, [
        ("SFX_CreatePlayerExplosion", 1, [("Num Sprites - Int", three, "0"), ("Type - Int", big, "0"),
                                          ("Min Size - Float", small, "0"), ("Max Size - Float", one, "0")]),
        ("SFX_CreatePlayerShockWave", 1, [("Num Waves - Int", three, "0"), ("Type - Int", twelve, "0"),
                                          ("Min Radius - Float", one, "0"), ("Max Radius - Float", four, "0"),
                                          ("Time - Float", one, "0")]),
    ])
    g.event("Level Loaded", target=chain)
    g.write(os.path.join("tests", "sfx.script"))


def counted_outputs_chain(g, steps):
    """steps: (node, counted outputs, inputs) in order, each counted output
    (None: not counted) counting into an Int of its own and going on to the
    next step. The Ints are the first objects, in step and output order.
    Gives the first node."""
    counters = [[g.value("Int", "0") if counted else None for counted in outputs] for _, outputs, _ in steps]
    following = None
    for (name, outputs, inputs), ints in reversed(list(zip(steps, counters))):
        flows = [g.function("Int_Increment", [following], [("A - Int", i, "0")]) if i is not None else following
                 for i in ints]
        following = g.function(name, flows, inputs)
    return following


def player_checks():
    """A chain of checks on "Level Loaded": strength with modifier -5,
    weaponsmithing against 41, the level against 6, the race and the
    difficulty, each output but the level's "Unknown" counted."""
    g = Graph()
    chain = counted_outputs_chain(g, [
        ("Player_CheckStrength", [1, 1], [("Modifier - Int", None, "-5")]),
        ("Player_Skills_CheckWeaponsmith", [1, 1], [("Modifier - Int", None, "41")]),
        ("Player_CheckLevel", [0, 1, 1, 1], [("Check n - Int", None, "6")]),
        ("Player_SwitchRace", [1, 1, 1, 1], []),
        ("Player_CheckDifficulty", [1, 1, 1, 1, 1], []),
    ])
    g.event("Level Loaded", target=chain)
    g.write(os.path.join("tests", "player_checks.script"))


def player_items():
    """On "Level Loaded": 5 keys given, tested for 5, 3 removed, tested for 3
    (fails), the rest changed into a copper ring, everything identified.
    Counted: added, has 5, removed, the failed test, changed, identified."""
    g = Graph()
    key = [("Type - Int", None, KEYS), ("Variation - Int", None, "0")]
    chain = counted_outputs_chain(g, [
        ("Player_Item_AddItem", [1, 0], key + [("Amount - Int", None, "5")]),
        ("Player_Item_DoesHaveItem", [1, 0], key + [("Amount - Int", None, "5")]),
        ("Player_Item_RemoveItem", [1, 0], key + [("Amount - Int", None, "3")]),
        ("Player_Item_DoesHaveItem", [0, 1], key + [("Amount - Int", None, "3")]),
        ("Player_Item_ChangeItem", [1, 0], [("From - Int", None, KEYS), ("FromVariation - Int", None, "0"),
                                            ("To - Int", None, RINGS), ("ToVariation - Int", None, "0")]),
        ("Player_Item_IdentifyAllItems", [1], []),
    ])
    g.event("Level Loaded", target=chain)
    g.write(os.path.join("tests", "player_items.script"))


def player_progress():
    """On "Level Loaded": reputation 800 with the North Trade Guild and its
    band, house slot 3 set to 9 and tested, shared value 10 set to 2 and
    switched on, 5 and 6 pushed onto stack 4 and the sequence (5, 6)
    tested, the kill count of the young black widow set to 3 and tested.
    Counted: the five bands, the house test, the five switch outputs, the
    sequence test, the kill test ("False", "True")."""
    g = Graph()
    pair = lambda a, b, x, y: [(a + " - Int", None, x), (b + " - Int", None, y)]
    kill = [("Creature File - ObjectName", None, TWIN_CREATURE), ("Count - Int", None, "3")]
    sequence = [("Stack ID - Int", None, "4"), ("Data0 - Int", None, "5"), ("Data1 - Int", None, "6")]
    sequence += [("Data%d - Int" % i, None, "0") for i in range(2, 10)] + [("Num Data - Int", None, "2")]
    chain = counted_outputs_chain(g, [
        ("Player_Reputation_Set", [0], [("Reputation ID - Int", None, 1), ("Factor - Int", None, "800")]),
        ("Player_Reputation_Switch", [1] * 5, [("Reputation ID - Int", None, 1)]),
        ("Player_PlayerHouse_Set", [0], pair("Index", "Value", "3", "9")),
        ("Player_PlayerHouse_IsGreaterOrEqualTo", [1, 1], pair("Index", "Value", "3", "9")),
        ("Player_SharedData_Set", [0], pair("Index", "Value", "10", "2")),
        ("Player_SharedData_Switch", [1] * 5, [("Index - Int", None, "10")]),
        ("InteractionStack_AddData", [0], pair("Stack ID", "Data", "4", "5")),
        ("InteractionStack_AddData", [0], pair("Stack ID", "Data", "4", "6")),
        ("InteractionStack_ChechDataSequence", [1, 1], sequence),
        ("Player_KillCount_Set", [0], kill),
        ("Player_KillCount_IsBiggerOrEqualTo", [1, 1], kill),
    ])
    g.event("Level Loaded", target=chain)
    g.write(os.path.join("tests", "player_progress.script"))


def quests():
    """On "Level Loaded": quest 5 started and tested, solved and branched
    on, quest 6 failed and tested, quest 7 (never started) branched on.
    Counted: the activation test, the four states of quest 5, the failure
    test, the four states of quest 7."""
    g = Graph()
    quest = lambda n: [("Quest ID - Int", None, str(n))]
    chain = counted_outputs_chain(g, [
        ("Quest_Activate", [0], quest(5)),
        ("Quest_IsActivated", [1, 1], quest(5)),
        ("Quest_Solve", [0], quest(5)),
        ("Quest_QuestStatus", [1] * 4, quest(5)),
        ("Quest_Fail", [0], quest(6)),
        ("Quest_IsFailed", [1, 1], quest(6)),
        ("Quest_QuestStatus", [1] * 4, quest(7)),
    ])
    g.event("Level Loaded", target=chain)
    g.write(os.path.join("tests", "quests.script"))


def main(argv):
    values()
    flow()
    lock()
    states()
    animation()
    entity_flags()
    components()
    media()
    emitters()
    decals()
    gui()
    sfx()
    time_of_day()
    temporary()
    conversation()
    quest_panel()
    player_checks()
    player_items()
    player_progress()
    quests()
    resources()
    level_a()
    sound_lists()
    voice_overs()
    outputs = [(os.path.join(OUT, relative), data) for relative, data in FILES.items()]
    outputs += [(os.path.join(DATA, relative), data) for relative, data in DATA_FILES.items()]
    if len(argv) > 1 and argv[1] == "--check":
        faults = []
        for path, data in sorted(outputs):
            old = open(path, "rb").read() if os.path.exists(path) else None
            if old != data:
                faults.append("%s differs from a fresh run of tools/make_sample_scripts.py"
                              % os.path.relpath(path, ROOT))
        for fault in faults:
            print(fault)
        return 1 if faults else 0
    for path, data in sorted(outputs):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
