#!/usr/bin/env python3
"""Checks of tools/make_language.py: repeated keys are refused, topics
become included files with the loader's line form."""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_language  # noqa: E402


class MakeLanguageTest(unittest.TestCase):
    def topics(self, tables):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        for name, body in tables.items():
            with open(os.path.join(folder.name, 'language_%s.py' % name), 'w') as f:
                f.write(body)
        make_language.TOPIC_DIR = folder.name

    def test_repeated_keys_are_refused(self):
        cases = [
            ('within a topic', {'a': "KEYS = [('x\\\\k', '1'), ('x\\\\k', '2')]"}),
            ('across topics', {'a': "KEYS = [('x\\\\k', '1')]", 'b': "KEYS = [('X/K', '2')]"}),
            ('against the reference', {'a': "KEYS = [('game\\\\game_ex\\\\mainmenu_exit', 'Quit')]"}),
        ]
        for what, tables in cases:
            with self.subTest(what):
                self.topics(tables)
                with self.assertRaises(make_language.DuplicateKey):
                    make_language.build()

    def test_topic_is_included_and_written(self):
        self.topics({'quests': "COMMENT = 'Quest texts'\nKEYS = [('game\\\\q\\\\one', 'First\\nsecond')]"})
        files = make_language.build()
        reference = files['language_reference.txt'].decode('utf-16')
        self.assertTrue(reference.endswith('}\r\n#include languages\\kyr\\english\\quests.txt\r\n'))
        self.assertEqual(files['quests.txt'][:2], b'\xff\xfe')
        self.assertEqual(files['quests.txt'].decode('utf-16').split('\r\n'),
                         ['// Quest texts', 'addkey: game\\q\\one', '{', 'First', 'second', '}', ''])


if __name__ == '__main__':
    unittest.main()
