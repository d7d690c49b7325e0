#!/usr/bin/env python3
# Writes the game program's media into the run folder (made by the build,
# never committed; --run FOLDER), one function per file group:
#   movies/kyr/intro_english.wmv, intro_russian.wmv   the intro movies
#   music/kyr/credits/the_ember.ogg, tide_of_ember.ogg the credits and account music
#   music/kyr/level_a/kordens_fall/water.ogg, maps/kyr/level_a/textures/screens/sidis_tarea.tga
#                                                     the developer console's song and splash
#   sounds/kyr/gui/menu_02.wav                        the menu sound
#   sounds/kyr/scenes/character_generator/*.wav       the preview's 23 ambient sounds
#   textures/kyr/splashscreens/main.dds, main_menu_1024.dds  the splash screens
#   textures/kyr/sequel/sidis_tarea_a.jpg ... _f.jpg  the sequel pictures
#   sounds/kyr/gui/pickup_item_click.wav, craft_item.wav, sounds/kyr/spells/...
#   (casting, explosion, ward ends), sounds/kyr/characters/.../*_moan_*.wav
#                                                     the in-game scene's sounds
#   textures/kyr/blood_overlay_a.dds, textures/kyr/timeout.tga  its hit overlay and
#                                                     cooldown cells (8 x 8 of 64 px)
#   sounds/kyr/object_interaction/*.wav                the loot container's 39 sounds
#   sounds/kyr/ambiental/..., creatures/wolf/..., dungeon/...  its 80 ambient sounds
#   languages/kyr/english/voiceover/game/game_ex/map_intro/map_a_intro.wav  the intro voice-over
# Every file tells itself apart from the others in a capture or a read-back:
# the movies are 12 s of WMV2 video with WMA2 sound, 2 s of one colour and
# 10 s of another over a tone (long enough that a loaded machine's tests can
# still press keys into a playing movie after they have looked at its start) (English red then green over 440 Hz, Russian
# blue then yellow over 660 Hz); each sound is a tone of its own frequency
# (TONES); each picture is one flat colour (PICTURES). The two songs are
# chords (CHORDS).
# Tools: ffmpeg (movies), sox and oggenc (sounds and music), ImageMagick
# (pictures). A group whose tool is missing is skipped with a note; a file
# is remade only when it is older than this script.
# Other issues add their media through new functions of this script.
import os
import shutil
import subprocess
import sys

MOVIES = {
    "intro_english.wmv": ("red", "lime", 440),
    "intro_russian.wmv": ("blue", "yellow", 660),
}
MOVIE_SECONDS = 12
MOVIE_FIRST_SECONDS = 2
MOVIE_SIZE = "840x525"  # the 16:10 of the 1680 x 1050 screen

CHORDS = {
    "music/kyr/credits/the_ember.ogg": (220.0, 277.18, 329.63),
    "music/kyr/credits/tide_of_ember.ogg": (196.0, 246.94, 293.66),
    # The song the developer console's "/phon" starts.
    "music/kyr/level_a/kordens_fall/water.ogg": (174.61, 220.0, 261.63),
}
SONG_SECONDS = 12

PREVIEW_FOLDER = "sounds/kyr/scenes/character_generator"
PREVIEW_SOUNDS = (
    ["dungeon_%s.wav" % s for s in ("a", "ac", "ad", "ag", "b", "c", "d", "e", "g", "h", "j", "m")]
    + ["ruins_gust_%s.wav" % s for s in ("a", "b", "c", "d", "g")]
    + ["water_drop_loop.wav"]
    + ["windy_%s.wav" % s for s in ("a", "b", "c", "d", "e")]
)
# The menu sound, then the preview sounds in their index order, 50 Hz apart.
TONES = {"sounds/kyr/gui/menu_02.wav": 1200}
for index, name in enumerate(PREVIEW_SOUNDS):
    TONES["%s/%s" % (PREVIEW_FOLDER, name)] = 300 + 50 * index

# The in-game scene's sounds, the pitch telling the index: the two clicks,
# casting and explosion sounds at element 5 x school + variant, the six ward
# ends, 16 female and 19 male moans (no male "q").
TONES["sounds/kyr/gui/pickup_item_click.wav"] = 1500
TONES["sounds/kyr/gui/craft_item.wav"] = 1600
SPELL_SCHOOLS = ("acid", "cold", "disease", "electric", "fire", "magic", "poison")
for school_index, school in enumerate(SPELL_SCHOOLS):
    for variant_index, variant in enumerate("abcde"):
        index = 5 * school_index + variant_index
        TONES["sounds/kyr/spells/casting/%s/cast_%s_%s.wav" % (school, school, variant)] = 2000 + 20 * index
        TONES["sounds/kyr/spells/explosion/%s/exp_%s_%s.wav" % (school, school, variant)] = 3000 + 20 * index
