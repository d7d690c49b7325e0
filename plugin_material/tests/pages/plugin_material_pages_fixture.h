// The pages' tests: the plug-in booted on a stand-in host with its tool
// page shown, the editor pages by tab index, parsers made from bytes, and
// the grid rows and rich-edit lines read back.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kyr_test_pluginfiles.h"
#include "kyr_test_pluginhost.h"
#include "plugin_material.h"
#include "plugin_material_shaderviews.h"
#include "plugin_material_test_support.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_gui_grid.h"
#include "core_gui_richedit.h"
#include "core_gui_tab.h"
#include "core_test_gui.h"

namespace pagestest
{
enum : unsigned long
{
    Page_Animator = 1,
    Page_Vertex = 2,
    Page_Pixel = 3,
    Page_Vegetation = 5,
};

inline std::unique_ptr<CFile_Parser> Bytes(const std::string& k)
{
    std::unique_ptr<CFile_Parser> p(new CFile_Parser);
    if (!k.empty())
        p->AddMemory(k.data(), static_cast<unsigned long>(k.size()));
    return p;
}

// The cells of every row of a grid.
inline std::vector<std::vector<std::wstring>> Rows(CGui_Grid* g)
{
    std::vector<std::vector<std::wstring>> k;
    for (unsigned long r = 0; g && r < g->GetNumRows(); ++r)
    {
        std::vector<std::wstring> kRow;
        for (unsigned long c = 0; c < g->GetRow(r)->kCells.GetNumItems(); ++c)
            kRow.push_back(g->GetCell(c, r));
        k.push_back(kRow);
    }
    return k;
}

// The edit's text, its lines joined with their ends.
inline std::wstring Text(CGui_RichEdit* e)
{
    std::wstring k;
    const unsigned long n = e ? e->GetNumLines() : 0;
    for (unsigned long i = 0; n != 0xFFFFFFFF && i < n; ++i)
    {
        wchar_t sz[4096];
        if (e->GetLine(i, sz, 4096) == Res_Ok)
            k += sz;
    }
    return k;
}

// A log file of its own in place of the program's while it lives.
class COwnLog
{
public:
    COwnLog() : lpSaved(Log)
    {
        kPath = materialtest::TempFolder() + L"pm_pages_log_" + std::to_wstring(GetCurrentProcessId()) + L".html";
        kOwn.Save(kPath.c_str(), 0);
        Log = &kOwn;
    }
    ~COwnLog()
    {
        Close();
        DeleteFileW(kPath.c_str());
    }
    // How often the text occurs in what was written (closes the log).
    size_t Occurrences(const std::wstring& kPart)
    {
        Close();
        const std::vector<unsigned char> k = plugintest::ReadBytes(kPath);
        const std::wstring kText(reinterpret_cast<const wchar_t*>(k.data()), k.size() / 2);
        size_t n = 0;
        for (size_t p = kText.find(kPart); p != std::wstring::npos; p = kText.find(kPart, p + 1))
            ++n;
        return n;
    }

private:
    void Close()
    {
        if (Log == &kOwn)
        {
            Log = lpSaved;
            kOwn.Close();
        }
    }
    CFile_Saver* lpSaved;
    CFile_Saver kOwn;
    std::wstring kPath;
};

// One host (its windows, device and post-processor) serves the suite; each
// case boots a plug-in of its own on it and shuts it down again. A case
// that changes what the host keeps (the device's fragment list) says so
// with HostChanged(), and the next case gets a host of its own.
class CPagesFixture : public ::testing::Test
{
protected:
    static void TearDownTestSuite() { lpShared.reset(); }
    void SetUp() override
    {
        DeleteFileW(materialtest::ConfigPath().c_str());
        if (!lpShared)
        {
            lpShared.reset(new CTestPluginHost(1400, 800));
            // The copying swap effect keeps the back buffer as it was presented.
            lpShared->kGraphics.GetPP().SwapEffect = D3DSWAPEFFECT_COPY;
            lpShared->kGraphics.UpdateDevice();
        }
        lpHost = lpShared.get();
        ASSERT_TRUE(lpHost->lpToolPage);
        lpHost->lpToolPage->SetPosition(0, 0, 1400, 800);
        lpHost->lpToolPage->Show();
        s.reset(new CPluginSystem);
        lpHost->Boot(s.get());
        ASSERT_TRUE(s->lpEditorTabs);
    }
    void TearDown() override
    {
        if (s)
            lpHost->ShutDown(s.get());
        s.reset();
        if (bHostChanged)
            lpShared.reset();
        bHostChanged = false;
    }
    static void HostChanged() { bHostChanged = true; }
    CGui_Window* Page(unsigned long i) { return s->lpEditorTabs->GetControl(i); }
    // Shows the page and lets it paint.
    CGui_Window* Show(unsigned long i)
    {
        s->lpEditorTabs->ActivateTab(i);
        guitest::PumpIdle();
        return Page(i);
    }
    CGui_RichEdit* Edit(unsigned long dwSlot) { return static_cast<CGui_RichEdit*>(s->lpShaderControls[dwSlot]); }
    CGui_Grid* Grid(unsigned long dwSlot) { return static_cast<CGui_Grid*>(s->lpShaderControls[dwSlot]); }

    static inline std::unique_ptr<CTestPluginHost> lpShared;
    static inline bool bHostChanged = false;
    CTestPluginHost* lpHost = nullptr;
    std::unique_ptr<CPluginSystem> s;
};
} // namespace pagestest
