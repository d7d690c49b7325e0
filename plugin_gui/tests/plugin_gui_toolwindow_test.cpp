// The tool window: the control rectangles, "Load..." and "Save..." per page
// through the real file dialog (answered from a second thread), dropped
// files (a drop handle built in memory), "Load Language" from a sub-folder
// and "Pick Style Color" through the real colour picker.
#include "plugin_gui_test_support.h"

#include <shlobj.h>

#include "core_gui_colordialog.h"
#include "core_gui_edit.h"
#include "core_system_text.h"

using namespace guieditortest;

namespace
{
// Hands the click message straight to the plug-in's desktop handler with the control's id in
// wParam, so no real mouse is involved. The call returns only when the plug-in has handled the
// click. A control that opens a modal dialog therefore keeps the calling thread inside this call,
// and another thread has to answer the dialog.
void ClickToolControl(CBooted& s, unsigned long dwID)
{
    s->MessageLoop_Desktop(Host()->lpToolPage->GetHwnd(), GWM_Click, dwID, 0);
}

// A drop handle of one file, as the shell builds it.
HGLOBAL DropOf(const std::wstring& kFile)
{
    // A drop list ends with two zero characters, one for the name and one for the list. GHND
    // zeroes the block, so the two extra characters are already terminators and only the name is
    // copied. A name of 10 characters needs 20 bytes of header plus 24 bytes of text.
    const size_t dwBytes = sizeof(DROPFILES) + (kFile.size() + 2) * sizeof(wchar_t);
    HGLOBAL h = GlobalAlloc(GHND, dwBytes);
    DROPFILES* d = static_cast<DROPFILES*>(GlobalLock(h));
    // pFiles is the byte offset of the name list from the start of the block, and fWide says that
    // the list is UTF-16.
    d->pFiles = sizeof(DROPFILES);
    d->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(d) + sizeof(DROPFILES), kFile.c_str(), kFile.size() * sizeof(wchar_t));
    GlobalUnlock(h);
    return h;
}

// The inner Add runs before the outer one, so the desktop is node 0 and the button is node 1,
// linked to it. The tests rely on this shape: two nodes after a load, and y = 2 on node 1 after a
// save.
std::wstring OneButton(const std::wstring& kName)
{
    CGraphText g;
    g.Add(L"Button", {Int(L"x", 1), Int(L"y", 2), Text(L"name", L"b")}, g.Add(L"Desktop", {}));
    return g.SaveAsWorkspace(Scratch + kName);
}
} // namespace

TEST(GuiEditorToolWindow, TheControlsTakeTheirRectanglesOnEverySize)
{
    CBooted s;
    CGui_Window* t = Host()->lpToolPage;
    // The host is shared by every suite: the tool page goes back where it
    // was, or it covers the 3D view that later tests click into.
    struct SRestore
    {
        // kRestore is declared after the booted object, so it is destroyed first and can still
        // send WM_SIZE to a living plug-in. As a destructor it also runs when an ASSERT leaves the
        // test early.
        CBooted& s;
        CGui_Window* t;
        int x, y, w, h;
        ~SRestore()
        {
            t->SetPosition(x, y, w, h);
            s->MessageLoop_Desktop(t->GetHwnd(), WM_SIZE, 0, 0);
        }
    } kRestore{s, t, t->GetX(), t->GetY(), t->GetWidth(), t->GetHeight()};
    t->SetPosition(0, 0, 600, 500);
    s->MessageLoop_Desktop(t->GetHwnd(), WM_SIZE, 0, 0);
    // Rows are 24 high. Within a group the next row starts 26 lower (2, 28), and a new group
    // starts 31 lower (28, 59), which leaves gaps of 2 and 7.
    const int kY[12] = {2, 28, 59, 85, 116, 142, 173, 204, 230, 261, 287, 318};
    for (unsigned long id = 0; id < 12; ++id)
    {
        CGui_Window* c = t->GetControl(id);
        ASSERT_NE(c, nullptr) << id;
        EXPECT_EQ(c->GetX(), 5) << id;
        EXPECT_EQ(c->GetY(), kY[id]) << id;
        EXPECT_EQ(c->GetWidth(), 130) << id;
        EXPECT_EQ(c->GetHeight(), 24) << id;
    }
    CGui_Window* lpTab = t->GetControl(CPluginSystem::Control_Tab);
    ASSERT_NE(lpTab, nullptr);
    // The tab starts right of the buttons: 5 + 130 + 5 = 140. Its width of page width minus 145
    // leaves 5 free at the right edge.
    EXPECT_EQ(lpTab->GetX(), 140);
    EXPECT_EQ(lpTab->GetWidth(), t->GetWidth() - 145);
    EXPECT_EQ(lpTab->GetHeight(), t->GetHeight() - 4);
    EXPECT_EQ(lpTab->GetRender(), 0x1000001u);
    EXPECT_EQ(s->GetWorkspace(0)->GetLeftIcon(), 407u);
    EXPECT_EQ(s->GetWorkspace(3)->GetRightIcon(), 408u);
    EXPECT_NE(s->GetWorkspace(1)->GetLeftIcon(), 407u) << "the Elements page keeps the defaults";
}

