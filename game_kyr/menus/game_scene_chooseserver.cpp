/*
 * Collects the playable worlds into kWorlds and shows them as lines of a list, so that another
 * page can ask which one is selected. InitGui binds the list and starts ScanWorlds, which walks
 * the world folder; the walk calls FoundWorld for a match, and AddWorld and ReadInfo turn that
 * file into an entry. Lines are added in the order of the entries, and GetSelectedWorld depends on
 * this because it uses the line number as the index into kWorlds. Without a bound list there is no
 * scan and no selection.
 */
#include "game_scene_chooseserver.h"

#include "game_log.h"

#include "core_file_parser.h"
#include "core_file_virtualmemory.h"
#include "core_ggui_list.h"
#include "core_ggui_renderer.h"
#include "core_graphics_system.h"
#include "core_system_keys.h"
#include "core_system_language.h"
#include "core_system_logtext.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cwchar>

namespace
{
const float kLineHeight = 53.0f;
const SMenuListStyle kWorldStyle = {0, 1280.0f, 1856.0f, 55.0f, 65.0f};

// The colon belongs to the keyword and the comparison is case sensitive, so "mapname :" or
// "Mapname:" matches nothing and the line is passed over.
const wchar_t kMapName[] = L"mapname:";
const wchar_t kStart[] = L"starting_position:";
const wchar_t kLanguage[] = L"language:";

// _snwprintf writes no terminator when the text fills the count, so the last element is set by
// hand. Longer text is cut to 2047 characters, and null gives an empty string.
void Copy(wchar_t* lpTarget, const wchar_t* lpSource)
{
    _snwprintf(lpTarget, CScene_ChooseServer::TextLength - 1, L"%s", lpSource ? lpSource : L"");
    lpTarget[CScene_ChooseServer::TextLength - 1] = 0;
}

// The rest of the line after the keyword and the blanks that follow it.
const wchar_t* Value(const wchar_t* lpLine, size_t dwKeyword)
{
    // Valid only after StartsWith matched, which guarantees that the keyword's length lies inside
    // the line. Blanks at the end of the value are kept.
    const wchar_t* p = lpLine + dwKeyword;
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

// dwLength is set even when the line does not match, so callers use it only after a 1.
int StartsWith(const wchar_t* lpLine, const wchar_t* lpKeyword, size_t& dwLength)
{
    dwLength = wcslen(lpKeyword);
    return wcsncmp(lpLine, lpKeyword, dwLength) == 0 ? 1 : 0;
}
} // namespace

CScene_ChooseServer::CScene_ChooseServer() : lpList(nullptr), lpLanguage(nullptr), szWorking{}, dwWorking(0)
{
    kFolder.Write(L"%s", L"maps");
}

CScene_ChooseServer::~CScene_ChooseServer() { kWorlds.DeleteAll(); }

Result CScene_ChooseServer::Create()
{
    kListResources.Create(GetGraphics(), GetGuiRenderer());
    if (CGraphics_System* lpGraphics = GetGraphics())
        if (lpGraphics->GetFontManager())
        {
            lpGraphics->GetFontManager()->CreateResource(hSecondFont, L">fonts\\minion_13.txt", 0, 3);
            lpGraphics->GetFontManager()->CreateResource(hLargeFont, L">fonts\\minion_14.txt", 0, 3);
        }
    return Res_Ok;
}

Result CScene_ChooseServer::Destroy()
{
    // The list control belongs to the window, so the pointer is dropped before the base class
    // takes the window down.
    lpList = nullptr;
    return CScene_Window::Destroy();
}

Result CScene_ChooseServer::InitGui(CG_Window* lpNewWindow)
{
    CScene_Window::InitGui(lpNewWindow);
    lpList = FindTypedControl<CG_List>(L"list");
    if (lpList)
    {
        lpList->SetLineHeight(kLineHeight);
        lpList->AddLine();
    }
    // The result is ignored: without a "list" control the scan returns 0 and the page still counts
    // as set up.
    ScanWorlds();
    return Res_Ok;
}

Result CScene_ChooseServer::SetWorldFolder(const wchar_t* lpFolder)
{
    // Only stores the name; the lines change at the next ScanWorlds.
    kFolder.Write(L"%s", lpFolder ? lpFolder : L"maps");
    return Res_Ok;
}

Result CScene_ChooseServer::SetLanguage(CSys_Language* lpNewLanguage)
{
    lpLanguage = lpNewLanguage;
    return Res_Ok;
}

GuiResult CScene_ChooseServer::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                                  unsigned long dwParam, void* lpData)
{
    if (dwMessage == Message_Clicked || dwMessage == Message_CopyMessage)
        return Processed;
    if (dwMessage == Message_Render && lpControl && lpControl == lpList)
    {
        // The list is drawn in the pass before its children, and the later pass is consumed
        // without drawing.
        if (!(dwParam & GUIState_PostChildRender) && lpData)
            DrawWorldList(*static_cast<const TRectangle<float>*>(lpData));
        return Processed;
    }
    return Unprocessed;
}

