// The tool window: the column of commands, the page tabs with one node
// workspace each, their messages (size, change, dropped files) and the
// commands' file dialogs. Every change ends in _GenerateGui.
#include "plugin_gui_system.h"

#include <shellapi.h>

#include "core_file_system.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_gui_button.h"
#include "core_gui_colordialog.h"
#include "core_system_text.h"
#include "kyr_editor_plugin_pages.h"
#include "ulmex_gui.h"

#include <cmath>
#include <cwchar>

namespace
{
// Shared by the buttons and check boxes of the command column.
const unsigned long ControlStyle = 2;
const unsigned long WorkspaceRender = 0x100F901;
const unsigned long WorkspaceBack = 0xCBCDD2;
const unsigned long TabRender = 0x1000001;
const unsigned long TabBack = 0xBEBEBE;
// Given in place of an icon number for commands that show text alone.
const unsigned long NoIcon = 0xFFFFFFFF;

// One row of the command column, read once to create the control and again on each layout to place
// it.
struct SToolControl
{
    unsigned long dwID;
    int bCheckBox;
    const wchar_t* lpText;
    unsigned long dwIcon;
    // Top edge in the tool window. Left edge and size are the same for the whole column and are
    // set in LayoutToolWindow.
    int y;
};
// Controls are 24 high. A step of 26 keeps two in one group and a step of 31 starts a new one: 2
// and 28 belong together, 59 begins the next. A new row must leave room for the rows below it.
const SToolControl kToolControls[] = {
    {CPluginSystem::Control_Load, 0, L"Load...", 8, 2},
    {CPluginSystem::Control_Save, 0, L"Save...", 9, 28},
    {CPluginSystem::Control_LoadDefTexture, 0, L"Load Def Texture", 8, 59},
    {CPluginSystem::Control_ReloadTexture, 0, L"ReLoad Texture", 8, 85},
    {CPluginSystem::Control_LoadLanguage, 0, L"Load Language", 81, 116},
    {CPluginSystem::Control_ReloadLanguage, 0, L"ReLoad Language", 81, 142},
    {CPluginSystem::Control_BackColor, 0, L"Back Color", NoIcon, 173},
    {CPluginSystem::Control_ToggleBackground, 1, L"Toggle Background", NoIcon, 204},
    {CPluginSystem::Control_LoadBackground, 0, L"Load Background", NoIcon, 230},
    {CPluginSystem::Control_ToggleHelpers, 1, L"Toggle Helpers", NoIcon, 261},
    {CPluginSystem::Control_PickStyleColor, 0, L"Pick Style Color", NoIcon, 287},
    {CPluginSystem::Control_ToggleNames, 1, L"Toggle Names", NoIcon, 318},
};

// CommandLoadBackground copies ten rows by a fixed count, so a row added here needs the array
// size, the loop and the dialog call there changed as well.
const wchar_t* const kImageTypes[][2] = {
    {L"Truevision Targa", L"tga"},
    {L"Windows or OS/2 Bitmap", L"bmp"},
    {L"DirectX Compressed Texture", L"dds"},
    {L"Windows DIB Section", L"dib"},
    {L"High Dynamic Range Image", L"hdr"},
    {L"JPEG - JFIF Compliant", L"jpg"},
    {L"Portable Bitmap", L"pfm"},
    {L"Portable Network Graphics", L"png"},
    {L"Portable Pixelmap", L"ppm"},
    {L"All Files", L"*"},
};

CPluginSystem* SystemOf(void* lpData) { return static_cast<CPluginSystem*>(lpData); }

// SetMessageFunction takes a plain function and a data pointer. The template makes one such
// function per member loop, with the loop fixed at compile time and the system passed through
// lpData.
template <Result (CPluginSystem::*Loop)(HWND, unsigned int, unsigned long long, long long)>
Result Forward(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? (SystemOf(lpData)->*Loop)(hWnd, uMessage, wParam, lParam) : Res_Error;
}

// The path after the working folder and its separator; the path itself when
// it lies elsewhere.
const wchar_t* InWorkingFolder(const wchar_t* lpPath, wchar_t* lpFolder)
{
    // If the working folder cannot be read, the full path is used as it is.
    if (!GetCurrentDirectoryW(CFile_System::BufferSize, lpFolder))
        return lpPath;
    const wchar_t* lpInside = CFile_System::GetPathInFolder(lpPath, lpFolder);
    return lpInside ? lpInside : lpPath;
}

// The 0-255 channel of a 0-1 value, as the colour's packed form gives it.
int Channel(unsigned long dwPacked) { return static_cast<int>(dwPacked & 0xFF); }
} // namespace

