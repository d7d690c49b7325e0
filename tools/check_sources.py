#!/usr/bin/env python3
"""Source checks run by the test stage.

  check_sources.py names     no two files of the repository share a base name
  check_sources.py layers    no file of a lower area (of core or another
                             deliverable with areas) includes a header of
                             a higher one, except the seams listed below, and
                             no library includes one of a higher deliverable
  check_sources.py headers COMPILER
                             every header of core and the platform layers
                             compiles on its own
Exit status 0 when the check passes, 1 with one line per fault otherwise.
"""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_EXT = ('.cpp', '.h', '.c', '.hpp', '.rc')
SKIP_DIRS = {'.git', 'build', 'data', 'docs', '.ci'}

# Layers of core's areas: an area may include its own layer and lower ones.
LAYERS = {
    'templates': 0, 'math': 0,
    'system': 1, 'file': 1,
    'net': 2, 'audio': 2, 'animation': 2,
    'graphics': 3,
    'effects': 4, 'ggui': 4, 'scriptsystem': 4, 'gui': 4,
    'guieditor': 5,
}

# Layers of the deliverables: a library includes headers of its own layer
# and lower ones (core's areas are checked above).
DELIVERABLE_LAYERS = {
    'core': 0,
    'ulmex_physics': 1,
    'ulmex_tools': 1,
    'ulmex': 2,
    'ulmex_kyr': 3,
    'kyr_editor_plugin': 3,
    'ulmex_kyr_scripting': 4,
    'kyr_editor': 4,
    'game_kyr_common': 5,
    'game_kyr_server': 5,
    'game_kyr_client': 6,
    'game_kyr': 7,
    'plugin_material': 8,
    'plugin_gui': 8,
    'plugin_effect': 8,
    'plugin_flare': 8,
    'plugin_world': 8,
    'plugin_creature': 8,
    'plugin_entity': 8,
}

# Layers of the areas of the other deliverables that have area folders, as
# core's above: an area may include its own layer and lower ones.
AREA_LAYERS = {
    'core': LAYERS,
    'ulmex_kyr': {
        'database': 0,
        'rules': 1,
        'terrain': 2,
        'environment': 2,
        'visualisation': 2,
        'render': 3,
        'level': 4,
        'navigation': 5,
        'world': 6,
    },
    'ulmex_kyr_scripting': {'objects': 0, 'nodes': 1},
    'game_kyr_client': {'client': 0, 'input': 1, 'render': 1},
    'game_kyr': {'program': 0, 'dialogs': 1, 'hud': 1, 'panels': 1, 'windows': 1, 'menus': 2, 'ingame': 3},
    'plugin_material': {'document': 0, 'viewports': 1, 'pages': 2, 'shell': 3},
    'plugin_world': {
        'terrain': 0,
        'level': 0,
        'ai': 0,
        'environment': 0,
        'rivers': 0,
        'shell': 1,
        'view': 2,
        'panels': 2,
    },
    'plugin_entity': {'preview': 0, 'dialogs': 1, 'import': 1, 'shell': 2},
}

