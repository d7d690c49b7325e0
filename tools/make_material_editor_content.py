#!/usr/bin/env python3
"""Writes the material editor plug-in's own content:

  data/plugins/plugin_material/light.tga   the light symbol of the viewports, 64 x 64
  data/textures/noise.tga                  seeded value noise, 64 x 64
  data/materials/empty.material            the start of the materials panel's "Create Material":
                                           a lit fragment graph without textures
  data/materials/test.material             the post-processing material: a tinted full-screen pass
  data/materials/pp_flat_distort.graph     the post-processing graph loaded at start: "Output"
                                           fed by operator 1 (displace) reading targets 0 and 4
  data/materials/editor/mapping.tga        the viewports' UV checker, 128 x 128: 8 x 8 cells of 16,
                                           cell n (row * 8 + column) with a 4 x 4 patch (0xC3, 0xE1, n)
                                           at its (8, 8)
  data/materials/editor/mapping.material   the model drawn with mapping.tga by its first UV set
  data/materials/editor/grid_a.material    flat faces in "diffuse_color" (the viewports' special
                                           materials)
  data/materials/kyr/samples/crate_wood.material, crate_metal.material, crate_label.material
                                           fragment-linked lit materials (the document's round
                                           trips), each with its own texture
  data/materials/kyr/samples/crate_wood.tga, crate_metal.tga, crate_label.tga
                                           32 x 32 tinted checkers, numbers 2, 3 and 4
  data/models/editor/crate_materials.model models/crate.model with two material sets naming
                                           the three crate materials in two orders
  data/materials/templates/flat_red.material, textured.material, metal/brushed.material
                                           the node editor's templates: a red constant, the
                                           slot-0 texture and a grey constant times the slot-0
                                           texture, each into the lit pixel root

Pictures are uncompressed 32-bit TGA files, top row first, each with a 4 x 4
identification patch at (4, 4): red 0xC3, green 0xE1, blue the picture's
number (light 0, noise 1, the crate textures 2 to 4). One function per file, so later material-editor
work can add its own.

Usage: python3 tools/make_material_editor_content.py [repository root]
       python3 tools/make_material_editor_content.py --check   (compares the
       committed files with a fresh run)
"""
import os
import random
import struct
import sys

from generated_files import write_or_check

SIZE = 64
PATCH, PATCH_AT = 4, 4


def tga(width, height, pixel, number):
    """pixel(x, y) -> (r, g, b, a); rows stored from the top (descriptor 0x28)."""
    out = bytearray(struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28))
    for y in range(height):
        for x in range(width):
            if PATCH_AT <= x < PATCH_AT + PATCH and PATCH_AT <= y < PATCH_AT + PATCH:
                r, g, b, a = 0xC3, 0xE1, number, 255
            else:
                r, g, b, a = pixel(x, y)
            out += bytes((b, g, r, a))
    return bytes(out)


def light_tga():
    """A white disc fading to transparent at its rim."""
    c = (SIZE - 1) / 2.0

    def pixel(x, y):
        d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5 / c
        v = max(0.0, 1.0 - d)
        return 255, 250, 220, int(255 * min(1.0, v * 1.5))

    return tga(SIZE, SIZE, pixel, 0)


def noise_tga():
    """Value noise on an 8 x 8 lattice, bilinear, seeded (the same every run)."""
    rnd = random.Random(107)
    cells = 8
    lattice = [[rnd.random() for _ in range(cells + 1)] for _ in range(cells + 1)]
    step = SIZE / cells

    def pixel(x, y):
        gx, gy = x / step, y / step
        ix, iy = int(gx), int(gy)
        fx, fy = gx - ix, gy - iy
        top = lattice[iy][ix] * (1 - fx) + lattice[iy][ix + 1] * fx
        bottom = lattice[iy + 1][ix] * (1 - fx) + lattice[iy + 1][ix + 1] * fx
        v = int(255 * (top * (1 - fy) + bottom * fy))
        return v, v, v, 255

    return tga(SIZE, SIZE, pixel, 1)


MAPPING_SIZE, MAPPING_CELL = 128, 16


