#!/usr/bin/env python3
# Compares the model converter's figures of the sample scenes with those of
# another importer, the Open Asset Import Library ("assimp info -s", Debian
# package assimp-utils):
#   - total faces are equal;
#   - for scenes whose faces use a multi/sub-object material with distinct
#     sub-materials, the peer's material count equals our slot count;
#   - for scenes whose nodes have identity transforms, the peer's bounding
#     box (x, y, z) is ours (x, y, -z) divided by the scale: the peer maps the
#     file's (x, y, z) to (x, z, -y) where we map it to (x, z, y).
# Our figures come from the test program's "figures:" lines.
#   compare_models_with_peer.py <wine-run.sh> <tool_modelconv_tests.exe> <data/_models>
import re
import subprocess
import sys

# file: (compare materials, compare the bounding box)
SCENES = {
    "props\\crate.ase": (True, True),
    "pillar.ase": (False, True),
    "hero.ase": (False, False),  # moved by its node: we take it into its own space
    "box.x": (False, False),
}


def ours(wine_run, program):
    out = subprocess.run([wine_run, program, "--gtest_filter=ToolModelconvFigures.*"], capture_output=True,
                         text=True, timeout=300).stdout
    figures = {}
    for line in out.splitlines():
        m = re.match(r"figures: (\S+) faces (\d+) slots (\d+) scale (\S+) min (\S+) (\S+) (\S+) max (\S+) (\S+) (\S+)",
                     line.strip())
        if m:
            v = m.groups()
            figures[v[0]] = {"faces": int(v[1]), "slots": int(v[2]), "scale": float(v[3]),
                             "min": [float(x) for x in v[4:7]], "max": [float(x) for x in v[7:10]]}
    return figures


def peer(path):
    out = subprocess.run(["assimp", "info", path, "-s"], capture_output=True, text=True, timeout=120).stdout
    def number(name):
        m = re.search(r"^%s:\s+(\d+)" % name, out, re.M)
        return int(m.group(1)) if m else None
    def point(name):
        m = re.search(r"^%s point\s+\((\S+) (\S+) (\S+)\)" % name, out, re.M)
        return [float(x) for x in m.groups()] if m else None
    return {"faces": number("Faces"), "materials": number("Materials"), "min": point("Minimum"),
            "max": point("Maximum")}


def main():
    wine_run, program, data = sys.argv[1:4]
    mine = ours(wine_run, program)
    failures = 0
    for scene, (materials, box) in SCENES.items():
        if scene not in mine:
            print(f"FAIL {scene}: no figures from the test program")
            failures += 1
            continue
        a, b = mine[scene], peer(f"{data}/{scene.replace(chr(92), '/')}")
        checks = [("faces", a["faces"], b["faces"])]
        if materials:
            checks.append(("materials", a["slots"], b["materials"]))
        if box and b["min"] and b["max"]:
            s = a["scale"]
            want_min = [a["min"][0] / s, a["min"][1] / s, -a["max"][2] / s]
            want_max = [a["max"][0] / s, a["max"][1] / s, -a["min"][2] / s]
            checks.append(("box", [round(x, 3) for x in want_min + want_max],
                           [round(x, 3) for x in b["min"] + b["max"]]))
        for name, x, y in checks:
            ok = x == y
            failures += not ok
            print(f"{'ok  ' if ok else 'FAIL'} {scene} {name}: ours {x}, peer {y}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