// Creates the commands first, then the tab with its four pages, and installs the window's message
// function once these exist. Without a tool window there is nothing to build, and that counts as
// success.
Result CPluginSystem::InitializeWindows()
{
    if (!lpToolWindow)
        return Res_Ok;
    for (const SToolControl& c : kToolControls)
    {
        if (c.bCheckBox)
            CEngine_Gui::AddCheckBox(lpToolWindow, c.dwID, c.lpText, c.dwIcon, 0, ControlStyle);
        else
            CEngine_Gui::AddButton(lpToolWindow, c.dwID, c.lpText, c.dwIcon, ControlStyle);
    }
    lpTab = CEngine_Gui::AddTab(lpToolWindow, Control_Tab);
    if (lpTab)
    {
        lpTab->SetRender(TabRender);
        lpTab->SetBackColor(CMath_Color(TabBack));
        // The loop number serves as page number and as tab position, so the result of
        // GetCurrentTab can be used directly as a Page_ value. Adding the tabs in another order
        // would break that.
        for (unsigned long k = 0; k < 4; ++k)
            InitWindow_Page(k, lpTab->AddTab(kPageKinds[k].lpTitle, 11, 1));
        lpTab->ActivateTab(0);
    }
    lpToolWindow->SetMessageFunction(Forward<&CPluginSystem::MessageLoop_Desktop>, this);
    if (lpMainWindow)
        lpMainWindow->SetMessageFunction(Forward<&CPluginSystem::MessageLoop_Plugin>, this);
    // Gives the new controls their places, as they were created without any.
    LayoutToolWindow();
    return Res_Ok;
}

Result CPluginSystem::DeInitialize()
{
    // Zeroed at the start, so pages without a workspace are passed over below. The pages are found
    // through the workspaces' parents, which must happen before the controls are released.
    CGui_Window* lpPages[NumPages] = {};
    for (unsigned long k = 0; k < 4; ++k)
        lpPages[k] = GetWorkspace(k) ? GetWorkspace(k)->GetParent() : nullptr;
    for (CGui_Window* lpPage : lpPages)
        if (lpPage)
            lpPage->SetMessageFunction(nullptr, nullptr);
    ReleaseHostPages(lpToolWindow, nullptr, nullptr);
    // From here on GetWorkspace returns null, so a late call to LoadGraph or SaveGraph ends in
    // Res_Error instead of reaching a removed workspace.
    lpControlsWorkspace = lpElementsWorkspace = lpDesktopLayoutWorkspace = lpGizmoWorkspace = nullptr;
    lpTab = nullptr;
    lpMainWindow = nullptr;
    return Res_Ok;
}

