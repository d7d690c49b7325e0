#!/usr/bin/python3
"""The scripted play-through: one walk through the main job as a player
makes it, stage by stage. Each stage is a function stage_<name>(session,
number) with its own checks that saves the screenshot
playthrough_NN_<name>.png into build/test-artifacts/playthrough/.

The walk starts the game as `tools/build.sh run` does ("start": the intro
movie) and skips the movie into the main menu ("intro"). Stages are added
to STAGES in the order a player meets them; a later stage may rely on what
the earlier ones left (the program still running, a saved game).

    playthrough.py [--list] [--until NAME|NUMBER]
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game"))
from kyr_driver import DriverFailure, Session, run_stages  # noqa: E402
import game_program as game  # noqa: E402
import playthrough_options  # noqa: E402

TEST = "playthrough"


def shot(s, number, name, window=None):
    return s.screenshot("%s_%02d_%s" % (TEST, number, name), window)


def stage_start(s, number):
    """The game starts with its intro movie: the video fills the screen in
    its first colour (red, English) and its 440 Hz tone reaches the
    speakers."""
    first, _, tone = game.MOVIES["english"]
    mark = game.restart_capture(s)
    s.game = s.start(game.GAME)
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
    image = game.steady_grab(window)
    shot(s, number, "menu", window)
    s.check_reference(image, "bare_menu", size=(420, 262))
    game.close_game(s, p)
    if game.read_config(s).get("display_resolution") != "1680 1050":
        raise DriverFailure("mismatch", "the saved display resolution is %r"
                            % game.read_config(s).get("display_resolution"))
    lines = game.check_log_order(p, game.START_LINES + ["Saving config file..."])
    if not game.has_line(lines, game.VERSION_LINE):
        raise DriverFailure("mismatch", "the log has no version line")


def stage_options(s, number):
    playthrough_options.stage(s, number, shot)


stage_options.__doc__ = playthrough_options.stage.__doc__

STAGES = [stage_start, stage_intro, stage_options]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", action="store_true", help="list the stages")
    parser.add_argument("--until", help="run the stages up to this one (name or number)")
    opts = parser.parse_args(argv)
    names = [st.__name__[len("stage_"):] for st in STAGES]
    if opts.list:
        for number, name in enumerate(names, 1):
            print("%02d %s" % (number, name))
        return 0
    stages = STAGES
    if opts.until:
        last = int(opts.until) if opts.until.isdigit() else names.index(opts.until) + 1
        stages = STAGES[:last]
    return run_stages(TEST, stages, Session(TEST))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
