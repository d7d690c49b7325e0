// The language database's texts as the scripts panel edits and saves them.
//
// - Database paths: folder names from the first level below the root down to
//   the key, joined by "\"; a key in the root is its name alone. The root
//   ("root") is never part of a path.
// - The editor's lines of a text (LanguageEditorLines): once a line holds
//   more than 70 characters, the next blank, tab or line feed ends it (the
//   line gets a line feed, the character is dropped). Every character is
//   kept as it stands, also outside printable ASCII (the editor shows UTF-8).
// - The text of the editor's lines (LanguageJoinLines): each line loses its
//   final line feed, then every line feed and carriage return; from the
//   second line on a non-empty line gets one blank before it.
// - The file lines of a text (LanguageFileLines): the same 70-character
//   breaking, and a blank, tab or line feed at the start of a line is
//   dropped. The game's reader takes at most 2,047 characters a line, so a
//   run of 2,000 characters without a break character is broken there (the
//   reader then joins the parts with a blank; a level-2 log line says so).
// - SaveLanguageTexts writes a folder (sub-folders first, then its keys,
//   keys with an empty text skipped): in text mode "addkey: <path>" and a
//   block of the file lines, the form CSys_Language::LoadFromFile reads; in
//   raw mode the file lines alone. A character that is neither printable
//   ASCII nor a tab or line feed is written all the same and logged at
//   level 1 ("found illegal character <strong>'c'</strong> in key path",
//   the character and the path HTML-escaped).
// - SaveLanguageSpreadsheet: one sheet, one row per key with text from row
//   0 in the same walk order, column 0 the path, column 1 the whole text,
//   cell format 0, no header. Refused (level 3, no file) past 65,536 keys.
//   Failed saves of either writer log a level-3 line with the path, and the
//   old file stays.
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "core_system_language.h"
#include "core_system_string.h"

class CFile_Saver;
class CSpreadsheet_Sheet;

typedef TTree<CSys_String>::CTreeFolder CLanguageFolder;

enum { LanguageLineLength = 70, LanguageLongestFileLine = 2000 };

std::vector<std::wstring> LanguageEditorLines(const wchar_t* lpText);
std::wstring LanguageJoinLines(const std::vector<std::wstring>& kLines);
std::vector<std::wstring> LanguageFileLines(const wchar_t* lpText);
// 1 when every character is printable ASCII (32 to 126), a tab or a line feed.
int IsPlainLanguageText(const wchar_t* lpText);

// What a chosen save path writes, by its extension compared exactly.
enum ELanguageSaveKind { LanguageSave_Text, LanguageSave_Raw, LanguageSave_Spreadsheet };
ELanguageSaveKind LanguageSaveKindOfPath(const wchar_t* lpPath);

enum { LanguageSaveMode_Text = 0, LanguageSaveMode_Raw = 1 };
// lpPrefix: the folder's database path ("" for the root).
Result SaveLanguageTexts(CFile_Saver* lpSaver, CLanguageFolder* lpFolder, int iMode, const wchar_t* lpPrefix = L"");
// Text and raw files through a replacing save; Res_Error (logged) on failure.
Result SaveLanguageFile(const wchar_t* lpPath, CSys_Language* lpDatabase, int iMode);
// The sheet keeps the keys' texts, not copies: save it before the database
// changes.
Result FillLanguageSheet(CSpreadsheet_Sheet* lpSheet, unsigned long dwFormat, CLanguageFolder* lpFolder,
                         unsigned long& dwRow, const wchar_t* lpPrefix = L"");
Result SaveLanguageSpreadsheet(const wchar_t* lpPath, CSys_Language* lpDatabase);