// dwPage must be 0 to 3: it indexes three tables of four entries without a check.
Result CPluginSystem::InitWindow_Page(unsigned long dwPage, CGui_Window* lpPage)
{
    if (!lpPage)
        return Res_Error;
    // In the order of the Page_ values, as are the slots below; a swap would send one page's
    // messages to another.
    static const GuiMessageFunction kLoops[4] = {
        Forward<&CPluginSystem::MessageLoop_Controls>, Forward<&CPluginSystem::MessageLoop_Elements>,
        Forward<&CPluginSystem::MessageLoop_DesktopLayout>, Forward<&CPluginSystem::MessageLoop_Gizmo>};
    lpPage->SetMessageFunction(kLoops[dwPage], this);
    // The workspace is control 0 of its page, the number PageMessage expects in wParam.
    CGui_NodeWorkspace* lpWorkspace = lpPage->AddNodeWorkspace(0, WorkspaceRender, 0);
    CGui_NodeWorkspace** lpSlots[4] = {&lpControlsWorkspace, &lpElementsWorkspace, &lpDesktopLayoutWorkspace,
                                       &lpGizmoWorkspace};
    *lpSlots[dwPage] = lpWorkspace;
    if (lpWorkspace)
    {
        lpWorkspace->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        lpWorkspace->SetBackColor(CMath_Color(WorkspaceBack));
        // The Elements workspace is the one that gets a callback.
        if (dwPage == Page_Elements)
            lpWorkspace->SetCallback(NodeWorkspaceCallback, this);
        if (kPageKinds[dwPage].bLinkIcons)
        {
            lpWorkspace->SetLeftIcon(407);
            lpWorkspace->SetRightIcon(408);
        }
        // Loads the page's template from its kPageKinds row.
        lpWorkspace->LoadInitDataFromFile(kPageKinds[dwPage].lpTemplate);
    }
    lpPage->Resize();
    return Res_Ok;
}

// Places the column at fixed positions and lets the tab take the rest. In a tool window of 600 by
// 400 the tab starts at 140, 2 and measures 455 by 396, which leaves 5 pixels on the right and 2
// at the bottom.
Result CPluginSystem::LayoutToolWindow()
{
    if (!lpToolWindow)
        return Res_Ok;
    // A control that was not created is skipped.
    for (const SToolControl& c : kToolControls)
        if (CGui_Window* lpControl = lpToolWindow->GetControl(c.dwID))
            lpControl->SetPosition(5, c.y, 130, 24);
    if (CGui_Window* lpControl = lpToolWindow->GetControl(Control_Tab))
        lpControl->SetPosition(140, 2, lpToolWindow->GetWidth() - 145, lpToolWindow->GetHeight() - 4);
    lpToolWindow->Redraw();
    return Res_Ok;
}

// Size messages are answered with Res_Ok. Tab changes and clicks are acted on but still return
// Res_Error.
Result CPluginSystem::MessageLoop_Desktop(HWND, unsigned int uMessage, unsigned long long wParam, long long)
{
    if (uMessage == WM_SIZE)
    {
        LayoutToolWindow();
        return Res_Ok;
    }
    // A new tab means another graph decides the preview, so it is rebuilt.
    if (uMessage == GWM_Changed && wParam == Control_Tab)
    {
        LayoutToolWindow();
        _GenerateGui();
    }
    else if (uMessage == GWM_Click && wParam < Control_Tab)
        Command(static_cast<unsigned long>(wParam));
    return Res_Error;
}

// Shared by the four pages, whose loops differ just in the page number they pass. Control 0 is the
// page's workspace.
Result CPluginSystem::PageMessage(unsigned long dwPage, HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                  long long lParam)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    if (uMessage == WM_SIZE)
        return FitPageToFirstControl(lpPage);
    if (uMessage == GWM_Changed && wParam == 0)
    {
        // _GenerateGui clears the Controls and Desktop Layout graphs itself, so for the Gizmo
        // graph this is the place where the links go. The Elements row has the flag off and its
        // nodes keep their user data.
        if (kPageKinds[dwPage].bClearLinks)
            ClearLinks(GetWorkspace(dwPage));
        _GenerateGui();
    }
    else if (uMessage == GWM_Dropped && wParam == 0)
        DropFile(dwPage, lParam);
    return Res_Error;
}

