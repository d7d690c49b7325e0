// The host side of the plug-in contract: discovery in "system", the boot of
// each plug-in (what the host lends it and in which order), switching the
// current plug-in, routing of the main window's messages and the
// de-initialisation at exit.
//
// Libraries are opened by their full path, the probe and the record alike,
// so a library of the same name elsewhere (beside the program, on the search
// path) never stands in for the one found. Texts from a library are
// terminated within their buffer and escaped before they reach the log.
#include "kyr_editor_system.h"

#include <cwchar>
#include <vector>

#include "kyr_editor_plugin_interface.h"

#include "core_gui.h"
#include "core_system_log.h"
#include "core_system_logtext.h"
#include "core_system_text.h"

namespace
{
// Compared with wcscmp, so the case counts: a library that reports "Effects" is left out.
const wchar_t* const kAcceptedTypes[] = {L"effects", L"materials", L"resources"};
const CMath_Color kPageColor(0.75f, 0.75f, 0.75f, 1.0f);
const unsigned long PageRender = 1;
const unsigned long ViewPageRender = 0x100000;

// The library's own five-argument message entry; the skip flag is 0.
typedef Result (*PluginWinMsgFunction)(HWND, unsigned long, uintptr_t, intptr_t, int);

int IsAcceptedType(const wchar_t* lpType)
{
    for (const wchar_t* lpAccepted : kAcceptedTypes)
        if (wcscmp(lpType, lpAccepted) == 0)
            return 1;
    return 0;
}

// A library text escaped for the log.
struct SEscaped
{
    explicit SEscaped(const wchar_t* lpText) { EscapeHtml(lpText ? lpText : L"", szText, MaxText); }
    // Six characters of room for each one of the library's text, as many as "&quot;" takes. The
    // object is used as a temporary, which lives until the end of the full expression, so szText
    // is valid for the log call it is passed to but must not be kept.
    enum { MaxText = 6 * EditorPluginTextSize };
    wchar_t szText[MaxText];
};

// Formats into a local line first and hands that on as an argument of "%s", so a percent sign in a
// library's text is not read as a format by the log.
void WriteLog(unsigned long dwLevel, const wchar_t* lpFormat, ...)
{
    if (!Log)
        return;
    wchar_t szLine[Saver_LineSize];
    va_list kArgs;
    va_start(kArgs, lpFormat);
    _vsnwprintf(szLine, Saver_LineSize, lpFormat, kArgs);
    va_end(kArgs);
    // _vsnwprintf writes no terminator when the text fills or exceeds the buffer; a longer line is
    // cut here.
    szLine[Saver_LineSize - 1] = 0;
    Log->Write(dwLevel, L"%s", szLine);
}
} // namespace

Result EditorPlaceViewPage(CGui_Window* lpPage, int x, int y, int iWidth, int iHeight)
{
    if (!lpPage || !lpPage->GetHwnd())
        return Res_Error;
    // The window is moved without any redraw and without copying its old pixels. Because
    // SWP_NOREDRAW also keeps the system from invalidating anything, the InvalidateRect below is
    // what gets the page painted, once and without erasing the background.
    SetWindowPos(lpPage->GetHwnd(), nullptr, x, y, iWidth, iHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOCOPYBITS | SWP_DEFERERASE);
    lpPage->RefreshSize();
    InvalidateRect(lpPage->GetHwnd(), nullptr, FALSE);
    return Res_Ok;
}

unsigned long EditorPluginVersion(CPlugin* lpPlugin) { return lpPlugin ? lpPlugin->GetVersion() : 0; }

// lpBuffer must have room for EditorPluginTextSize characters. It is emptied first, so without a
// plug-in, or when the library writes nothing, the caller gets an empty text. Any dWhich other
// than type or name gives the description.
void EditorPluginText(CPlugin* lpPlugin, int dWhich, wchar_t* lpBuffer)
{
    lpBuffer[0] = 0;
    if (!lpPlugin)
        return;
    if (dWhich == PluginText_Type)
        lpPlugin->GetType(lpBuffer);
    else if (dWhich == PluginText_Name)
        lpPlugin->GetName(lpBuffer);
    else
        lpPlugin->GetDescription(lpBuffer);
    lpBuffer[EditorPluginTextSize - 1] = 0;
}

// ---------------------------------------------------------------------------
// Discovery

Result CTree::OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void* lpData)
{
    return ProcessFile(lpFolder, lpName, lpExtension, lpData);
}

