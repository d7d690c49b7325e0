#!/usr/bin/env python3
# Writes the sample scenes of data/_models, the model converter's input:
#   props/crate.ase     a box whose faces use the three sub-materials of one
#                       multi/sub-object material; one face has all three
#                       corners on one texture vertex (a UV warning)
#   pillar.ase          a tall box off the origin, a point helper and a tape helper
#   hero.ase            a box moved and turned by its node, with a position
#                       key track, and hero.envASCII (two bones, weights with
#                       decimal commas, one exclusion list) beside it
#   box.x               a DirectX text cube: 8 vertices, 6 quads, normals and
#                       texture coordinates
#   kyr/auras/aura_box.ase  the world's aura box: 2 x 2 m across, 1 m high,
#                       centred on its origin (auras, projectors and decals
#                       scale it and draw it with their own materials);
#                       converted and committed as models/kyr/auras/box.model
#   kyr/skydomes/skydome_a.ase  the sky dome: a hemisphere of radius 1 m on
#                       its origin, rings of vertices from the horizon up (the
#                       sky material shades it by height); converted and
#                       committed as models/kyr/skydomes/skydome_a.model
#   kyr/nature/water/waterplane_7x7.ase  the lake plane: 7 x 7 sectors of 48 m
#                       around the sector whose corner is the origin (from
#                       -144 m to 192 m), 5 m below it; committed as
#                       models/kyr/nature/water/waterplane_7x7.model
#   tests/*.ase         the entity editor's import fixtures: the hierarchy of
#                       three (B child of A, C naming a parent that does not
#                       exist), a box "Box01" with material ids 3, 5, 5, 7
#                       beside an object without texture faces, a child 100 cm
#                       above its parent, and exporter-style variants (spaces
#                       for tabs, LF line ends, no normals, names with blanks,
#                       a face corner past the vertices); tests/sword.ase and
#                       tests/sword.txt, the hierarchical-model conversion's
#                       scene and description
#   tests/arm_anim.ase, tests/batch/  the animation import's fixtures (see
#                       animation_fixtures)
# The converter names every material "unknown"; --materials then writes the
# world's material paths into the converted sky and water models
# (MODEL_MATERIALS).
# The converted models in data/models are made from these by tool_modelconv
# (see README). Run: python3 tools/make_sample_models.py
import math
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "_models")

HEADER = """*3DSMAX_ASCIIEXPORT\t200
*COMMENT "{comment}"
*SCENE {{
\t*SCENE_FILENAME "{name}.max"
\t*SCENE_FIRSTFRAME 0
\t*SCENE_LASTFRAME 100
\t*SCENE_FRAMESPEED 30
\t*SCENE_TICKSPERFRAME 160
\t*SCENE_BACKGROUND_STATIC 0.0000\t0.0000\t0.0000
\t*SCENE_AMBIENT_STATIC 0.0000\t0.0000\t0.0000
}}
"""

BOX_FACES = [(0, 2, 3), (3, 1, 0), (4, 5, 7), (7, 6, 4), (0, 1, 5), (5, 4, 0),
             (1, 3, 7), (7, 5, 1), (3, 2, 6), (6, 7, 3), (2, 0, 4), (4, 6, 2)]
BOX_NORMALS = [(0, 0, -1), (0, 0, 1), (0, -1, 0), (1, 0, 0), (0, 1, 0), (-1, 0, 0)]
QUAD_UV = [(0, 0), (1, 0), (0, 1), (1, 1)]


def f4(v):
    return "%.4f" % v


def material(index, name, diffuse, tag="MATERIAL", indent="\t"):
    r, g, b = diffuse
    return "".join([
        f"{indent}*{tag} {index} {{\n",
        f"{indent}\t*MATERIAL_NAME \"{name}\"\n",
        f"{indent}\t*MATERIAL_CLASS \"Standard\"\n",
        f"{indent}\t*MATERIAL_AMBIENT {f4(r * 0.2)}\t{f4(g * 0.2)}\t{f4(b * 0.2)}\n",
        f"{indent}\t*MATERIAL_DIFFUSE {f4(r)}\t{f4(g)}\t{f4(b)}\n",
        f"{indent}\t*MATERIAL_SPECULAR 0.9000\t0.9000\t0.9000\n",
        f"{indent}\t*MATERIAL_SHINE 0.1000\n",
        f"{indent}\t*MATERIAL_SHADING Blinn\n",
        f"{indent}}}\n"])