Result CPluginSystem::MessageLoop_Controls(HWND h, unsigned int m, unsigned long long w, long long l)
{
    return PageMessage(Page_Controls, h, m, w, l);
}
Result CPluginSystem::MessageLoop_Elements(HWND h, unsigned int m, unsigned long long w, long long l)
{
    return PageMessage(Page_Elements, h, m, w, l);
}
Result CPluginSystem::MessageLoop_DesktopLayout(HWND h, unsigned int m, unsigned long long w, long long l)
{
    return PageMessage(Page_DesktopLayout, h, m, w, l);
}
Result CPluginSystem::MessageLoop_Gizmo(HWND h, unsigned int m, unsigned long long w, long long l)
{
    return PageMessage(Page_Gizmo, h, m, w, l);
}

// Takes the first file of the drop and ignores the others. The extension must match the page's own
// exactly, capitals included: on the Controls page ".guiscript" is accepted and ".GUISCRIPT" is
// not.
Result CPluginSystem::DropFile(unsigned long dwPage, long long lParam)
{
    HDROP hDrop = reinterpret_cast<HDROP>(lParam);
    // With index 0xFFFFFFFF DragQueryFileW returns the number of files instead of a name.
    if (!hDrop || DragQueryFileW(hDrop, 0xFFFFFFFF, nullptr, 0) < 1)
        return Res_Error;
    wchar_t szFile[CFile_System::BufferSize] = L"";
    wchar_t szExtension[CFile_System::BufferSize] = L"";
    if (!DragQueryFileW(hDrop, 0, szFile, CFile_System::BufferSize))
        return Res_Error;
    CFile_System::PathFromString(CFile_System::Path_Extension, szFile, szExtension);
    wchar_t szWanted[64];
    _snwprintf(szWanted, 64, L".%s", kPageKinds[dwPage].lpExtension);
    if (std::wcscmp(szExtension, szWanted) != 0 || !GetWorkspace(dwPage))
        return Res_Error;
    return LoadGraph(dwPage, szFile);
}

// Res_Ok says that the page has a workspace, not that the file held a graph; a file that neither
// loader can read also ends there.
Result CPluginSystem::LoadGraph(unsigned long dwPage, const wchar_t* lpPath)
{
    CGui_NodeWorkspace* lpWorkspace = GetWorkspace(dwPage);
    if (!lpWorkspace)
        return Res_Error;
    lpWorkspace->LoadFromFile(lpPath, nullptr);
    // An empty graph, not the loader's result, is the sign that the stored form did not load. The
    // plain form is then read into a separate graph and copied over just when it has nodes.
    if (lpWorkspace->GetGraph()->GetNumItems() == 0)
    {
        Graph kPlain;
        if (kPlain.LoadFromFile(lpPath, nullptr) == Res_Ok && kPlain.GetNumItems() > 0)
            lpWorkspace->CreateFromGraph(&kPlain);
    }
    lpWorkspace->Redraw();
    // Builds the current tab's preview, which need not be dwPage when the call comes from
    // elsewhere than the visible page.
    _GenerateGui();
    return Res_Ok;
}

// Refuses a null path as well as a missing workspace; otherwise the result is that of the writing
// itself.
Result CPluginSystem::SaveGraph(unsigned long dwPage, const wchar_t* lpPath)
{
    CGui_NodeWorkspace* lpWorkspace = GetWorkspace(dwPage);
    if (!lpWorkspace || !lpPath)
        return Res_Error;
    return lpWorkspace->SaveToFile(lpPath);
}

