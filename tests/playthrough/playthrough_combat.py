"""The play-through's stages beside a creature at 1680 x 1050: the
creature display of the targeted creature, the red overlay of a hit, and
the defeated window.

The player is put beside the sample level's war priest (the combat
creatures of tools/make_sample_level.py, `COMBAT_EMITTERS`) by a prepared
quick save: the player's own quick save with his place (and, for the
defeat, his health) changed, loaded by the quick-load key. The save's text
is scrambled by inverting its bytes, as the game's file parser does.

The places: the creature display (tree `enemy_bar`, 300 x 40 at 800 x 600)
centred at the view's top; the defeated screen's "msgbox" (360 x 200)
centred, its buttons "regenerate", "loadgame" and "mainmenu" at 80, 55 + 40 i."""
import math
import os
import re
import struct
import time

from kyr_driver import DriverFailure, compare_images, log_lines, wait_until
import game_program as game
import playthrough_accounts as accounts
import playthrough_hudtexts as hudtexts
import playthrough_ingame as ingame
import playthrough_world as world
from playthrough_menu import AWAY, PANEL, crop, grab_box

# The war priest's place (0.9583, 0.375 of the 1152 x 384 m level) and
# the player's beside it, well within its awareness.
PRIEST = (1104.0, 144.0)
BESIDE = (1104.0, 134.0)
LEVEL_SQUARES = 24 * 16
SQUARE = 3.0
ENEMY_BAR, ENEMY_TREE = (690, 0, 300, 63), 30
ENEMY_NAME = (700, 4, 230, 20)
# The look of a caption button (the portrait bar's name has it too).
NAME_BUTTON = (48, 96, 192)
MSGBOX = (660, 425, 360, 200)
REGENERATE = (MSGBOX[0] + 180, MSGBOX[1] + 70)
PRIEST_NAME = "War priest"


def corner_height(s, ix, iz):
    with open(s.path("maps/kyr/level_a/level.terrain_height"), "rb") as f:
        f.seek(4 * (iz * (LEVEL_SQUARES + 1) + ix))
        return struct.unpack("<f", f.read(4))[0]


def ground(s, x, z):
    """The terrain's height at a point (the nearest corner of its square)."""
    return corner_height(s, int(round(x / SQUARE)), int(round(z / SQUARE)))


