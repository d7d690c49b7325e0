#!/usr/bin/env python3
"""Writes the world's sounds into a run folder (made by the build, not
committed):

    python3 tools/make_world_sounds.py RUN_FOLDER

- sounds/kyr/events/<name>.wav: the 13 event sounds, event i a sine tone of
  EVENT_BASE + EVENT_STEP * i Hz;
- sounds/kyr/combat/miss/<family>/miss_<letter>.wav: the 30 miss sounds
  (nine humanoid, three for each of the seven other families), miss sound j
  (in the world's order) a tone of MISS_BASE + MISS_STEP * j Hz;
- languages/kyr/english/voiceover/sample.wav: a tone of VOICE_OVER Hz.

Every tone lasts DURATION seconds (16-bit mono PCM at 22050 Hz, 5 ms fades
at both ends), so that a test listening to the sound capture tells them
apart by their pitch. Standard library only; the same bytes on every run.
"""
import math
import os
import struct
import sys
import wave

EVENTS = ["legendary_item", "level_up", "quest_active", "quest_solved", "reputation_modified", "use_item_eat",
          "use_item_potion", "use_item_scroll", "use_item_weapon_on", "use_item_weapon_off", "creature_selected",
          "taunt_male", "taunt_female"]
MISS_FAMILIES = [("humanoids", 9), ("animals", 3), ("elementals", 3), ("reptiles", 3), ("arachnids", 3),
                 ("ancient_beasts", 3), ("insects", 3), ("undeads", 3)]
EVENT_BASE, EVENT_STEP = 300, 50
MISS_BASE, MISS_STEP = 1000, 40
VOICE_OVER = 2600
RATE = 22050
DURATION = 0.4


def tone(path, frequency):
    """A sine tone of the frequency into a 16-bit mono WAV file."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames = int(RATE * DURATION)
    fade = int(RATE * 0.005)
    samples = bytearray()
    for i in range(frames):
        gain = min(1.0, i / fade, (frames - 1 - i) / fade)
        samples += struct.pack("<h", int(12000 * gain * math.sin(2 * math.pi * frequency * i / RATE)))
    with wave.open(path, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(bytes(samples))


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    root = argv[1]
    for i, name in enumerate(EVENTS):
        tone(os.path.join(root, "sounds", "kyr", "events", name + ".wav"), EVENT_BASE + EVENT_STEP * i)
    j = 0
    for family, count in MISS_FAMILIES:
        for k in range(count):
            tone(os.path.join(root, "sounds", "kyr", "combat", "miss", family, "miss_%s.wav" % chr(97 + k)),
                 MISS_BASE + MISS_STEP * j)
            j += 1
    tone(os.path.join(root, "languages", "kyr", "english", "voiceover", "sample.wav"), VOICE_OVER)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
