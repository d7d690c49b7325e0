#!/usr/bin/env python3
# Writes the world's render content of data/, one function per file group:
#   materials/kyr/decals/blood/blood_<a..h>[_yellow|_green].dds
#       the 24 decal textures, 32 x 32 A8R8G8B8: a blood blob of the shape's
#       size in red, yellow or green, with an 8 x 8 patch at the centre in
#       the colour (0xC5, 8 n, 0x30) for decal index n (0 .. 23: the eight
#       red shapes, then yellow, then green), so tests can read back which
#       decal was drawn
#   materials/kyr/sfx/shockwaves/shockwave_<a..g>.material
#   materials/kyr/sfx/explosions/explosion_<a..j>.material
#       one template each, tinted per index: a ring that widens and fades
#       with the progress (vertex TEXCOORD2) and the fade "param_0"; a
#       round burst that fades with the progress. Drawn additively.
#   materials/kyr/auras/aura.material
#       the aura box's material: a ring for user value 2 ("param_2".x), the
#       user texture "Texture0" for 3 (decals), else a soft glow
#   materials/kyr/auras/spells/<path>/<aura>.material
#       the spell table's auras (make_sample_entities.SPELL_ROWS): the aura
#       material with its glow tinted by the first row that names it
#   materials/kyr/sfx/particles_alpha.material
#       the world's alpha-blended particle material (source alpha, inverse
#       source alpha), the particle fragments of make_particle_materials.py
#       over the particle atlas
#   textures/kyr/razer/touchscreen.tga (800 x 480), icon.tga (115 x 115)
#       the keyboard-display pictures: run-length TGAs of a few colour bands
#   materials/kyr/water/river/water_lake_global.material
#       the lake plane: the water colour (constant 5) over the scene copy
#       "PostProcessing_RT2", alpha-blended
#   materials/kyr/sfx/glow_a.material, highlight_a.material
#       the mouse-over outline and the entity drawn over it, flat inks
#   materials/kyr/sfx/beams/beams_a.material, beams_d.material
#       the light rays and the weapon trail: additive, fading along v
#   materials/kyr/skydomes/skydome_a.material
#       the sky dome: a vertical gradient from the horizon to the zenith by
#       the model's height, pushed to the far plane so the scene stays in
#       front
# Other generators extend this one through its functions (sky, water, glow,
# beam and effect materials). Run: python3 tools/make_world_render_content.py
# (--check compares the committed files with a fresh run).
import os
import struct
import sys

from generated_files import write_or_check

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")

SHAPES = "abcdefgh"
DECAL_COLOURS = [("", (150, 10, 10)), ("_yellow", (200, 180, 20)), ("_green", (40, 160, 30))]
SHOCKWAVE_TINTS = [(255, 255, 255), (255, 120, 40), (80, 160, 255), (120, 255, 120), (255, 80, 200),
                   (255, 230, 90), (170, 90, 255)]
EXPLOSION_TINTS = [(255, 140, 40), (255, 60, 20), (255, 220, 120), (120, 200, 255), (90, 255, 140),
                   (220, 90, 255), (255, 255, 255), (255, 100, 160), (180, 255, 60), (60, 120, 255)]


def dds(width, height, pixels):
    """An uncompressed 32-bit DDS; pixels are (r, g, b, a) rows from the top."""
    header = struct.pack("<4sIIIIIII44xIIIIIIII5I", b"DDS ", 124, 0x1007, height, width, 0, 0, 0,
                         32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 0x1000, 0, 0, 0, 0)
    body = b"".join(struct.pack("<BBBB", b, g, r, a) for (r, g, b, a) in pixels)
    return header + body


def tga_rle(width, height, rows):
    """A run-length 32-bit TGA, top row first; rows are lists of (r, g, b)."""
    out = [struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, width, height, 32, 0x28)]
    for row in rows:
        x = 0
        while x < width:
            n = 1
            while x + n < width and n < 128 and row[x + n] == row[x]:
                n += 1
            r, g, b = row[x]
            out.append(struct.pack("<BBBBB", 0x80 | (n - 1), b, g, r, 255))
            x += n
    return b"".join(out)


def decal_pixels(index, shape, colour):
    size = 32
    radius = 7 + shape * 1.1
    pixels = []
    for y in range(size):
        for x in range(size):
            dx, dy = x - 15.5, y - 15.5
            wobble = 1.0 + 0.15 * ((x * 7 + y * 13 + shape * 5) % 5 - 2) / 2
            inside = dx * dx + dy * dy <= (radius * wobble) ** 2
            if 12 <= x < 20 and 12 <= y < 20:
                pixels.append((0xC5, 8 * index, 0x30, 255))
            elif inside:
                pixels.append(colour + (230,))
            else:
                pixels.append((0, 0, 0, 0))
    return pixels