// [SECTION] The scan

Result CScene_ChooseServer::ReadInfo(CFile_Parser& kParser, const wchar_t* lpFolder, CWorldItem& kItem)
{
    wchar_t szLine[TextLength];
    while (kParser.GetLine(szLine, TextLength) == Res_Ok)
    {
        size_t n = wcslen(szLine);
        // Line ends are stripped here because a "\r" left behind would become part of a name or
        // file path.
        while (n > 0 && (szLine[n - 1] == L'\r' || szLine[n - 1] == L'\n'))
            szLine[--n] = 0;
        size_t dwKeyword = 0;
        if (StartsWith(szLine, kMapName, dwKeyword))
        {
            // Name and folder are set together, so a file without this keyword leaves both empty.
            Copy(kItem.szName, Value(szLine, dwKeyword));
            Copy(kItem.szFolder, lpFolder);
            GameLog()->Write(Log_Normal, L"%s", kItem.szFolder);
        }
        else if (StartsWith(szLine, kStart, dwKeyword))
        {
            float x = 0.0f, y = 0.0f, z = 0.0f;
            // swscanf must fill all three: "10 20" gives 2 and keeps the earlier position. The
            // finite test is needed because "%f" also accepts "nan" and "inf".
            if (swscanf(Value(szLine, dwKeyword), L"%f %f %f", &x, &y, &z) == 3 && std::isfinite(x) &&
                std::isfinite(y) && std::isfinite(z))
                kItem.vStart = CMath_Vector3(x, y, z);
            else
                GameLog()->Write(Log_Warning, L"Game::CScene_ChooseServer: a starting position that is not three "
                                              L"finite numbers is ignored");
        }
        else if (StartsWith(szLine, kLanguage, dwKeyword))
            Copy(kItem.szLanguage, Value(szLine, dwKeyword));
    }
    return Res_Ok;
}

Result CScene_ChooseServer::FoundWorld(void* lpOwner, const wchar_t* lpFolder, const wchar_t* lpName)
{
    return static_cast<CScene_ChooseServer*>(lpOwner)->AddWorld(lpFolder, lpName);
}

