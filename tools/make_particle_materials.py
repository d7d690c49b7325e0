#!/usr/bin/env python3
"""Writes the particle sample materials data/materials/particles.material
(alpha blended) and particles_additive.material (one, one), and the effects
editor's materials/kyr/sfx/particles_additive.material (one, one) and
particles_glow.material (source alpha, one), and the entity editor's third
particle material materials/kyr/sfx/particles_soft_additive.material (source
alpha, one): fragment-linked graphs of
ps_particle over sampler_texture (Texture0, the particle atlas),
vs_particle, and the state nodes. Run: python3 tools/make_particle_materials.py"""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ATLAS = "materials\\kyr\\sfx\\particles_64x64.dds"


def arg(name, kind, value):
    return ["addarg:", "{", "\tsetname: %s" % name, "\tsettype: %s" % kind, "\tsetdata: %s" % value,
            "\tadduserdata: 0", "\tadduserparam: 0", "}"]


def node(name, args, links=()):
    lines = ["addnode:", "{"]
    for source in links:
        lines.append("\taddlink: %d 0" % source)
    lines += ["\taddnodedata:", "\t{", "\t\tname: %s" % name, "\t\targuments: %d" % len(args)]
    for a in args:
        lines += ["\t\t" + l for l in arg(*a)]
    lines += ["\t}", "}"]
    return lines


def material(source_blend, dest_blend):
    nodes = [
        node("ps_particle.fx", [("panel_x", "int", 300)], links=[1]),
        node("sampler_texture.fx", [("SAMPLER", "char", "Texture0"), ("panel_x", "int", 40)]),
        node("vs_particle.fx", [("panel_x", "int", 300)]),
        node("state_material.fx", [("source_blend", "int", source_blend), ("dest_blend", "int", dest_blend),
                                   ("alpha_blend", "bool", 1), ("alpha_test", "bool", 0)]),
        node("state_sampler.fx", [("sampler", "int", 0), ("min_filter", "int", 2), ("mag_filter", "int", 2)]),
        node("state_z.fx", [("doublesided", "bool", 1), ("no_z_write", "bool", 1)]),
    ]
    lines = ["{", "\taddfragmented:", "\t{", "\t\taddgraph:", "\t\t{"]
    for n in nodes:
        lines += ["\t\t\t" + l for l in n]
    lines += ["\t\t}", "\t}", "\taddtexturelist:", "\t{", "\t\taddtexture: 0 " + ATLAS]
    lines += ["\t\taddtexture: %d unknown" % i for i in range(1, 8)]
    lines += ["\t}", "}"]
    return "\r\n".join(lines) + "\r\n"


def main():
    folder = os.path.join(ROOT, "data", "materials")
    # Blend words by index: 1 one, 4 srcalpha, 5 invsrcalpha.
    for name, src, dst in (("particles.material", 4, 5), ("particles_additive.material", 1, 1),
                           ("kyr/sfx/particles_additive.material", 1, 1),
                           ("kyr/sfx/particles_glow.material", 4, 1),
                           ("kyr/sfx/particles_soft_additive.material", 4, 1)):
        with open(os.path.join(folder, *name.split("/")), "wb") as f:
            f.write(material(src, dst).encode("ascii"))


if __name__ == "__main__":
    main()
