// Support of the panel tests: a panel on a test window of its own, its
// parent a recorder of every message it sends, its common panel that of a
// booted plug-in (whose preview level it rebuilds); drops as the shell
// hands them over.
#pragma once

#include "plugin_entity_test_support.h"

#include "core_file_parser.h"
#include "core_gui_system.h"
#include "core_gui_window.h"

namespace entitytest
{
// Notes the type of every message a panel sends to its parent.
class CRecorder : public CSys_NodeObject
{
public:
    Result HandleMessage(CSys_NodeObject*, unsigned long dwType, unsigned long, void*) override
    {
        kTypes.push_back(dwType);
        return Res_Ok;
    }
    std::vector<unsigned long> kTypes;
};

template <class TPanel> class TPanelOnWindow
{
public:
    explicit TPanelOnWindow(int iWidth = 800, int iHeight = 600)
    {
        lpWindow = Gui->AddWindow(0x7E58, GWF_Popup);
        SetWindowPos(lpWindow->GetHwnd(), HWND_TOP, 0, 0, iWidth, iHeight, SWP_SHOWWINDOW);
        lpWindow->RefreshSize();
        kPanel.SetParent(&kParent);
        kPanel.SetCommon(s->GetCommon());
        kPanel.SetGraphicsSystem(&Host()->kGraphics);
        kPanel.InitGui(lpWindow);
        guitest::PumpIdle();
        kParent.kTypes.clear();
    }
    ~TPanelOnWindow()
    {
        lpWindow->SetMessageFunction(nullptr, nullptr);
        Gui->RemoveWindow(lpWindow);
    }
    TPanelOnWindow(const TPanelOnWindow&) = delete;
    TPanelOnWindow& operator=(const TPanelOnWindow&) = delete;

    HWND Page() const { return lpWindow->GetHwnd(); }
    // A message of the page's controls as the page hands it to its message
    // function; the panel's answer.
    Result Send(unsigned int uMessage, WPARAM wParam, LPARAM lParam)
    {
        return kPanel.GuiMessageCallback(Page(), uMessage, wParam, lParam);
    }
    // The files dropped on control 0 as the shell drops them (WM_DROPFILES).
    void Drop(const std::vector<std::wstring>& kPaths)
    {
        HGLOBAL h = guitest::MakeDrop(kPaths);
        SendMessageW(lpWindow->GetControl(0)->GetHwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(h), 0); // released there
    }

    CBooted s;
    CRecorder kParent;
    TPanel kPanel;
    CGui_Window* lpWindow = nullptr;
};

// The working folder's full path with a name below it.
inline std::wstring InWorkingFolder(const std::wstring& kName)
{
    wchar_t szFolder[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, szFolder);
    return std::wstring(szFolder) + L"\\" + kName;
}

// A copy of a sample file outside the working folder (in the temporary folder).
inline std::wstring OutsideCopy(const wchar_t* lpSample, const wchar_t* lpName)
{
    wchar_t szFolder[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, szFolder);
    const std::wstring kPath = std::wstring(szFolder) + lpName;
    CopyFileW(lpSample, kPath.c_str(), FALSE);
    return kPath;
}

// A graph file read as the engine reads it (the graph block of the file).
inline bool ReadGraph(const std::wstring& kPath, Graph& g)
{
    CFile_Parser kParser;
    if (kParser.Load(kPath.c_str(), 1) != Res_Ok)
        return false;
    g.Load(&kParser, nullptr);
    return true;
}

// The entity the engine builds from a graph file; null when none.
inline CLevel::EntityNode* EntityFromFile(CEngine_EntityManager* m, const std::wstring& kPath)
{
    Graph g;
    return ReadGraph(kPath, g) ? m->CreateEntityFromMemory(&g) : nullptr;
}
} // namespace entitytest
