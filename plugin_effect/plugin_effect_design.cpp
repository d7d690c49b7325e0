// The effect designer's workspace, its files, drops and patch pictures; the
// common panel and the graph-reading effects system beside it.
#include "plugin_effect_design.h"

#include <shellapi.h>

#include "core_file_report.h"
#include "core_file_system.h"
#include "core_gui_window.h"
#include "core_system_loglevels.h"
#include "kyr_editor_plugin_pages.h"

#include <cwchar>

namespace
{
// Ties an editor page to a node workspace, moves effect graphs between the workspace and files,
// and tells the parent object when its panel or preview is out of date. Window messages come in
// through free functions that receive the owning dialog as a data pointer and forward to its
// callback. InitGui has to run before graphs can be loaded or saved, and ForgetWindow ends that
// period. Loading and saving share the remembered file name, and the painter reads the same
// workspace graph to place the patch pictures.
const wchar_t* const AtlasFile = L"materials\\kyr\\sfx\\particles_64x64.tga";
const wchar_t* const TemplateFile = L"plugins\\plugin_effect\\nwinitdata.nwscript";
const unsigned long WorkspaceRender = 0x100FB01;
const unsigned long WorkspaceBack = 0xCBCDD2;
const wchar_t* const EffectExtension = L".effect";

Result DesignMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? static_cast<CDialog_EffectDesign*>(lpData)->GuiMessageCallback(hWnd, uMessage, wParam, lParam)
                  : Res_Error;
}

Result PanelMessages(HWND hWnd, unsigned int uMessage, unsigned long long, long long, void*)
{
    CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpWindow || uMessage != WM_SIZE)
        return Res_Error;
    lpWindow->Redraw();
    return Res_Ok;
}

// The data pointer is used without a test: InitGui registers this callback with the dialog itself,
// so the dialog must outlive the workspace's drawing.
Result WorkspaceDrawing(CGui_Theme* lpTheme, int x, int y, int iWidth, int iHeight, void* lpData)
{
    return static_cast<CDialog_EffectDesign*>(lpData)->NodeWorkspaceRenderCallback(lpTheme, x, y, iWidth, iHeight);
}

// The memory context stays valid after the desktop context it was modelled on is released. The
// caller owns it and frees it with DeleteDC, as the designer's destructor does; null means that no
// context could be made.
HDC DesktopCompatibleDC()
{
    HDC hDesktop = GetDC(nullptr);
    if (!hDesktop)
        return nullptr;
    HDC hMemory = CreateCompatibleDC(hDesktop);
    ReleaseDC(nullptr, hDesktop);
    return hMemory;
}

// F9 posts the application's quit message and is taken (0).
Result QuitKey(unsigned long dwKey)
{
    if (dwKey != VK_F9)
        return Res_Ok;
    PostQuitMessage(0);
    return Res_Error;
}

// Shared by both dialogs, so T needs just a ProcessKeyboardInput of this shape; its answer is
// dropped and Res_Error returned. A left click takes the focus because Windows sends key messages
// to the focused window.
template <class T> Result KeyboardMessage(T* lpOwner, HWND hWnd, unsigned int uMessage, unsigned long long wParam)
{
    if (uMessage == WM_KEYDOWN || uMessage == WM_KEYUP)
    {
        BYTE kState[256];
        GetKeyboardState(kState);
        lpOwner->ProcessKeyboardInput(CGui_Window::GetWindowFromHwnd(hWnd), static_cast<unsigned long>(wParam),
                                      uMessage == WM_KEYDOWN ? 1 : 0);
    }
    else if (uMessage == WM_LBUTTONDOWN)
        SetFocus(hWnd);
    return Res_Error;
}
} // namespace

// ---------------------------------------------------------------------------
// CDialog_Common

Result CDialog_Common::Activate(unsigned long, void*) { return lpWindow ? lpWindow->Show() : Res_Ok; }
Result CDialog_Common::Deactivate(unsigned long, void*) { return lpWindow ? lpWindow->Hide() : Res_Ok; }

