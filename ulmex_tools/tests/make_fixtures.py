#!/usr/bin/env python3
# Writes the scene texts of data/ that are awkward to write by hand: a
# material name line of 3000 characters, a damaged file with binary bytes
# that ends in the middle of a number, and a box with CR LF line ends. The
# others are written by hand.
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")

line = "*MATERIAL_NAME " + "a" * 2032 + "*MATERIAL_CLASS " + "b" * 937
assert len(line) == 3000
with open(os.path.join(HERE, "rule_long_line.ase"), "w", newline="\n") as f:
    f.write("*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n\t*MATERIAL 0 {\n" + line + "\n\t}\n}\n")

damaged = (b"*SCENE {\n\t*SCENE_FIRSTFRAME 12\n}\n*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n\t*MATERIAL 0 {\n"
           b"\t\t*MATERIAL_NAME \"Damaged\"\n\t\t*MATERIAL_SHINE #0.5\n\t\t*MATERIAL_WIRESIZE 2.5garbage\n"
           b"\t\t\x00\xff\xfe\x01*MATERIAL_SHINE 1\n\t\t*MATERIAL_SHINESTRENGTH \xff\xfe 3\n\t}\n}\n"
           b"*GEOMOBJECT {\n\t*NODE_NAME \"Cut off\"\n\t*MESH {\n\t\t*MESH_VERTEX_LIST {\n"
           b"\t\t\t*MESH_VERTEX 0 1.0 2.0 3.0\n\t\t\t*MESH_VERTEX 1 4.0 5.")
with open(os.path.join(HERE, "bad_damaged.ase"), "wb") as f:
    f.write(damaged)