def decals(files):
    for variant, (suffix, colour) in enumerate(DECAL_COLOURS):
        for shape, letter in enumerate(SHAPES):
            index = variant * 8 + shape
            name = f"materials/kyr/decals/blood/blood_{letter}{suffix}.dds"
            files[name] = dds(32, 32, decal_pixels(index, shape, colour))


MATERIAL = """{{
\taddstate:
\t{{
\t\tflags: 18
\t\talphatest: 0
\t\talphablend: 1
\t\tblendsrc: 2
\t\tblenddest: 2
\t\talpharef: 0
\t}}
\taddvertexshader:
\t{{
\t\tfloat4x4 model_matrix;
\t\tfloat4x4 camera_matrix;
\t\tvoid main(float3 p : POSITION, float2 uv : TEXCOORD0, float3 s : TEXCOORD2,
\t\t\tout float4 oP : POSITION, out float2 oUV : TEXCOORD0, out float3 oS : TEXCOORD1)
\t\t{{
\t\t\toP = mul(mul(float4(p, 1), model_matrix), camera_matrix);
\t\t\toUV = uv;
\t\t\toS = s;
\t\t}}
\t}}
\taddpixelshader:
\t{{
{declarations}
\t\tfloat4 main(float2 uv : TEXCOORD0, float3 s : TEXCOORD1) : COLOR
\t\t{{
{body}
\t\t}}
\t}}
}}
"""


def tint(rgb):
    return "float3(" + ", ".join(f"{c / 255:.4f}" for c in rgb) + ")"


def shockwave_text(rgb):
    body = ("\t\t\tfloat2 d = uv * 2 - 1;\n"
            "\t\t\tfloat r = sqrt(dot(d, d));\n"
            "\t\t\tfloat ring = saturate(1 - abs(r - 0.8) * 6);\n"
            f"\t\t\treturn float4({tint(rgb)} * ring * param_0.x, ring * param_0.x);")
    return MATERIAL.format(declarations="\t\tfloat4 param_0;", body=body)


def explosion_text(rgb):
    body = ("\t\t\tfloat2 d = uv * 2 - 1;\n"
            "\t\t\tfloat r = sqrt(dot(d, d));\n"
            "\t\t\tfloat burst = saturate(1 - r) * saturate(1 - s.x);\n"
            f"\t\t\treturn float4({tint(rgb)} * burst, burst);")
    return MATERIAL.format(declarations="", body=body)


def aura_text(glow="0.4, 0.6, 1"):
    declarations = "\t\tfloat4 param_0;\n\t\tfloat4 param_2;\n\t\tsampler Texture0;"
    body = ("\t\t\tfloat2 d = uv * 2 - 1;\n"
            "\t\t\tfloat r = sqrt(dot(d, d));\n"
            "\t\t\tfloat4 ring = float4(0.9, 0.8, 0.3, 1) * saturate(1 - abs(r - 0.85) * 8);\n"
            f"\t\t\tfloat4 glow = float4({glow}, 1) * saturate(1 - r) * 0.5;\n"
            "\t\t\tfloat4 user = tex2D(Texture0, uv);\n"
            "\t\t\treturn param_2.x > 2.5 ? user : (param_2.x > 1.5 ? ring : glow);")
    return MATERIAL.format(declarations=declarations, body=body)


def effect_materials(files):
    for i, rgb in enumerate(SHOCKWAVE_TINTS):
        files[f"materials/kyr/sfx/shockwaves/shockwave_{chr(97 + i)}.material"] = shockwave_text(rgb).encode()
    for i, rgb in enumerate(EXPLOSION_TINTS):
        files[f"materials/kyr/sfx/explosions/explosion_{chr(97 + i)}.material"] = explosion_text(rgb).encode()
    files["materials/kyr/auras/aura.material"] = aura_text().encode()


def spell_auras(files):
    """The spell table's aura materials (make_sample_entities.SPELL_ROWS):
    the aura's glow tinted by the first row that names it."""
    from make_sample_entities import SPELL_ROWS, spell_assets, spell_tint
    for row in range(len(SPELL_ROWS)):
        path = dict(spell_assets(row))["aura"].replace("\\", "/") + ".material"
        if path not in files:
            files[path] = aura_text("%.3f, %.3f, %.3f" % spell_tint(row, "aura")).encode()


BANDS = [(20, 20, 30), (30, 90, 40), (200, 170, 60), (120, 30, 20), (20, 20, 30)]