// A null window is accepted with Res_Ok, and Activate and Deactivate then do nothing. The message
// function is installed before Show and Resize, so a WM_SIZE sent by them already reaches
// PanelMessages.
Result CDialog_Common::InitGui(CGui_Window* lpNewWindow)
{
    lpWindow = lpNewWindow;
    if (!lpWindow)
        return Res_Ok;
    lpWindow->SetMessageFunction(PanelMessages, this);
    lpWindow->Show();
    lpWindow->Resize();
    return Res_Ok;
}

Result CDialog_Common::ProcessKeyboardInput(CGui_Window*, unsigned long dwKey, int) { return QuitKey(dwKey); }

Result CDialog_Common::GuiMessageCallback3D(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long)
{
    return KeyboardMessage(this, hWnd, uMessage, wParam);
}

// ---------------------------------------------------------------------------
// CDialog_EffectDesign

CDialog_EffectDesign::CDialog_EffectDesign()
    : lpCommon(nullptr), lpWindow(nullptr), lpWorkspace(nullptr), hMemoryDC(DesktopCompatibleDC())
{
    // The atlas is optional: the node painter tests for a bitmap handle and leaves the pictures
    // out without one. The path is relative, so it depends on the current directory.
    if (GetFileAttributesW(AtlasFile) != INVALID_FILE_ATTRIBUTES)
        kAtlas.CreateFromFile(AtlasFile);
}

CDialog_EffectDesign::~CDialog_EffectDesign()
{
    if (hMemoryDC)
        DeleteDC(hMemoryDC);
    kAtlas.Destroy();
}

Result CDialog_EffectDesign::Activate(unsigned long, void*) { return lpWindow ? lpWindow->Show() : Res_Ok; }
Result CDialog_EffectDesign::Deactivate(unsigned long, void*) { return lpWindow ? lpWindow->Hide() : Res_Ok; }

Result CDialog_EffectDesign::InitGui(CGui_Window* lpNewWindow)
{
    lpWindow = lpNewWindow;
    if (!lpWindow)
        return Res_Ok;
    lpWindow->SetMessageFunction(DesignMessages, this);
    lpWorkspace = lpWindow->AddNodeWorkspace(0, WorkspaceRender, 0);
    // Without a workspace the page is still shown and Res_Ok returned; loading and saving then
    // refuse with Res_Error.
    if (lpWorkspace)
    {
        lpWorkspace->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        lpWorkspace->SetBackColor(CMath_Color(WorkspaceBack));
        lpWorkspace->SetRenderCallback(WorkspaceDrawing, this);
        lpWorkspace->SetLeftIcon(407);
        lpWorkspace->SetRightIcon(408);
        lpWorkspace->LoadInitDataFromFile(TemplateFile);
    }
    lpWindow->Show();
    lpWindow->Resize();
    return Res_Ok;
}

Result CDialog_EffectDesign::ForgetWindow()
{
    if (lpWindow)
        lpWindow->SetMessageFunction(nullptr, nullptr);
    lpWindow = nullptr;
    lpWorkspace = nullptr;
    return Res_Ok;
}

Result CDialog_EffectDesign::CreateNew()
{
    if (!lpWorkspace || !lpCommon)
        return Res_Error;
    lpWorkspace->Clear();
    lpWorkspace->ForceRedraw();
    return Res_Ok;
}

// Passes the result through unchanged, so callers can log and return in one statement. A null path
// is logged as an empty string.
Result CDialog_EffectDesign::Failed(Result r, const wchar_t* lpWhat, const wchar_t* lpPath)
{
    if (r != Res_Ok)
        FileReport(Log_Error, L"Effect designer: could not %s \"%s\"", lpWhat, lpPath ? lpPath : L"");
    return r;
}

Result CDialog_EffectDesign::ReadIntoWorkspace(const wchar_t* lpPath)
{
    CGui_NodeWorkspace::Graph kPlain;
    // A file that parses but yields no nodes counts as unreadable, so it cannot replace the held
    // graph with an empty one.
    if (kPlain.LoadFromFile(lpPath, nullptr) != Res_Ok || kPlain.GetNumItems() == 0)
        return Res_Error;
    // A file in the workspace's stored form holds one "addgraph:" block,
    // which the plain reader passes over; the workspace reads that form.
    return lpWorkspace->CreateFromGraph(&kPlain);
}

