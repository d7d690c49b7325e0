// The panels' shared helpers: drops, relative paths, templates, loading,
// saving and the 3D view's keys.
#include "plugin_entity_dialogs_support.h"

#include <shellapi.h>

#include <cwchar>
#include <cwctype>

#include "core_file_parser.h"
#include "core_file_report.h"
#include "core_file_system.h"
#include "core_system_loglevels.h"

namespace entitypanels
{
// The shell is asked three things in turn: how many files the drop has (index 0xFFFFFFFF), how
// long the first name is, then the name itself. lpPath must have room for DropPathSize characters.
// The drop handle is not released here, so finishing it is left to the caller.
int GetFirstDroppedFile(long long lParam, wchar_t* lpPath)
{
    HDROP hDrop = reinterpret_cast<HDROP>(lParam);
    lpPath[0] = 0;
    if (!hDrop || DragQueryFileW(hDrop, 0xFFFFFFFF, nullptr, 0) < 1)
        return 0;
    // A name longer than the buffer would arrive cut: such a file is not taken.
    const UINT uLength = DragQueryFileW(hDrop, 0, nullptr, 0);
    // The length comes without the terminating null, so 2047 characters still fit and 2048 are
    // refused.
    if (uLength == 0 || uLength >= DropPathSize || !DragQueryFileW(hDrop, 0, lpPath, DropPathSize))
        return 0;
    // Folders and names of no file are not taken.
    const DWORD dwAttributes = GetFileAttributesW(lpPath);
    // A refusal at this point leaves the name in lpPath, so callers must go by the return value
    // and not by an empty buffer.
    return dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int HasExtension(const wchar_t* lpPath, const wchar_t* lpExtension)
{
    // A null path counts as length 0 and is refused below. The path must be longer than the
    // extension: "a.entity" (8 against 7) is compared from index 1, while a bare ".entity" answers
    // 0.
    const size_t n = lpPath ? std::wcslen(lpPath) : 0, e = std::wcslen(lpExtension);
    if (n <= e)
        return 0;
    for (size_t i = 0; i < e; ++i)
        if (std::towlower(lpPath[n - e + i]) != std::towlower(lpExtension[i]))
            return 0;
    return 1;
}

const wchar_t* GetPathInWorkingFolder(const wchar_t* lpPath, wchar_t* lpFolder)
{
    // lpFolder is work space for the caller to supply, CFile_System::BufferSize characters long.
    // It is emptied first so that it holds a valid string even if the folder cannot be read.
    lpFolder[0] = 0;
    GetCurrentDirectoryW(CFile_System::BufferSize, lpFolder);
    const wchar_t* lpInside = CFile_System::GetPathInFolder(lpPath, lpFolder);
    // An empty remainder, which names nothing inside the folder, is refused like a path that lies
    // elsewhere.
    if (!lpInside || !lpInside[0])
    {
        FileReport(Log_Warning, L"dropped file is not inside the working folder: %s", lpPath);
        return nullptr;
    }
    return lpInside;
}

unsigned long FindLastTemplate(CGui_NodeWorkspace* lpWorkspace, const wchar_t* lpTitle)
{
    TPArray<CGui_Workspace2::CFragmentItem, 128>* lpTemplates = lpWorkspace ? lpWorkspace->GetFragment() : nullptr;
    // The loop has no early exit: a later template of the same title replaces an earlier find.
    // Without a workspace it does not run at all and NoTemplate stands.
    unsigned long dwFound = NoTemplate;
    for (unsigned long i = 0; lpTemplates && i < lpTemplates->GetNumItems(); ++i)
        if (CGui_Workspace2::CFragmentItem* t = lpTemplates->Get(i))
            if (t->kTitle.Get() && std::wcscmp(t->kTitle.Get(), lpTitle) == 0)
                dwFound = i;
    return dwFound;
}

unsigned long AddTemplateNode(CGui_NodeWorkspace* lpWorkspace, const wchar_t* lpTitle, int x, int y)
{
    const unsigned long dwTemplate = FindLastTemplate(lpWorkspace, lpTitle);
    if (dwTemplate == NoTemplate)
        return NoTemplate;
    // The count before the insertion becomes the index of the new node. With 5 nodes before, the
    // graph must hold 6 afterwards and the answer is 5; any other growth would leave that index
    // without a clear meaning.
    const unsigned long dwBefore = lpWorkspace->GetGraph()->GetNumItems();
    if (lpWorkspace->AddFragmentToNodeWorkspace(dwTemplate, x, y) != Res_Ok ||
        lpWorkspace->GetGraph()->GetNumItems() != dwBefore + 1)
        return NoTemplate;
    return dwBefore;
}

void SetParentLink(CGui_NodeWorkspace* lpWorkspace, unsigned long dwNode, unsigned long dwParent)
{
    CGui_NodeWorkspace::Node* lpNode = lpWorkspace->GetGraph()->GetNode(dwNode);
    // AddLink runs only when SetLink is refused, so an existing link 0 is redirected and not
    // joined by a second one.
    if (lpNode && lpNode->SetLink(0, dwParent, 0) != Res_Ok)
        lpNode->AddLink(dwParent, 0, 0);
}

void SetNodeText(CGui_NodeWorkspace* lpWorkspace, unsigned long dwNode, const wchar_t* lpName, const wchar_t* lpText)
{
    CGui_NodeWorkspace::Node* lpNode = lpWorkspace->GetGraph()->GetNode(dwNode);
    if (CSys_Argument* a = lpNode ? lpNode->GetDataByName(lpName, 1) : nullptr)
        a->SetString(lpText ? lpText : L"");
}

Result LoadGraphFile(CGui_NodeWorkspace* lpWorkspace, const wchar_t* lpPath)
{
    Result r = lpWorkspace->LoadFromFile(lpPath, nullptr);
    // The engine's own graph files hold the bare graph block, without the
    // workspace's "addgraph:" wrapper: those are read as the engine reads them.
    if (r == Res_Ok && lpWorkspace->GetGraph()->GetNumItems() == 0)
    {
        // This second read happens only after a successful first read that gave no nodes. A bare
        // block that cannot be parsed, or that has no nodes either, leaves the workspace empty and
        // r at success.
        CFile_Parser kParser;
        CGui_NodeWorkspace::Graph kGraph;
        if (kParser.Load(lpPath, 1) == Res_Ok && kGraph.Load(&kParser, nullptr) == Res_Ok && kGraph.GetNumItems())
            r = lpWorkspace->CreateFromGraph(&kGraph);
    }
    lpWorkspace->ForceRedraw();
    return r;
}

Result SaveSameReported(CGui_NodeWorkspace* lpWorkspace)
{
    const wchar_t* lpName = lpWorkspace->GetFilename();
    const Result r = lpWorkspace->SaveSame();
    // For a named workspace the result passes through without a log line from here; only the
    // unnamed case goes on to ReportSave, whose null path becomes "(no file name)".
    return lpName && lpName[0] ? r : ReportSave(r, nullptr);
}

Result ReportSave(Result rSave, const wchar_t* lpPath)
{
    if (rSave != Res_Ok)
        FileReport(Log_Error, L"failed to save %s", lpPath ? lpPath : L"(no file name)");
    return rSave;
}
Result PanelMessage3D(HWND hWnd, unsigned int uMessage, unsigned long long wParam)
{
    // The key states are not used; the call only decides whether the key is passed on.
    // PanelKeyboardInput's answer is dropped, so F9 and other keys give the caller the same
    // result.
    BYTE kKeys[256];
    if ((uMessage == WM_KEYDOWN || uMessage == WM_KEYUP) && GetKeyboardState(kKeys))
        PanelKeyboardInput(static_cast<unsigned long>(wParam));
    else if (uMessage == WM_LBUTTONDOWN && hWnd)
        SetFocus(hWnd);
    return Res_Error;
}

Result PanelKeyboardInput(unsigned long dwKey)
{
    if (dwKey == 0x78)
    {
        // This only posts WM_QUIT: the function returns normally, and the program ends when its
        // message loop retrieves that message.
        PostQuitMessage(0);
        return Res_Error;
    }
    return Res_Ok;
}
} // namespace entitypanels
