/*
 * Maps a key code plus the Shift and Ctrl state to an action number, and keeps the last known
 * mouse position and buttons. Key names live in the table object, while action names come from an
 * array the caller supplies, and an action number is an index into that array. Load and the named
 * bind calls turn both names into numbers and store them in one of four tables; Save walks the
 * tables and writes the names back. SetStringTable must therefore come before Load, Save or a bind
 * by action name, as without it no action has a name.
 */
#include <windows.h>

#include "core_system_keys.h"
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_log.h"
#include "core_system_text.h"

#include <cwchar>

namespace
{
struct SKeyName
{
    unsigned long dwKey;
    const wchar_t* lpName;
};

// The codes are Windows virtual-key codes. SetDefaultKeyDescriptions uses them as indexes without
// a check, so each must stay below 256. Keep names to one word, because Load takes the key name to
// end at the first blank or tab.
const SKeyName kDefaultKeyNames[] = {
    {8, L"backspace"}, {9, L"tab"}, {12, L"clear"}, {13, L"enter"}, {16, L"shift"}, {17, L"ctrl"}, {18, L"alt"},
    {20, L"capslock"}, {27, L"escape"}, {32, L"space"}, {33, L"pageup"}, {34, L"pagedown"}, {35, L"end"},
    {36, L"home"}, {37, L"left"}, {38, L"up"}, {39, L"right"}, {40, L"down"}, {41, L"select"}, {42, L"print"},
    {43, L"execute"}, {44, L"printscreen"}, {45, L"insert"}, {46, L"del"}, {47, L"help"}, {91, L"leftwin"},
    {92, L"rightwin"}, {93, L"app"}, {95, L"sleep"}, {106, L"multiply"}, {107, L"add"}, {108, L"separator"},
    {109, L"subtract"}, {110, L"decimal"}, {111, L"divide"}, {144, L"numlock"}, {145, L"scrolllock"},
    {160, L"leftshift"}, {161, L"rightshift"}, {162, L"leftctrl"}, {163, L"rightctrl"}, {164, L"leftmenu"},
    {165, L"rightmenu"}, {166, L"browserback"}, {167, L"browserforward"}, {168, L"browserrefresh"},
    {169, L"browserstop"}, {170, L"browsersearch"}, {171, L"browserfavorites"}, {172, L"browserhome"},
    {173, L"volumemute"}, {174, L"volumedown"}, {175, L"volumeup"}, {176, L"medianexttrack"},
    {177, L"mediaprevtrack"}, {178, L"mediastop"}, {179, L"mediaplaypause"}, {180, L"launchmail"},
    {181, L"launchmediaselect"}, {182, L"launchapp1"}, {183, L"launchapp2"}, {246, L"attn"}, {247, L"crsel"},
    {248, L"exsel"}, {249, L"erase"}, {250, L"play"}, {251, L"zoom"}, {253, L"pa1"}, {254, L"clear"},
};

// The position is the table number that TableOf gives: 0 plain, 1 Ctrl, 2 Shift, 3 both. Save and
// Load rely on this order.
const wchar_t* const kKeywords[4] = {L"bindkey_normal:", L"bindkey_ctrl:", L"bindkey_shift:", L"bindkey_ctrlshift:"};

// Skips a leading word and the blanks and tabs after it.
const wchar_t* SkipWord(const wchar_t* p)
{
    // Both loops stop at the terminator, so a line with a single word gives an empty string rather
    // than running past the end.
    while (*p && *p != L' ' && *p != L'\t')
        ++p;
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}
} // namespace

// ---------------------------------------------------------------------------
// CSys_KeyAliasTable
// ---------------------------------------------------------------------------
CSys_KeyAliasTable::CSys_KeyAliasTable() : lpActionNames(nullptr)
{
    // Zero would not do as the empty value, since 0 is the number of the first action.
    for (auto& kTable : dwTables)
        for (unsigned long& dwEntry : kTable)
            dwEntry = Unbound;
    // One name per key code must exist before the defaults are set, because that step writes into
    // existing items and adds none.
    for (unsigned long i = 0; i < NumKeys; ++i)
        kKeyNames.Add();
    SetDefaultKeyDescriptions();
}