TEST(GuiEditorToolWindow, LoadAndSaveOfferEachPagesKindAndWriteItsWorkspace)
{
    const wchar_t* kTypes[4] = {L"GuiScript (*.guiscript)", L"GuiElement (*.guielement)", L"GuiLayout (*.guilayout)",
                                L"GuiGizmo (*.guigizmo)"};
    const wchar_t* kExtensions[4] = {L"guiscript", L"guielement", L"guilayout", L"guigizmo"};
    for (unsigned long k = 0; k < 4; ++k)
    {
        // A fresh plug-in for each page, so that no graph or page state of the previous kind can
        // satisfy the checks.
        CBooted s;
        s.Page(k);
        const std::wstring kSource = OneButton(std::wstring(L"load.") + kExtensions[k]);
        SDialog kLoad;
        kLoad.kName = RunFolder() + L"\\" + kSource;
        kLoad.Answer([&]() { ClickToolControl(s, CPluginSystem::Control_Load); });
        EXPECT_EQ(kLoad.kFirstType, kTypes[k]);
        EXPECT_EQ(s->GetWorkspace(k)->GetGraph()->GetNumItems(), 2u) << kExtensions[k];
        const std::wstring kTarget = Scratch + L"saved." + kExtensions[k];
        // Removes the result of an earlier run, so that the load below proves this save wrote the
        // file.
        DeleteFileW(kTarget.c_str());
        SDialog kSave;
        kSave.kName = RunFolder() + L"\\" + kTarget;
        kSave.Answer([&]() { ClickToolControl(s, CPluginSystem::Control_Save); });
        EXPECT_EQ(kSave.kFirstType, kTypes[k]);
        Graph kSaved;
        ASSERT_EQ(kSaved.LoadFromFile(kTarget.c_str(), nullptr), Res_Ok) << kExtensions[k];
        ASSERT_EQ(kSaved.GetNumItems(), 2u);
        EXPECT_EQ(ScanNodeArgument_Int(kSaved.GetNode(1), L"y", 0), 2);
    }
}

TEST(GuiEditorToolWindow, DropsLoadOnlyTheirPagesExactExtension)
{
    CBooted s;
    const std::wstring kScript = RunFolder() + L"\\" + OneButton(L"drop.guiscript");
    // Differs from the accepted file only in the case of its extension; the expected count of 0
    // makes the comparison case-sensitive.
    const std::wstring kCapital = RunFolder() + L"\\" + OneButton(L"drop_caps.GUISCRIPT");
    CGui_Window* lpControlsPage =
        Host()->lpToolPage->GetControl(CPluginSystem::Control_Tab) ? s->GetWorkspace(0)->GetParent() : nullptr;
    ASSERT_NE(lpControlsPage, nullptr);
    CGui_Window* lpElementsPage = s->GetWorkspace(1)->GetParent();
    // The refused drops come first. The last case leaves two nodes on page 0, which would spoil a
    // later check for an empty graph there.
    struct
    {
        CGui_Window* lpPage;
        unsigned long dwPage;
        std::wstring kFile;
        unsigned long dwNodes;
    } kCases[] = {{lpControlsPage, 0, kCapital, 0}, {lpElementsPage, 1, kScript, 0}, {lpControlsPage, 0, kScript, 2}};
    for (auto& c : kCases)
    {
        HGLOBAL h = DropOf(c.kFile);
        auto fLoop = c.dwPage == 0 ? &CPluginSystem::MessageLoop_Controls : &CPluginSystem::MessageLoop_Elements;
        // The handler returns Res_Error for refused and accepted drops alike, so only the node
        // count tells them apart. The test frees the handle itself afterwards, so the handler must
        // not free it.
        EXPECT_EQ((s.Get()->*fLoop)(c.lpPage->GetHwnd(), GWM_Dropped, 0, reinterpret_cast<long long>(h)), Res_Error);
        GlobalFree(h);
        EXPECT_EQ(s->GetWorkspace(c.dwPage)->GetGraph()->GetNumItems(), c.dwNodes) << c.dwPage;
    }
    EXPECT_EQ(s->GetPreview()->GetDesktopWindow()->GetNumChildren(), 1u) << "the drop rebuilt the preview";
}

