#!/usr/bin/python3
"""The scripted play-through: one walk through the main job as a player
makes it, stage by stage. Each stage is a function stage_<name>(session,
number) with its own checks that saves the screenshot
playthrough_NN_<name>.png into build/test-artifacts/playthrough/.

The walk starts the game as `tools/build.sh run` does ("start": the intro
movie) and skips the movie into the main menu ("intro"). Stages are added
to STAGES in the order a player meets them; a later stage may rely on what
the earlier ones left (the program still running, a saved game).

    playthrough.py [--list] [--parts] [--part ENTRY] [--from NAME|NUMBER] [--until NAME|NUMBER] [--test NAME]

--test names the run (its run folder under build/test-runs, its artifacts
and screenshots). The walk runs as CTest entries side by side, one per line
of parts.txt beside this script (the entry's name and its first stage);
--part ENTRY runs that entry's stages under its name, as CTest does
(--from/--until given as well narrow it); --parts lists the entries with
their stages.

A later stage that needs the game in a place (the account page, play)
gets there by itself when the stage before did not leave it there, so
--from can start the walk at any stage.
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game"))
from kyr_driver import DriverFailure, Session, compare_images, run_stages, wait_until  # noqa: E402
import game_program as game  # noqa: E402
import playthrough_accounts  # noqa: E402
import playthrough_character  # noqa: E402
import playthrough_chargen  # noqa: E402
import playthrough_combat  # noqa: E402
import playthrough_hudtexts  # noqa: E402
import playthrough_ingame  # noqa: E402
import playthrough_news  # noqa: E402
import playthrough_options  # noqa: E402
import playthrough_panels  # noqa: E402
import playthrough_saves  # noqa: E402
import playthrough_legendary  # noqa: E402
import playthrough_windows  # noqa: E402
import playthrough_world  # noqa: E402
from playthrough_menu import (AWAY, EXIT_NO, EXIT_YES, MAIN_PAGE, MENU_BUTTONS, NAVIGATE, PAGE_POINT, PANEL,  # noqa: E402
                             PREVIEW_MIDDLE, SPLASH, TOOLTIP_CORNER, box_around, crop, region, start_menu,
                             wait_menu_drawn, without_build_date)

TEST = "playthrough"


def shot(s, number, name, window=None):
    return s.screenshot("%s_%02d_%s" % (s.test, number, name), window)


def stage_start(s, number):
    """The game starts with its intro movie: the video fills the screen in
    its first colour (red, English) and its 440 Hz tone reaches the
    speakers."""
    first, _, tone = game.MOVIES["english"]
    mark = game.restart_capture(s)
    s.game = game.start(s)
    s.game.wait_window(title="^KyR Intro", visible=False, timeout=60)
    game.check_movie_tone(s, mark, first, tone, [660], shot=lambda: shot(s, number, "start"))


def stage_intro(s, number):
    """A key other than the skip keys leaves the movie playing; Escape ends
    it at once and the main menu's first frame shows. Closing the
    window ends the game with 0, saves the view size and leaves the start-up
    lines in the log in their order."""
    p = s.game
    game.movie_key(s, p, "a")
    game.expect_intro_for(s, p, 1.0)
    game.movie_key(s, p, "Escape")
    game.wait_intro_gone(s, p, game.SKIP_SECONDS)
    window = game.wait_game_window(p)
    p.wait_log_line(game.VERSION_LINE[1:-1], timeout=30)
    window.mouse_move(*AWAY)
    image = wait_menu_drawn(window)
    shot(s, number, "menu", window)
    s.check_reference(without_build_date(image), "bare_menu", size=(420, 262))
    game.close_game(s, p)
    if game.read_config(s).get("display_resolution") != "1680 1050":
        raise DriverFailure("mismatch", "the saved display resolution is %r"
                            % game.read_config(s).get("display_resolution"))
    lines = game.check_log_order(p, game.START_LINES + ["Saving config file..."])
    if not game.has_line(lines, game.VERSION_LINE):
        raise DriverFailure("mismatch", "the log has no version line")


def hover(s, window, point):
    """Moves the pointer onto a control and waits until the game shows it
    under the pointer: the GUI takes the pointer's place once a tick, and a
    button pressed before that goes to the control under the old place."""
    box = box_around(window, point)
    state = {"last": s.screen.grab(box)}

    def steady():
        # A few pixels may flicker where a see-through window lies over
        # the world.
        time.sleep(0.2)
        image = s.screen.grab(box)
        same = compare_images(image, state["last"], max_mean=1.0, max_pixels=6).ok
        state["last"] = image
        return same
    wait_until(steady, 15, "the control to rest")
    before = state["last"]
    window.mouse_move(*point)
    try:
        s.wait_region(box, changed_from=before, timeout=15)
        return
    except DriverFailure:
        pass
    # On a slow game the picture taken "before" may still have shown the
    # control under the pointer (the frame after the pointer left had not
    # come): the pointer is taken off until the control changes, then put
    # back.
    lit = s.screen.grab(box)
    window.mouse_move(*AWAY)
    s.wait_region(box, changed_from=lit, timeout=15)
    state["last"] = s.screen.grab(box)
    wait_until(steady, 15, "the control to rest")
    before = state["last"]
    window.mouse_move(*point)
    s.wait_region(box, changed_from=before, timeout=15)


def press(s, window, point):
    hover(s, window, point)
    window.click(*point)


def wait_page_hidden(window, timeout=15):
    """Waits until the main page is gone: its panel no longer shows where
    nothing else of the menu covers it."""
    wait_until(lambda: not game.near(window.pixel(*PAGE_POINT), PANEL, 8), timeout, "the main page to go")


def expect_drawn_menu(image):
    """The splash behind the pages and the main page's panel over it."""
    corner = image.getpixel((20, 20))[:3]
    if not game.near(corner, SPLASH, 24):
        raise DriverFailure("mismatch", "the menu's corner shows %s, not the splash %s" % (corner, SPLASH))
    inside = crop(image, MAIN_PAGE)
    if inside.getcolors(1 << 20) is None or len(inside.getcolors(1 << 20)) < 4:
        raise DriverFailure("mismatch", "the main page shows no buttons")


