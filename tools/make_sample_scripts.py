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


# The node groups' nodes in the sample level's scripts: script name ->
# function (graph, the script's object nodes in order) giving the node each
# event leads to.
LEVEL_A_NODES = {
    "lever": lever_nodes,
    "reward": reward_nodes,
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
        "ambience": ([("Entity", "ambience_01"), ("Sound", HUM), ("Sound_List", TEST_FIVE)],
                     ["Entity Activated", "Entity Second Ticked"]),
        "reward": ([("Entity", "reward_01")], ["Entity Clicked"]),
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


def counted_chain(g, steps):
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
    chain = counted_chain(g, [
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
    chain = counted_chain(g, [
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


def main(argv):
    values()
    flow()
    lock()
    states()
    animation()
    player_checks()
    player_items()
    resources()
    level_a()
    sound_lists()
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