def node_tm(name, pos=(0, 0, 0), rows=((1, 0, 0), (0, 1, 0), (0, 0, 1)), axis=(0, 0, 0), angle=0.0):
    lines = [f"\t*NODE_TM {{\n", f"\t\t*NODE_NAME \"{name}\"\n"]
    for i, row in enumerate(rows):
        lines.append(f"\t\t*TM_ROW{i} " + "\t".join(f4(v) for v in row) + "\n")
    lines.append("\t\t*TM_ROW3 " + "\t".join(f4(v) for v in pos) + "\n")
    lines.append("\t\t*TM_POS " + "\t".join(f4(v) for v in pos) + "\n")
    lines.append("\t\t*TM_ROTAXIS " + "\t".join(f4(v) for v in axis) + "\n")
    lines.append(f"\t\t*TM_ROTANGLE {f4(angle)}\n")
    lines.append("\t\t*TM_SCALE 1.0000\t1.0000\t1.0000\n")
    lines.append("\t}\n")
    return "".join(lines)


def mesh_faces(vertices, faces, smoothing, ids):
    """The head of an ASE mesh: its vertex and face lists, up to the face
    list's end; smoothing(i) and ids[i] give face i's group and material."""
    out = ["\t*MESH {\n", "\t\t*TIMEVALUE 0\n", f"\t\t*MESH_NUMVERTEX {len(vertices)}\n",
           f"\t\t*MESH_NUMFACES {len(faces)}\n", "\t\t*MESH_VERTEX_LIST {\n"]
    for i, v in enumerate(vertices):
        out.append(f"\t\t\t*MESH_VERTEX {i:4d}\t" + "\t".join(f4(c) for c in v) + "\n")
    out.append("\t\t}\n\t\t*MESH_FACE_LIST {\n")
    for i, (a, b, c) in enumerate(faces):
        out.append(f"\t\t\t*MESH_FACE {i:4d}:    A: {a:4d} B: {b:4d} C: {c:4d} AB:    1 BC:    1 CA:    0"
                   f"\t *MESH_SMOOTHING {smoothing(i)} \t*MESH_MTLID {ids[i]}\n")
    return out