def stage_main_menu(s, number):
    """The main menu draws its splash, page and buttons; the "newgame"
    tooltip appears at the bottom right; credits and Escape come back to the
    same menu; exit asks and "no" returns; a new game shows the character
    preview with the logo and the navigation, rotate-left held for a second
    turns the character and reset turns it back. A second start leaves
    through exit and "yes": the game ends with 0 and saves the cursor
    switch."""
    window = start_menu(s)
    first = game.steady_grab(window)
    shot(s, number, "main_menu", window)
    expect_drawn_menu(first)
    page = crop(first, MAIN_PAGE)
    hover(s, window, MENU_BUTTONS["newgame"])
    s.wait_region(region(window, TOOLTIP_CORNER), changed_from=crop(first, TOOLTIP_CORNER), timeout=15)
    shot(s, number, "main_menu_tooltip", window)
    press(s, window, MENU_BUTTONS["credits"])
    wait_page_hidden(window)
    shot(s, number, "main_menu_credits", window)
    window.key("Escape")
    window.mouse_move(*AWAY)
    s.wait_region(region(window, MAIN_PAGE), matches=page, timeout=15, max_mean=6.0, max_pixels=400)
    press(s, window, MENU_BUTTONS["exit"])
    wait_page_hidden(window)
    shot(s, number, "main_menu_exit", window)
    press(s, window, EXIT_NO)
    window.mouse_move(*AWAY)
    s.wait_region(region(window, MAIN_PAGE), matches=page, timeout=15, max_mean=6.0, max_pixels=400)
    check_preview(s, number, window, first)
    game.close_game(s, s.game)
    window = start_menu(s)
    press(s, window, MENU_BUTTONS["exit"])
    wait_page_hidden(window)
    press(s, window, EXIT_YES)
    s.game.wait_exit(timeout=30)
    s.game.check_ended(expect_code=0)
    if "use_hardware_mouse_cursor" not in game.read_config(s):
        raise DriverFailure("mismatch", "the settings hold no use_hardware_mouse_cursor after exit -> yes")


