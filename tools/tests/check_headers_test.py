#!/usr/bin/env python3
"""The header check of tools/check_sources.py on planted headers: a header
that misses a standard or a project include, one that uses a name before the
include that brings it in, and one whose opening sets a macro that the heavy
header tests or tests one that it sets, are reported whether or not their openings are precompiled;
headers that compile on their own are not. A small header of a folder of
its own stands in for the Windows headers, so the precompiled openings cost
little.

    check_headers_test.py COMPILER
Exit status 0 when all cases hold."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import check_sources  # noqa: E402

HEAVY = ('heavy.h',)
# The stand-in: what it declares depends on a macro, as the Windows headers'
# WIN32_LEAN_AND_MEAN does.
HEAVY_TEXT = ('#pragma once\n#include <cstddef>\n#ifndef HEAVY_LEAN\nstruct SExtra { int e; };\n#endif\n'
              '#define HEAVY_DEFINED 1\nstruct SHeavy { int aValues[4]; };\n')

# name: (text, whether the check must report it)
HEADERS = {
    'base.h': ('#pragma once\n#include <heavy.h>\nstruct SBase { SHeavy kHeavy; };\n', False),
    'whole.h': ('#pragma once\n#include <heavy.h>\n#include "base.h"\nstruct SWhole { SBase kBase; };\n', False),
    'sized.h': ('#pragma once\n#include <heavy.h>\ninline std::size_t Sized(const SHeavy& k) '
                '{ return sizeof(k.aValues) / sizeof(k.aValues[0]); }\n', False),
    # <map> is not among what the heavy header brings.
    'no_map.h': ('#pragma once\n#include <heavy.h>\nstruct SNoMap { std::map<int, int> kMap; };\n', True),
    # base.h is not included; the precompiled opening holds only heavy.h.
    'no_base.h': ('#pragma once\n#include <heavy.h>\nstruct SNoBase { SBase kBase; };\n', True),
    'syntax.h': ('#pragma once\n#include <heavy.h>\nstruct SSyntax { int a }\n', True),
    # Project files of their own before the heavy header: precompiled as
    # the heavy header alone, since api.h sets no macro the heavy header tests.
    'api.h': ('#pragma once\n#define API_EXPORT\nstruct SApi { int a; };\n', False),
    'after_api.h': ('#pragma once\n#include "api.h"\n#include <heavy.h>\nstruct SAfter { SApi a; SExtra e; };\n',
                    False),
    'after_api_no_base.h': ('#pragma once\n#include "api.h"\n#include <heavy.h>\n'
                            'struct SAfterNoBase { SBase b; };\n', True),
    # lean.h sets the macro: SExtra is not declared in the header's own
    # order, and must not come from a heavy header compiled first.
    'lean.h': ('#pragma once\n#define HEAVY_LEAN\nstruct SLean { int a; };\n', False),
    'after_lean_a.h': ('#pragma once\n#include "lean.h"\n#include <heavy.h>\nstruct SLeanA { SExtra e; };\n', True),
    'after_lean_b.h': ('#pragma once\n#include "lean.h"\n#include <heavy.h>\nstruct SLeanB { SHeavy h; };\n', False),
    'after_lean_c.h': ('#pragma once\n#include "lean.h"\n#include <heavy.h>\nstruct SLeanC { SHeavy h; };\n', False),
    # probe.h declares SProbe only when the heavy header came before it:
    # never in the header's own order.
    'probe.h': ('#pragma once\n#ifdef HEAVY_DEFINED\nstruct SProbe { int a; };\n#endif\n', False),
    'after_probe_a.h': ('#pragma once\n#include "probe.h"\n#include <heavy.h>\nstruct SProbeA { SProbe p; };\n',
                        True),
    'after_probe_b.h': ('#pragma once\n#include "probe.h"\n#include <heavy.h>\nstruct SProbeB { SHeavy h; };\n',
                        False),
    'after_probe_c.h': ('#pragma once\n#include "probe.h"\n#include <heavy.h>\nstruct SProbeC { SHeavy h; };\n',
                        False),
    # A name used before the include that declares it, reached through a
    # file that three headers open with.
    'early.h': ('#pragma once\nSHeavy Early();\n#include <heavy.h>\n', True),
    'after_early_a.h': ('#pragma once\n#include "early.h"\nstruct SA { int a; };\n', True),
    'after_early_b.h': ('#pragma once\n#include "early.h"\nstruct SB { int b; };\n', True),
    'after_early_c.h': ('#pragma once\n#include "early.h"\nstruct SC { int c; };\n', True),
    'plain.h': ('#pragma once\nstruct SPlain { int a; };\n', False),
}

# name: what it is precompiled after (heavy.h alone, or its whole prefix)
OPENINGS = {
    'whole.h': ('<heavy.h>',),
    'after_api.h': ('<heavy.h>',),
    'after_lean_a.h': ('"%(lean.h)s"', '<heavy.h>'),
    'after_probe_a.h': ('"%(probe.h)s"', '<heavy.h>'),
    'after_early_a.h': ('"%(early.h)s"',),
    'plain.h': None,
}


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    failures = []
    with tempfile.TemporaryDirectory(prefix='kyr-headers-test-') as folder:
        paths = {}
        for name, (text, _) in HEADERS.items():
            paths[name] = os.path.join(folder, name)
            with open(paths[name], 'w') as f:
                f.write(text)
        system = os.path.join(folder, 'system')
        os.mkdir(system)
        with open(os.path.join(system, 'heavy.h'), 'w') as f:
            f.write(HEAVY_TEXT)
        include_dirs = [folder, system]
        prefixes = check_sources.HeaderPrefixes(include_dirs, HEAVY)
        flags = ['-I' + d for d in include_dirs]
        macros = check_sources.heavy_macros(sys.argv[1], flags, '<heavy.h>')
        if 'HEAVY_LEAN' not in macros[0] or 'HEAVY_DEFINED' not in macros[1]:
            failures.append('the heavy header\'s macros were not read: %d tested, %d defined'
                            % (len(macros[0]), len(macros[1])))
        for name, expected in OPENINGS.items():
            expected = expected and tuple(i % paths for i in expected)
            got = prefixes.opening(paths[name], lambda include: macros)
            if got != expected:
                failures.append('%s is precompiled after %r, not %r' % (name, got, expected))
        # 3: every shared opening is precompiled; 100: none is.
        for min_headers in (3, 100):
            faults = check_sources.check_headers(sys.argv[1], paths.values(), include_dirs, HEAVY, min_headers)
            for name, (_, faulty) in sorted(HEADERS.items()):
                reported = sum(1 for f in faults if os.path.basename(f.split(' ')[0]) == name)
                if reported != (1 if faulty else 0):
                    failures.append('%s reported %d time(s) with openings precompiled from %d headers: %s'
                                    % (name, reported, min_headers, faults))
    for f in failures:
        print(f)
    print('check_headers_test: %d of %d case(s) failed' % (len(failures), 2 * len(HEADERS) + len(OPENINGS) + 1))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
