// Multi-line code and text editor: a toolkit window hosting one child window
// of the Scintilla component (class "Scintilla", registered by the library
// InitializeCore loads in editor mode) and driving it with its messages.
//
// Text crosses to the component as UTF-8 (the component runs in code page
// 65001): wide text is converted on the way in and out, so every character
// survives. Files are read as UTF-16 when they carry its byte-order mark
// (what SaveToFile writes), as UTF-8 when they carry its mark or are valid
// UTF-8, and as Windows-1252 otherwise.
//
// Without the component (outside editor mode) Create logs and gives 0, and
// every operation that needs it gives 0 (GetNumLines 0xFFFFFFFF) and does
// nothing. Notifications go to the parent control's window, wParam = id:
// WM_USER+106 on a text change and after Clear, LoadFromFile, LoadFromParser
// and SaveToFile; WM_USER+107 for a paint while render flag 0x100000 is set;
// WM_USER+112 with the HDROP when files are dropped.
#pragma once

#include <string>

#include "core_gui_window.h"
#include "core_math_color.h"
#include "core_system_string.h"
#include "core_templates.h"

class CFile_Parser;

// Window flags of CGui_RichEdit::Create.
enum
{
    GRE_PlainView = 0x1, // no line numbers, no scroll bars, font "verdana"
    GRE_ReadOnly = 0x2,  // read-only; the control's own loading and appending lift the lock for the change
};

class CORE_API CGui_RichEdit : public CGui_Window
{
public:
    CGui_RichEdit();
    ~CGui_RichEdit() override;
    CGui_RichEdit(const CGui_RichEdit&) = delete;
    CGui_RichEdit& operator=(const CGui_RichEdit&) = delete;

    // Replaces a component left from an earlier Create. 0 with the log line
    // "Core::CGui_RichEdit: failed to create window (<system error>)" when a
    // window cannot be made.
    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy();
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;
    HWND GetEditorHwnd() const { return hEditor; }

    // Language 0 plain, 1 C/C++, 2 HTML, 3 XML, 4 SQL, 5 MS SQL, 6 PHP,
    // 7 assembler; any other value selects C/C++.
    Result SetLexer(unsigned long dwLanguage);
    Result SetStyle(unsigned long dwStyle, const wchar_t* lpFont, unsigned long dwSize, int bBold, int bItalic,
                    int bUnderline, CMath_Color kBack, CMath_Color kFore);
    // "setstyle: <number> 0xAARRGGBB" lines (leading blanks and tabs allowed);
    // other lines, styles above 255 and colours that do not scan are skipped.
    // 0 when the file cannot be loaded.
    Result LoadStylesFromFile(const wchar_t* lpPath);
    Result SetKeywordList(unsigned long dwSet, const wchar_t* lpKeywords);
    // Every line of the file followed by one blank; 0 when it cannot be loaded.
    Result LoadKeywordsFromFile(unsigned long dwSet, const wchar_t* lpPath);
    Result SetColors(CMath_Color& kFoldMargin, CMath_Color& kFoldMarginHighlight, CMath_Color& kWhitespaceBack);

    // Appends at most 2,047 characters at the end; no line break is added.
    Result AddLine(const wchar_t* lpText);
    // At the caret.
    Result InsertText(const wchar_t* lpText);
    // Line 0xFFFFFFFF is the last line.
    Result SetLineStyle(unsigned long dwLine, unsigned long dwStyle);
    unsigned long GetNumLines();
    // The line with its line end, cut to dwSize - 1 characters and always
    // terminated; 0 without component or buffer.
    Result GetLine(unsigned long dwLine, wchar_t* lpBuffer, unsigned long dwSize);
    // Appends every line whole (with its line end) up to and including the
    // first empty one; clear = 1 empties the list first.
    Result GetText(int bClear, TPArray<CSys_String, 128>* lpLines);
    Result Clear();

    // 1 also when the file cannot be opened; the parent is notified anyway.
    Result LoadFromFile(const wchar_t* lpPath);
    Result LoadFromParser(CFile_Parser* lpParser);
    // One UTF-16 line (CR LF) per line of the document, line ends cut;
    // lines are cut at the saver's line limit (8,191 characters).
    Result SaveToFile(const wchar_t* lpPath);
    Result OpenLoadBoxAndLoad();
    Result OpenSaveBoxAndSave();

    // The text of a file's bytes as the component takes it (UTF-8), by the
    // rules at the top of this file.
    static std::string FileBytesToText(const unsigned char* lpData, unsigned long dwSize);

private:
    long long Send(unsigned int uMessage, unsigned long long qwParam = 0, long long qlParam = 0);
    void Configure();
    Result SelectLexer(int iLexer);
    std::string FetchLine(unsigned long dwLine);
    void NotifyParent(unsigned int uMessage, long long qlParam);
    void OpenContextMenu();
    void Paint();

    HWND hEditor;
};