// Tries the workspace's own reader first and the plain graph reader second. A file without nodes
// fails both tries and ends with the old graph put back and a log line.
Result CDialog_EffectDesign::LoadFromFile(const wchar_t* lpPath)
{
    if (!lpWorkspace || !lpPath)
        return Failed(Res_Error, L"load", lpPath);
    // Copied before the first try, because a reader may already have changed the workspace by the
    // time it fails.
    CGui_NodeWorkspace::Graph kBefore;
    lpWorkspace->CreateGraphFromNodeWorkspace(&kBefore);
    Result r = lpWorkspace->LoadFromFile(lpPath, nullptr);
    // Res_Ok from the first reader does not prove that nodes arrived, hence the count as a second
    // test.
    if (r != Res_Ok || lpWorkspace->GetGraph()->GetNumItems() == 0)
        r = ReadIntoWorkspace(lpPath);
    if (r != Res_Ok)
        lpWorkspace->CreateFromGraph(&kBefore);
    else
        kCurrentName = lpPath;
    lpWorkspace->ForceRedraw();
    // Also sent after a failed load, since the graph was then built anew from the copy. The early
    // return for a null workspace or path sends nothing.
    SendMessageToParent(Message_Rebuild, 0, nullptr);
    return Failed(r, L"load", lpPath);
}

Result CDialog_EffectDesign::SaveToFile(const wchar_t* lpPath)
{
    if (!lpWorkspace || !lpPath)
        return Failed(Res_Error, L"save", lpPath);
    // kCurrentName stays as it was, so a later SaveEffect still writes to the earlier file.
    return Failed(lpWorkspace->SaveToFile(lpPath), L"save", lpPath);
}

Result CDialog_EffectDesign::SaveEffectAs(const wchar_t* lpPath)
{
    if (!lpWorkspace || !lpPath)
        return Failed(Res_Error, L"save", lpPath);
    kCurrentName = lpPath;
    return Failed(lpWorkspace->SaveAs(lpPath), L"save", lpPath);
}

Result CDialog_EffectDesign::SaveEffect()
{
    if (!lpWorkspace || kCurrentName.IsClear())
        return Res_Error;
    return Failed(lpWorkspace->SaveAs(kCurrentName.Get()), L"save", kCurrentName.Get());
}

Result CDialog_EffectDesign::LoadDropped(long long lParam)
{
    HDROP hDrop = reinterpret_cast<HDROP>(lParam);
    // Index 0xFFFFFFFF asks DragQueryFileW for the number of files. Of several dropped files, the
    // first alone is considered.
    if (!hDrop || !lpWorkspace || DragQueryFileW(hDrop, 0xFFFFFFFF, nullptr, 0) < 1)
        return Res_Error;
    wchar_t szFile[CFile_System::BufferSize] = L"";
    if (!DragQueryFileW(hDrop, 0, szFile, CFile_System::BufferSize))
        return Res_Error;
    // The last dot decides and the comparison is case-sensitive: "fire.v2.effect" is accepted,
    // "fire.effect.bak" and "fire.EFFECT" are not.
    const wchar_t* lpDot = std::wcsrchr(szFile, L'.');
    if (!lpDot || std::wcscmp(lpDot, EffectExtension) != 0)
        return Res_Error;
    return LoadFromFile(szFile);
}

Result CDialog_EffectDesign::GuiMessageCallback(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                long long lParam)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    switch (uMessage)
    {
        case WM_SIZE: return FitPageToFirstControl(lpPage);
        case GWM_Changed:
            // Control 0 is the workspace added by InitGui; a change in another control is
            // acknowledged without telling the parent.
            if (wParam == 0)
            {
                SendMessageToParent(Message_Refresh, 0, nullptr);
                SendMessageToParent(Message_Rebuild, 0, nullptr);
            }
            return Res_Ok;
        // Activating a node is treated as a change of selection, not of the graph, so the preview
        // is not restarted.
        case GWM_NodeActivated: SendMessageToParent(Message_Refresh, 0, nullptr); return Res_Ok;
        case GWM_Dropped:
            if (wParam == 0)
                LoadDropped(lParam);
            return Res_Error;
        default: return Res_Error;
    }
}