def check_preview(s, number, window, first):
    """New game: the preview replaces the splash; rotate-left held for a
    second changes the character's picture, reset brings it back."""
    press(s, window, MENU_BUTTONS["newgame"])
    middle = region(window, PREVIEW_MIDDLE)
    s.wait_region(region(window, (10, 10, 200, 200)), changed_from=crop(first, (10, 10, 200, 200)), timeout=30)
    window.mouse_move(*AWAY)
    before = game.steady_grab(window)
    shot(s, number, "main_menu_preview", window)
    standing = crop(before, PREVIEW_MIDDLE)
    hover(s, window, NAVIGATE["rotateleft"])
    s.screen.xdotool("mousedown", "1")
    time.sleep(1.0)  # the player holds the button for a second
    s.screen.xdotool("mouseup", "1")
    s.wait_region(middle, changed_from=standing, timeout=10, max_mean=4.0, max_pixels=200)
    shot(s, number, "main_menu_turned", window)
    press(s, window, NAVIGATE["reset"])
    window.mouse_move(*AWAY)
    # The camera sways a little meanwhile, so the picture matches the standing
    # one again only near the same phase of the sway: looked at for up to a
    # whole minute (a loaded machine draws few frames). A character left
    # turned differs in about a thousand pixels.
    s.wait_region(middle, matches=standing, timeout=60, max_mean=1.0, max_pixels=400)



def stage_options(s, number):
    playthrough_options.stage(s, number, shot)


stage_options.__doc__ = playthrough_options.stage.__doc__


def stage_accounts(s, number):
    playthrough_accounts.stage(s, number, shot, press)


def stage_worlds(s, number):
    playthrough_accounts.stage_worlds(s, number, shot, press)


def stage_character_creation(s, number):
    playthrough_chargen.stage(s, number, shot, press)


def stage_news(s, number):
    playthrough_news.stage(s, number, shot, press)


stage_news.__doc__ = playthrough_news.stage.__doc__
stage_accounts.__doc__ = playthrough_accounts.stage.__doc__
stage_worlds.__doc__ = playthrough_accounts.stage_worlds.__doc__
stage_character_creation.__doc__ = playthrough_chargen.stage.__doc__


def in_game_stage(name, module=playthrough_ingame):
    """The stage function of <module>.stage_<name>."""
    inner = getattr(module, "stage_" + name)

    def run(s, number):
        inner(s, number, shot, press)
    run.__name__, run.__doc__ = "stage_" + name, inner.__doc__
    return run


def stage_hud_texts_and_sound(s, number):
    playthrough_hudtexts.stage(s, number, shot, press)


def stage_keys_and_panels(s, number):
    playthrough_panels.stage(s, number, shot, press)


stage_hud_texts_and_sound.__doc__ = playthrough_hudtexts.stage.__doc__
stage_keys_and_panels.__doc__ = playthrough_panels.stage.__doc__

STAGES = [stage_start, stage_intro, stage_main_menu, stage_options, stage_news, stage_accounts, stage_worlds,
          stage_character_creation, in_game_stage("new_account_after_restart", playthrough_chargen)] + [
          in_game_stage(name) for name in ["enter_play", "in_game", "hud"]] + [
          stage_hud_texts_and_sound, stage_keys_and_panels, in_game_stage("quick_save_and_load")] + [
          in_game_stage(name, playthrough_saves) for name in ["save_game", "load_game"]] + [
          in_game_stage(name, playthrough_windows) for name in ["character_and_inventory", "world_map",
                                                                 "toolbar_and_spell_book", "items_and_tooltip"]] + [
          in_game_stage("character_panels", playthrough_character)] + [
          in_game_stage("store_and_house", playthrough_world)] + [
          in_game_stage("legendary_items", playthrough_legendary)] + [
          in_game_stage(name, playthrough_world) for name in ["shrine", "inventory_and_loot", "rune_lock_and_conversation"]] + [
          in_game_stage(name, playthrough_combat) for name in ["creature_labels", "creature_display_and_hit"]] + [
          in_game_stage("tip_box", playthrough_hudtexts)] + [
          in_game_stage("defeated", playthrough_combat)] + [
          in_game_stage("leave_play")]