def mapping_tga():
    """A UV checker whose cells carry their numbers; picture number 5."""
    def pixel(x, y):
        cx, cy = x // MAPPING_CELL, y // MAPPING_CELL
        lx, ly = x % MAPPING_CELL, y % MAPPING_CELL
        if 8 <= lx < 12 and 8 <= ly < 12:
            return 0xC3, 0xE1, cy * 8 + cx, 255
        v = 0xE0 if (cx + cy) % 2 == 0 else 0x40
        return v, v, v, 255

    return tga(MAPPING_SIZE, MAPPING_SIZE, pixel, 5)


VIEWPORT_VERTEX_SHADER = """\taddvertexshader:
\t{
\t\tfloat4x4 model_matrix;
\t\tfloat4x4 camera_matrix;
\t\tvoid main(float3 kPosition : POSITION, float3 kNormal : NORMAL, float2 kUV : TEXCOORD0,
\t\t\tout float4 oPosition : POSITION, out float2 oUV : TEXCOORD0)
\t\t{
\t\t\toPosition = mul(mul(float4(kPosition, 1), model_matrix), camera_matrix);
\t\t\toUV = kUV;
\t\t}
\t}
"""

MAPPING_MATERIAL = """{
\t// The viewports' "Render Mapping Faces": the model by its first UV set.
\taddstate:
\t{
\t\talphatest: 0
\t\talphablend: 0
\t\talpharef: 0
\t\tmagfilter: 0 point
\t\tminfilter: 0 point
\t\tmipfilter: 0 none
\t}
""" + VIEWPORT_VERTEX_SHADER + """\taddpixelshader:
\t{
\t\tsampler Texture0;
\t\tfloat4 main(float2 kUV : TEXCOORD0) : COLOR
\t\t{
\t\t\treturn tex2D(Texture0, kUV);
\t\t}
\t}
\taddtexturelist:
\t{
\t\taddtexture: 0 materials\\editor\\mapping.tga
\t}
}
"""

GRID_MATERIAL = """{
\t// The viewports' "Render Materials" and "Render Flat Faces": flat faces in
\t// diffuse_color.
\taddstate:
\t{
\t\talphatest: 0
\t\talphablend: 0
\t\talpharef: 0
\t}
""" + VIEWPORT_VERTEX_SHADER + """\taddpixelshader:
\t{
\t\tfloat4 diffuse_color;
\t\tfloat4 main(float2 kUV : TEXCOORD0) : COLOR
\t\t{
\t\t\treturn float4(diffuse_color.rgb, 1);
\t\t}
\t}
}
"""


def mapping_material():
    return MAPPING_MATERIAL.replace("\n", "\r\n").encode("ascii")


def grid_material():
    return GRID_MATERIAL.replace("\n", "\r\n").encode("ascii")


TEST_MATERIAL = """{
\t// The material editor's post-processing pass: the scene (Texture0) drawn
\t// over the target, tinted by diffuse_color.
\taddstate:
\t{
\t\tflags: nozwrite
\t\talphatest: 0
\t\talphablend: 0
\t\talpharef: 0
\t\tmagfilter: 0 linear
\t\tminfilter: 0 linear
\t\tmipfilter: 0 none
\t\taddressu: 0 clamp
\t\taddressv: 0 clamp
\t}
\taddvertexshader:
\t{
\t\tfloat4 diffuse_color;
\t\tfloat4 pixeloffset;
\t\tvoid main(float3 kPosition : POSITION, out float4 oPosition : POSITION, out float4 oColor : COLOR0,
\t\t\tout float2 oUV : TEXCOORD0)
\t\t{
\t\t\toPosition = float4(kPosition, 1);
\t\t\toColor = diffuse_color * float4(1.0, 0.9, 0.8, 1.0);
\t\t\toUV = float2(kPosition.x * 0.5 + 0.5, 0.5 - kPosition.y * 0.5) + pixeloffset.xy;
\t\t}
\t}
\taddpixelshader:
\t{
\t\tsampler Texture0;
\t\tfloat4 main(float4 kColor : COLOR0, float2 kUV : TEXCOORD0) : COLOR
\t\t{
\t\t\treturn tex2D(Texture0, kUV) * kColor;
\t\t}
\t}
}
"""


def test_material():
    return TEST_MATERIAL.replace("\n", "\r\n").encode("ascii")


