#!/usr/bin/env python3
# Writes the client's content of data/, one function per file group:
#   materials/kyr/postprocessing/default.material
#       the final post-processing pass: the anti-aliased scene colour
#       ("PostProcessing_RT0", target 1 of the standard chain) times the
#       second colour of the pass ("ambient_color") plus its first
#       ("diffuse_color"); the effects editor's preview shows its frame
#       through it
# and, made by the build into the run folder (not committed; --run FOLDER):
#   sounds/kyr/walk/<surface>/step_<surface>_<letter>.wav   68 footsteps
#   sounds/kyr/gui/conversation_click.wav                   the talk click
#   textures/kyr/cursors/cursor_talk.tga, _attack, _use     32 x 32 cursors
#   materials/kyr/auras/aura_a.dds                          the selection aura
#   textures/kyr/splashscreens/main_load.tga, _a ... _d     loading pictures
# A footstep is about 120 ms of noise under a falling envelope with one tone
# of its surface (dirt 300 Hz, grass 600, gravel 1000, stone 1500), so a
# captured sound names its surface; letters a ... without "q" (dirt 16,
# grass 21, gravel 19, stone 12). The click is a 2000 Hz tone of 40 ms.
# The splash pictures are run-length Targas of 320 x 240, one colour each
# (SPLASH_COLOURS) with an index patch: a white square of 8 x 8 pixels per
# picture index + 1 in the top-left corner. Cursors are one colour each
# (CURSOR_COLOURS); the aura is a white ring on transparent black.
# Other issues extend this one through its functions (the other
# post-processing materials).
# Run: python3 tools/make_client_content.py (--check compares the committed
# files with a fresh run; --run FOLDER writes the build's files).
import math
import os
import random
import struct
import sys

from generated_files import write_or_check

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")

DEFAULT_POSTPROCESSING = """{
\t// The scene colour of the standard chain, as the last pass of a frame.
\t// Each pixel reads the centre of its own texel of a target the view's
\t// size (the quad's half-texel shift), so the read takes that texel as it
\t// is (point): a linear filter there gives the same texel.
\taddstate:
\t{
\t\tmagfilter: 0 point
\t\tminfilter: 0 point
\t\tmipfilter: 0 none
\t}
\taddvertexshader:
\t{
\t\tfloat4x4 model_matrix;
\t\tfloat4x4 camera_matrix;
\t\tvoid main(float3 p : POSITION, float2 t : TEXCOORD0, out float4 oP : POSITION, out float2 oT : TEXCOORD0)
\t\t{
\t\t\toP = mul(mul(float4(p, 1), model_matrix), camera_matrix);
\t\t\toT = t;
\t\t}
\t}
\taddpixelshader:
\t{
\t\tsampler PostProcessing_RT0;
\t\tfloat4 diffuse_color;
\t\tfloat4 ambient_color;
\t\tfloat4 main(float2 t : TEXCOORD0) : COLOR
\t\t{
\t\t\tfloat3 c = tex2D(PostProcessing_RT0, t).rgb;
\t\t\treturn float4(c * ambient_color.rgb + diffuse_color.rgb, 1);
\t\t}
\t}
}
"""


def postprocessing_materials(files):
    files["materials/kyr/postprocessing/default.material"] = DEFAULT_POSTPROCESSING.replace("\n", "\r\n").encode()


def make_files():
    files = {}
    postprocessing_materials(files)
    return files


SURFACES = [("dirt", 16, 300), ("grass", 21, 600), ("gravel", 19, 1000), ("stone", 12, 1500)]
RATE = 22050
STEP_MS = 120
SPLASH_SIZE = (320, 240)
SPLASH_NAMES = ["main_load", "main_load_a", "main_load_b", "main_load_c", "main_load_d"]
SPLASH_COLOURS = [0x803020, 0x208040, 0x203080, 0x807020, 0x702070]
CURSOR_COLOURS = {"cursor_talk": 0x40C0FF, "cursor_attack": 0xFF4040, "cursor_use": 0x40FF40}


def step_letters(n):
    return [c for c in "abcdefghijklmnoprstuvwxyz"][:n]