TEST(GuiEditorToolWindow, LoadLanguagePassesThePathInsideTheWorkingFolder)
{
    CBooted s;
    const std::wstring kFile = WriteFile(L"languages\\de\\plugin_gui_test.txt", L"addkey: a\r\n{\r\nb\r\n}\r\n");
    SDialog d;
    // The dialog gets the full path, while the renderer must end up with the part below the run
    // folder.
    d.kName = RunFolder() + L"\\" + kFile;
    d.Answer([&]() { ClickToolControl(s, CPluginSystem::Control_LoadLanguage); });
    ASSERT_NE(s->GetRenderer()->GetLanguageFile(), nullptr);
    EXPECT_STREQ(s->GetRenderer()->GetLanguageFile(), L"languages\\de\\plugin_gui_test.txt");
}

TEST(GuiEditorToolWindow, PickStyleColorWritesBackOnlyTheArgumentsThatExist)
{
    CBooted s;
    CGraphText g;
    g.Add(L"Control", {Int(L"type", 6), Int(L"width", 50), Int(L"height", 50)});
    // The node has no "g" on purpose: the picker has to open with green 0, and closing it with OK
    // must not add the argument.
    g.Add(L"Rendering", {Int(L"r", 51), Int(L"b", 102)});
    s.Load(1, g.SaveAsWorkspace(Scratch + L"style.guielement"));
    s.Page(1);
    CGui_NodeWorkspace* w = s->GetWorkspace(1);
    w->ActivateNode(1);
    ASSERT_EQ(w->GetSelectedNode(), 1u);
    // Starts at 9, so that the green 0 checked at the end can only come from the driver thread.
    CMath_Color kSeen(9, 9, 9, 9);
    // The driver has to exist before the click, because the click does not return until the picker
    // is closed.
    guitest::CDriverThread kDriver([&]() {
        HWND hPicker = nullptr;
        guitest::WaitUntil(
            [&]() {
                return (hPicker = FindWindowW(gszGuiWindowClass, L"Color Picker Dialog Window")) &&
                       IsWindowVisible(hPicker);
            },
            8000);
        Sleep(400);
        if (!hPicker)
            return;
        wchar_t sz[64] = L"";
        GetWindowTextW(GetDlgItem(hPicker, GCP_FirstEdit + 1), sz, 64);
        CGui_Edit* lpGreen =
            static_cast<CGui_Edit*>(CGui_Window::GetWindowFromHwnd(GetDlgItem(hPicker, GCP_FirstEdit + 1)));
        kSeen.g = static_cast<float>(_wtof(lpGreen ? lpGreen->GetText() : sz));
        // Posted, not sent, so the driver does not wait for the picker to handle its own closing.
        PostMessageW(hPicker, GWM_Click, GCP_Ok, 0);
    });
    ClickToolControl(s, CPluginSystem::Control_PickStyleColor);
    // Join comes before any read of kSeen, which the driver thread writes.
    EXPECT_TRUE(kDriver.Join());
    GraphNode* n = w->GetGraph()->GetNode(1);
    EXPECT_EQ(n->GetDataByName(L"g", 0), nullptr) << "no \"g\" is created";
    EXPECT_EQ(ScanNodeArgument_Int(n, L"r", 0), 51);
    EXPECT_EQ(ScanNodeArgument_Int(n, L"b", 0), 102);
    EXPECT_EQ(kSeen.g, 0.0f) << "the picker opened with green 0";
}