def graph_node(depth, links, name, args):
    t = "\t" * depth
    lines = [t + "addnode:", t + "{"]
    for source, pin in links:
        lines.append(t + "\taddlink: %d %d" % (source, pin))
    lines += [t + "\taddnodedata:", t + "\t{", t + "\t\tname: %s" % name, t + "\t\targuments: %d" % len(args)]
    for arg_name, arg_type, value in args:
        lines += [t + "\t\taddarg:", t + "\t\t{", t + "\t\t\tsetname: %s" % arg_name,
                  t + "\t\t\tsettype: %s" % arg_type, t + "\t\t\tsetdata: %s" % value,
                  t + "\t\t\tadduserdata: -1", t + "\t\t\tadduserparam: -1", t + "\t\t}"]
    lines += [t + "\t}", t + "}"]
    return lines


def pp_flat_distort_graph():
    """Node 0 "Output" (target 0) <- node 1 operator 1 (displace) <- targets 0 and 4."""
    def pos(x, y):
        return [("panel_posx", "int", x), ("panel_posy", "int", y)]

    nodes = [
        ([(1, 0)], "Output", [("resource", "int", 0)] + pos(520, 80)),
        ([(2, 0), (3, 0)], "Operator",
         [("operator", "int", 1), ("x", "float", "0.020000"), ("y", "float", "0.020000"),
          ("z", "float", "0.000000")] + pos(300, 80)),
        ([], "Texture", [("resource", "int", 0)] + pos(60, 40)),
        ([], "Texture", [("resource", "int", 4)] + pos(60, 160)),
    ]
    lines = ["{", "\taddgraph:", "\t{"]
    for links, name, args in nodes:
        lines += graph_node(2, links, name, args)
    lines += ["\t}", "}"]
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


# The crate samples: name, tint (r, g, b) and picture number.
CRATE_SAMPLES = [("crate_wood", (170, 110, 60), 2), ("crate_metal", (120, 130, 150), 3),
                 ("crate_label", (220, 200, 80), 4)]
CRATE_FOLDER = "materials\\kyr\\samples\\"