def band_rows(width, height, bands):
    rows = []
    for y in range(height):
        colour = bands[y * len(bands) // height]
        rows.append([colour] * width)
    return rows


def razer_images(files):
    files["textures/kyr/razer/touchscreen.tga"] = tga_rle(800, 480, band_rows(800, 480, BANDS))
    icon = band_rows(115, 115, [(200, 170, 60), (120, 30, 20), (200, 170, 60)])
    for y in range(40, 75):
        icon[y] = icon[y][:40] + [(250, 250, 250)] * 35 + icon[y][75:]
    files["textures/kyr/razer/icon.tga"] = tga_rle(115, 115, icon)


def particle_materials(files):
    from make_particle_materials import material
    files["materials/kyr/sfx/particles_alpha.material"] = material(4, 5).encode("ascii")


def custom_material(state, vertex_out, vertex_body, declarations, pixel_in, body):
    """A material with its own state and shader bodies (tabs as in MATERIAL)."""
    return ("{\n\taddstate:\n\t{\n" + state + "\t}\n"
            "\taddvertexshader:\n\t{\n\t\tfloat4x4 model_matrix;\n\t\tfloat4x4 camera_matrix;\n"
            "\t\tvoid main(float3 p : POSITION, float2 uv : TEXCOORD0,\n\t\t\tout float4 oP : POSITION"
            + vertex_out + ")\n\t\t{\n\t\t\toP = mul(mul(float4(p, 1), model_matrix), camera_matrix);\n"
            + vertex_body + "\t\t}\n\t}\n"
            "\taddpixelshader:\n\t{\n" + declarations + "\t\tfloat4 main(" + pixel_in + ") : COLOR\n\t\t{\n"
            + body + "\t\t}\n\t}\n}\n")


def blend_state(flags, source, dest):
    return (f"\t\tflags: {flags}\n\t\talphatest: 0\n\t\talphablend: 1\n"
            f"\t\tblendsrc: {source}\n\t\tblenddest: {dest}\n\t\talpharef: 0\n")


UV_OUT = ", out float2 oUV : TEXCOORD0"
UV_BODY = "\t\t\toUV = uv;\n"
UV_IN = "float2 uv : TEXCOORD0"


def water_materials(files):
    body = ("\t\t\tfloat3 scene = tex2D(PostProcessing_RT2, uv).rgb;\n"
            "\t\t\treturn float4(param_5.rgb + scene * param_6.x, 0.75);\n")
    declarations = "\t\tfloat4 param_5;\n\t\tfloat4 param_6;\n\t\tsampler PostProcessing_RT2;\n"
    files["materials/kyr/water/river/water_lake_global.material"] = custom_material(
        blend_state(18, 5, 6), UV_OUT, UV_BODY, declarations, UV_IN, body).encode()


def flat_ink(rgb):
    """The ink in the scene and in the glow target, which the world binds as
    the fourth colour output while the glow draws."""
    text = custom_material("\t\tflags: 16\n\t\talphatest: 0\n\t\talphablend: 0\n", UV_OUT, UV_BODY, "",
                           UV_IN + ", out float4 c0 : COLOR0, out float4 c3 : COLOR3",
                           f"\t\t\tc0 = float4({tint(rgb)}, 1);\n\t\t\tc3 = c0;\n")
    return text.replace("float4 main(" + UV_IN, "void main(" + UV_IN).replace("c3 : COLOR3) : COLOR", "c3 : COLOR3)")


def glow_materials(files):
    files["materials/kyr/sfx/glow_a.material"] = flat_ink((255, 210, 90)).encode()
    files["materials/kyr/sfx/highlight_a.material"] = flat_ink((150, 150, 255)).encode()


def beam_materials(files):
    for name, rgb in (("beams_a", (255, 230, 150)), ("beams_d", (200, 220, 255))):
        body = f"\t\t\treturn float4({tint(rgb)} * saturate(1 - uv.y), 1);\n"
        files[f"materials/kyr/sfx/beams/{name}.material"] = custom_material(
            blend_state(18, 2, 2), UV_OUT, UV_BODY, "", UV_IN, body).encode()


def sky_materials(files):
    vertex_out = ", out float oH : TEXCOORD0"
    vertex_body = "\t\t\toP.z = oP.w * 0.99999;\n\t\t\toH = p.y;\n"
    body = ("\t\t\tfloat t = saturate(h);\n"
            "\t\t\treturn float4(lerp(float3(0.78, 0.86, 0.95), float3(0.20, 0.38, 0.75), t), 1);\n")
    files["materials/kyr/skydomes/skydome_a.material"] = custom_material(
        "\t\tflags: 18\n\t\talphatest: 0\n\t\talphablend: 0\n", vertex_out, vertex_body, "",
        "float h : TEXCOORD0", body).encode()


def make_files():
    files = {}
    decals(files)
    effect_materials(files)
    spell_auras(files)
    particle_materials(files)
    razer_images(files)
    water_materials(files)
    glow_materials(files)
    beam_materials(files)
    sky_materials(files)
    return files


def main():
    return write_or_check(ROOT, make_files(), "make_world_render_content.py", "--check" in sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
