#!/usr/bin/env python3
# Writes the two scene texts of data/ that are awkward to write by hand: a
# material name line of 3000 characters, and a damaged file with binary
# bytes that ends in the middle of a number. The others are written by hand.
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
