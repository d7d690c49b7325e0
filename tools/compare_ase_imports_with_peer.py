#!/usr/bin/env python3
# Compares the entity editor's ASE imports of the fixture scenes
# (data/_models/tests) with another importer's reading of the same files,
# the Open Asset Import Library ("assimp export <file> <out> -fassjson",
# Debian package assimp-utils), after our axis rule (x, y, z) -> (x, z, y)
# x 0.01 and v -> 1 - v:
#   - the objects we write are the peer's objects that have texture
#     coordinates;
#   - per object the face count, and the multiset of face corners (position
#     in the object's own frame and texture coordinate); where we drop faces
#     whose corners lie past the vertex list (the peer keeps them), our
#     corners are a part of the peer's and the count is that much lower;
#   - per node of the hierarchy the position relative to its parent. A node
#     whose parent does not exist keeps its place in the scene with us; the
#     peer puts it at the origin with its mesh in its own frame, so such
#     nodes are listed, not compared.
# Our figures come from the test program's "corner:", "faces:" and "node:"
# lines.
#   compare_ase_imports_with_peer.py <wine-run.sh> <plugin_entity_import_tests.exe> <data/_models/tests>
import collections
import json
import os
import re
import subprocess
import sys
import tempfile

# Faces we drop on purpose: fixture -> count.
DROPPED = {"corner_past": 1}
# Fixtures of other importers' cases, not compared: fixture -> why.
NOT_COMPARED = {"sword": "an object turned by its node: the peer gives its corners in the node's own frame, ours "
                         "in the frame the import builds from the turn (the conversion's tests place it)"}


def ours(wine_run, program):
    out = subprocess.run([wine_run, program, "--gtest_filter=EntityImportFigures.*"], capture_output=True,
                         text=True, timeout=600).stdout
    corners = collections.defaultdict(list)
    faces, nodes = {}, {}
    for line in out.splitlines():
        p = line.strip().split()
        if len(p) == 8 and p[0] == "corner:":
            corners[(p[1], p[2])].append(tuple(round(float(x), 3) for x in p[3:8]))
        elif len(p) == 4 and p[0] == "faces:":
            faces[(p[1], p[2])] = int(p[3])
        elif len(p) == 7 and p[0] == "node:":
            nodes[(p[1], p[2])] = (tuple(round(float(x), 3) for x in p[3:6]), p[6] == "1")
    return corners, faces, nodes


def peer(path):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "scene.json")
        subprocess.run(["assimp", "export", path, out, "-fassjson"], capture_output=True, timeout=120, check=True)
        with open(out) as f:
            return json.load(f)


def peer_objects(scene):
    """name -> (corners, faces, parent-relative position, has uvs)."""
    objects = {}

    def walk(node, top):
        name = node["name"].replace(" ", "_")
        if node.get("meshes") is not None:
            corners, count, uvs = [], 0, False
            for index in node["meshes"]:
                m = scene["meshes"][index]
                v = m["vertices"]
                t = m.get("texturecoords", [None])[0]
                uvs = uvs or t is not None
                for face in m["faces"]:
                    count += 1
                    for k in face:
                        x, y, z = v[3 * k:3 * k + 3]
                        u, w = (t[2 * k], t[2 * k + 1]) if t else (0.0, 0.0)
                        corners.append(tuple(round(c, 3) for c in (x * 0.01, z * 0.01, y * 0.01, u, 1.0 - w)))
            m4 = node["transformation"]
            position = tuple(round(c, 3) for c in (m4[3] * 0.01, m4[11] * 0.01, m4[7] * 0.01))
            objects[name] = (corners, count, position, uvs)
        for child in node.get("children", []):
            walk(child, False)

    for child in scene["rootnode"].get("children", []):
        walk(child, True)
    return objects


def main():
    wine_run, program, folder = sys.argv[1:4]
    corners, faces, nodes = ours(wine_run, program)
    failures, checks = 0, 0
    fixtures = sorted(f[:-4] for f in os.listdir(folder) if f.endswith(".ase"))
    for fixture in fixtures:
        if fixture in NOT_COMPARED:
            print(f"note {fixture} not compared: {NOT_COMPARED[fixture]}")
            continue
        objects = peer_objects(peer(os.path.join(folder, fixture + ".ase")))
        written = sorted(name for (fix, name) in faces if fix == fixture)
        results = [("objects written", written, sorted(n for n, o in objects.items() if o[3]))]
        for name in written:
            mine, theirs = corners[(fixture, name)], objects.get(name, ([], 0, None, False))
            dropped = DROPPED.get(fixture, 0)
            results.append((f"{name} faces", faces[(fixture, name)], theirs[1] - dropped))
            left = collections.Counter(theirs[0])
            left.subtract(collections.Counter(mine))
            results.append((f"{name} corners", min(left.values(), default=0) >= 0 and
                            (dropped or not +left), True))
        for (fix, name), (position, orphan) in nodes.items():
            if fix != fixture or name not in objects:
                continue
            expected = objects[name][2]
            if orphan:
                print(f"note {fixture} {name} node: ours {position}; the peer drops the place of a node whose "
                      f"parent is missing")
                continue
            results.append((f"{name} node", position, expected))
        for what, x, y in results:
            ok = x == y
            checks += 1
            failures += not ok
            print(f"{'ok  ' if ok else 'FAIL'} {fixture} {what}: ours {x}, peer {y}")
    if not checks:
        print("FAIL no figures from the test program")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