CSys_KeyAliasTable::~CSys_KeyAliasTable() {}

Result CSys_KeyAliasTable::SetStringTable(TPArray<CSys_String>* lpNames)
{
    // Only the pointer is kept, and the destructor does not delete it, so the array must outlive
    // its use here. Reordering it changes what the stored action numbers mean.
    lpActionNames = lpNames;
    return Res_Ok;
}

// Works in two passes. The first gives each code a computed name, the second overwrites those in
// kDefaultKeyNames. Code 65 becomes "a", 96 "numpad0", 112 "f1" (112 - 111) and 135 "f24"; code 7
// fits no range and is not in the list, so it stays "0x07" and can still be saved and loaded by
// name.
Result CSys_KeyAliasTable::SetDefaultKeyDescriptions()
{
    for (unsigned long i = 0; i < kKeyNames.GetNumItems(); ++i)
    {
        CSys_String* lpName = kKeyNames[i];
        if (i >= 48 && i <= 57)
            lpName->Write(L"%c", static_cast<wchar_t>(L'0' + (i - 48)));
        else if (i >= 65 && i <= 90)
            lpName->Write(L"%c", static_cast<wchar_t>(L'a' + (i - 65)));
        else if (i >= 96 && i <= 105)
            lpName->Write(L"numpad%d", static_cast<int>(i - 96));
        else if (i >= 112 && i <= 135)
            lpName->Write(L"f%d", static_cast<int>(i - 111));
        else
            lpName->Write(L"0x%02X", static_cast<unsigned>(i));
    }
    for (const SKeyName& kName : kDefaultKeyNames)
        *kKeyNames[kName.dwKey] = kName.lpName;
    return Res_Ok;
}

Result CSys_KeyAliasTable::SetKeyDescription(unsigned long dwKey, const wchar_t* lpText)
{
    // A null text empties the name. FindKeyByName skips empty names, so such a key can then be
    // bound by number only.
    if (dwKey >= NumKeys || dwKey >= kKeyNames.GetNumItems())
        return Res_Error;
    *kKeyNames[dwKey] = lpText ? lpText : L"";
    return Res_Ok;
}

const wchar_t* CSys_KeyAliasTable::GetKeyDescription(unsigned long dwKey) const
{
    return dwKey < kKeyNames.GetNumItems() ? kKeyNames[dwKey]->Get() : L"";
}

// The result is 2 for Shift plus 1 for Ctrl. The flags are compared with exactly 1, so another
// non-zero value counts as not pressed.
unsigned long CSys_KeyAliasTable::TableOf(int bShift, int bCtrl)
{
    if (bShift == 1)
        return bCtrl == 1 ? 3 : 2;
    return bCtrl == 1 ? 1 : 0;
}

Result CSys_KeyAliasTable::BindKey(int bShift, int bCtrl, unsigned long dwKey, unsigned long dwAction)
{
    if (dwKey >= NumKeys)
        return Res_Error;
    // Replaces the key's earlier action in that table. The action number is not checked against
    // the names, and passing Unbound clears the key.
    dwTables[TableOf(bShift, bCtrl)][dwKey] = dwAction;
    return Res_Ok;
}

unsigned long CSys_KeyAliasTable::GetKeyAlias(int bShift, int bCtrl, unsigned long dwKey) const
{
    return dwKey < NumKeys ? dwTables[TableOf(bShift, bCtrl)][dwKey] : Unbound;
}

// The name is matched as the leading word of the text, not against the whole text, and the first
// match in array order wins. Empty names are passed over.
unsigned long CSys_KeyAliasTable::FindAction(const wchar_t* lpText) const
{
    if (!lpActionNames || !lpText)
        return Unbound;
    for (unsigned long i = 0; i < lpActionNames->GetNumItems(); ++i)
    {
        CSys_String* lpName = (*lpActionNames)[i];
        if (lpName && !lpName->IsClear() && RecognizeWord(lpName->Get(), lpText))
            return i;
    }
    return Unbound;
}