// Cells run left to right, then down. Patch 70 gives column 70 % 32 = 6 and row 70 / 32 = 2, so
// the corner is (384, 128); patch 1023 gives (1984, 1984). On 0 the outputs are left untouched, so
// read them only after a 1.
int CDialog_EffectDesign::GetPatchCell(GraphNode* lpNode, int* lpX, int* lpY)
{
    if (!lpNode || std::wcscmp(lpNode->GetName()->Get(), L"Patch") != 0)
        return 0;
    CSys_Argument* lpArgument = lpNode->GetDataByName(L"patch", 0);
    if (!lpArgument || lpArgument->GetType() != CSys_ArgumentData::Type_Int)
        return 0;
    const int p = lpArgument->GetInt();
    if (p < 0 || p >= static_cast<int>(NumPatches))
        return 0;
    *lpX = (p % AtlasColumns) * CellSize;
    *lpY = (p / AtlasColumns) * CellSize;
    return 1;
}

Result CDialog_EffectDesign::NodeWorkspaceRenderCallback(CGui_Theme* lpTheme, int, int, int, int)
{
    HDC hDC = lpTheme ? lpTheme->GetBackDC() : nullptr;
    if (!hDC || !lpWorkspace)
        return Res_Ok;
    // The workspace transform set below must not leak into the theme's later drawing, so the state
    // is saved here and restored after the loop. SaveDC answers 0 on failure, and then nothing is
    // drawn.
    const int iSaved = SaveDC(hDC);
    if (!iSaved)
        return Res_Ok;
    lpWorkspace->SetGraphicsTransform(hDC, lpWorkspace->GetWidth(), lpWorkspace->GetHeight());
    Graph* lpGraph = lpWorkspace->GetGraph();
    // One index addresses both the graph node and its render cache, so the two must be in the same
    // order.
    for (unsigned long i = 0; i < lpGraph->GetNumItems(); ++i)
    {
        const CGui_NodeWorkspace::CNodeRenderCache* lpCache = lpWorkspace->GetNodeRenderCache(i);
        int sx = 0, sy = 0;
        if (!lpCache || !hMemoryDC || !kAtlas.GetHandle() || !GetPatchCell(lpGraph->GetNode(i), &sx, &sy))
            continue;
        HBITMAP hPrevious = kAtlas.Activate(hMemoryDC);
        // Placed from the node's lower right corner: with a 64-unit cell, 74 leaves 10 units free
        // on the right and 78 leaves 14 below.
        BitBlt(hDC, lpCache->x + lpCache->iWidth - 74, lpCache->y + lpCache->iHeight - 78, CellSize, CellSize,
               hMemoryDC, sx, sy, SRCCOPY);
        kAtlas.Deactivate(hMemoryDC, hPrevious);
    }
    RestoreDC(hDC, iSaved);
    return Res_Ok;
}

Result CDialog_EffectDesign::ProcessKeyboardInput(CGui_Window*, unsigned long dwKey, int) { return QuitKey(dwKey); }

Result CDialog_EffectDesign::GuiMessageCallback3D(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                  long long)
{
    return KeyboardMessage(this, hWnd, uMessage, wParam);
}

// ---------------------------------------------------------------------------
// CEffectsSystem

Result CEffectsSystem::CreateFromFile(const wchar_t* lpPath, CFile_IOCallback* lpCallback)
{
    // The graph is a local and gone on return, so a CreateFromMemory that wants to keep data has
    // to copy it.
    TGraph<CSys_DataNode> kGraph;
    if (!lpPath || kGraph.LoadFromFile(lpPath, lpCallback) != Res_Ok)
    {
        FileReport(Log_Error, L"CEffectsSystem: could not read the effect file \"%s\"", lpPath ? lpPath : L"");
        return Res_Error;
    }
    return CreateFromMemory(&kGraph);
}
