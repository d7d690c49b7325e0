#!/usr/bin/env python3
"""Writes the game's English texts into data/languages/kyr/english/.

  make_language.py          writes the files
  make_language.py --check  compares the committed files with a fresh run;
                            exit status 1 and one line per differing file

The reference file language_reference.txt holds the keys of REFERENCE_KEYS
below and one "#include" line per topic. A topic is a module
tools/language/language_<topic>.py with a list KEYS of (key, text) pairs and
an optional COMMENT line; it becomes the file <topic>.txt beside the
reference file, which the language loader reads in place of the include line.
A topic may also list DOCUMENTS, (path below data/languages/, [lines]):
formatted documents in the document loader's block form, with the lines as
the English document. Texts are one line per element of text.split("\\n"); the loader joins a
key's lines with blanks. A key may occur once in all files together (keys
compare without regard to case, "/" equal to "\\"): a repeated key stops
the script with exit status 1 and writes nothing.

Files are UTF-16 little-endian with a byte-order mark and CR LF line ends.
"""
import glob
import os
import sys
import types

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOPIC_DIR = os.path.join(ROOT, 'tools', 'language')
OUT_DIR = os.path.join(ROOT, 'data', 'languages', 'kyr', 'english')
# The include lines name the files as the programs open them: relative to
# the run folder.
INCLUDE_PREFIX = 'languages\\kyr\\english\\'

REFERENCE_COMMENT = [
    '// English reference texts of the game. Every other language file is read',
    '// over this one, so a key missing from a translation shows this text.',
]

REFERENCE_KEYS = [
    ('game\\game_ex\\keyconfiguration_title', 'Key configuration'),
    ('game\\game_ex\\client_loading', 'Loading the world,\nplease wait...'),
    ('game\\game_ex\\mainmenu_newgame', 'New game'),
    ('game\\game_ex\\mainmenu_exit', 'Exit'),
]


# Two small sample languages beside English, so that the options screen's
# language popups list more than one language: German with a voice-over
# folder, French with texts only. Each file is read over the English
# reference; the voice-over folder is known by its info file.
SAMPLE_LANGUAGES = [
    ('german', [('game\\options_ex\\button_language', 'Sprache'),
                ('game\\options_ex\\button_voiceoverlanguage', 'Sprachausgabe')], True),
    ('french', [('game\\options_ex\\button_language', 'Langue'),
                ('game\\options_ex\\button_voiceoverlanguage', 'Voix')], False),
]


def sample_languages():
    """{path below OUT_DIR: bytes} of the sample languages and of English's
    voice-over info file."""
    files = {os.path.join('voiceover', 'info.txt'): encode(['// The English voice-over.'])}
    for alias, keys, voice in SAMPLE_LANGUAGES:
        files[os.path.join('..', alias, 'language_reference.txt')] = encode(
            ['// Sample texts of the %s language, read over the English reference.' % alias] + key_lines(keys))
        if voice:
            files[os.path.join('..', alias, 'voiceover', 'info.txt')] = encode(['// The %s voice-over.' % alias])
    return files


class DuplicateKey(Exception):
    pass


def load_module(name, path):
    """Runs the Python file at `path` as a module of its own."""
    module = types.ModuleType(name)
    module.__file__ = path
    with open(path, encoding='utf-8') as f:
        exec(compile(f.read(), path, 'exec'), module.__dict__)
    return module


def load_topics():
    """[(topic, comment, keys, documents)] in name order."""
    topics = []
    for path in sorted(glob.glob(os.path.join(TOPIC_DIR, 'language_*.py'))):
        name = os.path.basename(path)[len('language_'):-len('.py')]
        module = load_module('language_' + name, path)
        topics.append((name, getattr(module, 'COMMENT', None), list(module.KEYS),
                       list(getattr(module, 'DOCUMENTS', []))))
    return topics


def document_lines(lines):
    """A formatted document: an empty description and the English text."""
    out = ['{', '\tadddescription:', '\t{', '\t}', '\tadddocument: English', '\t{']
    out += ['\t\taddline: ' + line for line in lines]
    return out + ['\t}', '}']


def key_lines(keys):
    lines = []
    for key, text in keys:
        lines.append('addkey: ' + key)
        lines.append('{')
        lines.extend(text.split('\n'))
        lines.append('}')
    return lines


def check_unique(files):
    """files: [(file name, keys)]. Raises DuplicateKey naming both places."""
    seen = {}
    for file_name, keys in files:
        for key, _ in keys:
            normal = key.replace('/', '\\').lower()
            if normal in seen:
                raise DuplicateKey('key %s in %s repeats %s in %s' % (key, file_name, seen[normal][0],
                                                                      seen[normal][1]))
            seen[normal] = (key, file_name)


def encode(lines):
    return b'\xff\xfe' + ''.join(line + '\r\n' for line in lines).encode('utf-16-le')


def build():
    """{path below OUT_DIR: bytes} of every file the script owns; documents
    lie below data/languages/ (paths starting "../../")."""
    topics = load_topics()
    check_unique([('language_reference.txt', REFERENCE_KEYS)] +
                 [(name + '.txt', keys) for name, _, keys, _ in topics])
    files = {}
    for _, _, _, documents in topics:
        for path, lines in documents:
            files[os.path.join('..', '..', *path.split('\\'))] = encode(document_lines(lines))
    reference = list(REFERENCE_COMMENT) + key_lines(REFERENCE_KEYS)
    for name, comment, keys, _ in topics:
        reference.append('#include ' + INCLUDE_PREFIX + name + '.txt')
        lines = ['// ' + comment] if comment else []
        files[name + '.txt'] = encode(lines + key_lines(keys))
    files['language_reference.txt'] = encode(reference)
    files.update(sample_languages())
    return files


def main(argv):
    try:
        files = build()
    except DuplicateKey as e:
        print('make_language.py: ' + str(e), file=sys.stderr)
        return 1
    if len(argv) > 1 and argv[1] == '--check':
        faults = []
        for name, data in sorted(files.items()):
            path = os.path.join(OUT_DIR, name)
            old = open(path, 'rb').read() if os.path.exists(path) else None
            if old != data:
                faults.append('%s differs from a fresh run of tools/make_language.py' % os.path.relpath(path, ROOT))
        for fault in faults:
            print(fault)
        return 1 if faults else 0
    for name, data in sorted(files.items()):
        path = os.path.normpath(os.path.join(OUT_DIR, name))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