# The shrines' casting sounds, gods 0, 1, 2.
for index, spell in enumerate(("path_of_aegis/pa-runs_guise", "path_of_discipline/smorogs_flaming_edge",
                               "path_of_pain/shadow_nova")):
    TONES["sounds/kyr/spells/%s/casting.wav" % spell] = 5000 + 200 * index
for index, letter in enumerate("abcdef"):
    TONES["sounds/kyr/spells/ward/loop_ward_%s_end.wav" % letter] = 4000 + 50 * index
for index, letter in enumerate("abcdefghijklmnop"):
    TONES["sounds/kyr/characters/female/female_short_moan_%s.wav" % letter] = 500 + 10 * index
for index, letter in enumerate("abcdefghijklmnoprst"):
    TONES["sounds/kyr/characters/male/male_short_moan_%s.wav" % letter] = 700 + 10 * index

# The loot container's 39 opening and closing sounds in the window's stored
# order: one band of 1000 Hz per group, so a capture tells an opening from a
# closing and the groups apart, and 40 Hz per letter, so every sound has its
# own pitch (chest_open 2500 Hz and up, chest_close 3500, wood_box 4500,
# barrel 5500, basket 6500, creature_loot_a 7500).
OBJECT_GROUPS = [("chest_open", "abcdef"), ("chest_close", "abcdef"), ("wood_box", "abcdefghi"),
                 ("barrel", "abcdefghijk"), ("basket", "abcdef"), ("creature_loot", "a")]
for group_index, (stem, letters) in enumerate(OBJECT_GROUPS):
    for letter_index, letter in enumerate(letters):
        TONES["sounds/kyr/object_interaction/%s_%s.wav" % (stem, letter)] = 2500 + 1000 * group_index + 40 * letter_index

# The in-game scene's ambient sets, one pitch band per set so that a capture
# tells them apart: day 5000 Hz and up, night 6000, dungeon 7000 (10 Hz per
# sound). The paths are the sets' tables: 35 day birds, 6 wolves and 14 night
# birds, dungeon a ... z without w.
AMBIENT_BANDS = {"day": 5000, "night": 6000, "dungeon": 7000}
_DAY = "sounds/kyr/ambiental/animals/birds/birds_day/ancient_wood/"
_NIGHT = "sounds/kyr/ambiental/animals/birds/birds_night/"
AMBIENT_SETS = {
    "day": [_DAY + "%s/%s_%s" % (folder, stem, letter)
            for folder, stem, letters in (("chickadee", "chickadee", "abcde"), ("gadwall", "gadwall", "abcde"),
                                          ("grebe", "grebe", "abcd"), ("macwarbler", "macwarbler", "abcd"),
                                          ("peacock", "peacock", "a"), ("pine", "pine", "abcd"),
                                          ("sapsucker", "sapsucker", "abcd"), ("tanager", "tanager", "abcd"),
                                          ("woodpecker", "woodpeckerhairy", "abcd"))
            for letter in letters],
    "night": (["sounds/kyr/creatures/wolf/wolf_idle_%s" % letter for letter in "abcdef"]
              + [_NIGHT + "blackbird/blackbird_%s" % letter for letter in "abcdefg"]
              + [_NIGHT + "owl/owl_%s" % letter for letter in "abcdefg"]),
    "dungeon": ["sounds/kyr/dungeon/dungeon_%s" % letter for letter in "abcdefghijklmnopqrstuvxyz"],
}
for set_name, paths in AMBIENT_SETS.items():
    for index, path in enumerate(paths):
        TONES[path + ".wav"] = AMBIENT_BANDS[set_name] + 10 * index

# The first map's introduction voice-over (the world's voice-over folder):
# 4 s of 900 Hz, long enough to hear it stop.
LONG_TONES = {"languages/kyr/english/voiceover/game/game_ex/map_intro/map_a_intro.wav": (900, 4.0)}

# The cooldown texture: 8 x 8 cells of 64 pixels, one colour each (cell i
# at column i % 8, row i // 8).
COOLDOWN_PATH = "textures/kyr/timeout.tga"
COOLDOWN_CELL = 64


