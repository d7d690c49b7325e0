#!/usr/bin/env python3
"""Writes data/entities/all_components.entity, one entity carrying one
component of every kind (mesh, sound, light, effect, spring system, lens
flare, area, physics box, ray, projector, trail caster), and the sound it
plays, data/sounds/entities/hum.wav (half a second of a 220 Hz tone fading
out, 22050 Hz mono 16-bit). Run from the repository root:
    python3 tools/make_sample_all_components.py
"""
import math
import os
import struct
import sys
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_sample_entities import DATA, Graph, axes  # noqa: E402


def hum():
    rate, seconds = 22050, 0.5
    count = int(rate * seconds)
    frames = b"".join(
        struct.pack("<h", int(12000 * (1.0 - i / count) * math.sin(2.0 * math.pi * 220.0 * i / rate)))
        for i in range(count))
    folder = os.path.join(DATA, "sounds", "entities")
    os.makedirs(folder, exist_ok=True)
    with wave.open(os.path.join(folder, "hum.wav"), "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(rate)
        f.writeframes(frames)


def all_components():
    g = Graph()
    root = g.node("Scene Root", scriptfile="")
    e = g.node("Entity", [(root, 0)], nodename="everything", **axes(0, 0, 0))
    g.node("Mesh", [(e, 0)], modelfile="models\\editor\\box.model", nodename="body")
    g.node("Sound", [(e, 0)], soundfile="sounds\\entities\\hum.wav", minradius=2.0, maxradius=20.0, volume=0.8,
           nodename="hum")
    light = g.node("Light", [(e, 0)], radius=6.0, time=2.0, flag_fadein=True, nodename="glow")
    g.node("Color", [(light, 0)], r=1.0, g=0.8, b=0.4)
    g.node("Effect", [(e, 0)], effectfile="effects\\fire.effect", nodename="fire")
    g.node("Spring System", [(e, 0)], type=2, scale_x=1.0, scale_y=1.0, scale_z=1.0,
           material="materials\\lit.material")
    g.node("Lens Flare", [(e, 0)], flarefile="effects\\flares\\sample.flare", nodename="flare")
    g.node("Area", [(e, 0)], offset_x=-2.0, offset_y=0.0, offset_z=-2.0, width=4.0, height=3.0, length=4.0, type=0)
    g.node("Physics Box", [(e, 0)], nodename="collider", offset_x=-0.5, offset_y=0.0, offset_z=-0.5, width=1.0,
           height=1.0, length=1.0)
    g.node("Ray", [(e, 0)], height=8.0, length=12.0, width=2.0)
    g.node("Projector", [(e, 0)], material="materials\\lit.material", radius=2.0, height=4.0, rotation=1.0)
    g.node("Trail Caster", [(e, 0)], end_x=0.0, end_y=1.5, end_z=0.0)
    g.write("all_components.entity")


if __name__ == "__main__":
    hum()
    all_components()
