#!/usr/bin/python3
"""The game program started from outside, one case a fresh run folder: a
second start, the display-mode question, the movie of each language,
damaged movies and a damaged settings file, the keys that skip the movie,
Alt+F4 in the movie and in the main menu, and the view size saved after a
windowed game.

    game_program_cases.py [--list] [CASE...]
"""
import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "driver"))
sys.path.insert(0, HERE)
from kyr_driver import DriverFailure, Screen, Session, log_lines, retry_until, wait_until  # noqa: E402
import game_program as game  # noqa: E402

TEST = "game_program_cases"
START_LINES_BEFORE_SYSTEM = [line for line in game.START_LINES if line != "Creating system..."]


def answer_box(s, p, box, key):
    """Presses the key on an open box until it has closed (a key that comes
    before the box has the keyboard is lost)."""
    def press():
        if box.xid in {w.xid for w in s.screen.windows(pid=p.pid)}:
            box.key(key)
    retry_until(press, lambda: box.xid not in {w.xid for w in s.screen.windows(pid=p.pid)}, 120,
                "the %r box to close" % box.title(), patience=10)


def answer_boxes(s, p, caption, key, until):
    """Answers every box of that caption with the key until `until()` holds;
    the number of boxes answered."""
    answered = 0
    end = time.monotonic() + 240
    while not until():
        boxes = s.screen.windows(pid=p.pid, title="^%s$" % caption)
        if boxes:
            answer_box(s, p, boxes[0], key)
            answered += 1
        if time.monotonic() > end:
            raise DriverFailure("timeout", "the game did not get past its %r boxes" % caption)
        time.sleep(0.05)
    return answered


def skip_intro(s, p):
    """Escape on the movie, again while the intro is still there."""
    p.wait_window(title="^KyR Intro", visible=False, timeout=240)
    wait_until(lambda: s.screen.windows(pid=p.pid, title="^ActiveMovie Window$") or not game.intro_windows(s, p),
               120, "the movie's window")

    def escape():
        if game.intro_windows(s, p):
            game.movie_key(s, p, "Escape")
    retry_until(escape, lambda: not game.intro_windows(s, p), 120, "the intro to end", patience=10)


def case_second_start(s):
    first = s.start(game.GAME)
    first.wait_window(title="^KyR Intro", visible=False, timeout=240)
    starts = sum(1 for line in log_lines(first.log_path()) if line.endswith("Loading config file..."))
    begun = time.monotonic()
    second = s.start(game.GAME)
    code = second.wait_exit(timeout=120)
    took = game.elapsed(begun)
    if code != 0:
        raise DriverFailure("mismatch", "the second start ended with %d after %.1f s" % (code, took))
    after = sum(1 for line in log_lines(first.log_path()) if line.endswith("Loading config file..."))
    if after != starts or not first.running():
        raise DriverFailure("mismatch", "the second start touched the first game's log or ended it")
    skip_intro(s, first)
    game.wait_game_window(first)
    game.close_game(s, first)


def windowed_case(answer, fullscreen):
    def case(s):
        game.write_config(s, allow_windowed_mode=1)
        p = s.start(game.GAME)
        answer_box(s, p, p.wait_window(title="^Tides of Ember$", timeout=240), answer)
        skip_intro(s, p)
        game.wait_game_window(p)
        game.close_game(s, p)
        saved = tuple(int(v) for v in game.read_config(s)["display_resolution"].split())
        if (saved == (1680, 1050)) != fullscreen:
            raise DriverFailure("mismatch", "answer %s: the view was %dx%d" % ((answer,) + saved))
    return case


def language_case(language, movie):
    def case(s):
        game.write_config(s, language=language)
        first, _, tone = game.MOVIES[movie]
        other = 660 if tone == 440 else 440
        mark = game.restart_capture(s)
        p = s.start(game.GAME)
        p.wait_window(title="^KyR Intro", visible=False, timeout=240)
        game.check_movie_tone(s, mark, first, tone, [other])
        game.movie_key(s, p, "Escape")
        game.wait_game_window(p)
        game.close_game(s, p)
    return case