// Maps a control number to its action. Numbers without a case go to CommandToggle, which changes
// no flag for a number it does not know.
Result CPluginSystem::Command(unsigned long dwID)
{
    switch (dwID)
    {
        case Control_Load: return CommandLoad();
        case Control_Save: return CommandSave();
        case Control_LoadDefTexture: return CommandLoadDefTexture();
        case Control_ReloadTexture:
            // Works on the texture object already held, so the handle and those who share it stay
            // as they are. An empty handle is skipped.
            if (CGraphics_Texture* lpTexture = kGuiTexture)
                lpTexture->Create(256);
            return Res_Ok;
        case Control_LoadLanguage: return CommandLoadLanguage();
        // The file is read again first and the preview rebuilt after it, so the new controls are
        // made with the new texts.
        case Control_ReloadLanguage: kRenderer.ReLoadLanguageFile(); return _GenerateGui();
        case Control_BackColor: return CommandBackColor();
        case Control_LoadBackground: return CommandLoadBackground();
        case Control_PickStyleColor: return CommandPickStyleColor();
        default: return CommandToggle(dwID);
    }
}

Result CPluginSystem::CommandLoad()
{
    const unsigned long dwPage = GetCurrentTab();
    // kPageKinds has rows for pages 0 to 3; the track page has no file kind and ends here quietly.
    if (dwPage >= 4)
        return Res_Ok;
    wchar_t szPath[CFile_System::BufferSize] = L"";
    // Any result but Res_Ok, such as a cancelled dialog, leaves the workspace untouched.
    if (CFile_System::GetLoadName(kPageKinds[dwPage].lpTypeName, kPageKinds[dwPage].lpExtension, L"gamedata",
                                  lpToolWindow ? lpToolWindow->GetHwnd() : nullptr, szPath, 1) != Res_Ok)
        return Res_Error;
    return LoadGraph(dwPage, szPath);
}

Result CPluginSystem::CommandSave()
{
    const unsigned long dwPage = GetCurrentTab();
    if (dwPage >= 4)
        return Res_Ok;
    wchar_t szPath[CFile_System::BufferSize] = L"";
    // The file kind comes from the current page's row, so the dialog offers the extension that
    // CommandLoad will look for.
    if (CFile_System::GetSaveName(kPageKinds[dwPage].lpTypeName, kPageKinds[dwPage].lpExtension, L"gamedata",
                                  lpToolWindow ? lpToolWindow->GetHwnd() : nullptr, szPath) != Res_Ok)
        return Res_Error;
    return SaveGraph(dwPage, szPath);
}

// Puts another texture in kGuiTexture and hands it to the renderer again. The preview is rebuilt
// after that step, and just when the Controls page exists.
Result CPluginSystem::CommandLoadDefTexture()
{
    wchar_t szPath[CFile_System::BufferSize] = L"";
    if (CFile_System::GetLoadName(L"Texture", L"tga", L"textures", lpToolWindow ? lpToolWindow->GetHwnd() : nullptr,
                                  szPath, 1) != Res_Ok)
        return Res_Error;
    // The texture is requested under the dialog's full path.
    RequestTexture(kGuiTexture, szPath, 0);
    kRenderer.SetDefaultTexture(kGuiTexture);
    if (lpControlsWorkspace)
    {
        lpControlsWorkspace->Redraw();
        _GenerateGui();
    }
    return Res_Ok;
}

// The path is shortened to one inside the working folder, the form Initialize uses too: with the
// working folder at C:\game, C:\game\languages\a.txt becomes languages\a.txt.
Result CPluginSystem::CommandLoadLanguage()
{
    wchar_t szPath[CFile_System::BufferSize] = L"", szFolder[CFile_System::BufferSize] = L"";
    if (CFile_System::GetLoadName(L"Language File", L"txt", L"languages",
                                  lpToolWindow ? lpToolWindow->GetHwnd() : nullptr, szPath, 1) != Res_Ok)
        return Res_Error;
    return kRenderer.LoadLanguageFile(InWorkingFolder(szPath, szFolder));
}

Result CPluginSystem::CommandBackColor()
{
    CMath_Color kPicked = GetColorDialog(lpToolWindow, kBackColor, 0);
    // Alpha is set to 1 whatever the dialog returns, so the back colour stays opaque.
    kBackColor = CMath_Color(kPicked.r, kPicked.g, kPicked.b, 1.0f);
    return Res_Ok;
}