Result CScene_ChooseServer::AddWorld(const wchar_t* lpFolder, const wchar_t* lpName)
{
    // The entry is added before the file is opened, which is why an unreadable file or an overlong
    // path still yields a line in the list.
    CWorldItem* lpItem = kWorlds.Add();
    if (!lpItem)
        return Res_Error;
    const wchar_t* lpRelative = lpFolder;
    if (dwWorking && _wcsnicmp(lpFolder, szWorking, dwWorking) == 0)
    {
        lpRelative = lpFolder + dwWorking;
        // szWorking has no separator at its end, so the remainder starts with one. With "C:\game"
        // as working folder, "C:\game\maps\a" becomes "\maps\a" and then "maps\a".
        while (*lpRelative == L'\\' || *lpRelative == L'/')
            ++lpRelative;
    }
    wchar_t szEscaped[TextLength];
    // The escaped text is for the log line alone; ReadInfo gets the raw relative folder.
    EscapeHtml(lpRelative, szEscaped, TextLength);
    GameLog()->Write(Log_Normal, L"mod found: %s", szEscaped);
    wchar_t szPath[CFile_TreeParser::MaxPath];
    const int n = _snwprintf(szPath, CFile_TreeParser::MaxPath, L"%s\\%s", lpFolder, lpName);
    // _snwprintf returns a negative value when the path is cut, and exactly MaxPath when no room
    // is left for the terminator. Both skip the file but let the walk go on.
    if (n < 0 || n >= static_cast<int>(CFile_TreeParser::MaxPath))
        return Res_Ok;
    CFile_Parser kParser;
    if (kParser.Load(szPath, 1) == Res_Ok)
        ReadInfo(kParser, lpRelative, *lpItem);
    kParser.Close();
    return Res_Ok;
}

Result CScene_ChooseServer::ScanWorlds()
{
    if (!lpList)
        return static_cast<Result>(0);
    lpList->ClearList(1);
    kWorlds.DeleteAll();
    // The built-in world goes in before the walk so that it gets index 0, the line selected at the
    // end.
    if (CWorldItem* lpFirst = kWorlds.Add())
    {
        Copy(lpFirst->szName, L"Tides of Ember");
        Copy(lpFirst->szFolder, L"maps\\kyr\\level_a");
        lpFirst->vStart = CMath_Vector3(1094.22f, 6.56f, 75.04f);
    }
    const DWORD dwLength = GetCurrentDirectoryW(TextLength, szWorking);
    // When the buffer is too small the call returns the size it needs, which is not below
    // TextLength. The length then becomes 0 and AddWorld leaves the folders uncut.
    dwWorking = dwLength < TextLength ? dwLength : 0;
    while (dwWorking > 0 && (szWorking[dwWorking - 1] == L'\\' || szWorking[dwWorking - 1] == L'/'))
        szWorking[--dwWorking] = 0;
    MenuList_WalkFiles(kFolder.Get(), L".info", &CScene_ChooseServer::FoundWorld, this);
    CSys_Language* lpTexts = lpLanguage ? lpLanguage : (GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr);
    for (unsigned long i = 0; i < kWorlds.GetNumItems(); ++i)
    {
        const CWorldItem& kItem = *kWorlds.Get(i);
        if (CSys_String* lpLine = lpList->AddLine())
            lpLine->Write(L"%s", kItem.szName);
        // The file name is passed on exactly as the info file wrote it; no world folder is put in
        // front.
        if (i > 0 && lpTexts && kItem.szLanguage[0])
            lpTexts->AppendFromFile(kItem.szLanguage, 1);
    }
    lpList->SetSelectedLine(0);
    return Res_Ok;
}

const CScene_ChooseServer::CWorldItem* CScene_ChooseServer::GetSelectedWorld() const
{
    return lpList ? kWorlds.Get(lpList->GetSelectedLine()) : nullptr;
}

unsigned long CScene_ChooseServer::GetSelectedLine() const { return lpList ? lpList->GetSelectedLine() : 0xFFFFFFFFul; }

Result CScene_ChooseServer::DrawWorldList(const TRectangle<float>& kRect)
{
    // Without a mouse the position is -1, -1.
    const float fMouseX = GetMouse() ? GetMouse()->GetMouseX() : -1.0f;
    const float fMouseY = GetMouse() ? GetMouse()->GetMouseY() : -1.0f;
    return MenuList_Draw(lpList, kRect, kWorldStyle, kListResources, GetGraphics(), GetGuiRenderer(), fMouseX, fMouseY);
}
