// The "Fragment Data" page, which no window of the plug-in builds, made on
// a page of its own: its controls, their rectangles, the type menu by real
// input, and the fragment editor panel's window.
#include "plugin_material_pages_fixture.h"

#include "core_gui_button.h"
#include "core_gui_popupmenu.h"

using namespace pagestest;

namespace
{
// The items of an open popup menu: "-title" for titles and separators,
// else "text|second text|icon".
std::vector<std::wstring> MenuItems(HWND hWindow)
{
    std::vector<std::wstring> k;
    // A null window gives a null menu handle, so the loop below does not run and the list comes
    // back empty.
    HMENU h = hWindow ? reinterpret_cast<HMENU>(SendMessageW(hWindow, 0x01E1 /* MN_GETHMENU */, 0, 0)) : nullptr;
    for (int i = 0; h && i < GetMenuItemCount(h); ++i)
    {
        MENUITEMINFOW kInfo{};
        kInfo.cbSize = sizeof(kInfo);
        kInfo.fMask = MIIM_FTYPE | MIIM_DATA;
        // TRUE makes the index a position rather than a command ID, so separators are visited too.
        // The texts come from the item object behind dwItemData, not from the menu's own strings.
        GetMenuItemInfoW(h, static_cast<UINT>(i), TRUE, &kInfo);
        const CGui_PopupMenuItem* p = reinterpret_cast<const CGui_PopupMenuItem*>(kInfo.dwItemData);
        if (!p)
            continue;
        // A title is a separator with text, so it yields "-MODIFIER TYPES", while a plain
        // separator has an empty text and yields just "-".
        if (kInfo.fType & MFT_SEPARATOR)
            k.push_back(std::wstring(L"-") + p->szText);
        else
            k.push_back(std::wstring(p->szText) + L"|" + p->szShortcut + L"|" + std::to_wstring(p->iIcon));
    }
    return k;
}

// Puts the page's controls on a fresh child of the tool page for each test; a failed assertion in
// SetUp keeps the test body from running.
class FragmentPage : public CPagesFixture
{
protected:
    void SetUp() override
    {
        CPagesFixture::SetUp();
        lpPage = lpHost->lpToolPage->AddWindow(77, 1, GWF_Child);
        ASSERT_TRUE(lpPage);
        lpPage->SetPosition(0, 0, 700, 500);
        lpPage->Show();
        ASSERT_EQ(Res_Ok, s->InitWindow_FragmentEditor(lpPage));
        // The tests click with real input, so the page must lie above its sibling windows to
        // receive it.
        BringWindowToTop(lpPage->GetHwnd());
    }
    // The control's rectangle in the page's client coordinates.
    RECT Place(unsigned long dwID)
    {
        RECT r = {0, 0, 0, 0};
        if (CGui_Window* c = lpPage->GetControl(dwID))
        {
            GetWindowRect(c->GetHwnd(), &r);
            // The count of 2 converts both corners, since a RECT has the layout of two POINTs.
            MapWindowPoints(nullptr, lpPage->GetHwnd(), reinterpret_cast<POINT*>(&r), 2);
        }
        // Here right and bottom carry the width and height, as in the expected table. A missing
        // control gives all zeros.
        return RECT{r.left, r.top, r.right - r.left, r.bottom - r.top};
    }
    std::wstring Caption() { return lpPage->GetButton(5)->GetText().Get() ? lpPage->GetButton(5)->GetText().Get() : L""; }
    CGui_Window* lpPage = nullptr;
};

TEST_F(FragmentPage, ControlsAndTheirRectangles)
{
    EXPECT_EQ(lpPage, s->lpFragmentDataPage);
    const struct
    {
        unsigned long dwID;
        const wchar_t* lpText;
        unsigned long dwIcon;
    } kButtons[] = {{1, L"Type", 89}, {2, L"Name", 88}, {3, L"Description", 87}, {4, L"Title", 86}, {5, L"Pixel Shader", 0xFFFFFFFF}};
    for (const auto& b : kButtons)
    {
        CGui_Button* c = lpPage->GetButton(b.dwID);
        ASSERT_TRUE(c) << b.dwID;
        EXPECT_STREQ(b.lpText, c->GetText().Get()) << b.dwID;
        EXPECT_EQ(b.dwIcon, c->GetIcon()) << b.dwID;
        EXPECT_EQ(0x100F801u, c->GetRender()) << b.dwID;
    }
    for (unsigned long dwID = 6; dwID <= 9; ++dwID)
        EXPECT_TRUE(dynamic_cast<CGui_RichEdit*>(lpPage->GetControl(dwID))) << dwID;
    EXPECT_EQ(lpPage->GetControl(9), s->lpFragmentCodeEdit);
    // With W = 700, w is 494, so the right column spans 204 to 698 and leaves 2 pixels at the
    // edge.
    const int W = lpPage->GetWidth(), H = lpPage->GetHeight(), w = W - 206;
    // Indexed by control ID, as {left, top, width, height}. Rows 1 to 4 step by 26 (34, 60, 86,
    // 112). Edit 8 ends at 112 + 124 = 236, and the code edit runs from 238 to H - 2.
    const RECT kWant[10] = {{2, 5, W - 2, 24},    {2, 34, 200, 24},   {2, 60, 200, 24},  {2, 86, 200, 24},
                            {2, 112, 200, 24},   {204, 34, w, 24},   {204, 60, w, 24},  {204, 86, w, 24},
                            {204, 112, w, 124},  {2, 238, W - 4, H - 240}};
    for (unsigned long dwID = 0; dwID < 10; ++dwID)
    {
        const RECT r = Place(dwID);
        EXPECT_EQ(kWant[dwID].left, r.left) << dwID;
        EXPECT_EQ(kWant[dwID].top, r.top) << dwID;
        EXPECT_EQ(kWant[dwID].right, r.right) << dwID;
        EXPECT_EQ(kWant[dwID].bottom, r.bottom) << dwID;
    }
    EXPECT_EQ(Res_Error, s->MessageLoop_FragmentEditor(lpPage->GetHwnd(), WM_PAINT, 0, 0));
    EXPECT_EQ(Res_Ok, s->MessageLoop_FragmentEditor(lpPage->GetHwnd(), WM_USER + 100, 3, 0)) << "another button";
}

// A real click on the type button opens "MODIFIER TYPES"; the seventh item
// (past three separators) becomes the caption; a dismissed menu keeps it; a
// type above 6 leaves the caption.
TEST_F(FragmentPage, TheTypeMenuSetsTheCaption)
{
    CGui_Window* lpButton = lpPage->GetControl(5);
    guitest::PumpIdle();
    // Number of Down presses, with -1 for Escape. The order matters: the Escape pass must find the
    // "Vertex Shader" left by the pass before it.
    for (int iDowns : {7, 2, -1})
    {
        const std::wstring kBefore = Caption();
        bool bMenu = false;
        std::vector<std::wstring> kSeen;
        // An open popup menu keeps this thread in its own message loop, so a second thread has to
        // answer it.
        guitest::CDriverThread kDriver([&] {
            // The items must be read before the answer closes the menu.
            if (iDowns == 7)
                kSeen = MenuItems(guitest::WaitForMenuWindow());
            bMenu = iDowns < 0 ? guitest::AnswerMenu(0, VK_ESCAPE) : guitest::AnswerMenu(iDowns);
        });
        guitest::Click(guitest::CHost::At(lpButton, 20, 10));
        guitest::PumpUntil([&] { return bMenu; }, 10000);
        // The driver writes to this pass's locals by reference, so it has to finish before they
        // are read or go out of scope.
        EXPECT_TRUE(kDriver.Join(15000));
        EXPECT_TRUE(bMenu) << iDowns;
        if (iDowns == 7)
        {
            const std::vector<std::wstring> kWant = {
                L"-MODIFIER TYPES",
                L"Pixel Shader|Pixel shaders|81",
                L"Vertex Shader|Vertex shaders|81",
                L"-",
                L"Pixel Shader Sampler|Pixel shader samplers (textures)|81",
                L"Pixel Shader Modifier|Pixel shader modifiers (functions)|81",
                L"-",
                L"Pixel Shader Generator|Pixel shader generated constants|81",
                L"Pixel Shader Base|Base pixel shader variables|81",
                L"-",
                L"Vertex Shader Modifier|Vertex shader modifiers (functions)|81"};
            EXPECT_EQ(kWant, kSeen);
        }
        guitest::PumpIdle();
        const wchar_t* lpWant = iDowns == 7 ? L"Vertex Shader Modifier" : iDowns == 2 ? L"Vertex Shader" : kBefore.c_str();
        EXPECT_EQ(std::wstring(lpWant), Caption()) << iDowns;
    }
    // Types count from 0 without the separators: two Downs chose the second entry, type 1, and
    // Escape left it alone.
    EXPECT_EQ(1u, s->dwFragmentType);
    // The menu's seven entries give types 0 to 6, so 7 has to be set directly.
    s->dwFragmentType = 7;
    s->UpdateEditFragmentControls();
    EXPECT_EQ(L"Vertex Shader", Caption()) << "type 7 leaves it";
}

TEST_F(FragmentPage, TheEditorPanelTakesItsWindow)
{
    CDialog_FragmentEditor& d = s->DialogFragmentEditor;
    EXPECT_EQ(nullptr, d.lpWindow) << "nothing calls InitGui";
    EXPECT_EQ(Res_Error, d.InitGui(nullptr));
    // Created hidden, so that the visibility check below shows that InitGui itself reveals the
    // window.
    CGui_Window* w = lpHost->lpToolPage->AddWindow(78, 1, GWF_Child | GWF_Hidden);
    ASSERT_EQ(Res_Ok, d.InitGui(w));
    EXPECT_EQ(w, d.lpWindow);
    EXPECT_TRUE(IsWindowVisible(w->GetHwnd()));
    EXPECT_EQ(Res_Ok, d.Hide());
    EXPECT_FALSE(IsWindowVisible(w->GetHwnd()));
}
} // namespace
