#!/usr/bin/python3
"""The scripted play-through: one walk through the main job as a player
makes it, stage by stage. Each stage is a function stage_<name>(session,
number) with its own checks that saves the screenshot
playthrough_NN_<name>.png into build/test-artifacts/playthrough/.

Until the game exists the walk has one stage: the main job, the platform
check that `tools/build.sh run` starts. Stages are added to STAGES in the
order a player meets them; a later stage may rely on what the earlier ones
left (the program still running, a saved game).

    playthrough.py [--list] [--until NAME|NUMBER]
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "driver"))
from kyr_driver import DriverFailure, Session, run_stages  # noqa: E402

TEST = "playthrough"
MAIN_JOB = ("bin/core_platform_tests.exe", ["--gtest_filter=Platform*"])


def shot(s, number, name, window=None):
    return s.screenshot("%s_%02d_%s" % (TEST, number, name), window)


def stage_main_job(s, number):
    """The main job makes its device window, clears the back buffer to a
    known colour and reads it back, opens sound on the null device and
    ends with exit code 0."""
    exe, args = MAIN_JOB
    p = s.start(exe, args)
    # The device window is created but never shown: its X window exists
    # unmapped, so it is found by title and not read from the screen.
    window = p.wait_window(title="^smoke$", visible=False, timeout=60)
    width, height = window.geometry()[2:]
    if not (0 < width <= 320 and 0 < height <= 240):  # a 320 x 240 window less its frame
        raise DriverFailure("window", "the device window has the client size %dx%d" % (width, height))
    shot(s, number, "main_job")
    code = p.wait_exit(timeout=120)
    p.check_ended(expect_code=0)
    out = p.stdout()
    for line in ("[       OK ] PlatformSmoke.Direct3D9ClearAndReadBack",
                 "[       OK ] PlatformSmoke.DirectSound8PrimaryBuffer", "[  PASSED  ]"):
        if line not in out:
            raise DriverFailure("output", "the main job (exit code %d) did not print %r" % (code, line))


STAGES = [stage_main_job]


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