def box_mesh(size, offset=(0, 0, 0), material_ids=None, flat_uv_face=None):
    sx, sy, sz = size
    ox, oy, oz = offset
    vertices = [(ox + (i & 1) * sx - sx / 2, oy + ((i >> 1) & 1) * sy - sy / 2, oz + (i >> 2) * sz)
                for i in range(8)]
    ids = material_ids or [0] * 12
    out = mesh_faces(vertices, BOX_FACES, lambda i: i // 2 + 1, ids)
    out.append("\t\t}\n\t\t*MESH_NUMTVERTEX 4\n\t\t*MESH_TVERTLIST {\n")
    for i, (u, v) in enumerate(QUAD_UV):
        out.append(f"\t\t\t*MESH_TVERT {i}\t{f4(u)}\t{f4(v)}\t0.0000\n")
    out.append("\t\t}\n\t\t*MESH_NUMTVFACES 12\n\t\t*MESH_TFACELIST {\n")
    for i in range(12):
        t = (0, 2, 3) if i % 2 == 0 else (3, 1, 0)
        if i == flat_uv_face:
            t = (1, 1, 1)
        out.append(f"\t\t\t*MESH_TFACE {i}\t{t[0]}\t{t[1]}\t{t[2]}\n")
    out.append("\t\t}\n\t\t*MESH_NORMALS {\n")
    for i, (a, b, c) in enumerate(BOX_FACES):
        n = "\t".join(f4(x) for x in BOX_NORMALS[i // 2])
        out.append(f"\t\t\t*MESH_FACENORMAL {i}\t{n}\n")
        for k in (a, b, c):
            out.append(f"\t\t\t\t*MESH_VERTEXNORMAL {k}\t{n}\n")
    out.append("\t\t}\n\t}\n")
    return "".join(out)


def geomobject(name, mesh, material_ref, tm, animation=""):
    return (f"*GEOMOBJECT {{\n\t*NODE_NAME \"{name}\"\n{tm}{mesh}{animation}"
            f"\t*PROP_MOTIONBLUR 0\n\t*PROP_CASTSHADOW 1\n\t*PROP_RECVSHADOW 1\n"
            f"\t*MATERIAL_REF {material_ref}\n}}\n")


def helper(name, klass, pos, rows=((1, 0, 0), (0, 1, 0), (0, 0, 1))):
    return (f"*HELPEROBJECT {{\n\t*NODE_NAME \"{name}\"\n\t*HELPER_CLASS \"{klass}\"\n"
            f"{node_tm(name, pos, rows)}"
            f"\t*BOUNDINGBOX_MIN -0.5000\t-0.5000\t-0.5000\n\t*BOUNDINGBOX_MAX 0.5000\t0.5000\t0.5000\n}}\n")


def write(relative, text):
    path = os.path.join(ROOT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\r\n") as f:
        f.write(text)


def crate():
    materials = ("*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n\t*MATERIAL 0 {\n"
                 "\t\t*MATERIAL_NAME \"Crate\"\n\t\t*MATERIAL_CLASS \"Multi/Sub-Object\"\n"
                 "\t\t*MATERIAL_AMBIENT 0.1000\t0.1000\t0.1000\n\t\t*MATERIAL_DIFFUSE 0.5000\t0.5000\t0.5000\n"
                 "\t\t*MATERIAL_SPECULAR 0.9000\t0.9000\t0.9000\n\t\t*NUMSUBMTLS 3\n"
                 + material(0, "Crate wood", (0.6, 0.4, 0.2), "SUBMATERIAL", "\t\t")
                 + material(1, "Crate metal", (0.5, 0.5, 0.55), "SUBMATERIAL", "\t\t")
                 + material(2, "Crate label", (0.9, 0.1, 0.1), "SUBMATERIAL", "\t\t")
                 + "\t}\n}\n")
    ids = [0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2]
    write("props/crate.ase", HEADER.format(comment="Sample crate for the model converter", name="crate")
          + materials + geomobject("Crate", box_mesh((100, 100, 100), material_ids=ids, flat_uv_face=5), 0,
                                   node_tm("Crate")))


def pillar():
    materials = "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n" + material(0, "Stone", (0.7, 0.7, 0.65)) + "}\n"
    tape_rows = ((1, 0, 0), (0, 0, 1), (0, -1, 0))
    write("pillar.ase", HEADER.format(comment="Sample pillar with a point helper and a tape helper", name="pillar")
          + materials + geomobject("Pillar", box_mesh((60, 60, 400), offset=(10, 20, 0)), 0, node_tm("Pillar"))
          + helper("Top", "PointHelper", (0, 0, 400))
          + helper("Measure", "Tape", (30, 0, 200), tape_rows))


def hero():
    materials = "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n" + material(0, "Cloth", (0.2, 0.3, 0.8)) + "}\n"
    # The vertices are in scene space: the box of the node moved to (100, 50, 0).
    tm = node_tm("Hero", (100, 50, 0), axis=(0, 0, 1), angle=0.0)
    animation = ("\t*TM_ANIMATION {\n\t\t*NODE_NAME \"Hero\"\n\t\t*CONTROL_POS_TRACK {\n"
                 "\t\t\t*CONTROL_POS_SAMPLE 0\t100.0000\t50.0000\t0.0000\n"
                 "\t\t\t*CONTROL_POS_SAMPLE 1600\t100.0000\t150.0000\t0.0000\n\t\t}\n\t}\n")
    write("hero.ase", HEADER.format(comment="Sample figure with a key track and bone envelopes", name="hero")
          + materials + geomobject("Hero", box_mesh((40, 20, 180), offset=(100, 50, 0)), 0, tm, animation))
    lines = ["ver 3", "numberBones 3",
             "[boneName] Bip01 Pelvis", "[boneID] 0", "boneFlagLock 0", "boneFlagAbsolute 1", "boneFlagSpline 0",
             "boneFlagSplineClosed 0", "boneFlagDrawEnveloe 1", "boneFlagIsOldBone 0", "boneFlagDead 0",
             "boneFalloff 0", "boneStartPoint 0,0 0,0 90,0", "boneEndPoint 0,0 0,0 120,5",
             "boneCrossSectionInner0 10,0", "boneCrossSectionOuter0 20,0", "boneCrossSectionU0 0,0",
             "boneCrossSectionInner1 10,0", "boneCrossSectionOuter1 20,0", "boneCrossSectionU1 1,0",
             "[boneName] Bip01 Unused", "[boneID] 1", "boneStartPoint 0,0 0,0 0,0", "boneEndPoint 0,0 0,0 1,0",
             "[boneName] Bip01 Spine", "[boneID] 2", "boneStartPoint 0,0 0,0 120,5",
             "boneEndPoint 0,0 0,0 180,0", "switchbones:", "[Vertex Data]", "nodeCount 1",
             "[baseNodeName] Hero", "vertexCount 8"]
    for v in range(8):
        upper = v >= 4
        lines += [f"[vertex{v}]", "vertexIsModified 0", "vertexIsRigid 0", "vertexIsRigidHandle 0",
                  "vertexIsUnNormalized 0", f"vertexLocalPosition {v % 2},0 {v // 2 % 2},0 {v // 4},5",
                  "vertexWeightCount 2",
                  "vertexWeight " + ("0,0,25 2,0,75" if upper else "0,0,8 2,0,2"), "vertexSplineData 0"]
    lines += ["[exclusionListForBone 0]", "exclusionVertexCount 2", "excludedVerts 6 7"]
    write("hero.envASCII", "\n".join(lines) + "\n")


def box_x():
    vertices = [((i & 1) * 2 - 1, ((i >> 1) & 1) * 2 - 1, (i >> 2) * 2 - 1) for i in range(8)]
    quads = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (1, 3, 7, 5), (3, 2, 6, 7), (2, 0, 4, 6)]
    out = ["xof 0303txt 0032", "", "Material Grey {", " 0.500000;0.500000;0.500000;1.000000;;",
           " 0.000000;", " 0.000000;0.000000;0.000000;;", " 0.000000;0.000000;0.000000;;", "}", "",
           "Frame Box {", " Mesh BoxMesh {", "  8;"]
    out += [f"  {x:.6f};{y:.6f};{z:.6f};" + ("," if i < 7 else ";") for i, (x, y, z) in enumerate(vertices)]
    out.append("  6;")
    out += [f"  4;{a},{b},{c},{d};" + ("," if i < 5 else ";") for i, (a, b, c, d) in enumerate(quads)]
    out += ["", "  MeshNormals {", "   8;"]
    out += [f"   {x * 0.57735:.6f};{y * 0.57735:.6f};{z * 0.57735:.6f};" + ("," if i < 7 else ";")
            for i, (x, y, z) in enumerate(vertices)]
    out.append("   6;")
    out += [f"   4;{a},{b},{c},{d};" + ("," if i < 5 else ";") for i, (a, b, c, d) in enumerate(quads)]
    out += ["  }", "", "  MeshTextureCoords {", "   8;"]
    out += [f"   {(i & 1):.6f};{((i >> 1) & 1):.6f};" + ("," if i < 7 else ";") for i in range(8)]
    out += ["  }", " }", "}"]
    write("box.x", "\n".join(out) + "\n")


def aura_box():
    materials = "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n" + material(0, "Aura", (1.0, 1.0, 1.0)) + "}\n"
    write("kyr/auras/aura_box.ase", HEADER.format(comment="The world's aura box", name="aura_box")
          + materials + geomobject("AuraBox", box_mesh((200, 200, 100), offset=(0, 0, -50)), 0, node_tm("AuraBox")))


def mesh(vertices, faces, uvs):
    """An ASE mesh of triangles; uvs per vertex, face normals."""
    out = mesh_faces(vertices, faces, lambda i: 1, [0] * len(faces))
    out.append(f"\t\t}}\n\t\t*MESH_NUMTVERTEX {len(uvs)}\n\t\t*MESH_TVERTLIST {{\n")
    for i, (u, v) in enumerate(uvs):
        out.append(f"\t\t\t*MESH_TVERT {i}\t{f4(u)}\t{f4(v)}\t0.0000\n")
    out.append(f"\t\t}}\n\t\t*MESH_NUMTVFACES {len(faces)}\n\t\t*MESH_TFACELIST {{\n")
    for i, (a, b, c) in enumerate(faces):
        out.append(f"\t\t\t*MESH_TFACE {i}\t{a}\t{b}\t{c}\n")
    out.append("\t\t}\n\t\t*MESH_NORMALS {\n")
    for i, (a, b, c) in enumerate(faces):
        n = face_normal(vertices[a], vertices[b], vertices[c])
        out.append(f"\t\t\t*MESH_FACENORMAL {i}\t" + "\t".join(f4(x) for x in n) + "\n")
        for k in (a, b, c):
            out.append(f"\t\t\t\t*MESH_VERTEXNORMAL {k}\t" + "\t".join(f4(x) for x in n) + "\n")
    out.append("\t\t}\n\t}\n")
    return "".join(out)


def face_normal(a, b, c):
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    length = math.sqrt(sum(x * x for x in n)) or 1.0
    return tuple(x / length for x in n)


def skydome():
    rings, segments, radius = 6, 16, 100.0
    vertices, uvs, faces = [], [], []
    for r in range(rings + 1):
        elevation = (math.pi / 2) * r / rings
        for k in range(segments):
            azimuth = 2 * math.pi * k / segments
            vertices.append((radius * math.cos(elevation) * math.cos(azimuth),
                             radius * math.cos(elevation) * math.sin(azimuth), radius * math.sin(elevation)))
            uvs.append((k / segments, r / rings))
    for r in range(rings):
        for k in range(segments):
            a, b = r * segments + k, r * segments + (k + 1) % segments
            c, d = a + segments, b + segments
            faces += [(a, c, b), (b, c, d)]
    materials = "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n" + material(0, "Sky", (0.5, 0.7, 1.0)) + "}\n"
    write("kyr/skydomes/skydome_a.ase", HEADER.format(comment="The world's sky dome", name="skydome_a")
          + materials + geomobject("SkyDome", mesh(vertices, faces, uvs), 0, node_tm("SkyDome")))


def waterplane():
    low, high, height, cells = -14400.0, 19200.0, -500.0, 7
    step = (high - low) / cells
    vertices = [(low + i * step, low + j * step, height) for j in range(cells + 1) for i in range(cells + 1)]
    uvs = [(i, j) for j in range(cells + 1) for i in range(cells + 1)]
    faces = []
    for j in range(cells):
        for i in range(cells):
            a = j * (cells + 1) + i
            faces += [(a, a + 1, a + cells + 1), (a + 1, a + cells + 2, a + cells + 1)]
    materials = "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n" + material(0, "Water", (0.2, 0.3, 0.3)) + "}\n"
    write("kyr/nature/water/waterplane_7x7.ase", HEADER.format(comment="The world's lake plane", name="waterplane_7x7")
          + materials + geomobject("WaterPlane", mesh(vertices, faces, uvs), 0, node_tm("WaterPlane")))


MODEL_MATERIALS = {
    "kyr/skydomes/skydome_a.model": ">materials\\kyr\\skydomes\\skydome_a.material",
    "kyr/nature/water/waterplane_7x7.model": ">materials\\kyr\\water\\river\\water_lake_global.material",
}


def quad_object(name, pos=(0, 0, 0), parent=None, ids=(0, 0), size=50, uv=True, normals=True, faces=None,
                turn=0.0):
    """A textured quad (two faces) around its pivot, optionally a child;
    turn: the node's rotation about z in radians, its vertices turned alike."""
    x, y, z = pos
    c, s = math.cos(turn), math.sin(turn)
    corners = [(-size, -size), (size, -size), (-size, size), (size, size)]
    vertices = [(x + c * dx - s * dy, y + s * dx + c * dy, z) for dx, dy in corners]
    faces = faces or [(0, 1, 3), (3, 2, 0)]
    ids = list(ids) + [ids[-1]] * (len(faces) - len(ids))
    out = mesh_faces(vertices, faces, lambda i: 1, ids)
    if uv:
        out.append("\t\t}\n\t\t*MESH_NUMTVERTEX 4\n\t\t*MESH_TVERTLIST {\n")
        for i, (u, v) in enumerate(QUAD_UV):
            out.append(f"\t\t\t*MESH_TVERT {i}\t{f4(u)}\t{f4(v)}\t0.0000\n")
        out.append(f"\t\t}}\n\t\t*MESH_NUMTVFACES {len(faces)}\n\t\t*MESH_TFACELIST {{\n")
        for i in range(len(faces)):
            t = (0, 1, 3) if i % 2 == 0 else (3, 2, 0)
            out.append(f"\t\t\t*MESH_TFACE {i}\t{t[0]}\t{t[1]}\t{t[2]}\n")
    if normals:
        out.append("\t\t}\n\t\t*MESH_NORMALS {\n")
        for i, (a, b, c) in enumerate(faces):
            out.append(f"\t\t\t*MESH_FACENORMAL {i}\t0.0000\t0.0000\t1.0000\n")
            for k in (a, b, c):
                out.append(f"\t\t\t\t*MESH_VERTEXNORMAL {k}\t0.0000\t0.0000\t1.0000\n")
    out.append("\t\t}\n\t}\n")
    head = f"*GEOMOBJECT {{\n\t*NODE_NAME \"{name}\"\n"
    if parent:
        head += f"\t*NODE_PARENT \"{parent}\"\n"
    tm = node_tm(name, pos) if not turn else node_tm(name, pos, ((c, s, 0), (-s, c, 0), (0, 0, 1)), (0, 0, 1), turn)
    return head + tm + "".join(out) + "\t*MATERIAL_REF 0\n}\n"


def import_fixtures():
    """The entity editor's import fixtures in data/_models/tests."""
    stone = "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n" + material(0, "Stone", (0.7, 0.7, 0.65)) + "}\n"

    def scene(name, *objects):
        return HEADER.format(comment="Import fixture", name=name) + stone + "".join(objects)

    fixtures = {
        "hierarchy_abc": scene("hierarchy_abc", quad_object("A", (100, 200, 300)),
                               quad_object("B", (150, 200, 300), parent="A"),
                               quad_object("C", (0, 0, 50), parent="Missing")),
        "box_material_ids": scene("box_material_ids",
                                  quad_object("Box01", ids=(3, 5, 5, 7), faces=[(0, 1, 3), (3, 2, 0), (0, 1, 2),
                                                                               (1, 3, 2)]),
                                  quad_object("NoUV", (300, 0, 0), uv=False)),
        "child_above": scene("child_above", quad_object("Base"), quad_object("Top", (0, 0, 100), parent="Base")),
        "names_with_blanks": scene("names_with_blanks", quad_object("Rock Big 01"), quad_object("Rock Small")),
        "no_normals": scene("no_normals", quad_object("Flat", normals=False)),
        "corner_past": scene("corner_past", quad_object("Broken", faces=[(0, 1, 3), (3, 2, 9), (3, 2, 0)])),
    }
    for name, text in fixtures.items():
        write(f"tests/{name}.ase", text)
    write("tests/spaces_for_tabs.ase", fixtures["child_above"].replace("\t", "  "))
    path = os.path.join(ROOT, "tests", "lf_line_ends.ase")
    with open(path, "w", newline="\n") as f:
        f.write(fixtures["hierarchy_abc"])


def tm_animation(name, positions=(), rotations=(), tcb=False):
    """A *TM_ANIMATION block: position (tick, x, y, z) and rotation (tick, ax,
    ay, az, angle) tracks, as samples or as TCB keys (tension, continuity,
    bias, ease in and out after the values)."""
    pos_track, pos_key = ("CONTROL_POS_TCB", "CONTROL_TCB_POS_KEY") if tcb else ("CONTROL_POS_TRACK",
                                                                                   "CONTROL_POS_SAMPLE")
    rot_track, rot_key = ("CONTROL_ROT_TCB", "CONTROL_TCB_ROT_KEY") if tcb else ("CONTROL_ROT_TRACK",
                                                                                   "CONTROL_ROT_SAMPLE")
    tail = "\t25.0000\t0.0000\t0.0000\t0.0000\t0.0000" if tcb else ""
    out = [f"\t*TM_ANIMATION {{\n\t\t*NODE_NAME \"{name}\"\n"]
    for track, key, rows in ((pos_track, pos_key, positions), (rot_track, rot_key, rotations)):
        if rows:
            out.append(f"\t\t*{track} {{\n")
            out += [f"\t\t\t*{key} {row[0]}\t" + "\t".join(f4(v) for v in row[1:]) + tail + "\n" for row in rows]
            out.append("\t\t}\n")
    out.append("\t}\n")
    return "".join(out)


def animated(name, pos, animation, parent=None):
    """An untextured quad (the model import passes it over) with key tracks."""
    return quad_object(name, pos, parent=parent, uv=False).replace("\t*MATERIAL_REF 0\n}\n",
                                                                    animation + "\t*MATERIAL_REF 0\n}\n")


def animation_fixtures():
    """The animation import's fixtures: tests/arm_anim.ase (30 frames a second,
    160 ticks a frame, last frame 100; "arm_right_up", a root, with samples:
    two turns of 90 degrees about z; "leg_left_up02", its child, with TCB
    keys) and the batch folder tests/batch: a.ase, b.ase and c.animation, an
    animation that the batch conversion must leave as it is."""
    quarter = math.pi / 2
    arm = tm_animation("arm_right_up", positions=[(0, 100, 200, 300), (4800, 0, 0, 0)],
                       rotations=[(2400, 0, 0, 1, quarter), (4800, 0, 0, 1, quarter)])
    leg = tm_animation("leg_left_up02", positions=[(0, 10, 20, 30), (4800, 100, 200, 300)],
                       rotations=[(0, 0, 0, 1, 0), (4800, 0, 0, 1, quarter)], tcb=True)
    stone = "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n" + material(0, "Stone", (0.7, 0.7, 0.65)) + "}\n"

    def scene(name, *objects):
        return HEADER.format(comment="Animation fixture", name=name) + stone + "".join(objects)

    write("tests/arm_anim.ase", scene("arm_anim", animated("arm_right_up", (100, 200, 300), arm),
                                      animated("leg_left_up02", (10, 20, 30), leg, parent="arm_right_up")))
    write("tests/batch/a.ase", scene("a", animated("door_left", (0, 0, 0), tm_animation(
        "door_left", positions=[(1600, 0, 0, 0), (3200, 0, 100, 0)]))))
    write("tests/batch/b.ase", scene("b", animated("lid", (0, 0, 50), tm_animation(
        "lid", rotations=[(0, 1, 0, 0, quarter)])), animated("lock", (0, 10, 50), tm_animation(
            "lock", positions=[(0, 0, 10, 50)]), parent="lid")))
    key = "\t\t\t\taddnode: 0.000000 0.000000 0.000000 0.000000 1.500000\r\n"
    text = ("{\r\n\tsetlength: 1.000000\r\n\taddgroup:\r\n\t{\r\n\t\taddtitle: walk\r\n"
            "\t\tadddescription: kept as it is\r\n\t\taddtype: ENTT\r\n\t\taddicon: 11\r\n\t\taddskin: 1\r\n"
            "\t\taddflags: 0\r\n\t\taddline:\r\n\t\t{\r\n\t\t\taddtitle: position_y\r\n\t\t\taddskin: 1\r\n"
            "\t\t\taddflags: 0\r\n\t\t\taddcontrollertype: float_tcb\r\n\t\t\taddchannel:\r\n\t\t\t{\r\n"
            + key + "\t\t\t}\r\n\t\t}\r\n\t}\r\n}\r\n")
    with open(os.path.join(ROOT, "tests", "batch", "c.animation"), "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


SWORD_DESCRIPTION = """modelsfolder: models\\parts
materialsfolder: materials\\parts
entityfolder: entities\\parts
attachmentfolder: entities\\parts\\attachments
materials: 2
addmodel:
{
\tmaxname: "Sword"
\tmodelname: sword_a
\tmaterial: steel
}
"""


def convert_fixtures():
    """The hierarchical-model conversion's fixture: tests/sword.ase, the
    blade "Sword" turned 90 degrees about z beside "Sword01", which the
    description tests/sword.txt (two variants, one part) does not take."""
    stone = "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n" + material(0, "Steel", (0.6, 0.6, 0.7)) + "}\n"
    write("tests/sword.ase", HEADER.format(comment="Conversion fixture", name="sword") + stone +
          quad_object("Sword", (100, 0, 0), turn=math.pi / 2) + quad_object("Sword01", (-100, 0, 0)))
    write("tests/sword.txt", SWORD_DESCRIPTION)


def name_materials():
    """Writes the material paths into the converted models of data/models."""
    models = os.path.join(ROOT, "..", "models")
    for relative, path in MODEL_MATERIALS.items():
        name = os.path.join(models, relative)
        with open(name, "rb") as f:
            data = f.read()
        unknown = "addmaterial: unknown".encode("utf-16-le")
        named = ("addmaterial: " + path).encode("utf-16-le")
        if unknown in data:
            with open(name, "wb") as f:
                f.write(data.replace(unknown, named, 1))


if __name__ == "__main__":
    crate()
    pillar()
    hero()
    box_x()
    import_fixtures()
    animation_fixtures()
    convert_fixtures()
    if "--materials" in sys.argv[1:]:
        name_materials()
        sys.exit(0)
    aura_box()
    skydome()
    waterplane()