// Load hands over the rest of the line, such as "f5 jump", so text after the key name must not
// spoil the match. If two keys share a name, the lower code is found.
unsigned long CSys_KeyAliasTable::FindKeyByName(const wchar_t* lpText) const
{
    if (!lpText)
        return Unbound;
    for (unsigned long i = 0; i < kKeyNames.GetNumItems(); ++i)
        if (!kKeyNames[i]->IsClear() && RecognizeWord(kKeyNames[i]->Get(), lpText))
            return i;
    return Unbound;
}

Result CSys_KeyAliasTable::BindNamedAction(int bShift, int bCtrl, unsigned long dwKey, const wchar_t* lpAction)
{
    unsigned long dwAction = FindAction(lpAction);
    if (dwAction == Unbound)
        return Res_Error;
    return BindKey(bShift, bCtrl, dwKey, dwAction);
}

Result CSys_KeyAliasTable::BindNamedKeyAction(int bShift, int bCtrl, const wchar_t* lpKeyName, const wchar_t* lpAction)
{
    unsigned long dwKey = FindKeyByName(lpKeyName);
    if (dwKey == Unbound)
        return Res_Error;
    return BindNamedAction(bShift, bCtrl, dwKey, lpAction);
}

// bShift and bCtrl work both ways: on entry they say which modifiers may be used, on success they
// say which ones the found binding needs. With 1 and 1 on entry and the action bound only to Ctrl
// with key 83, they come back as 0 and 1 with dwKey 83. On failure all three stay as they were.
Result CSys_KeyAliasTable::GetKeyForAction(unsigned long dwAction, int& bShift, int& bCtrl, unsigned long& dwKey) const
{
    // Tables searched: Ctrl+Shift, Ctrl, Shift as the modifiers allow, then plain.
    const int kOrder[4][3] = {{3, 1, 1}, {1, 0, 1}, {2, 1, 0}, {0, 0, 0}};
    for (const auto& kEntry : kOrder)
    {
        int dwTable = kEntry[0];
        bool bSearched = dwTable == 0 || (dwTable == 3 && bShift == 1 && bCtrl == 1) || (dwTable == 1 && bCtrl == 1) ||
                         (dwTable == 2 && bShift == 1);
        if (!bSearched)
            continue;
        for (unsigned long i = 0; i < NumKeys; ++i)
            if (dwTables[dwTable][i] == dwAction)
            {
                bShift = kEntry[1];
                bCtrl = kEntry[2];
                dwKey = i;
                return Res_Ok;
            }
    }
    return Res_Error;
}

// Picks tables as GetKeyForAction does, so the plain table is cleared on each call. Shift alone
// clears tables 0 and 2; Shift with Ctrl clears all four.
Result CSys_KeyAliasTable::RemoveBindingsForAction(int bShift, int bCtrl, unsigned long dwAction)
{
    for (unsigned long dwTable = 0; dwTable < 4; ++dwTable)
    {
        bool bSearched = dwTable == 0 || (dwTable == 3 && bShift == 1 && bCtrl == 1) ||
                         (dwTable == 1 && bCtrl == 1) || (dwTable == 2 && bShift == 1);
        if (!bSearched)
            continue;
        for (unsigned long& dwEntry : dwTables[dwTable])
            if (dwEntry == dwAction)
                dwEntry = Unbound;
    }
    return Res_Ok;
}

Result CSys_KeyAliasTable::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Error;
    // The block is opened and closed even when there are no action names, so the output stays
    // balanced.
    lpSaver->StartBlock();
    if (lpActionNames)
        for (unsigned long dwTable = 0; dwTable < 4; ++dwTable)
            for (unsigned long i = 0; i < NumKeys; ++i)
            {
                unsigned long dwAction = dwTables[dwTable][i];
                // A number the action table does not name is not written.
                CSys_String* lpAction = dwAction == Unbound ? nullptr : lpActionNames->Get(dwAction);
                if (!lpAction || lpAction->IsClear())
                    continue;
                wchar_t szFormat[32];
                // The doubled percent signs survive this first pass, giving for example
                // "bindkey_ctrl: %s %s" for the real write. The longest keyword makes 24
                // characters, which fits in 32; a longer one must still leave room for the
                // terminator.
                _snwprintf(szFormat, 32, L"%s %%s %%s", kKeywords[dwTable]);
                szFormat[31] = 0;
                lpSaver->Write(0, szFormat, kKeyNames[i]->Get(), lpAction->Get());
            }
    lpSaver->EndBlock();
    return lpSaver->HasWriteFailed() ? Res_Error : Res_Ok;
}

