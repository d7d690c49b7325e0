#!/usr/bin/python3
"""Writes the reference images of one driver test again, on purpose.

    tools/driver/update_references.py TEST [ARGS...]

TEST is the test's CTest entry (e.g. driver_program_tests, playthrough);
its command runs once with KYR_UPDATE_REFERENCES=1, which makes every
`Session.check_reference` save the picture it got as the reference under
tests/references/<session>/ instead of comparing. ARGS go to the test's
script (e.g. a unittest name). Look at the new pictures (git diff) before
committing them.
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kyr_driver  # noqa: E402


def find_test(name):
    cmake = os.path.join(kyr_driver.build_folder(), "cmake")
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=cmake, stdout=subprocess.PIPE, check=True,
                             timeout=60).stdout
    for test in json.loads(listing)["tests"]:
        if test["name"] == name:
            env = dict(os.environ)
            cwd = kyr_driver.run_folder()
            for prop in test.get("properties", []):
                if prop["name"] == "ENVIRONMENT":
                    env.update(item.split("=", 1) for item in prop["value"])
                if prop["name"] == "WORKING_DIRECTORY":
                    cwd = prop["value"]
            return test["command"], env, cwd
    raise SystemExit("no CTest entry %r in %s" % (name, cmake))


def main(argv):
    if not argv or argv[0] in ("-h", "--help"):
        print(__doc__)
        return 2
    command, env, cwd = find_test(argv[0])
    env["KYR_UPDATE_REFERENCES"] = "1"
    before = set(_references())
    code = subprocess.call(command + argv[1:], env=env, cwd=cwd)
    for path in sorted(set(_references()) - before):
        print("new reference: %s" % os.path.relpath(path, kyr_driver.ROOT))
    return code


def _references():
    for folder, _, files in os.walk(kyr_driver.REFERENCES):
        for f in files:
            yield os.path.join(folder, f)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