def movie_case(damage):
    def case(s):
        path = "movies/kyr/intro_english.wmv"
        data = open(s.path(path), "rb").read()
        if damage == "missing":
            os.unlink(s.path(path))
        elif damage == "truncated":
            game.write_bytes(s, path, data[:len(data) // 3])
        else:
            game.write_bytes(s, path, bytes((i * 73 + 11) & 0xFF for i in range(20000)))
        begun = time.monotonic()
        p = s.start(game.GAME)
        boxes = answer_boxes(s, p, "Intro Error", "Return",
                             lambda: s.screen.windows(pid=p.pid, title="^Game - KyR$"))
        # Not held up by the damaged movie (nor hung on it); the bound allows
        # a loaded machine's slow start.
        if game.elapsed(begun) > 90:
            raise DriverFailure("timeout", "%s movie: the game took %.1f s to start" % (damage, game.elapsed(begun)))
        if damage == "missing" and boxes != 1:
            raise DriverFailure("mismatch", "a missing movie showed %d error boxes" % boxes)
        game.close_game(s, p)
    return case


def skip_key_case(key):
    def case(s):
        p = s.start(game.GAME)
        p.wait_window(title="^KyR Intro", visible=False, timeout=240)
        game.wait_screen_colour(s, game.MOVIES["english"][0])
        game.movie_key(s, p, key)
        game.wait_intro_gone(s, p, game.SKIP_SECONDS)
        game.wait_game_window(p)
        game.close_game(s, p)
    return case


def case_alt_f4(s):
    """Alt+F4 in the main menu quits as the menu's exit does: the game ends
    with 0 and saves its settings."""
    p = s.start(game.GAME)
    skip_intro(s, p)
    window = game.wait_game_window(p)
    p.wait_log_line(game.VERSION_LINE[1:-1], timeout=120)

    def alt_f4():
        if p.running():
            window.key("alt+F4")
    retry_until(alt_f4, lambda: not p.running(), 120, "the game to end on Alt+F4", patience=20)
    p.check_ended(expect_code=0)
    game.check_log_order(p, game.START_LINES + ["Saving config file..."])
    if game.read_config(s).get("display_resolution") != "1680 1050":
        raise DriverFailure("mismatch", "after Alt+F4 the saved display resolution is %r"
                            % game.read_config(s).get("display_resolution"))


def case_alt_f4_intro(s):
    """Alt+F4 during the movie ends the game there: exit 0, the settings
    saved, no engine window and no system made."""
    p = s.start(game.GAME)
    p.wait_window(title="^KyR Intro", visible=False, timeout=240)
    game.wait_screen_colour(s, game.MOVIES["english"][0])
    game.movie_key(s, p, "alt+F4")
    p.wait_exit(timeout=120)
    p.check_ended(expect_code=0)
    lines = game.check_log_order(p, START_LINES_BEFORE_SYSTEM + ["Saving config file..."])
    if any(line.endswith("Creating system...") for line in lines):
        raise DriverFailure("mismatch", "after Alt+F4 in the movie the game still made its system")


def case_damaged_settings(s):
    game.write_bytes(s, game.CONFIG, b"\xff\xfe" + "{\r\n\tdisplay_resolution: x y\r\n\tlanguage: ".encode("utf-16-le"))
    p = s.start(game.GAME)
    skip_intro(s, p)
    game.wait_game_window(p)
    game.close_game(s, p)
    if game.read_config(s).get("allow_windowed_mode") != "0":
        raise DriverFailure("mismatch", "the defaults were not saved over the damaged file")


def case_windowed_view_size(s):
    game.write_config(s, allow_windowed_mode=1)
    p = s.start(game.GAME)
    answer_box(s, p, p.wait_window(title="^Tides of Ember$", timeout=240), "n")
    skip_intro(s, p)
    game.wait_game_window(p)
    p.wait_log_line(game.VERSION_LINE[1:-1], timeout=120)
    game.close_game(s, p)
    saved = game.read_config(s)["display_resolution"]
    width, height = (int(v) for v in saved.split())
    if not (0 < width < 1680 or 0 < height < 1050):
        raise DriverFailure("mismatch", "a windowed game saved %s, the size of its whole window" % saved)
    lines = log_lines(p.log_path())
    if not any(("%d x %d" % (width, height)) in line or ("%dx%d" % (width, height)) in line for line in lines):
        print("note: the log names no view size to compare %s with" % saved)


CASES = {
    "second_start": case_second_start,
    "windowed_yes": windowed_case("y", True),
    "windowed_no": windowed_case("n", False),
    "language_1": language_case(1, "russian"),
    "language_2": language_case(2, "english"),
    "movie_missing": movie_case("missing"),
    "movie_truncated": movie_case("truncated"),
    "movie_garbage": movie_case("garbage"),
    "skip_escape": skip_key_case("Escape"),
    "skip_return": skip_key_case("Return"),
    "skip_space": skip_key_case("space"),
    "alt_f4": case_alt_f4,
    "alt_f4_intro": case_alt_f4_intro,
    "damaged_settings": case_damaged_settings,
    "windowed_view_size": case_windowed_view_size,
}


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", action="store_true")
    parser.add_argument("cases", nargs="*")
    opts = parser.parse_args(argv)
    if opts.list:
        print("\n".join(CASES))
        return 0
    names = opts.cases or list(CASES)
    screen = Screen()
    failures = []
    try:
        for name in names:
            try:
                with Session("%s_%s" % (TEST, name), screen=screen) as s:
                    CASES[name](s)
                print("ok    %s" % name)
            except DriverFailure as failure:
                print("FAIL  %s: %s" % (name, failure))
                failures.append(name)
    finally:
        screen.close()
    print("%d of %d cases passed" % (len(names) - len(failures), len(names)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