def wav_bytes(samples):
    data = struct.pack("<%dh" % len(samples), *samples)
    head = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    head += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    return head + b"data" + struct.pack("<I", len(data)) + data


def footstep(hz, seed):
    rnd = random.Random(seed)
    n = RATE * STEP_MS // 1000
    out = []
    for i in range(n):
        t = i / RATE
        envelope = math.exp(-t * 30.0) * min(1.0, i / 40.0)
        tone = 0.55 * math.sin(2 * math.pi * hz * t)
        noise = 0.35 * (rnd.random() * 2.0 - 1.0)
        out.append(int(max(-1.0, min(1.0, (tone + noise) * envelope)) * 30000))
    return out


def tone(hz, ms):
    n = RATE * ms // 1000
    return [int(math.sin(2 * math.pi * hz * i / RATE) * 20000 * (1.0 - i / n)) for i in range(n)]


def tga_rle(width, height, pixel_at):
    """A type-10 Targa (32 bits, top-left origin); runs of equal pixels."""
    out = bytearray(struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, width, height, 32, 0x28))
    for y in range(height):
        row = [pixel_at(x, y) for x in range(width)]
        x = 0
        while x < width:
            run = 1
            while x + run < width and run < 128 and row[x + run] == row[x]:
                run += 1
            if run > 1:
                out.append(0x80 | (run - 1))
                out += struct.pack("<I", row[x])
                x += run
                continue
            start = x
            while x < width and x - start < 128 and (x + 1 >= width or row[x + 1] != row[x]):
                x += 1
            if x == start:
                x += 1
            out.append(x - start - 1)
            for p in row[start:x]:
                out += struct.pack("<I", p)
    return bytes(out)


def tga_plain(width, height, argb):
    out = bytearray(struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28))
    out += struct.pack("<I", argb) * (width * height)
    return bytes(out)


def dds(width, height, px):
    flags = 0x1 | 0x2 | 0x4 | 0x8 | 0x1000
    header = struct.pack("<4sIIIIIII", b"DDS ", 124, flags, height, width, width * 4, 0, 0) + b"\0" * 44
    header += struct.pack("<IIIIIIII", 32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    header += struct.pack("<IIIII", 0x1000, 0, 0, 0, 0)
    return header + struct.pack("<%dI" % len(px), *px)


def aura(size=64):
    px = []
    for y in range(size):
        for x in range(size):
            r = math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) / (size / 2)
            a = max(0.0, 1.0 - abs(r - 0.8) * 6.0)
            px.append((int(a * 255) << 24) | 0xFFFFFF)
    return dds(size, size, px)


def splash(index):
    colour = 0xFF000000 | SPLASH_COLOURS[index]
    side = 8 * (index + 1)
    return tga_rle(SPLASH_SIZE[0], SPLASH_SIZE[1],
                   lambda x, y: 0xFFFFFFFF if x < side and y < side else colour)


def run_files():
    """{relative path: bytes} of what the build writes into the run folder."""
    out = {}
    for surface, count, hz in SURFACES:
        for i, letter in enumerate(step_letters(count)):
            path = "sounds/kyr/walk/%s/step_%s_%s.wav" % (surface, surface, letter)
            out[path] = wav_bytes(footstep(hz, hz * 100 + i))
    out["sounds/kyr/gui/conversation_click.wav"] = wav_bytes(tone(2000, 40))
    for name, colour in CURSOR_COLOURS.items():
        out["textures/kyr/cursors/%s.tga" % name] = tga_plain(32, 32, 0xFF000000 | colour)
    out["materials/kyr/auras/aura_a.dds"] = aura()
    for i, name in enumerate(SPLASH_NAMES):
        out["textures/kyr/splashscreens/%s.tga" % name] = splash(i)
    return out


def write_run_folder(folder):
    for path, data in run_files().items():
        full = os.path.join(folder, *path.split("/"))
        os.makedirs(os.path.dirname(full), exist_ok=True)
        old = open(full, "rb").read() if os.path.exists(full) else None
        if old != data:
            with open(full, "wb") as f:
                f.write(data)
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--run":
        return write_run_folder(sys.argv[2])
    return write_or_check(ROOT, make_files(), "make_client_content.py", "--check" in sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
