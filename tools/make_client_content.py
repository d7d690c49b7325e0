#!/usr/bin/env python3
# Writes the client's content of data/, one function per file group:
#   materials/kyr/postprocessing/default.material
#       the final post-processing pass: the anti-aliased scene colour
#       ("PostProcessing_RT0", target 1 of the standard chain) times the
#       second colour of the pass ("ambient_color") plus its first
#       ("diffuse_color"); the effects editor's preview shows its frame
#       through it
# Other issues extend this one through its functions (footsteps, cursors,
# aura, splash pictures, the other post-processing materials).
# Run: python3 tools/make_client_content.py (--check compares the committed
# files with a fresh run).
import os
import sys

from generated_files import write_or_check

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")

DEFAULT_POSTPROCESSING = """{
\t// The scene colour of the standard chain, as the last pass of a frame.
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


def main():
    return write_or_check(ROOT, make_files(), "make_client_content.py", "--check" in sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