def cooldown_colour(index):
    return "#%02x%02x%02x" % (32 + 28 * (index % 8), 32 + 28 * (index // 8), 200 - 2 * index)


PICTURES = {
    "textures/kyr/blood_overlay_a.dds": ("#a01010", 256, 256),
    "textures/kyr/splashscreens/main.dds": ("#203040", 1024, 768),
    "textures/kyr/splashscreens/main_menu_1024.dds": ("#304020", 1024, 768),
    # The splash cut-scene of the developer console's "/splash".
    "maps/kyr/level_a/textures/screens/sidis_tarea.tga": ("#6040a0", 512, 384),
}
for letter, colour in zip("abcdef", ("#c03030", "#30c030", "#3030c0", "#c0c030", "#c030c0", "#30c0c0")):
    PICTURES["textures/kyr/sequel/sidis_tarea_%s.jpg" % letter] = (colour, 512, 256)


def script_stamp():
    return os.path.getmtime(os.path.abspath(__file__))


def fresh(run, path, stamp):
    target = os.path.join(run, path)
    return os.path.exists(target) and os.path.getsize(target) > 0 and os.path.getmtime(target) >= stamp


def stale(run, table, stamp):
    """(path, value, target) of each file of the table that must be made,
    its folder made."""
    for path, value in table.items():
        if fresh(run, path, stamp):
            continue
        target = os.path.join(run, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        yield path, value, target


def tool(name):
    found = shutil.which(name)
    if not found:
        print("make_program_media: %s not found, skipping its files (tools/setup.sh installs it)" % name)
    return found


def run_tool(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_movies(run, stamp):
    if not tool("ffmpeg"):
        return
    first_part, second_part = MOVIE_FIRST_SECONDS, MOVIE_SECONDS - MOVIE_FIRST_SECONDS
    movies = {"movies/kyr/" + name: value for name, value in MOVIES.items()}
    for path, (first, second, tone), target in stale(run, movies, stamp):
        video = ("color=c=%s:s=%s:d=%g:r=25[a];color=c=%s:s=%s:d=%g:r=25[b];[a][b]concat=n=2:v=1:a=0[v]"
                 % (first, MOVIE_SIZE, first_part, second, MOVIE_SIZE, second_part))
        run_tool(["ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=%d:duration=%d" % (tone, MOVIE_SECONDS),
                  "-filter_complex", video, "-map", "[v]", "-map", "0:a", "-c:v", "wmv2", "-b:v", "800k",
                  "-c:a", "wmav2", "-b:a", "96k", "-ar", "44100", target])


def make_songs(run, stamp):
    if not tool("sox") or not tool("oggenc"):
        return
    for path, chord, target in stale(run, CHORDS, stamp):
        wav = target + ".tmp.wav"
        synth = ["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", str(SONG_SECONDS)]
        for frequency in chord:
            synth += ["sine", "%g" % frequency]
        run_tool(synth + ["gain", "-n", "-3"])
        run_tool(["oggenc", "-Q", "-q", "3", "-o", target, wav])
        os.remove(wav)


def make_tones(run, stamp):
    if not tool("sox"):
        return
    for path, frequency, target in stale(run, TONES, stamp):
        run_tool(["sox", "-n", "-r", "44100", "-c", "1", "-b", "16", target, "synth", "0.6", "sine", str(frequency),
                  "fade", "0.01", "0.6", "0.05", "gain", "-n", "-6"])


def make_long_tones(run, stamp):
    if not tool("sox"):
        return
    for path, (frequency, seconds), target in stale(run, LONG_TONES, stamp):
        run_tool(["sox", "-n", "-r", "44100", "-c", "1", "-b", "16", target, "synth", str(seconds), "sine",
                  str(frequency), "fade", "0.01", str(seconds), "0.05", "gain", "-n", "-6"])


def make_pictures(run, stamp):
    convert = tool("convert")
    if not convert:
        return
    for path, (colour, width, height), target in stale(run, PICTURES, stamp):
        command = [convert, "-size", "%dx%d" % (width, height), "xc:%s" % colour]
        if path.endswith(".dds"):
            command += ["-define", "dds:compression=none", "-define", "dds:mipmaps=0"]
        else:
            command += ["-quality", "95"]
        run_tool(command + [target])


def make_cooldown_cells(run, stamp):
    convert = tool("convert")
    if not convert or fresh(run, COOLDOWN_PATH, stamp):
        return
    target = os.path.join(run, COOLDOWN_PATH)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    size = 8 * COOLDOWN_CELL
    command = [convert, "-size", "%dx%d" % (size, size), "xc:black"]
    for index in range(64):
        x, y = (index % 8) * COOLDOWN_CELL, (index // 8) * COOLDOWN_CELL
        command += ["-fill", cooldown_colour(index), "-draw",
                    "rectangle %d,%d %d,%d" % (x, y, x + COOLDOWN_CELL - 1, y + COOLDOWN_CELL - 1)]
    # Top row first in the file: the texture loader under Wine reads a
    # bottom-up Targa upside down.
    run_tool(command + ["-orient", "TopLeft", target])


def main(argv):
    if len(argv) != 3 or argv[1] != "--run":
        print("usage: make_program_media.py --run FOLDER", file=sys.stderr)
        return 2
    run = argv[2]
    stamp = script_stamp()
    for make in (make_movies, make_songs, make_tones, make_long_tones, make_pictures, make_cooldown_cells):
        make(run, stamp)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