def crate():
    vertices = [(-0.5, -0.5, 0), (0.5, -0.5, 0), (-0.5, 0.5, 0), (0.5, 0.5, 0),
                (-0.5, -0.5, 1), (0.5, -0.5, 1), (-0.5, 0.5, 1), (0.5, 0.5, 1)]
    faces = [(0, 2, 3), (3, 1, 0), (4, 5, 7), (7, 6, 4), (0, 1, 5), (5, 4, 0),
             (1, 3, 7), (7, 5, 1), (3, 2, 6), (6, 7, 3), (2, 0, 4), (4, 6, 2)]
    normals = [(0, 0, -1), (0, 0, 1), (0, -1, 0), (1, 0, 0), (0, 1, 0), (-1, 0, 0)]
    rows = ("1.0000\t0.0000\t0.0000", "0.0000\t1.0000\t0.0000", "0.0000\t0.0000\t1.0000")
    o = []
    w = o.append
    w('*COMMENT "Sample crate: a box of twelve faces with one textured material and a point helper"')
    w('*SCENE {')
    for line in ('*SCENE_FIRSTFRAME 0', '*SCENE_LASTFRAME 100', '*SCENE_FRAMESPEED 30', '*SCENE_TICKSPERFRAME 160',
                 '*SCENE_BACKGROUND_STATIC 0.0000\t0.0000\t0.0000', '*SCENE_AMBIENT_STATIC 0.2000\t0.2000\t0.2000'):
        w('\t' + line)
    w('}')
    w('*MATERIAL_LIST {')
    w('\t*MATERIAL_COUNT 1')
    w('\t*MATERIAL 0 {')
    w('\t\t*MATERIAL_NAME "Crate"')
    w('\t\t*MATERIAL_CLASS "Standard"')
    for k, v in (("AMBIENT", "0.5882"), ("DIFFUSE", "0.5882"), ("SPECULAR", "0.9000")):
        w('\t\t*MATERIAL_%s %s\t%s\t%s' % (k, v, v, v))
    for line in ('*MATERIAL_SHINE 0.1000', '*MATERIAL_SHINESTRENGTH 0.0000', '*MATERIAL_TRANSPARENCY 0.0000',
                 '*MATERIAL_WIRESIZE 1.0000', '*MATERIAL_SHADING Blinn', '*MATERIAL_XP_FALLOFF 0.0000',
                 '*MATERIAL_SELFILLUM 0.0000', '*MATERIAL_FALLOFF In', '*MATERIAL_XP_TYPE Filter', '*MAP_DIFFUSE {'):
        w('\t\t' + line)
    for line in ('*MAP_NAME "Crate planks"', '*MAP_CLASS "Bitmap"', '*MAP_SUBNO 1', '*MAP_AMOUNT 1.0000',
                 '*BITMAP "textures\\icons.tga"'):
        w('\t\t\t' + line)
    w('\t\t}')
    w('\t}')
    w('}')
    w('*GEOMOBJECT {')
    w('\t*NODE_NAME "Crate"')
    w('\t*NODE_TM {')
    for line in ('*NODE_NAME "Crate"', '*INHERIT_POS 0 0 0', '*INHERIT_ROT 0 0 0', '*INHERIT_SCL 0 0 0'):
        w('\t\t' + line)
    for r, row in enumerate(rows + ("0.0000\t0.0000\t0.0000",)):
        w('\t\t*TM_ROW%d %s' % (r, row))
    for line in ('*TM_POS 0.0000\t0.0000\t0.0000', '*TM_ROTAXIS 0.0000\t0.0000\t0.0000', '*TM_ROTANGLE 0.0000',
                 '*TM_SCALE 1.0000\t1.0000\t1.0000', '*TM_SCALEAXIS 0.0000\t0.0000\t0.0000', '*TM_SCALEAXISANG 0.0000'):
        w('\t\t' + line)
    w('\t}')
    w('\t*MESH {')
    for line in ('*TIMEVALUE 0', '*MESH_NUMVERTEX 8', '*MESH_NUMFACES 12', '*MESH_VERTEX_LIST {'):
        w('\t\t' + line)
    for i, v in enumerate(vertices):
        w('\t\t\t*MESH_VERTEX    %d\t%.4f\t%.4f\t%.4f' % ((i,) + v))
    w('\t\t}')
    w('\t\t*MESH_FACE_LIST {')
    for i, f in enumerate(faces):
        w('\t\t\t*MESH_FACE    %d:    A:    %d B:    %d C:    %d AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING %d '
          '\t*MESH_MTLID 0' % ((i,) + f + (i // 2 + 1,)))
    w('\t\t}')
    w('\t\t*MESH_NUMTVERTEX 4')
    w('\t\t*MESH_TVERTLIST {')
    for i, t in enumerate([(0, 0), (1, 0), (0, 1), (1, 1)]):
        w('\t\t\t*MESH_TVERT %d\t%.4f\t%.4f\t0.0000' % ((i,) + t))
    w('\t\t}')
    w('\t\t*MESH_NUMTVFACES 12')
    w('\t\t*MESH_TFACELIST {')
    for i in range(12):
        w('\t\t\t*MESH_TFACE %d\t%s' % (i, "0\t1\t3" if i % 2 == 0 else "3\t2\t0"))
    w('\t\t}')
    w('\t\t*MESH_NUMCVERTEX 0')
    w('\t\t*MESH_NORMALS {')
    for i, f in enumerate(faces):
        n = normals[i // 2]
        w('\t\t\t*MESH_FACENORMAL %d\t%.4f\t%.4f\t%.4f' % ((i,) + n))
        for v in f:
            w('\t\t\t\t*MESH_VERTEXNORMAL %d\t%.4f\t%.4f\t%.4f' % ((v,) + n))
    w('\t\t}')
    w('\t}')
    for line in ('*PROP_MOTIONBLUR 0', '*PROP_CASTSHADOW 1', '*PROP_RECVSHADOW 1', '*MATERIAL_REF 0'):
        w('\t' + line)
    w('}')
    w('*HELPEROBJECT {')
    w('\t*NODE_NAME "Crate_handle"')
    w('\t*HELPER_CLASS "Point"')
    w('\t*NODE_TM {')
    w('\t\t*NODE_NAME "Crate_handle"')
    for r, row in enumerate(rows + ("0.0000\t0.0000\t1.2000",)):
        w('\t\t*TM_ROW%d %s' % (r, row))
    w('\t}')
    w('\t*BOUNDINGBOX_MIN -0.1000\t-0.1000\t1.1000')
    w('\t*BOUNDINGBOX_MAX 0.1000\t0.1000\t1.3000')
    w('}')
    with open(os.path.join(HERE, "crlf_crate.ase"), "w", newline="\r\n") as f:
        f.write("\n".join(o) + "\n")


crate()