def crate_tga(tint, number):
    """A 32 x 32 checker of 8-texel cells in the tint and in half the tint."""
    def pixel(x, y):
        dark = ((x // 8) + (y // 8)) % 2
        return tuple(c // (2 if dark else 1) for c in tint) + (255,)

    return tga(32, 32, pixel, number)


def crate_material(name):
    """A lit material: the sampled texture times the base lighting."""
    def arg(arg_name, arg_type, value):
        return (arg_name, arg_type, value)

    nodes = [
        ([(1, 0), (2, 0)], "ps_lit.fx", [arg("panel_x", "int", 300), arg("panel_y", "int", 120)]),
        ([], "sampler_texture.fx", [arg("SAMPLER", "char", "Texture0"), arg("panel_x", "int", 40)]),
        ([], "base_lighting.fx", [arg("panel_x", "int", 40)]),
        ([], "vs_standard.fx", [arg("panel_x", "int", 300)]),
        ([], "state_material.fx", [arg("alpha_blend", "bool", 0), arg("alpha_ref", "int", 0)]),
        ([], "state_sampler.fx", [arg("sampler", "int", 0), arg("min_filter", "int", 1),
                                  arg("mag_filter", "int", 1), arg("address_u", "int", 0)]),
    ]
    return fragment_material(nodes, "%s%s.tga" % (CRATE_FOLDER, name))


def fragment_material(nodes, texture0):
    """A fragment-linked material file: its graph and its eight texture slots."""
    lines = ["addfragmented:", "{", "\taddgraph:", "\t{"]
    for links, node_name, args in nodes:
        lines += graph_node(2, links, node_name, args)
    lines += ["\t}", "}", "addtexturelist:", "{"]
    lines.append("\taddtexture: 0 %s" % texture0)
    lines += ["\taddtexture: %d unknown" % slot for slot in range(1, 8)]
    lines.append("}")
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def empty_material():
    """The start of "Create Material": the lit pixel root (white where
    nothing is linked), the standard vertex stage and the default state."""
    nodes = [
        ([], "ps_lit.fx", [arg_triple("panel_x", "int", 300), arg_triple("panel_y", "int", 120)]),
        ([], "vs_standard.fx", [arg_triple("panel_x", "int", 300)]),
        ([], "state_material.fx", [arg_triple("alpha_blend", "bool", 0), arg_triple("alpha_ref", "int", 0)]),
    ]
    return fragment_material(nodes, "unknown")


def template_material(base_nodes, texture0):
    """A template: the lit pixel root fed by the given nodes (its base input),
    the standard vertex stage and the default state."""
    nodes = [
        ([(1, 0)], "ps_lit.fx", [arg_triple("panel_x", "int", 300), arg_triple("panel_y", "int", 120)]),
    ] + base_nodes + [
        ([], "vs_standard.fx", [arg_triple("panel_x", "int", 300)]),
        ([], "state_material.fx", [arg_triple("alpha_blend", "bool", 0), arg_triple("alpha_ref", "int", 0)]),
    ]
    return fragment_material(nodes, texture0)


def constant(r, g, b):
    return [arg_triple("r", "float", "%f" % r), arg_triple("g", "float", "%f" % g),
            arg_triple("b", "float", "%f" % b), arg_triple("a", "float", "1.000000"),
            arg_triple("panel_x", "int", 40)]


def flat_red_template():
    return template_material([([], "generator_constant.fx", constant(1.0, 0.0, 0.0))], "unknown")


def textured_template():
    return template_material([([], "sampler_texture_0.fx", [arg_triple("panel_x", "int", 40)])],
                             CRATE_FOLDER + "crate_wood.tga")


def brushed_template():
    """The grey constant tints the texture through modifier_tint."""
    nodes = [([(2, 0)], "modifier_tint.fx", [arg_triple("panel_x", "int", 160)]),
             ([], "sampler_texture_0.fx", [arg_triple("panel_x", "int", 40)])]
    return template_material(nodes, CRATE_FOLDER + "crate_metal.tga")


def arg_triple(arg_name, arg_type, value):
    return (arg_name, arg_type, value)


def crate_materials_model(root):
    """The committed crate with its one set replaced by two sets of the samples."""
    with open(os.path.join(root, "data", "models", "crate.model"), "rb") as f:
        text = f.read().decode("utf-16", "surrogatepass")
    start = text.index("\taddmateriallist:")
    end = text.index("}", start) + 1
    while text[end] in "\r\n":
        end += 1
    names = [CRATE_FOLDER + n + ".material" for n, _, _ in CRATE_SAMPLES]
    sets = []
    for order in (names, [names[2], names[0], names[1]]):
        sets += ["\taddmateriallist:", "\t\t{"] + ["\t\taddmaterial: " + n for n in order] + ["\t\t}"]
    text = text[:start] + "\r\n".join(sets) + "\r\n" + text[end:]
    return text.encode("utf-16", "surrogatepass")


FILES = [
    ("plugins/plugin_material/light.tga", light_tga),
    ("textures/noise.tga", noise_tga),
    ("materials/test.material", test_material),
    ("materials/empty.material", empty_material),
    ("materials/pp_flat_distort.graph", pp_flat_distort_graph),
    ("materials/editor/mapping.tga", mapping_tga),
    ("materials/editor/mapping.material", mapping_material),
    ("materials/editor/grid_a.material", grid_material),
    ("materials/templates/flat_red.material", flat_red_template),
    ("materials/templates/textured.material", textured_template),
    ("materials/templates/metal/brushed.material", brushed_template),
]
for _name, _tint, _number in CRATE_SAMPLES:
    FILES.append(("materials/kyr/samples/%s.tga" % _name, lambda t=_tint, n=_number: crate_tga(t, n)))
    FILES.append(("materials/kyr/samples/%s.material" % _name, lambda n=_name: crate_material(n)))


def main(argv):
    check = argv[1:] == ["--check"]
    if len(argv) > 2 or (len(argv) == 2 and not check and argv[1].startswith("-")):
        print("usage: make_material_editor_content.py [repository root | --check]", file=sys.stderr)
        return 2
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    root = argv[1] if len(argv) == 2 and not check else here
    files = {"data/" + path: make() for path, make in FILES}
    files["data/models/editor/crate_materials.model"] = crate_materials_model(root)
    return write_or_check(root, files, "make_material_editor_content.py", check)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