def standing_height(s, x, z):
    """Where a player put at (x, z) stands: a hair above the highest corner
    of the terrain's square there (the ground between corners lies no
    higher). The player's place is his feet; one put higher falls, and a
    window opened beside him before he lands (the store, kept within 1 m of
    where it opened) closes when he does."""
    ix, iz = int(x // SQUARE), int(z // SQUARE)
    return max(corner_height(s, ix + dx, iz + dz) for dx in (0, 1) for dz in (0, 1)) + 0.05


def unscrambled(data):
    return bytes(255 - b for b in data)


def save_text(s, name):
    with open(s.path(accounts.SAVE_FOLDER + "/" + name), "rb") as f:
        return unscrambled(f.read()).decode("utf-16-le")


def player_health(s, name):
    """The local player's health and its limit in a save (as texts)."""
    text = save_text(s, name)
    m = re.compile(r"sethealth: (\d+) (\d+)").search(text, text.index("addflag: localplayer"))
    return m.group(1, 2)


def prepared_save(s, source, place, health=None):
    """A new quick save, newer than every other, made from `source` with
    the player (the local player's entity and the world's player place,
    not his respawn point) moved to `place`, standing on the ground, and, when given,
    his health set; returns its name."""
    text = save_text(s, source)
    at = re.search(r"playerposition: (\S+) \S+ (\S+)", text)
    x, z = place
    y = standing_height(s, x, z)
    text = re.sub(r"((?:data|playerposition): )%s \S+ %s" % (re.escape(at.group(1)), re.escape(at.group(2))),
                  lambda m: "%s%.6f %.6f %.6f" % (m.group(1), x, y, z), text)
    if health is not None:
        player = text.index("addflag: localplayer")
        m = re.compile(r"sethealth: (\d+) (\d+)").search(text, player)
        text = text[:m.start()] + "sethealth: %d %s" % (health, m.group(2)) + text[m.end():]
    return new_quick_save(s, source, text)


def new_quick_save(s, source, text):
    """`text` written as a new quick save, newer than `source` and every
    other; returns its name."""
    ingame.next_second(source)
    name = "savegameq%s.savegame" % time.strftime("%d%m%Y_%H%M%S")
    game.write_bytes(s, accounts.SAVE_FOLDER + "/" + name, unscrambled(text.encode("utf-16-le")))
    return name


# A creature's AI group of the hostile ones (the player's is 0).
HOSTILE_GROUP = 1


def saved_creatures(text):
    """The creatures' blocks of a save's text: [(start, end, name, group,
    emitter, (x, z))], each block from its line's start to its line end."""
    found, at = [], text.index("creatures:")
    end_of_list = braced_end(text, at)
    at = text.index("{", at) + 1
    while True:
        start = text.find("adddynamicentity:", at, end_of_list)
        if start < 0:
            return found
        start = text.rindex("\n", 0, start) + 1
        end = braced_end(text, start)
        block = text[start:end]
        name = re.search(r"\bname: ([^\r\n]*)", block)
        group = re.search(r"\bai_group: (-?\d+)", block)
        emitter = re.search(r"\bai_emitterid: (-?\d+)", block)
        place = re.search(r"\bdata: (\S+) \S+ (\S+)", block)
        found.append((start, text.index("\n", end) + 1, name.group(1).strip() if name else "",
                      int(group.group(1)) if group else None, int(emitter.group(1)) if emitter else -1,
                      (float(place.group(1)), float(place.group(2))) if place else None))
        at = end


def without_hostiles_near(text, places, reach, emitters=()):
    """A save's text without the hostile creatures that stand within
    `reach` metres of one of `places` ((x, z) pairs), each one's emitter
    marked as emptied at the save's time so that it spawns none again
    (a kill keeps an emitter empty for hours of play), and so the level's
    `emitters` ([(x, z)] by index) within reach, whose creatures may not
    have come yet; returns the text and [(name, (x, z), emitter)] of the
    creatures taken out."""
    def in_reach(place):
        return any(math.hypot(place[0] - x, place[1] - z) <= reach for x, z in places)
    near = [c for c in saved_creatures(text) if c[3] == HOSTILE_GROUP and c[5] is not None and in_reach(c[5])]
    now = re.search(r"\bsystemtime: (\S+)", text).group(1)
    emptied = {i for i, place in enumerate(emitters) if in_reach(place)} | {c[4] for c in near if c[4] >= 0}
    for start, end, _, _, _, _ in reversed(near):
        text = text[:start] + text[end:]
    for emitter in sorted(emptied):
        text = re.sub(r"(\bemitter: %d )\S+" % emitter, lambda m: m.group(1) + now, text)
    return text, [(name, place, emitter) for _, _, name, _, emitter, place in near]


def quick_load(s, window, name):
    ingame.press_quick_load(s, window, name)
    return wait_play_undefeated(s, window)


def wait_play_undefeated(s, window, timeout=600):
    """The first steady frame of play; a clear failure at once when the
    defeated window shows in its place (play would never come back)."""
    portrait_tree, portrait = ingame.HUD["portrait_bar"]

    def seen():
        if ingame.toolbar_shown(window):
            return "play"
        # A hit's red overlay tints the toolbar too; on a slow machine the
        # priest may hit before the first look, and then again before the
        # red fades. The portrait bar is drawn over the overlay.
        if redness(window, ingame.WORLD) > RED and ingame.share(
                window.grab(portrait), (0, 0) + portrait[2:], ingame.tree_colour(portrait_tree)) > 0.3:
            return "play"
        return "defeated" if defeated_shown(window) else None
    if wait_until(seen, timeout, "the toolbar of play") == "defeated":
        raise DriverFailure("mismatch", "the defeated window shows where play was awaited (the war priest's hits: "
                            "%d in the log)" % len(hits_on_player(s)))
    return ingame.steady_view(window)


# A sturdier player for the stages that stand long beside the war priest
# (about 5 damage a hit at 78 %, one a second of play): his limit follows
# vitality and level, (vitality - 6) x level + 20. The play runs at the
# clock's pace however few frames a starved machine draws, while the
# driver's looks and clicks there take longer: at 40 (258 health at level
# 7) the sample player took 251 before the priest's load was left in a
# run on the loaded big machine, and on two starved cores the priest
# killed him. At 400 he holds 2,778, about ten minutes of hits.
STURDY_VITALITY = 400


def sturdy_player(s, name):
    """The local player of a prepared save at STURDY_VITALITY, his health
    full at the limit that gives, so that a busy machine's slower steps
    beside the priest do not cost the player his life; returns the
    limit."""
    text = save_text(s, name)
    player = text.index("addflag: localplayer")
    level = int(re.compile(r"setlevel: (\d+)").search(text, player).group(1))
    limit = (STURDY_VITALITY - 6) * level + 20
    for key, value in (("setvitality", "%d" % STURDY_VITALITY), ("sethealth", "%d %d" % (limit, limit))):
        m = re.compile(r"%s: [^\r\n]*" % key).search(text, player)
        text = text[:m.start()] + "%s: %s" % (key, value) + text[m.end():]
    world.write_save(s, name, text)
    return limit


def damage_taken(s, seen):
    """The damage of the war priest's hits on the player after the first
    `seen` of them (the log's combat lines)."""
    return sum(int(re.search(r"causes (\d+) damage", line).group(1)) for line in hits_on_player(s)[seen:])


def check_alive(s, seen, health, where):
    """Fails at once, naming the stage's step, when the priest's hits since
    the first `seen` took the player's `health`: he lies defeated, and the
    steps after would act on the defeated window."""
    taken = damage_taken(s, seen)
    print("playthrough: the player took %d of his %d health %s" % (taken, health, where))
    if taken >= health:
        raise DriverFailure("mismatch", "the war priest's hits took %d of the player's %d health %s"
                            % (taken, health, where))


def beside_the_priest(s, window, health=None, prepare=None):
    """A quick save of where the player is, then the prepared one beside
    the war priest (changed further by `prepare(s, name)`, when given)
    loaded; returns both names. Play is awaited undefeated unless the
    player comes with `health` given: a hit may then end him before the
    first look, as the defeat's stage wants."""
    base = ingame.quick_save(s, window, set())
    print("playthrough: the player's health in %s: %s" % (base, "/".join(player_health(s, base))))
    prepared = prepared_save(s, base, BESIDE, health)
    if prepare:
        prepare(s, prepared)
    if health is None:
        quick_load(s, window, prepared)
    else:
        ingame.press_quick_load(s, window, prepared)
    return base, prepared


def back_to_own_save(s, window, saves):
    """The prepared save removed, the quick-load key loads the player's own
    again (the newest quick save); then that one is removed too."""
    base, prepared = saves
    remove_save(s, prepared)
    quick_load(s, window, base)
    remove_save(s, base)


def remove_save(s, name):
    for gone in (name, name[:-len(".savegame")] + ".jpg"):
        if os.path.exists(s.path(accounts.SAVE_FOLDER + "/" + gone)):
            os.unlink(s.path(accounts.SAVE_FOLDER + "/" + gone))


def hits_on_player(s):
    """The log's lines of the war priest's hits on the player."""
    return [line for line in log_lines(s.game.log_path())
            if re.search(r"\[%s\] attacks \[[^\]]+\] and causes \d+ damage" % PRIEST_NAME, line)]


def redness(window, box):
    """How much the box's red exceeds its green (the world is green)."""
    part = window.grab(box).resize((32, 16))
    pixels = list(part.getdata())
    return sum(p[0] - p[1] for p in pixels) / float(len(pixels))


def stage_creature_display_and_hit(s, number, shot, press):
    """Beside the war priest (a prepared quick save), the priest comes and
    strikes; a left click on him makes him the player's target: the
    creature display shows at the view's top with his name. His hits turn
    the screen red (the log's combat lines). The targeted spell cast at him
    from the toolbar (the prepared save carries the spells) takes a share
    of his health (playthrough_spells.cast_at_priest). The prepared save
    loaded again holds no priest (his sector stays active), and the red of
    his hits fades. The player runs out of his sector's reach; a second
    prepared save then puts him 19 m from where the priest spawns again,
    beyond the priest's awareness and within the target key's reach: the
    key chooses the nearest creature, the priest, and the display shows his
    name. The player runs off until it goes: a quick save then holds him
    more than 20 m from the priest. (He does not run off from beside the
    priest: while the player's target stands within 3 m a held movement
    key does not move him.) The player's own quick save is loaded back."""
    window = ingame.in_play(s, press)
    window.mouse_move(*AWAY)
    seen = len(hits_on_player(s))
    import playthrough_spells as spells
    record = {}

    def prepare(s, name):
        record["health"] = sturdy_player(s, name)
        spells.prepare_target_spell(s, name, record)
    saves = beside_the_priest(s, window, prepare=prepare)
    far = None
    try:
        click_priest(s, window, seen)
        shot(s, number, "creature_display", window)
        hit = red_of_a_hit(s, number, shot, window, seen)
        spells.cast_at_priest(s, number, shot, window, saves, record)
        check_alive(s, seen, record["health"], "beside the war priest")
        world.load_again(s, window, saves[1])
        red_fades(s, number, shot, window, hit)
        out_of_spawn_reach(s, window, saves, (BESIDE[0], ground(s, *BESIDE), BESIDE[1]))
        far = prepared_save(s, saves[0], FAR_FROM_PRIEST)
        sturdy_player(s, far)
        quick_load(s, window, far)
        key_until(window, "Tab", lambda: creature_display(window) == "named", "the creature display with a name",
                  before=lambda: hudtexts.close_late_intro(window))
        walk_away_from_priest(s, number, shot, window, (saves[0], far))
    finally:
        if far:
            remove_save(s, far)
        back_to_own_save(s, window, saves)


# Where the war priest stands once he strikes, in metres ahead of the
# player (he comes from 10 m ahead and strikes from within 3 m), tried in
# turn, and how high on him a click aims (his box is about 2 m tall).
PRIEST_AHEAD = (2.5, 1.5, 3.5, 5.0)
PRIEST_AIM_HEIGHT = 1.0


# Clicks on the priest before his display must show: a bound in tries, not
# in seconds, as each try's looks and the quick saves between take far
# longer on a starved machine (seven tries took most of a 339-s stage on
# two loaded cores; with a third job there 120 s were not enough). After a
# click the display is awaited for a number of the game's frames: a click
# taken at the next tick shows the display a frame or two later, and the
# next try's click (the ground beside him) would end a target not yet
# drawn. At two frames a second, three seconds were too few: 36 clicks
# went by with no display.
CLICK_TRIES = 36
CLICK_FRAMES = 8
POINTER_FRAMES = 2
# A box of the world before the player, where the priest's strikes, the
# hits' red and the level's sparkles change every frame; and the bound in
# seconds of a wait counted in frames (a still picture draws no count).
FRAME_BOX = (640, 300, 400, 300)
FRAMES_SECONDS = 60.0


def within_frames(window, condition, frames, what, box=FRAME_BOX, timeout=FRAMES_SECONDS):
    """Waits until `condition()` holds and returns True, or False once the
    window's `box` has shown `frames` new pictures (frames the game drew)
    without it: a bound in the game's frames, the same on a fast machine
    and a starved one. A still box counts no frames: `timeout` seconds
    bound the wait then."""
    state = {"last": window.grab(box).tobytes(), "frames": 0}

    def look():
        if condition():
            return "held"
        now = window.grab(box).tobytes()
        if now != state["last"]:
            state["frames"], state["last"] = state["frames"] + 1, now
        return "frames" if state["frames"] >= frames else None
    try:
        return wait_until(look, timeout, "%s within %d frames" % (what, frames)) == "held"
    except DriverFailure:
        return False


def click_priest(s, window, seen, tries_at_most=CLICK_TRIES):
    """Once the priest has struck (he stands before the player then), left
    clicks aim at him, on a ring of points around where the camera shows
    him, until the creature display shows his name. A click beside him on
    the ground walks the player towards him, a metre or two at most. Where
    the two stand is read from a quick save every few tries (on a busy
    machine he may stand elsewhere than the first guess ahead of the
    player, and the player where the slope's fall left him)."""
    wait_until(lambda: len(hits_on_player(s)) > seen, 90, "the war priest's first hit on the player")
    player = (BESIDE[0], ground(s, *BESIDE), BESIDE[1])
    state = {"aims": [world.screen_point(player, (player[0], player[1] + PRIEST_AIM_HEIGHT, player[2] + ahead))
                      for ahead in PRIEST_AHEAD], "round": 0}
    tries = []

    def clicked():
        hudtexts.close_late_intro(window)
        if tries and len(tries) % PRIEST_LOOK_EVERY == 0:
            state["aims"], state["round"] = priest_aims(s, window) or state["aims"], state["round"] + 1
        aims = state["aims"]
        dx, dy = world.AIM_RING[(len(tries) // len(aims) + state["round"]) % len(world.AIM_RING)]
        aim = aims[len(tries) % len(aims)]
        tries.append((aim[0] + dx, aim[1] + dy))
        window.mouse_move(*tries[-1])
        # The game takes the pointer's place once a tick, and a click before
        # that aims where the pointer was: the click waits for two frames
        # drawn after the move (the first may have been ticked before it).
        within_frames(window, lambda: False, POINTER_FRAMES, "the pointer's place taken")
        window.click(*tries[-1])
        return within_frames(window, lambda: creature_display(window) == "named", CLICK_FRAMES,
                             "the creature display with a name")
    try:
        while not clicked():
            if len(tries) >= tries_at_most:
                raise DriverFailure("timeout", "the creature display with a name after %d clicks on the war "
                                    "priest" % len(tries))
    finally:
        window.mouse_move(*AWAY)
        print("playthrough: the war priest clicked at %s (%d tries, %d looks at a save)"
              % (tries[-1] if tries else None, len(tries), state["round"]))


# Tries between two looks at where the player and the priest stand; how
# far from the screen's edges an aim must lie (the aim ring's widest step).
PRIEST_LOOK_EVERY = 6
AIM_MARGIN = 80


def priest_aims(s, window):
    """Points on the priest as the camera shows him now, worked out from a
    quick save of where he and the player stand (removed again); None when
    the save holds no priest."""
    ingame.next_second(max(ingame.quick_saves(s)))
    name = ingame.quick_save(s, window, set())
    text = save_text(s, name)
    remove_save(s, name)
    at = re.search(r"playerposition: (\S+) (\S+) (\S+)", text)
    player = tuple(float(v) for v in at.groups())
    priests = [c[5] for c in saved_creatures(text) if c[2] == PRIEST_NAME and c[5] is not None]
    if not priests:
        return None
    x, z = min(priests, key=lambda p: math.hypot(p[0] - player[0], p[1] - player[2]))
    # The camera's worked-out place stands behind the player's saved one; a
    # priest beside or behind it (the player turned in the fight) shows
    # nowhere such points say: those aims are left out.
    aims = [world.screen_point(player, (x, player[1] + height, z)) for height in (PRIEST_AIM_HEIGHT, 0.6, 1.4)]
    aims = [a for a in aims if AIM_MARGIN <= a[0] < world.SCREEN_W - AIM_MARGIN and
            AIM_MARGIN <= a[1] < world.SCREEN_H - AIM_MARGIN]
    return aims or None


def red_of_a_hit(s, number, shot, window, seen):
    """The priest's hits turn the view red (a combat line in the log for
    each); returns the highest red looked at."""
    # A late introduction takes the keys, and its window's pink would read
    # as the hit's red: it is closed before each look.
    looks = []

    def red():
        hudtexts.close_late_intro(window)
        looks.append(redness(window, ingame.WORLD))
        return looks[-1]
    wait_until(lambda: red() > RED, 60, "the red of a hit over the view")
    shot(s, number, "hit", window)
    if len(hits_on_player(s)) <= seen:
        raise DriverFailure("mismatch", "the view turned red with no hit of the war priest in the log")
    return max(looks)


def red_fades(s, number, shot, window, hit):
    """Without the priest the red of his last hit fades (over two seconds
    of play, alpha = time x 0.5); a stuck one stays. (Beside him it does not
    fade whole: he strikes about once a second.)"""
    looks = []

    def faded():
        hudtexts.close_late_intro(window)
        looks.append(redness(window, ingame.WORLD))
        return looks[-1] < RED
    try:
        wait_until(faded, 30, "the red of the war priest's hits to fade without him")
    except DriverFailure as failure:
        raise DriverFailure(failure.kind, "%s (the last looks %s)" %
                            (failure.message, ", ".join("%.0f" % v for v in looks[-12:])))
    shot(s, number, "hit_faded", window)
    print("playthrough: the hit's red %.0f faded to %.0f (%d looks)" % (hit, looks[-1], len(looks)))


# The display goes beyond 20 m between the two (the positions' distance,
# heights included); the priest (3 m/s) loses the player beyond his
# awareness of 18 m and stops chasing.
DISPLAY_REACH = 20.0
# 19 m from the priest's emitter across flat ground (heights within 0.1 m):
# beyond his awareness of 18 m, within the target key's 20 m. The player
# faces along z after a load and runs off backwards along -z.
FAR_FROM_PRIEST = (1084.96, 144.0)
PRIEST_CREATURE = "combat\\war_priest.creature"


# The game keeps the sectors around the player's own active (3 x 3 of
# 16 squares each) and spawns an emitter's creature as its sector becomes
# active; a load deletes every creature and keeps the active sectors. The
# war priest's emitter (tools/make_sample_level.py, `COMBAT_EMITTERS`:
# 0.9583, 0.375 of the level) lies just inside sector column 22.
SECTOR = 16 * SQUARE
PRIEST_EMITTER = (1152.0 * 0.9583, 384.0 * 0.375)
MORE_RUNNING, RUNNING_STEP = 6, 3.0


def in_spawn_reach(place):
    """Whether the priest's emitter sector is among the active sectors
    around a player at (x, y, z)."""
    return all(abs(int(p // SECTOR) - int(e // SECTOR)) <= 1 for p, e in zip((place[0], place[2]), PRIEST_EMITTER))


def out_of_spawn_reach(s, window, saves, there):
    """The player runs on backwards, a few seconds at a time, until a
    quick save holds him where the priest's sector is no longer active: a
    prepared save loaded then spawns the priest again."""
    for _ in range(MORE_RUNNING):
        if not in_spawn_reach(there):
            return there
        world.run_back(s, window, RUNNING_STEP)
        after = world.quick_save_after(s, window, saves)
        try:
            _, there = ingame.read_save(s, after)
        finally:
            remove_save(s, after)
    raise DriverFailure("mismatch", "after %.0f s more of running the player at %s is still within the active "
                        "sectors around the war priest's emitter" % (MORE_RUNNING * RUNNING_STEP, there))


def walk_away_from_priest(s, number, shot, window, saves):
    """The player, 19 m from the priest with him as the target, runs off
    backwards, the run key held, until the creature display goes; a quick
    save after holds him beyond the display's reach of the priest (the
    display does not hide early)."""
    steps = []
    started = time.time()
    with world.running_back(s, window) as again:
        def gone():
            if hudtexts.close_late_intro(window):
                again()
            steps.append(creature_display(window))
            return steps[-1] is None
        try:
            wait_until(gone, 120, "the creature display to go as the player runs away from the war priest")
        except DriverFailure as failure:
            raise DriverFailure(failure.kind, "%s (the display's last looks %s)" %
                                (failure.message, ", ".join(str(v) for v in steps[-8:])))
    shot(s, number, "creature_display_gone", window)
    after = world.quick_save_after(s, window, saves)
    try:
        _, there = ingame.read_save(s, after)
        priest = creature_place(s, after, PRIEST_CREATURE)
    finally:
        remove_save(s, after)
    apart = ingame.distance(there, priest)
    print("playthrough: the creature display went after %.0f s of running (%d looks), %.1f m from the priest" %
          (time.time() - started, len(steps), apart))
    if apart <= DISPLAY_REACH:
        raise DriverFailure("mismatch", "the creature display went with the player %.1f m from the war priest "
                            "(him at %s, the priest at %s)" % (apart, there, priest))


def creature_place(s, name, creature):
    """(x, y, z) of the first creature of a template in a save's
    creatures."""
    text = save_text(s, name)
    at = text.lower().find(creature.lower(), max(0, text.find("creatures:")))
    m = re.compile(r"data: (\S+) (\S+) (\S+)").search(text, at) if at >= 0 else None
    if not m:
        raise DriverFailure("mismatch", "the save %s holds no creature %s" % (name, creature))
    return tuple(float(v) for v in m.groups())


# The names over creatures within 20 m of the camera that are not hostile
# (the sample level's creatures all are), coloured by their level against
# the player's: two levels above in orange. A companion of the player's
# kind is put beside him by a prepared quick save (a copy of the player's
# own entity in the save, not the local player, two levels higher). Its
# name is looked for above the console and the toolbar, left of the tip
# window (the console writes names in orange too).
LABEL_ORANGE = (248, 148, 29)
LABELS = (300, 100, 900, 700)
LABEL_INK = 20
COMPANION_OFFSET = (2.0, -4.0)
# The wheel's clicks towards the player, 1 m each (the camera stops at
# 14.5 m).
ZOOM_CLICKS = 6


def label_ink(image):
    colours = crop(image, LABELS).getcolors(1 << 22) or []
    return sum(n for n, c in colours if game.near(c[:3], LABEL_ORANGE, 24))


def braced_end(text, start):
    """The end of the braced block whose header starts at `start`."""
    at, depth = text.index("{", start), 0
    while True:
        depth += {"{": 1, "}": -1}.get(text[at], 0)
        at += 1
        if depth == 0:
            return at


def companion_save(s, source):
    """A new quick save, newest of all, made from `source` with a copy of
    the player's entity beside him as another creature; returns its name."""
    text = save_text(s, source)
    start = text.index("adddynamicentity:", text.index("creatures:"))
    start = text.rindex("\n", 0, start) + 1
    end = braced_end(text, start)
    companion = text[start:end].replace("addflag: localplayer", "addflag: dynamic")
    companion = re.sub(r"\bid: 0\b", "id: 777", companion)
    companion = re.sub(r"setlevel: (\d+)", lambda m: "setlevel: %d" % (int(m.group(1)) + 2), companion, count=1)

    def moved(m):
        x, y, z = (float(v) for v in m.group(2, 3, 4))
        return "%s%.6f %.6f %.6f" % (m.group(1), x + COMPANION_OFFSET[0], y, z + COMPANION_OFFSET[1])
    companion = re.sub(r"(\bdata: )(\S+) (\S+) (\S+)", moved, companion)
    text = text[:end] + "\r\n" + companion + text[end:]
    return new_quick_save(s, source, text)


def stage_creature_labels(s, number, shot, press):
    """A companion stands beside the player (a prepared quick save); the
    wheel turned towards the player brings the camera nearer, and the
    companion's name shows over him in orange, two levels above the player
    (a screenshot with the creatures' auras on the ground). The wheel
    turned back, the player's own quick save is loaded again."""
    window = ingame.in_play(s, press)
    hudtexts.close_intro(s, press, window)
    window.mouse_move(*AWAY)
    base = ingame.quick_save(s, window, set())
    companion = companion_save(s, base)
    quick_load(s, window, companion)
    point = (ingame.WORLD[0] + ingame.WORLD[2] // 2, ingame.WORLD[1] + ingame.WORLD[3] // 2)
    before = grab_box(window, ingame.WORLD)
    window.wheel(point[0], point[1], ZOOM_CLICKS)
    wheel_taken(window, before)
    window.mouse_move(*AWAY)
    wait_until(lambda: label_ink(ingame.grab_boxes(window, [LABELS])) >= LABEL_INK, 30, "the companion's name over him")
    shot(s, number, "creature_labels", window)
    before = grab_box(window, ingame.WORLD)
    window.wheel(point[0], point[1], -ZOOM_CLICKS)
    wheel_taken(window, before)
    window.mouse_move(*AWAY)
    back_to_own_save(s, window, (base, companion))


def wheel_taken(window, before, timeout=30):
    """The pointer rests where the wheel turned until the camera has
    moved: the world's part of the view differs clearly from `before` (its
    picture from before the wheel). The game gives the wheel's clicks to
    what lies under the pointer at its next tick, and a pointer moved away
    at once sent the camera's zoom back to a HUD window (the camera stayed
    near the player, and the war priest's stage after clicked 36 times
    beside him)."""
    wait_until(lambda: not compare_images(grab_box(window, ingame.WORLD), before, max_mean=4.0,
                                          max_pixels=1 << 30).ok, timeout, "the camera to move with the wheel")


def creature_display(window):
    """"named" while the creature display shows with a name on its button,
    "empty" while it shows without, None while it is hidden."""
    image = window.grab(ENEMY_BAR)
    name = (ENEMY_NAME[0] - ENEMY_BAR[0], ENEMY_NAME[1] - ENEMY_BAR[1]) + ENEMY_NAME[2:]
    if ingame.share(image, (0, 0) + ENEMY_BAR[2:], ingame.tree_colour(ENEMY_TREE)) < 0.1:
        return None
    button = ingame.share(image, name, NAME_BUTTON, 24) > 0.5
    return "named" if button and hudtexts.light(image, name) > 20 else "empty"


def key_until(window, key, condition, what, timeout=60, again=5, before=None):
    """Presses a key until the condition holds, again after `again` s;
    `before()`, when given, runs before each press."""
    def pressed():
        if before:
            before()
        window.key(key)
        try:
            return wait_until(condition, again, what)
        except DriverFailure:
            return None
    return wait_until(pressed, timeout, what)


# The grass around the priest is clearly green (red below green by about
# 50); a hit's overlay makes it clearly red.
RED = 20.0


def defeated_shown(window):
    """The defeated screen: its box in the middle, and the HUD windows
    all gone (it closes every other window)."""
    image = ingame.grab_boxes(window, [MSGBOX] + [box for _, box in ingame.HUD.values()])
    return ingame.share(image, MSGBOX, PANEL, 12) > 0.3 and not ingame.hud_shown(image)


def stage_defeated(s, number, shot, press):
    """Beside the war priest with one health point (a prepared quick
    save), the priest's hits kill the player (the log's combat line): the
    defeated window shows in the middle of the view with every HUD window
    closed; "regenerate" closes it and play goes on with the HUD."""
    window = ingame.in_play(s, press)
    window.mouse_move(*AWAY)
    seen = len(hits_on_player(s))
    saves = beside_the_priest(s, window, health=1)
    wait_until(lambda: defeated_shown(window), 90, "the defeated window")
    if len(hits_on_player(s)) <= seen:
        raise DriverFailure("mismatch", "the defeated window showed with no hit of the war priest in the log")
    shot(s, number, "defeated", window)
    accounts.click_until(window, REGENERATE, lambda: not defeated_shown(window), "the defeated window to close",
                         timeout=60)
    window.mouse_move(*AWAY)
    wait_play_undefeated(s, window)
    for name in saves:
        remove_save(s, name)