Result CSys_KeyAliasTable::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    if (!lpParser)
        return Res_Error;
    // The line buffer is the reader's own line size, so no line is cut.
    wchar_t szLine[Parser_LineSize];
    // The tables are not cleared first, so keys the block does not mention keep their bindings.
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        // The value 4 means that no keyword has matched yet; it also ends the search once one has.
        unsigned long dwTable = 4;
        for (unsigned long i = 0; i < 4 && dwTable == 4; ++i)
            if (RecognizeWord(kKeywords[i], szLine))
                dwTable = i;
        if (dwTable == 4)
            continue;
        const wchar_t* lpRest = SkipWord(szLine);
        unsigned long dwKey = FindKeyByName(lpRest);
        if (dwKey == Unbound)
            continue;
        // Clearing comes before the action lookup on purpose of effect: a line with a known key
        // and an unknown action leaves that key unbound instead of keeping its old action.
        dwTables[dwTable][dwKey] = Unbound;
        unsigned long dwAction = FindAction(SkipWord(lpRest));
        if (dwAction != Unbound)
            dwTables[dwTable][dwKey] = dwAction;
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CSys_MouseTracker
// ---------------------------------------------------------------------------
CSys_MouseTracker::CSys_MouseTracker() : fMouseX(0), fMouseY(0), bButtons{} {}

Result CSys_MouseTracker::Update()
{
    POINT kPoint;
    // If the system gives no position, the last one stays.
    if (GetCursorPos(&kPoint))
    {
        fMouseX = static_cast<float>(kPoint.x);
        fMouseY = static_cast<float>(kPoint.y);
    }
    return Res_Ok;
}

// Stores window client coordinates in the same two fields that Update fills with screen
// coordinates, so the last call decides which kind GetMouseX and GetMouseY return.
Result CSys_MouseTracker::UpdateFromHwnd(void* hWnd)
{
    POINT kPoint;
    if (GetCursorPos(&kPoint))
    {
        ScreenToClient(static_cast<HWND>(hWnd), &kPoint);
        fMouseX = static_cast<float>(kPoint.x);
        fMouseY = static_cast<float>(kPoint.y);
    }
    return Res_Ok;
}

Result CSys_MouseTracker::SetMousePos(float fX, float fY)
{
    fMouseX = fX;
    fMouseY = fY;
    return Res_Ok;
}

// Windows keeps a display count rather than an on/off state, so each hide needs its own show
// before the cursor returns.
Result CSys_MouseTracker::ShowCursor()
{
    ::ShowCursor(TRUE);
    return Res_Ok;
}

Result CSys_MouseTracker::HideCursor()
{
    ::ShowCursor(FALSE);
    return Res_Ok;
}

// A null log is accepted and writes nothing. With bWithTable other than 1 just the rows are
// written, for a caller that has already opened a table.
Result CSys_MouseTracker::WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpLog, int bWithTable)
{
    if (!lpLog)
        return Res_Ok;
    if (bWithTable == 1)
        WriteHtmlTableStart(lpLog, lpTitle, 0xEEEEEE, 95, 3, 1, 3);
    lpLog->Write(6, L"Mouse Position");
    lpLog->Write(1, L"Mouse Position: %f, %f", static_cast<double>(fMouseX), static_cast<double>(fMouseY));
    lpLog->Write(6, L"Mouse Buttons");
    lpLog->Write(1, IsLMBDown() ? L"Left button is: PRESSED" : L"Left button is: UNPRESSED");
    lpLog->Write(1, IsRMBDown() ? L"Right button is: PRESSED" : L"Right button is: UNPRESSED");
    lpLog->Write(1, IsMMBDown() ? L"Middle button is: PRESSED" : L"Middle button is: UNPRESSED");
    if (bWithTable == 1)
        WriteHtmlTableEnd(lpLog, 1);
    return Res_Ok;
}