Result CTree::ProcessFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void* lpData)
{
    // lpData is the system that EditorBootPlugins passes to StartParsing. Each way out of this
    // function returns Res_Ok, so a file that is no plug-in is simply passed over and not reported
    // as an error.
    CSystem* s = static_cast<CSystem*>(lpData);
    if (!s || !lpExtension || !*lpExtension || !RecognizeString(lpExtension, L".dll"))
        return Res_Ok;
    wchar_t szPath[CFile_TreeParser::MaxPath];
    // _snwprintf returns a negative value when the path is too long, and exactly MaxPath when it
    // fits without its terminator. Both are refused, as the buffer would not be terminated.
    int n = _snwprintf(szPath, CFile_TreeParser::MaxPath, L"%s\\%s", lpFolder, lpName);
    if (n < 0 || n >= static_cast<int>(CFile_TreeParser::MaxPath))
        return Res_Ok;

    wchar_t szText[EditorPluginTextSize];
    {
        // The probe lives only in this block and asks for the type before any record exists, so a
        // library of another type never takes an index in Plugins.
        CSys_Plugin kProbe;
        if (kProbe.Open(szPath) != Res_Ok)
            return Res_Ok;
        szText[0] = 0;
        kProbe.GetType(szText);
        szText[EditorPluginTextSize - 1] = 0;
        if (!IsAcceptedType(szText))
            return Res_Ok;
    }

    // The position in Plugins is the plug-in's index from here on: BootPlugin gives its pages the
    // same number and EditorActivatePlugin finds all three by it.
    CPlugin* lpPlugin = s->Plugins.Add();
    if (!lpPlugin)
        return Res_Ok;
    lpPlugin->Open(szPath);
    lpPlugin->kName = lpName;
    lpPlugin->kName.RemoveExtension();
    lpPlugin->dState = 0;

    const unsigned long dwVersion = EditorPluginVersion(lpPlugin);
    // The row counter sits in the system, so the colours alternate from file to file: row 0 gets
    // 0xEEEEEE, row 1 gets 0xDEDEDE.
    WriteHtmlTableRowStart(Log, (s->dwPluginRow++ & 1) ? 0xDEDEDE : 0xEEEEEE);
    WriteHtmlTableColumnStart(Log, 0xFFFFFFFF, 5, 0);
    WriteLog(Log_Normal, L"");
    WriteHtmlTableColumnEnd(Log);
    WriteHtmlTableColumnStart(Log, 0xFFFFFFFF, 95, 0);
    // The version is packed as 16 bits, 8 bits and 8 bits from the top: 0x00010203 is shown as
    // 1.2.3.
    WriteLog(Log_Header3,
             L"plugin loaded: <strong><font color=\"#%06x\">%s\\%s</font></strong> (version: <strong><font "
             L"color=\"#%06x\">%d.%d.%d</font></strong>)",
             0x408040, SEscaped(lpFolder).szText, SEscaped(lpName).szText, 0x804040,
             static_cast<int>((dwVersion >> 16) & 0xFFFF), static_cast<int>((dwVersion >> 8) & 0xFF),
             static_cast<int>(dwVersion & 0xFF));
    EditorPluginText(lpPlugin, PluginText_Name, szText);
    WriteLog(Log_Normal, L"<i>...%s</i>", SEscaped(szText).szText);
    EditorPluginText(lpPlugin, PluginText_Description, szText);
    WriteLog(Log_Normal, L"<i>...%s</i>", SEscaped(szText).szText);
    WriteLog(Log_Normal, L"");
    WriteHtmlTableColumnEnd(Log);
    WriteHtmlTableRowEnd(Log);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Boot

namespace
{
// Makes the plug-in's hidden pages, has the library supply its interface, fills in what the host
// lends and only then initialises it. Plug-in i has to be in Plugins already, and the tool page
// container has to exist.
void BootPlugin(CSystem* s, unsigned long i)
{
    CPlugin* lpPlugin = s->Plugins[i];
    CGui_Window* lpToolPage = s->lpToolPages->AddWindow(i, PageRender, GWF_Child | GWF_Hidden);
    // Without a real window for its tools the plug-in is not booted. It keeps its place in
    // Plugins, so the indices of the others still match their pages.
    if (!lpToolPage || !lpToolPage->GetHwnd())
    {
        if (lpToolPage)
            s->lpToolPages->RemoveControlByAddress(lpToolPage);
        return;
    }
    lpToolPage->SetBackColor(kPageColor);

    // The view page is optional: without a 3D view, or when its window cannot be made, the plug-in
    // still boots and its lpMainWindow is null.
    CGui_Window* lpViewPage = s->lp3DView ? s->lp3DView->AddWindow(i, ViewPageRender, GWF_Child | GWF_Hidden) : nullptr;
    if (lpViewPage && !lpViewPage->GetHwnd())
    {
        s->lp3DView->RemoveControlByAddress(lpViewPage);
        lpViewPage = nullptr;
    }
    if (lpViewPage)
    {
        // Only a starting size; EditorActivatePlugin fits the page to the 3D view when the plug-in
        // is chosen.
        EditorPlaceViewPage(lpViewPage, 0, 0, 800, 600);
        lpViewPage->SetBackColor(kPageColor);
    }

    // Called with 0, the library puts its interface into lpSystem through the pointer. The call
    // with 1 in EditorDeInitializePlugins is the counterpart. If the pointer is still null
    // afterwards, there is nothing to lend to and the boot ends.
    lpPlugin->Process(0, 0, &lpPlugin->lpSystem, nullptr);
    CPluginSystemInterface* o = lpPlugin->lpSystem;
    if (!o)
        return;

    // Started after the Process call, so the logged time covers the lending and the two initialise
    // calls but not the making of the interface.
    CSys_Timer kBootTimer;
    kBootTimer.Reset();
    // All lent pointers are set before Initialize, so the plug-in can use them from its first
    // call. Most are addresses of members of the system itself: the host keeps ownership, and they
    // are valid only as long as the system lives.
    o->lpConsoleStatic = s->lpConsoleStatic;
    o->lpConsole = &s->Console;
    o->lpApplication = &s->Application;
    o->lpGS = s;
    o->lpAS = &s->Audio;
    o->lpClient = nullptr;
    o->lpStreamer = &s->Streamer;
    o->lpAnimationSystem = &s->AnimationSystem;
    o->lpPostProcessor = &s->PostProcessor;
    // Kept in the host's record too, because EditorDeInitializePlugins has to empty the page and
    // detach its message function.
    lpPlugin->lpToolPage = lpToolPage;
    o->lpFrameTimer = &s->FrameTimer;
    o->lpGameTimer = &s->GameTimer;
    o->lpToolWindow = lpToolPage;
    o->lpMainWindow = lpViewPage;

    o->Initialize();
    o->InitializeWindows();

    wchar_t szName[EditorPluginTextSize];
    EditorPluginText(lpPlugin, PluginText_Name, szName);
    WriteLog(Log_Normal, L"<font color=\"#%06x\"><strong>%s</strong></font> booted in: %f seconds", 0x408040,
             SEscaped(szName).szText, kBootTimer.GetTime());
}
} // namespace

Result EditorBootPlugins(CSystem* s)
{
    WriteLog(Log_Header1, L"Initializing Plugins");
    WriteHtmlTableStart(Log, L"Plugins:", 0xEEEEEE, 95, 0, 0, 3);
    {
        CTree kTree;
        unsigned long dwCount = 0;
        kTree.StartParsing(s->kPluginFolder.Get(), CFile_TreeParser::Flag_Files, &dwCount, s);
    }
    WriteHtmlTableEnd(Log, 0);

    WriteLog(Log_Header1, L"Booting Plugins");
    WriteHtmlTableStart(Log, L"Plugins:", 0xEEEEEE, 90, 0, 1, 3);
    WriteHtmlTableColumnStart(Log, 0xFFFFFFFF, 3, 0);
    WriteLog(Log_Normal, L"");
    WriteHtmlTableColumnEnd(Log);
    WriteHtmlTableColumnStart(Log, 0xFFFFFFFF, 97, 0);

    // Without a tool window there is no container, and then no plug-in is booted at all, though
    // the libraries found stay in Plugins.
    if (s->lpToolWindow)
    {
        s->lpToolPages = s->lpToolWindow->AddWindow(EditorToolPageContainer, PageRender, GWF_Child);
        if (s->lpToolPages && !s->lpToolPages->GetHwnd())
        {
            s->lpToolWindow->RemoveControlByAddress(s->lpToolPages);
            s->lpToolPages = nullptr;
        }
        if (s->lpToolPages)
            s->lpToolPages->SetBackColor(kPageColor);
    }
    if (s->lpToolPages)
    {
        const unsigned long dwCount = s->Plugins.GetNumItems();
        for (unsigned long i = 0; i < dwCount; ++i)
        {
            // The share of plug-ins finished before this one: with four of them the bar shows 0,
            // 0.25, 0.5 and 0.75. The division is safe from zero because the loop body runs only
            // when dwCount is at least 1.
            if (CGui_Progress* lpProgress = static_cast<CGui_Progress*>(s->lpProgress))
                lpProgress->SetPercentage(static_cast<float>(i) / static_cast<float>(dwCount));
            BootPlugin(s, i);
        }
    }

    WriteHtmlTableColumnEnd(Log);
    WriteHtmlTableEnd(Log, 1);
    if (s->lpToolWindow)
        s->lpToolWindow->Resize();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Switching and routing

Result EditorActivatePlugin(CSystem* s, unsigned long dwIndex)
{
    if (!s->lpToolPages)
        return Res_Error;
    // The tab on show is remembered, tab 0 is brought forward while the pages are switched and
    // sized, and the remembered tab is put back at the end.
    CGui_Tab* lpTab = static_cast<CGui_Tab*>(s->lpMainTab);
    const unsigned long dwShown = lpTab ? lpTab->GetCurrentTab() : 0;
    if (lpTab)
        lpTab->ActivateTab(0);

    s->lpToolPages->ActivateOnly(dwIndex);
    // Leaves a border of 2 on each side: a container 300 wide gives a page 296 wide at x = 2.
    if (CGui_Window* lpPage = s->lpToolPages->GetControl(dwIndex))
        lpPage->SetPosition(2, 2, s->lpToolPages->GetWidth() - 4, s->lpToolPages->GetHeight() - 4);
    if (s->lp3DView)
    {
        s->lp3DView->ActivateOnly(dwIndex);
        if (CGui_Window* lpPage = s->lp3DView->GetControl(dwIndex))
            EditorPlaceViewPage(lpPage, 0, 0, s->lp3DView->GetWidth(), s->lp3DView->GetHeight());
    }

    // The old plug-in is deactivated while it is still the current one, and the new one is
    // activated after the pointer has moved. A message routed during either call therefore goes to
    // the plug-in being called.
    if (s->lpCurrentPlugin && s->lpCurrentPlugin->lpSystem)
        s->lpCurrentPlugin->lpSystem->Deactivate();
    s->lpCurrentPlugin = s->Plugins.Get(dwIndex);
    if (s->lpCurrentPlugin && s->lpCurrentPlugin->lpSystem)
    {
        s->lpCurrentPlugin->lpSystem->Activate();
        s->GameTimer.SetToCurrent();
    }

    if (s->lpCurrentPlugin && s->lpDescriptionStatic)
    {
        wchar_t szText[EditorPluginTextSize];
        EditorPluginText(s->lpCurrentPlugin, PluginText_Description, szText);
        // Written through "%s", so a percent sign in the description stays plain text.
        if (CGui_Static::SParagraph* lpParagraph = s->lpDescriptionStatic->GetParagraph(0))
            lpParagraph->kText.Write(L"%s", szText);
        s->lpDescriptionStatic->Redraw();
    }
    if (lpTab)
        lpTab->ActivateTab(dwShown);
    return Res_Error;
}

Result EditorRouteMessage(CSystem* s, HWND hWnd, unsigned int uMessage, WPARAM wParam, LPARAM lParam)
{
    // The library's own result is handed back unchanged. No current plug-in, no loaded module or
    // no such export gives Res_Error.
    CPlugin* lpPlugin = s->lpCurrentPlugin;
    if (!lpPlugin || !lpPlugin->GetModule())
        return Res_Error;
    // Called through the library's own five-argument form, skip flag 0.
    PluginWinMsgFunction lpEntry = reinterpret_cast<PluginWinMsgFunction>(
        reinterpret_cast<void*>(GetProcAddress(lpPlugin->GetModule(), "PluginProcessWinMsg")));
    return lpEntry ? lpEntry(hWnd, uMessage, wParam, lParam, 0) : Res_Error;
}

// ---------------------------------------------------------------------------
// De-initialisation

namespace
{
// Libraries kept loaded for a system until it is deleted (main thread only).
struct SHeldLibrary
{
    // Used only as a key to compare. By the time of the release the object behind it has already
    // been destroyed, so it must not be followed.
    const void* lpSystem;
    HMODULE hModule;
};
std::vector<SHeldLibrary>& HeldLibraries()
{
    static std::vector<SHeldLibrary> kHeld;
    return kHeld;
}
} // namespace

Result EditorHoldPluginLibrary(const CSystem* s, HMODULE hModule)
{
    // A module handle is the library's base address, so it serves as an address inside it. The
    // call adds a reference, which EditorReleasePluginLibraries gives back with FreeLibrary.
    HMODULE hHeld = nullptr;
    // By address: one more reference to the library already loaded, never a
    // second search for it.
    if (!hModule ||
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(hModule), &hHeld) ||
        !hHeld)
        return Res_Error;
    HeldLibraries().push_back({s, hHeld});
    return Res_Ok;
}

unsigned long EditorReleasePluginLibraries(const void* lpSystem)
{
    // The list is split first and swapped in before anything is freed, so code that runs while a
    // library unloads finds a list without the entries being freed. Libraries held for other
    // systems stay, and a system with none gives 0.
    std::vector<SHeldLibrary>& kHeld = HeldLibraries();
    std::vector<SHeldLibrary> kKept;
    unsigned long dwFreed = 0;
    for (const SHeldLibrary& k : kHeld)
        if (k.lpSystem != lpSystem)
            kKept.push_back(k);
    kHeld.swap(kKept);
    // kKept now holds the old list: free this system's libraries.
    for (const SHeldLibrary& k : kKept)
        if (k.lpSystem == lpSystem)
        {
            FreeLibrary(k.hModule);
            ++dwFreed;
        }
    return dwFreed;
}

void* CSystem::operator new(size_t dwSize) { return ::operator new(dwSize); }
// An operator new declared in a class hides the global forms, so the nothrow form has to be given
// here for new (std::nothrow) to work with this class.
void* CSystem::operator new(size_t dwSize, const std::nothrow_t& kNoThrow) noexcept
{
    return ::operator new(dwSize, kNoThrow);
}

// Runs after every destructor of the object, the graphics system's included.
void CSystem::operator delete(void* lpMemory)
{
    // The address is the key under which EditorHoldPluginLibrary stored the libraries. Freeing
    // them here, and not in a destructor, keeps their code loaded while the members and bases are
    // destroyed.
    EditorReleasePluginLibraries(lpMemory);
    ::operator delete(lpMemory);
}
// The language calls this form only when a constructor throws during a nothrow new; it has to
// release in the same way.
void CSystem::operator delete(void* lpMemory, const std::nothrow_t&) noexcept { CSystem::operator delete(lpMemory); }

Result EditorDeInitializePlugins(CSystem* s)
{
    WriteLog(Log_Header2, L"DeInitializing Plugins");
    WriteHtmlTableStart(Log, L"Plugins:", 0xE8E8EF, 95, 3, 1, 3);
    // Cleared first, so EditorRouteMessage sends nothing more to a library while the windows are
    // taken down.
    s->lpCurrentPlugin = nullptr;
    if (s->lpMainWindow)
        s->lpMainWindow->RemoveAllControls();
    // These three pointed at controls that have just been removed, so they are cleared before
    // anything can use them.
    s->lpMainTab = nullptr;
    s->lp3DView = nullptr;
    s->lpLogGrid = nullptr;

    for (unsigned long i = 0; i < s->Plugins.GetNumItems(); ++i)
    {
        CPlugin* lpPlugin = s->Plugins[i];
        wchar_t szName[EditorPluginTextSize];
        EditorPluginText(lpPlugin, PluginText_Name, szName);
        WriteLog(Log_Normal, L"deinitializing plugin: <i><font color=\"#%06x\"><strong>%s</strong></font></i>",
                 0x8000, SEscaped(szName).szText);
        // The plug-in shuts down while its tool page still has its controls and message function;
        // only then is the page emptied and detached, so that it no longer calls into the library.
        if (lpPlugin->lpSystem)
            lpPlugin->lpSystem->DeInitialize();
        if (lpPlugin->lpToolPage)
        {
            lpPlugin->lpToolPage->RemoveAllControls();
            lpPlugin->lpToolPage->SetMessageFunction(nullptr, nullptr);
        }
        lpPlugin->lpSystem = nullptr;
        lpPlugin->Process(1, 0, nullptr, nullptr);
        // Takes the extra reference while the record still has its module. DeleteAll below can
        // then drop the records without unloading the code, which stays until the system's
        // operator delete.
        EditorHoldPluginLibrary(s, lpPlugin->GetModule());
    }
    s->Plugins.DeleteAll();
    WriteHtmlTableEnd(Log, 1);
    return Res_Ok;
}