# Includes that point up on purpose: (including file, included header).
# Each carries a comment at the include line saying why.
SEAMS = {
    # The terrain editor leaves alone the sectors the shell's lock state marks.
    ('plugin_world_terraineditor.cpp', 'plugin_world_editinfo.h'),
    ('plugin_world_terrain_layers.cpp', 'plugin_world_editinfo.h'),
    # The system object creates the top-level scenes of the areas above it.
    ('game_system.cpp', 'game_scene_mainmenu.h'),
    ('game_system.cpp', 'game_scene_game.h'),
    # The player's visit table takes the size of the world's map.
    ('ulmex_kyr_database_playerdata.cpp', 'ulmex_kyr_terrain_worldinitdata.h'),
    # An AI node holds its creature's path handle, which belongs to navigation.
    ('ulmex_kyr_level_nodes.h', 'ulmex_kyr_navigation_pathhandle.h'),
    # The combat rules read the entities they are given.
    ('ulmex_kyr_rules_entities.cpp', 'ulmex_kyr_level_entity_dynamic.h'),
    # A restored creature is dressed and spawned by its world.
    ('ulmex_kyr_level_dynamicrecord.cpp', 'ulmex_kyr_world.h'),
    # The tick leaves creatures of the world's static emitters in place.
    ('ulmex_kyr_level_tick.cpp', 'ulmex_kyr_world.h'),
    # The world's render passes are members of the world, which owns what
    # they draw with (the class itself stays in world/).
    ('ulmex_kyr_render_pipeline.cpp', 'ulmex_kyr_world.h'),
    ('ulmex_kyr_render_frame.cpp', 'ulmex_kyr_world.h'),
    ('ulmex_kyr_render_shadows.cpp', 'ulmex_kyr_world.h'),
    ('ulmex_kyr_render_auras.cpp', 'ulmex_kyr_world.h'),
    # The terrain tab's pages and 3D-view tool are members of the shell's
    # system object (the model they drive stays in terrain/).
    ('plugin_world_terrain_pages.cpp', 'plugin_world.h'),
    ('plugin_world_terrain_layerpage.cpp', 'plugin_world.h'),
    ('plugin_world_terrain_tool.cpp', 'plugin_world.h'),
    # The environment tabs are members of the shell's system object (the
    # model they drive stays in environment/).
    ('plugin_world_environment_page.cpp', 'plugin_world.h'),
    ('plugin_world_environment_regions.cpp', 'plugin_world.h'),
    # The entity tab's pages and 3D-view tool are members of the shell's
    # system object and drive the view's gizmo (the model stays in level/).
    ('plugin_world_level_pages.cpp', 'plugin_world.h'),
    ('plugin_world_level_pages.cpp', 'plugin_world_vscontroller.h'),
    ('plugin_world_level_browse.cpp', 'plugin_world.h'),
    ('plugin_world_level_tool.cpp', 'plugin_world.h'),
    ('plugin_world_level_tool.cpp', 'plugin_world_vscontroller.h'),
    # So are the Rivers tab's page and 3D-view tool (the model stays in rivers/).
    ('plugin_world_rivers_page.cpp', 'plugin_world.h'),
    ('plugin_world_rivers_tool.cpp', 'plugin_world.h'),
    # So are the AI System tab's page, 3D-view tool and zone table (the model stays in ai/).
    ('plugin_world_ai_page.cpp', 'plugin_world.h'),
    ('plugin_world_ai_tool.cpp', 'plugin_world.h'),
    ('plugin_world_ai_zones.cpp', 'plugin_world.h'),
    # The level editor leaves the sectors alone that the shell's lock table
    # keeps.
    ('plugin_world_leveleditor.cpp', 'plugin_world_editinfo.h'),
    # The trail passes read the weapon slot of the creature animation.
    ('ulmex_kyr_render_auras.cpp', 'ulmex_kyr_level_animation.h'),
    # Creature templates hold the rules as a base; its mix-in lives with the rules.
    ('ulmex_kyr_database_creature.h', 'ulmex_kyr_rules.h'),
    # The material document holds the shell's recent-file lists.
    ('plugin_material_document.h', 'plugin_material_recentlist.h'),
    # The viewports' model pass feeds the animator's ten parameter values.
    ('plugin_material_viewport_model.cpp', 'plugin_material_panels.h'),
    # A model load makes every viewport redraw (the viewports' class-wide flag).
    ('plugin_material_document.cpp', 'plugin_material_viewport.h'),
    # The shader views, animator, vegetation, fragment data, node editor and
    # post-processing pages are operations of the shell's system object.
    ('plugin_material_shaderviews.cpp', 'plugin_material.h'),
    ('plugin_material_animator.cpp', 'plugin_material.h'),
    ('plugin_material_vegetationpage.cpp', 'plugin_material.h'),
    ('plugin_material_fragmentpage.cpp', 'plugin_material.h'),
    ('plugin_material_nodeworkspace.cpp', 'plugin_material.h'),
    ('plugin_material_postprocessing.cpp', 'plugin_material.h'),
    # Containers count their allocations in the memory accounting.
    ('core_templates.h', 'core_system_memory.h'),
    ('core_templates_pool.h', 'core_system_memory.h'),
    ('core_templates_matrix.h', 'core_system_memory.h'),
    # Trees, graphs and channels load and save their own block text forms.
    ('core_templates_tree.h', 'core_system_textvalues.h'),
    ('core_templates_tree.h', 'core_file_parser.h'),
    ('core_templates_tree.h', 'core_file_saver.h'),
    ('core_templates_graph.h', 'core_system_textvalues.h'),
    ('core_templates_graph.h', 'core_file_parser.h'),
    ('core_templates_graph.h', 'core_file_saver.h'),
    ('core_templates_channel.h', 'core_file_ioobject.h'),
    ('core_templates_channel.h', 'core_file_parser.h'),
    ('core_templates_channel.h', 'core_file_saver.h'),
    # Splines and vector spaces load and save their block text forms.
    ('core_math_spline.cpp', 'core_file_parser.h'),
    ('core_math_spline.cpp', 'core_file_saver.h'),
    ('core_math_spline.cpp', 'core_system_text.h'),
    ('core_math_vectorspace.cpp', 'core_file_parser.h'),
    ('core_math_vectorspace.cpp', 'core_file_saver.h'),
    ('core_math_vectorspace.cpp', 'core_system_text.h'),
    # Start-up creates the process-wide GDI toolkit object and its window classes.
    ('core_system_init.cpp', 'core_gui.h'),
    ('core_system_init.cpp', 'core_gui_internal.h'),
    # The application object's windows are toolkit windows.
    ('core_system_application.cpp', 'core_gui.h'),
    # Resource managers load through the parser and the background streamer.
    ('core_templates_resourcemanager.h', 'core_file_ioobject.h'),
    ('core_templates_resourcemanager.h', 'core_file_parser.h'),
    ('core_templates_resourcemanager.h', 'core_file_report.h'),
    ('core_templates_resourcemanager.h', 'core_file_saver.h'),
    ('core_templates_resourcemanager.h', 'core_system_loglevels.h'),
    ('core_templates_resourcemanager.h', 'core_system_memory.h'),
    ('core_templates_resourcemanager.h', 'core_system_scoped.h'),
    ('core_templates_resourcemanager.h', 'core_system_streamer.h'),
    ('core_templates_resourcemanager.h', 'core_system_string.h'),
    ('core_templates_resourcemanager.h', 'core_system_thread.h'),
    ('core_templates_resourcemanager.h', 'core_system_timer.h'),
    # The graphics resource kind is invalidated and restored with the device.
    ('core_templates_resourcekinds.h', 'core_file_parser.h'),
    ('core_templates_resourcekinds.h', 'core_graphics_system_object.h'),
    # The graphics tree hands its graphics system to the resources it makes.
    ('core_templates_graphicstree.h', 'core_graphics_system_object.h'),
    # The toolkit's umbrella header offers the script editor to its users.
    ('core_gui.h', 'core_gui_scripteditor.h'),
    # The graphics system owns the one effects system and puts it in its report.
    ('core_graphics_system.cpp', 'core_effects_system.h'),
    ('core_graphics_system_report.cpp', 'core_effects_system.h'),
}