def started_in_play(stage):
    """<stage>, which needs the game in play: when no stage before left it
    there (the first stage of a later entry, or a run from it by hand),
    play is started afresh and goes on without the hostile creatures by
    the level's objects (playthrough_world.without_hostiles_by_objects).
    Play left by the stage before must not show the defeated window: a
    stage that left the player where he could be killed fails here, by
    name, and not in the next stage's checks."""
    def run(s, number):
        if not playthrough_ingame.playing(s):
            window = playthrough_ingame.in_play(s, press)
            playthrough_world.without_hostiles_by_objects(s, press, window)
        elif playthrough_combat.defeated_shown(game.wait_game_window(s.game)):
            raise DriverFailure("mismatch", "the play the stage before left shows the defeated window (the war "
                                "priest's hits: %d in the log)" % len(playthrough_combat.hits_on_player(s)))
        stage(s, number)
    run.__name__, run.__doc__ = stage.__name__, stage.__doc__
    return run


# The stages after the one that enters play need play.
IN_PLAY_FROM = [st.__name__ for st in STAGES].index("stage_enter_play") + 1
STAGES = STAGES[:IN_PLAY_FROM] + [started_in_play(st) for st in STAGES[IN_PLAY_FROM:]]

# Stages kept out of the walk (none now).
WORLD_STAGES_OUT = []


PARTS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "parts.txt")


def read_parts(text, names):
    """The walk's entries from the lines of parts.txt ("entry first_stage",
    "#" comments): [(entry, first, last)] with stage numbers from 1, each
    entry up to the stage before the next one's first. The entries must
    cover every stage once, in the order of the stage list."""
    parts, seen = [], set()
    for line in text.splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        row = line.split()
        # CMake takes the lines that start with a letter (tests/CMakeLists.txt).
        if len(row) != 2 or not line[0].isalpha():
            raise ValueError("parts.txt: %r is not \"entry first_stage\" from the line's start" % line)
        entry, stage = row
        if stage not in names:
            raise ValueError("parts.txt: %s starts at %r, which is no stage of the walk" % (entry, stage))
        first = names.index(stage) + 1
        if entry in seen or (parts and first <= parts[-1][1]):
            raise ValueError("parts.txt: %s (from %s) is named twice or not after the entry before it"
                             % (entry, stage))
        seen.add(entry)
        parts.append((entry, first))
    if not parts or parts[0][1] != 1:
        raise ValueError("parts.txt: the first entry does not start at the walk's first stage %r" % names[0])
    ends = [first - 1 for _, first in parts[1:]] + [len(names)]
    return [(entry, first, last) for (entry, first), last in zip(parts, ends)]


def walk_parts(names):
    with open(PARTS_FILE, encoding="utf-8") as f:
        return read_parts(f.read(), names)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", action="store_true", help="list the stages")
    parser.add_argument("--parts", action="store_true", help="list the CTest entries with their stages")
    parser.add_argument("--part", help="run the stages of this CTest entry under its name")
    parser.add_argument("--from", dest="first", help="run the stages from this one (name or number)")
    parser.add_argument("--until", help="run the stages up to this one (name or number)")
    parser.add_argument("--test", help="the run's name (its folders and artifacts)")
    opts = parser.parse_args(argv)
    names = [st.__name__[len("stage_"):] for st in STAGES]
    parts = walk_parts(names)
    if opts.list or opts.parts:
        for entry, first, last in parts:
            if opts.parts:
                print("%s %s..%s" % (entry, names[first - 1], names[last - 1]))
                continue
            for number in range(first, last + 1):
                print("%02d %s (%s)" % (number, names[number - 1], entry))
        return 0

    def number_of(text):
        return int(text) if text.isdigit() else names.index(text) + 1
    first, last, test = 1, len(STAGES), TEST
    if opts.part:
        by_name = {entry: (a, b) for entry, a, b in parts}
        if opts.part not in by_name:
            parser.error("no walk entry %r in parts.txt (%s)" % (opts.part, ", ".join(by_name)))
        (first, last), test = by_name[opts.part], opts.part
    first = number_of(opts.first) if opts.first else first
    last = number_of(opts.until) if opts.until else last
    return run_stages(opts.test or test, STAGES, Session(opts.test or test, references=TEST), first=first, last=last)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