// Copies the state of the check box instead of flipping the flag, so the two cannot drift apart
// through clicks. A missing box or tool window reads as off.
Result CPluginSystem::CommandToggle(unsigned long dwID)
{
    CGui_Button* lpBox = lpToolWindow ? lpToolWindow->GetButton(dwID) : nullptr;
    const int bOn = lpBox && lpBox->GetPressed() ? 1 : 0;
    if (dwID == Control_ToggleBackground)
        bShowBackground = bOn;
    else if (dwID == Control_ToggleHelpers)
        bShowHelpers = bOn;
    else if (dwID == Control_ToggleNames)
        bShowNames = bOn;
    return Res_Ok;
}

Result CPluginSystem::CommandLoadBackground()
{
    // Ten entries to match kImageTypes; the count is repeated in the loop and in the dialog call.
    CFile_System::STypeData kTypes[10];
    for (unsigned long k = 0; k < 10; ++k)
    {
        _snwprintf(kTypes[k].szDescription, CFile_System::BufferSize, L"%s", kImageTypes[k][0]);
        _snwprintf(kTypes[k].szExtension, CFile_System::BufferSize, L"%s", kImageTypes[k][1]);
    }
    wchar_t szPath[CFile_System::BufferSize] = L"", szFolder[CFile_System::BufferSize] = L"";
    if (CFile_System::GetLoadName(kTypes, 10, L"materials", lpToolWindow ? lpToolWindow->GetHwnd() : nullptr, szPath,
                                  1) != Res_Ok)
        return Res_Error;
    // Loading does not switch the picture on; RenderBackground draws it while the background
    // toggle is set.
    return RequestTexture(kBackgroundTexture, InWorkingFolder(szPath, szFolder), 0);
}

// Recolours the selected node of the Elements graph. Other pages, no selection and nodes of other
// types end with Res_Ok and no dialog.
Result CPluginSystem::CommandPickStyleColor()
{
    if (GetCurrentTab() != Page_Elements || !lpElementsWorkspace)
        return Res_Ok;
    Graph* lpGraph = lpElementsWorkspace->GetGraph();
    const unsigned long dwSelected = lpElementsWorkspace->GetSelectedNode();
    // The selection is compared with the node count first, so a number beyond the graph,
    // 0xFFFFFFFF among them, gives null.
    GraphNode* lpNode = dwSelected < lpGraph->GetNumItems() ? lpGraph->GetNode(dwSelected) : nullptr;
    if (!lpNode || !IsNodeOfType(lpNode, L"Rendering"))
        return Res_Ok;
    // The node stores channels as integers from 0 to 255 and the colour takes 0 to 1: a stored 51
    // becomes 0.2.
    const CMath_Color kStart(ScanNodeArgument_Int(lpNode, L"r", 0) / 255.0f,
                             ScanNodeArgument_Int(lpNode, L"g", 0) / 255.0f,
                             ScanNodeArgument_Int(lpNode, L"b", 0) / 255.0f, 1.0f);
    const CMath_Color kPicked = GetColorDialog(lpToolWindow, kStart, 0);
    // Back to the node's 0 to 255 range, through the colour's packed form.
    const int kValues[3] = {Channel(kPicked.GetDwordR()), Channel(kPicked.GetDwordG()), Channel(kPicked.GetDwordB())};
    const wchar_t* const kNames[3] = {L"r", L"g", L"b"};
    // An argument the node does not have is skipped, and the others are still written.
    for (int k = 0; k < 3; ++k)
        if (CSys_Argument* lpArgument = lpNode->GetDataByName(kNames[k], 0))
            lpArgument->SetInt(kValues[k]);
    // Redraws the tool window after the node's values have changed; the preview is then rebuilt
    // from the same graph.
    LayoutToolWindow();
    return _GenerateGui();
}
