#!/usr/bin/env python3
"""Writes the 50 pieces of the debris pillar as model converter input:
OUT/_models/kyr/destruction/pillar/Box02_Part_<k>.ase, k = 1 ... 50, each a
box of 0.4 m (the spacing of the fragments' places, which the world
group's pillar node spreads over 1 m across and 10 m up) centred on its
origin. tool_modelconv -convert turns each into Box02_Part_<k>.model beside
it (tools/make_pillar.sh).

  make_pillar_fragments.py OUT
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_sample_models as models  # noqa: E402

FRAGMENTS = 50
SIZE = 40  # centimetres, the converter's scene unit


def fragment(k):
    name = "Box02_Part_%d" % k
    materials = "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n" + models.material(0, "Stone", (0.7, 0.7, 0.65)) + "}\n"
    return (models.HEADER.format(comment="Debris pillar fragment %d" % k, name=name) + materials +
            models.geomobject(name, models.box_mesh((SIZE, SIZE, SIZE), offset=(0, 0, -SIZE / 2)), 0,
                              models.node_tm(name)))


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    folder = os.path.join(argv[1], "_models", "kyr", "destruction", "pillar")
    os.makedirs(folder, exist_ok=True)
    for k in range(1, FRAGMENTS + 1):
        with open(os.path.join(folder, "Box02_Part_%d.ase" % k), "w", newline="\r\n") as f:
            f.write(fragment(k))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