def source_files():
    for base, dirs, files in os.walk(ROOT):
        dirs[:] = [d for d in dirs if d not in SKIP_DIRS and not d.startswith('.')]
        for f in files:
            if f.endswith(SOURCE_EXT):
                yield os.path.join(base, f)


def check_names():
    seen = {}
    faults = []
    for path in source_files():
        name = os.path.basename(path)
        if name in ('CMakeLists.txt',):
            continue
        if name in seen:
            faults.append('%s and %s share the base name %s' % (rel(seen[name]), rel(path), name))
        else:
            seen[name] = path
    return faults


def owner_area(path):
    """(deliverable, area) of a source in an area folder, else (deliverable or None, None)."""
    parts = rel(path).split(os.sep)
    if parts[0] not in AREA_LAYERS:
        return None, None
    if len(parts) == 3 and parts[1] in AREA_LAYERS[parts[0]]:
        return parts[0], parts[1]
    return parts[0], None


def check_layers():
    area_files = {}
    faults = []
    for path in source_files():
        owner, area = owner_area(path)
        if owner is None:
            continue
        parts = rel(path).split(os.sep)
        if area is None and parts[1] != 'tests' and len(parts) > 2:
            faults.append('%s: area folder %s has no layer in tools/check_sources.py' % (rel(path), parts[1]))
        area_files[(owner, os.path.basename(path))] = area
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
    for path in source_files():
        owner, area = owner_area(path)
        if area is None:
            continue
        layers = AREA_LAYERS[owner]
        name = os.path.basename(path)
        with open(path, encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = include.match(line)
                if not m:
                    continue
                target = os.path.basename(m.group(1))
                target_area = area_files.get((owner, target))
                if target_area is None or layers[target_area] <= layers[area]:
                    continue
                if (name, target) in SEAMS:
                    continue
                faults.append('%s:%d: %s (%s) includes %s (%s, a higher layer)'
                              % (rel(path), number, name, area, target, target_area))
    return faults


def deliverable(path):
    top = os.path.relpath(path, ROOT).split(os.sep)[0]
    return top if top in DELIVERABLE_LAYERS else None


def check_deliverable_layers():
    owners = {}
    for path in source_files():
        owner = deliverable(path)
        if owner:
            owners[os.path.basename(path)] = owner
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
    faults = []
    for path in source_files():
        owner = deliverable(path)
        if owner is None:
            continue
        with open(path, encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = include.match(line)
                target = owners.get(os.path.basename(m.group(1))) if m else None
                if target and DELIVERABLE_LAYERS[target] > DELIVERABLE_LAYERS[owner]:
                    faults.append('%s:%d: %s includes %s of %s, a higher deliverable'
                                  % (rel(path), number, owner, m.group(1), target))
    return faults


# A header compiled on its own starts with its leading includes. When those
# lead, through files of nothing but includes, to a whole file that brings in
# the Windows headers (the bulk of every compile), the tokens up to and with
# that file are the same for every header that starts that way: they are
# compiled once into a precompiled header and each such header is checked
# after it. Every header of the repository has #pragma once, so its own
# includes of those files are then empty, and the header is seen exactly as
# alone. A compile through a precompiled header that fails is repeated
# without it, so a fault is always the header's own.
#
# Where the opening is a few project files and then <windows.h> itself,
# <windows.h> alone is precompiled for it, as long as those files (and the
# project files they include) define no macro that the Windows headers'
# conditionals test, and test none that the Windows headers define: then
# it does not matter to either side which comes first, and one precompiled header serves 70 headers in place of nine for
# 65. Writing a precompiled header costs about two and a half plain compiles
# with the Windows headers and reading it back next to nothing, so only an
# opening shared by PCH_MIN_HEADERS headers or more gets one. The compiles
# run one after another: the check is one CTest job and takes one core.
HEADER_INCLUDE = re.compile(r'^#\s*include\s*([<"])([^">]+)[">]$')
WINDOWS_HEADERS = ('windows.h', 'd3d9.h', 'd3dx9.h')
MACRO_DEFINITION = re.compile(r'^#\s*(?:define|undef)\s+([A-Za-z_]\w*)')
CONDITIONAL = re.compile(r'^\s*#\s*(?:if|ifdef|ifndef|elif)\b(.*)')
PCH_MIN_HEADERS = 3


class HeaderPrefixes:
    def __init__(self, include_dirs, heavy=WINDOWS_HEADERS):
        self.include_dirs = include_dirs
        self.heavy = heavy
        self.code = {}
        self.brings_windows = {}

    def lines(self, path):
        if path not in self.code:
            with open(path, encoding='utf-8', errors='replace') as f:
                text = re.sub(r'/\*.*?\*/', ' ', f.read(), flags=re.S)
            stripped = (re.sub(r'//.*', '', l).strip() for l in text.splitlines())
            self.code[path] = [l for l in stripped if l and l != '#pragma once']
        return self.code[path]

    def resolve(self, name, here):
        for d in [os.path.dirname(here)] + self.include_dirs:
            p = os.path.join(d, name)
            if os.path.isfile(p):
                return os.path.abspath(p)
        return None

    def windows(self, path):
        """Whether the file includes a Windows header, through any branch."""
        if path not in self.brings_windows:
            self.brings_windows[path] = False
            found = False
            for line in self.lines(path):
                m = HEADER_INCLUDE.match(line)
                if m and m.group(1) == '<':
                    found = found or m.group(2).lower() in self.heavy
                elif m:
                    p = self.resolve(m.group(2), path)
                    found = found or bool(p and self.windows(p))
            self.brings_windows[path] = found
        return self.brings_windows[path]

    def macros(self, path, seen=None):
        """The macros the file and the project files it includes define or
        undefine, and those their conditionals test."""
        seen = set() if seen is None else seen
        seen.add(path)
        defined, tested = set(), set()
        for line in self.lines(path):
            m = MACRO_DEFINITION.match(line)
            if m:
                defined.add(m.group(1))
            m = CONDITIONAL.match(line)
            if m:
                tested.update(re.findall(r'[A-Za-z_]\w*', m.group(1)))
            m = HEADER_INCLUDE.match(line)
            p = self.resolve(m.group(2), path) if m and m.group(1) == '"' else None
            if p and p not in seen:
                more = self.macros(p, seen)
                defined |= more[0]
                tested |= more[1]
        return defined, tested

    def opening(self, header, heavy_macros):
        """What is precompiled ahead of the header: the heavy header alone
        when the project files of its prefix define no macro that the heavy
        header's files test and test none that they define
        (`heavy_macros(include)` gives those two sets): the heavy header
        first and those files after it then declare the same as in the
        header's own order. Otherwise the whole prefix, or None."""
        prefix = self.prefix(header)
        if not prefix or len(prefix) == 1 or not prefix[-1].startswith('<'):
            return prefix
        if not all(i.startswith('"') for i in prefix[:-1]):
            return prefix
        defined, tested = set(), set()
        for i in prefix[:-1]:
            more = self.macros(i[1:-1])
            defined |= more[0]
            tested |= more[1]
        heavy_tested, heavy_defined = heavy_macros(prefix[-1])
        return prefix if (defined & heavy_tested) or (tested & heavy_defined) else prefix[-1:]

    def prefix(self, header):
        """The includes that open the header up to a whole file bringing in
        the Windows headers, or None when other code comes first."""
        out = []
        return tuple(out) if self.walk(os.path.abspath(header), {os.path.abspath(header)}, out) else None

    def walk(self, path, seen, out):
        """Appends the file's includes to `out` while it has nothing else;
        True when the Windows headers came in, None when other code came
        first, False when the file ended."""
        for line in self.lines(path):
            m = HEADER_INCLUDE.match(line)
            if not m:
                return None
            if m.group(1) == '<':
                out.append('<%s>' % m.group(2))
                if m.group(2).lower() in self.heavy:
                    return True
                continue
            p = self.resolve(m.group(2), path)
            if p is None:
                return None
            if p in seen:
                continue
            # Into the file while it opens with includes; when its own code
            # comes first it is taken whole.
            kept, known = len(out), set(seen)
            seen.add(p)
            ended = self.walk(p, seen, out)
            if ended:
                return True
            if ended is None:
                del out[kept:]
                seen.intersection_update(known)
                seen.add(p)
                out.append('"%s"' % p)
                if self.windows(p):
                    return True
        return False


def heavy_macros(compiler, flags, include):
    """The macros that the conditionals of the files the include brings in
    test, and those the include defines (every name, when the compiler
    cannot tell)."""
    def run(what, text):
        return subprocess.run([compiler] + flags + what + ['-x', 'c++', '-'], input=text, capture_output=True,
                              text=True)
    line = '#include %s\n' % include
    listed, defined, before = run(['-M'], line), run(['-dM', '-E'], line), run(['-dM', '-E'], '')
    if listed.returncode != 0 or defined.returncode != 0 or before.returncode != 0:
        return AnyName(), AnyName()
    tested = set()
    for path in listed.stdout.replace('\\\n', ' ').split()[1:]:
        if path == '-' or not os.path.isfile(path):
            continue
        with open(path, encoding='utf-8', errors='replace') as f:
            for line in f:
                m = CONDITIONAL.match(line)
                if m:
                    tested.update(re.findall(r'[A-Za-z_]\w*', m.group(1)))

    def names(p):
        return set(re.findall(r'^#define ([A-Za-z_]\w*)', p.stdout, re.M))
    # the compiler's own and the command line's macros are there either way
    return tested, names(defined) - names(before)


class AnyName:
    """A set that holds every name."""
    def __and__(self, other):
        return set(other)

    def __rand__(self, other):
        return set(other)


def header_include_dirs():
    include_dirs = [os.path.join(ROOT, 'core')]
    include_dirs += [os.path.join(ROOT, 'core', a) for a in LAYERS if os.path.isdir(os.path.join(ROOT, 'core', a))]
    include_dirs += [os.path.join(ROOT, 'platform', p) for p in os.listdir(os.path.join(ROOT, 'platform'))]
    deps = os.environ.get('KYR_DEPS_DIR', os.path.join(ROOT, 'build', 'deps', 'install'))
    include_dirs.append(os.path.join(deps, 'include'))
    include_dirs.append(os.path.join(deps, 'include', 'bullet'))
    return include_dirs


def checked_headers():
    """The headers of core and the platform layers, their tests' aside."""
    for path in source_files():
        r = rel(path)
        if path.endswith('.h') and (r.startswith('core' + os.sep) or r.startswith('platform' + os.sep)) \
                and os.sep + 'tests' + os.sep not in path:
            yield path


def check_headers(compiler, headers=None, include_dirs=None, heavy=WINDOWS_HEADERS, min_headers=PCH_MIN_HEADERS):
    """One line per header that does not compile on its own. The samples of
    tools/tests/check_headers_test.py pass their own headers, include folders
    and heavy headers."""
    headers = sorted(checked_headers()) if headers is None else sorted(headers)
    include_dirs = header_include_dirs() if include_dirs is None else include_dirs
    flags = ['-std=c++17', '-DUNICODE', '-D_UNICODE', '-DNOMINMAX', '-D_WIN32_WINNT=0x0601',
             '-DCORE_EXPORTS', '-Wall', '-Wno-pragma-once-outside-header', '-Wno-unknown-pragmas', '-Wno-missing-braces']
    flags += ['-I' + d for d in include_dirs]
    prefixes = HeaderPrefixes(include_dirs, heavy)
    macros = {}

    def macros_of(include):
        if include not in macros:
            macros[include] = heavy_macros(compiler, flags, include)
        return macros[include]
    openings = {h: prefixes.opening(h, macros_of) for h in headers}
    groups = {}
    for header in headers:
        groups.setdefault(openings[header], []).append(header)
    shared = sorted(k for k, v in groups.items() if k is not None and len(v) >= min_headers)

    def compile_one(header, pch=None):
        before = ['-include', pch, '-Winvalid-pch'] if pch else []
        p = subprocess.run([compiler] + flags + ['-fsyntax-only'] + before + ['-x', 'c++', header],
                           capture_output=True, text=True)
        if p.returncode != 0 and pch:
            return compile_one(header)
        if p.returncode != 0:
            lines = p.stderr.strip().splitlines() or ['?']
            first = next((l for l in lines if 'error' in l), lines[0])
            return '%s does not compile on its own: %s' % (rel(header), first)
        return None

    with tempfile.TemporaryDirectory(prefix='kyr-headers-') as scratch:
        def precompile(index):
            source = os.path.join(scratch, 'prefix%d.h' % index)
            with open(source, 'w') as f:
                f.writelines('#include %s\n' % i for i in shared[index])
            p = subprocess.run([compiler] + flags + ['-x', 'c++-header', source, '-o', source + '.gch'],
                               capture_output=True)
            return source if p.returncode == 0 else None
        pchs = dict(zip(shared, map(precompile, range(len(shared)))))
        faults = [compile_one(h, pchs.get(openings[h])) for h in headers]
        return [f for f in faults if f]


def rel(path):
    return os.path.relpath(path, ROOT)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    what = sys.argv[1]
    if what == 'names':
        faults = check_names()
    elif what == 'layers':
        faults = check_layers() + check_deliverable_layers()
    elif what == 'headers' and len(sys.argv) == 3:
        faults = check_headers(sys.argv[2])
    else:
        print(__doc__)
        return 2
    for f in faults:
        print(f)
    print('%s: %d fault(s)' % (what, len(faults)))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
