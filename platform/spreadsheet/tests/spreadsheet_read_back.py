#!/usr/bin/env python3
"""Reads spreadsheet files written by a test program with python3-xlrd.

  spreadsheet_read_back.py WINE_RUN PROGRAM FILTER FOLDER CHECK

Runs PROGRAM (through the Wine runner) with --gtest_filter=FILTER, which
writes its files into FOLDER, then runs the named CHECK on them. Exit
status 0 when every check passes.
"""
import os
import subprocess
import sys

import xlrd


def rows(path):
    book = xlrd.open_workbook(path)
    return book, [book.sheet_by_index(0).row_values(r) for r in range(book.sheet_by_index(0).nrows)]


def big_text(r):
    text = 'row %d \u00e4\u4e2d ' % r
    n = r % 600
    return (text + chr(ord('a') + r % 26) * n)[:n] if n >= len(text) else text[:n]


def check_workbook(folder):
    book, table = rows(os.path.join(folder, 'basic.xls'))
    assert book.nsheets == 1, book.nsheets
    assert book.sheet_by_index(0).name == 'Sheet1'
    assert table == [['menu\\title', 'Begin'], ['menu\\empty', ''], ['', ''],
                     ['gr\u00fc\u00dfe', '\u65e5\u672c\u8a9e text']], table
    book, table = rows(os.path.join(folder, 'big.xls'))
    assert len(table) == 20000, len(table)
    for r, row in enumerate(table):
        assert row == ['key%d' % r, big_text(r)], (r, row[1][:40], big_text(r)[:40])
    book = xlrd.open_workbook(os.path.join(folder, 'long.xls'))
    assert book.nsheets == 2 and book.sheet_by_index(1).name == 'Sheet2'
    assert book.sheet_by_index(0).cell_value(0, 0) == 'x' * 32767
    assert book.sheet_by_index(1).cell_value(255, 255) == 'corner'
    _, table = rows(os.path.join(folder, 't\u00e4ble_\u8868.xls'))
    assert table == [['wide']], table


def check_language(folder):
    # The world editor's language export: one sheet, no header, the keys in
    # the text writer's walk order (see the panel test that writes it).
    expected = [line.rstrip('\n').split('\t')
                for line in open(os.path.join(folder, 'language_expected.txt'), encoding='utf-8')]
    book, table = rows(os.path.join(folder, 'language.xls'))
    assert book.nsheets == 1, book.nsheets
    assert table == expected, (table[:5], expected[:5])


def check_item_viewer(folder):
    # The creature designer's item table: the titles in row 0 (the hidden
    # columns too), row 1 empty, the first item in row 2, as the test that
    # wrote it lists them.
    expected = [line.rstrip('\n').split('\t')
                for line in open(os.path.join(folder, 'item_viewer_expected.txt'), encoding='utf-8')]
    for name in ('item_viewer.xls', 'item_viewer_\u00e4\u8868.xls'):
        book, table = rows(os.path.join(folder, name))
        assert book.nsheets == 1, book.nsheets
        assert len(table[0]) == 26 and table[0][3] == 'usable' and table[0][25] == 'used in crafting', table[0]
        assert table[1] == [''] * 26, table[1]
        assert table == expected, [(r, a[:3], b[:3]) for r, (a, b) in enumerate(zip(table, expected)) if a != b][:3]
        names = [row[1] for row in table]
        assert 'tests\\gr\u00fc\u00dfe_\u8868' in names, 'the non-ASCII name'
        assert 'n' * 4000 in names, 'the 4,000-character name'


def check_creatures(folder):
    # The world editor's creature table: one sheet, the titles in row 0,
    # every value as text, "*" in the expected rows for any whole number.
    expected = [line.rstrip('\n').split('\t')
                for line in open(os.path.join(folder, 'creatures_expected.txt'), encoding='utf-8')]
    book, table = rows(os.path.join(folder, 'creatures.xls'))
    assert book.nsheets == 1, book.nsheets
    assert len(table) == len(expected), (len(table), len(expected))
    for got, want in zip(table, expected):
        assert len(got) == len(want), (got, want)
        for g, w in zip(got, want):
            assert isinstance(g, str), (g, got)
            assert g == w or (w == '*' and g.lstrip('-').isdigit()), (got, want)


CHECKS = {'workbook': check_workbook, 'language': check_language, 'item_viewer': check_item_viewer,
          'creatures': check_creatures}


def main():
    wine_run, program, gtest_filter, folder, check = sys.argv[1:6]
    subprocess.run(['bash', wine_run, program, '--gtest_color=no', '--gtest_filter=' + gtest_filter], check=True)
    CHECKS[check](folder)
    print('read back: %s passed' % check)


if __name__ == '__main__':
    main()
