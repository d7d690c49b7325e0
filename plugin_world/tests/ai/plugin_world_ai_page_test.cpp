// The "AI System" page of the booted plug-in on a copy of the small sample
// level: the controls (their atlas cells read back), colours and layout,
// the mode buttons by real clicks, the slider, the flag toggles and the name
// edit, the creature file dialog, the node placement over a sector, and the
// creature table with "creatures.xls" (read back by the host's spreadsheet
// reader through platform/spreadsheet/tests/spreadsheet_read_back.py).
#include "plugin_world_ai_tab_support.h"

#include <algorithm>
#include <set>

using namespace aitab;

namespace
{
// Packs a colour as 0xRRGGBB and drops alpha. Rounding matters: a channel stored as 190/255 may
// come back as 189.99999 after the multiplication, and truncation would give 0xBD instead of 0xBE.
unsigned long Packed(const CMath_Color& c)
{
    auto b = [](float f) { return static_cast<unsigned long>(std::lround(f * 255.0f)) & 255; };
    return (b(c.r) << 16) | (b(c.g) << 8) | b(c.b);
}

std::wstring Cwd()
{
    wchar_t sz[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, sz);
    return sz;
}

// A creature file's text with the "Additional" node's level and type set.
std::wstring WithLevelAndType(std::wstring k, int iLevel, int iType)
{
    // The search for the setting starts at the "Additional" node, so a setting of the same name in
    // an earlier node is left alone. The line break in the pattern stops "level" from matching a
    // longer name that begins with it.
    auto Set = [&k](const wchar_t* lpName, int v) {
        const size_t a = k.find(std::wstring(L"setname: ") + lpName + L"\r\n", k.find(L"name: Additional"));
        // 9 is the length of "setdata: ", so d is the first character of the value. The value is
        // replaced up to its line end and may change length, which is why each call searches
        // afresh.
        const size_t d = k.find(L"setdata: ", a) + 9;
        k.replace(d, k.find(L"\r\n", d) - d, std::to_wstring(v));
    };
    Set(L"level", iLevel);
    Set(L"type", iType);
    return k;
}

// The atlas cell a control draws (-1 for none): the control painted again
// into its theme's back buffer, where its picture lies at the control's own
// origin, and searched for a cell's patch.
int DrawnIcon(CGui_Window* lpControl, int x0 = 0, int iWidth = -1, int iHeight = -1)
{
    HDC hDC = lpControl->GetTheme()->GetBackDC();
    iWidth = iWidth < 0 ? lpControl->GetWidth() : iWidth;
    iHeight = iHeight < 0 ? lpControl->GetHeight() : iHeight;
    RECT k{0, 0, lpControl->GetWidth(), lpControl->GetHeight()};
    // White paint first, so that a picture left in the shared back buffer by a control drawn
    // earlier cannot be found in place of this one's.
    FillRect(hDC, &k, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    lpControl->ForceRedraw();
    // The search is limited to the strip from x0, which lets a caller check one part of a control,
    // such as a single column title of the grid.
    return guitest::FindIcon(hDC, x0, 0, iWidth, iHeight).iIndex;
}

// Reads a UTF-16 little-endian file, starting at byte 2 to skip the byte order mark. The bytes FF
// FE 41 00 give "A"; an odd last byte is dropped, and a file of fewer than four bytes gives an
// empty string.
std::wstring ReadWide(const std::wstring& kPath)
{
    const std::vector<unsigned char> b = ReadBytes(kPath);
    std::wstring k;
    for (size_t i = 2; i + 1 < b.size(); i += 2)
        k += static_cast<wchar_t>(b[i] | (b[i + 1] << 8));
    return k;
}
} // namespace

// ---------------------------------------------------------------------------
// Controls

TEST_F(SAITab, ControlsColoursAndLayout)
{
    struct SControl
    {
        // Ids 6 and 27 are left out of the table because they are the slider and the name edit,
        // which are checked separately below.
        unsigned long dwID;
        const wchar_t* lpCaption;
        unsigned long dwIcon;
    } kControls[] = {
        {0, L"Node Mode", 0xFFFFFFFF},
        {1, L"Add Node", 193},
        {2, L"Move Node", 311},
        {3, L"Delete Node", 58},
        {4, L"Snap", 0xFFFFFFFF},
        {5, L"Snap Distance", 193},
        {7, L"Node Placement", 167},
        {8, L"Edge Mode", 0xFFFFFFFF},
        {9, L"Add Edge", 193},
        {10, L"Remove Edge", 0},
        {11, L"Agent Mode", 0xFFFFFFFF},
        {12, L"Add Agent", 193},
        {13, L"gamedata\\kyr\\creatures\\moesmin_a.creature", 0xFFFFFFFF},
        {14, L"Data", 0xFFFFFFFF},
        {15, L"Refresh Data", 0xFFFFFFFF},
        {16, L"Creature Emitter Mode", 0xFFFFFFFF},
        {17, L"Add Creature Emitter", 193},
        {18, L"Move Creature Emitter", 311},
        {19, L"Rotate Creature Emitter", 312},
        {20, L"Select Creature Emitter", 58},
        {21, L"Creature Emitter Flags", 0xFFFFFFFF},
        {22, L"Unique", 0xFFFFFFFF},
        {23, L"Hidden", 0xFFFFFFFF},
        {24, L"Spawned By Script", 0xFFFFFFFF},
        {25, L"Static", 0xFFFFFFFF},
        {26, L"Creature Emitter Name", 0xFFFFFFFF},
        {28, L"Creature Emitter Path Mode", 0xFFFFFFFF},
        {29, L"Add Path", 193},
        {30, L"Move Path", 311},
        {31, L"Select Path", 58},
    };
    for (const SControl& c : kControls)
    {
        CGui_Button* b = Button(c.dwID);
        // Stops the test here, since the lines below go through the pointer.
        ASSERT_NE(b, nullptr) << c.dwID;
        EXPECT_STREQ(b->GetText().Get(), c.lpCaption) << c.dwID;
        // Checks the icon number the button stores; the drawn picture is checked separately, so a
        // right number with a wrong picture still fails.
        EXPECT_EQ(b->GetIcon(), c.dwIcon) << c.dwID;
        // On screen: the cell of the table, none for titles and plain
        // buttons, the released check box for the toggles.
        const int iDrawn = c.dwID >= 22 && c.dwID <= 25 ? 117 : c.dwIcon == 0xFFFFFFFF ? -1 : int(c.dwIcon);
        // For example, id 2 must show cell 311, id 24 the check box cell 117 although it has no
        // icon of its own, and id 14 nothing. "Remove Edge" uses cell 0, so "nothing" has to be
        // -1.
        EXPECT_EQ(DrawnIcon(b), iDrawn) << c.dwID;
    }
    EXPECT_EQ(Packed(lpPage->GetBackColor()), 0xBEBEBEu);
    for (unsigned long dwID = 22; dwID <= 25; ++dwID)
    {
        EXPECT_EQ(Button(dwID)->GetCheckBoxActive(), 1) << dwID;
        EXPECT_EQ(Packed(Button(dwID)->GetTextColor()), 0u) << dwID;
        EXPECT_EQ(Packed(Button(dwID)->GetBackColor()), 0xDFD0B5u) << dwID;
    }
    CGui_Slider* lpSlider = dynamic_cast<CGui_Slider*>(lpPage->GetControl(6));
    // The cast gives null for a missing control and for one of another class, so this covers both.
    ASSERT_NE(lpSlider, nullptr);
    // The range is in hundredths of the snap distance: 50 to 500 stands for 0.5 to 5.0, as the
    // slider test confirms.
    EXPECT_EQ(lpSlider->GetMin(), 50);
    EXPECT_EQ(lpSlider->GetMax(), 500);
    EXPECT_EQ(lpSlider->GetDataUpper(), 500);
    ASSERT_NE(NameEdit(), nullptr);
    EXPECT_EQ(NameEdit()->GetMaxStringLength(), 30u);
    EXPECT_EQ(Packed(NameEdit()->GetTextColor()), 0u);
    EXPECT_EQ(Packed(NameEdit()->GetBackColor()), 0xE1E1E1u);
    CGui_Grid* g = s->GetCreaturesGrid();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->GetNumColumns(), 2u);
    EXPECT_STREQ(g->GetColumnTitle(0), L"id");
    EXPECT_STREQ(g->GetColumnTitle(1), L"creature");
    EXPECT_EQ(g->GetColumn(0)->dwIcon, 131u);
    EXPECT_EQ(g->GetColumn(1)->dwIcon, 132u);
    // The column titles' cells drawn in the header, each within its column.
    EXPECT_EQ(DrawnIcon(g, 0, 60, 30), 131);
    // The second title is searched from x = 60, where the first column ends; the widths that these
    // strips rely on are checked next.
    EXPECT_EQ(DrawnIcon(g, 60, 520, 30), 132);
    EXPECT_EQ(g->GetColumn(0)->dwWidth, 60u);
    EXPECT_EQ(g->GetColumn(1)->dwWidth, 520u);
    EXPECT_EQ(Packed(g->GetTextColor()), 0u);
    EXPECT_EQ(Packed(g->GetBackColor()), 0xFFFFFFu);
    // The layout: rows 26 apart from y = 2, 24 high.
    struct SRect
    {
        unsigned long dwID;
        int x, y, w;
    } kRects[] = {{0, 5, 2, 356},      {1, 5, 28, 116},   {2, 125, 28, 116},   {3, 245, 28, 116},
                  {5, 5, 80, 177},     {6, 184, 80, 177}, {7, 5, 106, 356},    {12, 5, 210, 116},
                  {13, 127, 210, 234}, {15, 5, 262, 356}, {19, 245, 314, 116}, {22, 5, 392, 177},
                  {25, 184, 418, 177}, {27, 5, 470, 356}, {31, 245, 522, 116}};
    // Row n lies at y = 2 + 26n, so 80 is row 3 and 522 is row 20. Three-column rows step by 120
    // (116 wide, gap 4), two-column rows are 177 wide with a gap of 2, and all of them end at x =
    // 361 like the full-width rows.
    for (const SRect& r : kRects)
    {
        CGui_Window* c = lpPage->GetControl(r.dwID);
        ASSERT_NE(c, nullptr) << r.dwID;
        EXPECT_EQ(c->GetX(), r.x) << r.dwID;
        EXPECT_EQ(c->GetY(), r.y) << r.dwID;
        EXPECT_EQ(c->GetWidth(), r.w) << r.dwID;
        EXPECT_EQ(c->GetHeight(), 24) << r.dwID;
    }
    // Control 32 starts 4 to the right of the button block and takes the remaining width: 365 +
    // (width - 367) leaves a margin of 2 at the page's right edge.
    EXPECT_EQ(lpPage->GetControl(32)->GetX(), 365);
    EXPECT_EQ(lpPage->GetControl(32)->GetWidth(), lpPage->GetWidth() - 367);
    // Answers: size and clicks 1, changes and others 0.
    EXPECT_EQ(Page(WM_SIZE, 0), Res_Ok);
    // 999 is none of the ids checked above, so the answers here follow from the kind of message
    // and not from a particular control.
    EXPECT_EQ(Page(WM_USER + 100, 999), Res_Ok);
    EXPECT_EQ(Page(WM_USER + 106, 999), Res_Error);
    EXPECT_EQ(Page(WM_USER + 101, 1), Res_Error);
    EXPECT_EQ(s->MessageLoop_Creatures(nullptr, WM_USER + 100, 1, 0), Res_Error) << "no toolkit window";
}

TEST_F(SAITab, ModeButtonsByRealClicksHighlightAndClearAsTheirFlagSays)
{
    // The order matters: a button's index in this list is the edit mode its click must set. Id 9,
    // for instance, stands at index 3 and must give mode 3. A new mode has to be inserted at its
    // own value.
    const unsigned long kButtons[] = {1, 2, 3, 9, 10, 12, 17, 18, 19, 20, 29, 30, 31};
    for (unsigned long m = 0; m < 13; ++m)
    {
        ClickControl(kButtons[m]);
        // All 13 buttons are looked at after each click, so a highlight left behind on the
        // previous button fails as well as a missing one on the new button.
        EXPECT_EQ(e->GetAIEditMode(), m) << kButtons[m];
        for (unsigned long k = 0; k < 13; ++k)
            EXPECT_EQ(Button(kButtons[k])->GetRender(), k == m ? 0x1007901u : 0x1000001u) << m << " " << k;
    }
    // An emitter selected in "Select Creature Emitter": "Add Path" keeps it,
    // "Add Creature Emitter" clears it.
    const CMath_Vector3 g = Ground(400, 300);
    // The emitter is added directly, without the mouse, so that the selection is the first thing
    // here that depends on a press in the view.
    ASSERT_EQ(e->AddCreatureEmitter(g, s->GetCreatureFile(), 0), Res_Ok);
    ClickControl(20);
    const POINT p = Screen(g);
    Press(p.x, p.y);
    // The index of the one emitter is 0, which is a valid selection and differs from E::None.
    // Without this assertion, "kept" and "cleared" could be judged with nothing selected.
    ASSERT_EQ(e->GetSelectedCreatureEmitter(), 0u);
    ClickControl(29);
    EXPECT_EQ(e->GetAIEditMode(), E::Mode_AddPath);
    EXPECT_EQ(e->GetSelectedCreatureEmitter(), 0u) << "kept";
    ClickControl(17);
    EXPECT_EQ(e->GetSelectedCreatureEmitter(), E::None) << "cleared";
}

TEST_F(SAITab, SliderFlagsAndNameReachOnlyASelectedEmitter)
{
    CGui_Slider* lpSlider = dynamic_cast<CGui_Slider*>(lpPage->GetControl(6));
    // Both ends of the range and a value between them; 275 must give a distance of 2.75.
    for (int v : {50, 500, 275})
    {
        lpSlider->SetDataUpper(v);
        // Res_Error is the handler's ordinary answer to a change message, even though the new
        // distance is taken over, as the next check shows.
        EXPECT_EQ(Page(WM_USER + 106, 6), Res_Error);
        EXPECT_FLOAT_EQ(e->GetEdgeSnapDistance(), v * 0.01f) << v;
    }
    // No emitter selected: the toggles and the edit change nothing, the
    // edit is emptied.
    const CMath_Vector3 g = Ground(400, 300);
    ASSERT_EQ(e->AddCreatureEmitter(g, s->GetCreatureFile(), 0), Res_Ok);
    // An emitter exists but is not selected. The click must leave its flags at 0 and must also not
    // leave the button itself pressed.
    ClickControl(22);
    EXPECT_EQ(Emitter(0)->dwFlags, 0u);
    EXPECT_EQ(Button(22)->GetPressed(), 0);
    NameEdit()->SetText(L"nobody");
    Page(WM_USER + 106, 27);
    EXPECT_STREQ(NameEdit()->GetText(), L"");
    EXPECT_STREQ(Emitter(0)->GetName(), L"");
    // Selected: real clicks set and clear the bits, the typed name with Enter
    // is kept, and selecting shows the flags and the name.
    ClickControl(20);
    const POINT p = Screen(g);
    Press(p.x, p.y);
    ASSERT_EQ(e->GetSelectedCreatureEmitter(), 0u);
    // Indexed by button: id 22 + i stands for kBits[i]. "Unique" is the first one and so has bit
    // 0x2.
    const unsigned long kBits[] = {0x2, 0x4, 0x8, 0x10};
    for (unsigned long i = 0; i < 4; ++i)
    {
        ClickControl(22 + i);
        // "Unique" stays on while the other three are tried, which proves that a toggle changes
        // its own bit alone. At i = 2 the flags must be 0x8 | 0x2 = 0xA.
        EXPECT_EQ(Emitter(0)->dwFlags, kBits[i] | (i ? 0x2u : 0u)) << i;
        if (i)
            ClickControl(22 + i); // off again
    }
    EXPECT_EQ(Emitter(0)->dwFlags, 0x2u);
    ClickControl(27);
    // The two parts end up joined by an underscore, as the name checked below shows.
    TypeName(L"guard", L"1");
    guitest::Tap(VK_RETURN);
    guitest::PumpIdle(30);
    EXPECT_STREQ(Emitter(0)->GetName(), L"guard_1");
    EXPECT_STREQ(NameEdit()->GetText(), L"guard_1");
    ClickControl(17); // clears the selection; the page shows no flags
    Press(10, 10);    // a press in "Add Creature Emitter" refreshes them
    EXPECT_EQ(Button(22)->GetPressed(), 0);
    // The page showed no flags just before, so a pressed "Unique" after this selection must come
    // from the emitter's own flags (0x2) and not from an old state of the button.
    ClickControl(20);
    Press(p.x, p.y);
    EXPECT_EQ(Button(22)->GetPressed(), 1);
    EXPECT_EQ(Button(23)->GetPressed(), 0);
    EXPECT_STREQ(NameEdit()->GetText(), L"guard_1");
}

TEST_F(SAITab, TheCreatureFileDialogKeepsFilesInsideTheRootRelative)
{
    const std::wstring kRoot = Cwd();
    const std::wstring kMarker = L"gamedata\\kyr\\creatures\\-.creature";
    // The sample file must be there before the dialog is asked to open it; otherwise a failure
    // would say nothing about how paths are shortened.
    ASSERT_TRUE(FileExists(kMarker));
    // The dialog is answered with an absolute path, while the stored name must have lost the root
    // and its backslash. The click is passed in as a callback because it does not return until the
    // open dialog has been answered.
    plugintest::AnswerFileDialog(kRoot + L"\\" + kMarker, [&] { ClickControl(13); });
    EXPECT_STREQ(s->GetCreatureFile(), kMarker.c_str());
    EXPECT_STREQ(Button(13)->GetText().Get(), kMarker.c_str());
    // Outside the root: the dialog's refusal box, nothing changes.
    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    // GetTempPathW ends its result with a backslash, so the file name is appended directly.
    const std::wstring kOutside = std::wstring(szTemp) + L"ai_tab_outside.creature";
    // A real copy of a creature file, so that the refusal is due to its place and not to a missing
    // file.
    WriteBytes(kOutside, ReadBytes(kMarker));
    std::wstring kBox;
    plugintest::AnswerFileDialog(kOutside, [&] {
        // One click brings up two windows here, the file dialog and then the error box, so both
        // answers have to be arranged around the same click.
        WithAnswer([&] { guitest::AnswerMessageBox(L"Error", IDOK, &kBox); }, [&] { ClickControl(13); });
    });
    DeleteFileW(kOutside.c_str());
    EXPECT_NE(kBox.find(L"root folder"), std::wstring::npos) << "the refusal";
    EXPECT_STREQ(s->GetCreatureFile(), kMarker.c_str());
    // Cancelled: nothing changes; the working folder is the root again.
    plugintest::AnswerFileDialog(L"", [&] { ClickControl(13); });
    EXPECT_STREQ(s->GetCreatureFile(), kMarker.c_str());
    // A file dialog can change the working folder of the process, and the relative names used
    // throughout these tests depend on it.
    EXPECT_EQ(Cwd(), kRoot);
}

// ---------------------------------------------------------------------------
// Node placement

namespace
{
// Sector (1, 0): x 48 ... 96, z 0 ... 48; grid points 16 ... 32 by 0 ... 16.
void SetHeights(CPluginSystem* s, unsigned long x0, unsigned long x1, unsigned long z0, unsigned long z1,
                float (*fHeight)(unsigned long, unsigned long))
{
    // The bounds are inclusive, and fHeight receives grid indices, not world units: index 10 in z
    // is z = 30. It is a plain function pointer, so the lambdas passed in cannot capture anything.
    TMatrix<float>& h = s->GetWorld().GetTerrainHeights()->GetHeight();
    for (unsigned long z = z0; z <= z1; ++z)
        for (unsigned long x = x0; x <= x1; ++x)
            *h.GetData(x, z) = fHeight(x, z);
}

// Sector (1, 0) without the level's entities (the sample level's objects
// stand on its ground, above the flattened heights).
void EmptySector(CPluginSystem* s)
{
    // One cell for each sector of a 3 by 2 map; the single 1 marks the sector to be emptied.
    TMatrix<int> kMarked;
    kMarked.Create(3, 2);
    for (unsigned long y = 0; y < 2; ++y)
        for (unsigned long x = 0; x < 3; ++x)
            *kMarked.GetData(x, y) = x == 1 && y == 0 ? 1 : 0;
    s->GetWorld().GetLevelEditor()->EvictAllSectorsFromSpecifiedSectors(&kMarked);
}

// The 288 candidate points of sector (1, 0).
std::vector<std::pair<float, float>> Candidates()
{
    // Two square grids of step 4, the second shifted by 2 in both directions: 2 * 12 * 12 = 288
    // points, with x from 48 to 94 and z from 0 to 46. These values are exact as floats, so the
    // tests can look points up by equality.
    std::vector<std::pair<float, float>> k;
    for (int d = 0; d < 4; d += 2)
        for (int i = 0; i <= 44; i += 4)
            for (int j = 0; j <= 44; j += 4)
                k.push_back({48.0f + i + d, 0.0f + j + d});
    return k;
}
} // namespace

TEST_F(SAITab, NodePlacementFillsAFlatOpenSectorOnceByTheMenu)
{
    LevelChanged(); // heights and entities
    SetHeights(s, 16, 32, 0, 16, [](unsigned long, unsigned long) { return 2.0f; });
    EmptySector(s);
    // The middle of the sector: 48 + 24 in x and 24 in z. The spot aimed at decides which sectors
    // are filled.
    Aim(CMath_Vector3(72.0f, 2.0f, 24.0f));
    // This run goes through the button and its menu; the later ones call AddNodesToCurrentSectors
    // directly.
    WithAnswer([] { guitest::AnswerMenu(1); }, [&] { ClickControl(7); });
    ASSERT_EQ(ai->GetNumVertices(), 288u);
    // A set, so that the check does not depend on the order in which nodes are added.
    std::set<std::pair<float, float>> kWanted;
    for (const auto& c : Candidates())
        kWanted.insert(c);
    for (unsigned long i = 0; i < 288; ++i)
    {
        const CMath_Vector3 p = NodeAt(i);
        EXPECT_EQ(kWanted.count({p.x, p.z}), 1u) << p.x << " " << p.z;
        // Nodes lie 0.05 above the ground, which was set to 2.0.
        EXPECT_NEAR(p.y, 2.05f, 1e-4f);
    }
    EXPECT_GT(ai->GetNeighbourLists()[0]->dwCount, 0u) << "linked to its neighbours";
    s->AddNodesToCurrentSectors();
    EXPECT_EQ(ai->GetNumVertices(), 288u) << "a second run adds none";
    // The camera off the map: nothing.
    ai->GetNodes().DeleteAll();
    // The neighbour lists go together with the nodes they belong to. Starting from zero also makes
    // the last count show what this run adds, instead of the 288 left from before.
    ai->GetNeighbourLists().DeleteAll();
    Aim(CMath_Vector3(-60.0f, 0.0f, 24.0f));
    s->AddNodesToCurrentSectors();
    EXPECT_EQ(ai->GetNumVertices(), 0u);
}

TEST_F(SAITab, NodePlacementLeavesBuildingsSlopesAndLowGroundEmpty)
{
    LevelChanged(); // heights and a building
    // The whole sector is made flat first; the two calls after it overwrite parts of it, so their
    // order matters.
    SetHeights(s, 16, 32, 0, 16, [](unsigned long, unsigned long) { return 2.0f; });
    // Low ground west of x = 57, a slope of 45 degrees north of z = 30.
    SetHeights(s, 16, 19, 0, 16, [](unsigned long, unsigned long) { return -1.0f; });
    // Grid points are 3 units apart and the height grows by 3 with each, hence 45 degrees: index
    // 10 is at height 2, 11 at 5 and 16 at 20. Starting at x index 20 keeps the low strip level.
    SetHeights(s, 20, 32, 10, 16, [](unsigned long, unsigned long z) { return 2.0f + 3.0f * (z - 10); });
    // A building (the sample prop) on the flat part.
    CKyr_LevelEditor* le = s->GetWorld().GetLevelEditor();
    ASSERT_EQ(le->LoadCompositeEntity(L"entities\\prop.entity"), Res_Ok);
    CMath_VectorSpace vs;
    vs.Reset();
    vs.kPosition = CMath_Vector3(78.0f, 2.0f, 14.0f);
    le->AddCompositeEntity(vs, 0);
    std::vector<std::pair<float, float>> kCovered;
    for (const auto& c : Candidates())
    {
        // The world itself is asked which points the prop covers, by a ray straight down from y =
        // 80, well above the highest ground of 20. The test therefore needs no size for the prop.
        CKyr_World::SRaycastInfo k;
        s->GetWorld().Raycast(CMath_Vector3(c.first, 80.0f, c.second), CMath_Vector3(0, -1, 0), k,
                              CKyr_World::Raycast_NoDynamic);
        if (k.iKind == CKyr_World::Kind_StaticEntity)
            kCovered.push_back(c);
    }
    // With no covered points the loop over them below would pass without checking anything.
    ASSERT_FALSE(kCovered.empty()) << "the prop covers some points";
    Aim(CMath_Vector3(72.0f, 2.0f, 24.0f));
    s->AddNodesToCurrentSectors();
    std::set<std::pair<float, float>> kNodes;
    for (unsigned long i = 0; i < ai->GetNumVertices(); ++i)
        kNodes.insert({NodeAt(i).x, NodeAt(i).z});
    for (const auto& c : kCovered)
        EXPECT_EQ(kNodes.count(c), 0u) << "under the building " << c.first << " " << c.second;
    unsigned long dwOpen = 0;
    for (const auto& c : Candidates())
    {
        // The low strip ends at x = 57, but the ground climbs from -1 to 2 up to x = 60, so that
        // part must stay empty too. Points exactly on x = 60 or z = 30 are borders and are neither
        // required nor forbidden.
        const bool bLow = c.first<60.0f, bSlope = c.second> 30.0f;
        const bool bCovered = std::find(kCovered.begin(), kCovered.end(), c) != kCovered.end();
        if (bLow || bSlope)
            EXPECT_EQ(kNodes.count(c), 0u) << (bLow ? "low " : "slope ") << c.first << " " << c.second;
        else if (!bCovered && c.first > 60.5f && c.second < 29.5f)
        {
            EXPECT_EQ(kNodes.count(c), 1u) << "open " << c.first << " " << c.second;
            ++dwOpen;
        }
    }
    // Guards against a run that places too little. The open area has 64 + 63 = 127 candidates
    // before those under the prop are taken out.
    EXPECT_GT(dwOpen, 50u);
}

// ---------------------------------------------------------------------------
// The creature table

namespace
{
// A scratch working folder with a gamedata tree of its own: two creatures
// of known level and type (one of type 9), one that cannot be read (held
// open without sharing), and a file of another kind.
struct SCreatureTree
{
    // kFolder is built from kRoot, which works because the members are initialised in the order of
    // their declaration; kRoot has to stay first.
    explicit SCreatureTree(const std::wstring& kName) : kRoot(Cwd()), kFolder(kRoot + L"\\tests\\" + kName)
    {
        // This name is relative to the old working folder, so the text has to be read before the
        // folder is switched at the end.
        const std::wstring kText = ReadWide(L"gamedata\\kyr\\creatures\\moesmin_a.creature");
        // Clears what an interrupted earlier run may have left behind.
        RemoveTree(kFolder);
        CreateDirectoryW((kRoot + L"\\tests").c_str(), nullptr);
        // Parents come before children, since CreateDirectoryW makes one level at a time.
        for (const wchar_t* lpSub : {L"", L"\\gamedata", L"\\gamedata\\kyr", L"\\gamedata\\kyr\\sub"})
            CreateDirectoryW((kFolder + lpSub).c_str(), nullptr);
        WriteWideFile(kFolder + L"\\gamedata\\kyr\\one_t.creature", WithLevelAndType(kText, 7, 2));
        WriteWideFile(kFolder + L"\\gamedata\\kyr\\sub\\two_t.creature", WithLevelAndType(kText, 3, 9));
        // The content is a valid creature; it is the lock taken below that makes the file
        // unreadable. It must be written before it is locked.
        WriteWideFile(kFolder + L"\\gamedata\\kyr\\sub\\broken_t.creature", kText);
        WriteWideFile(kFolder + L"\\gamedata\\kyr\\notes.txt", L"not a creature");
        hLocked = CreateFileW((kFolder + L"\\gamedata\\kyr\\sub\\broken_t.creature").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
        SetCurrentDirectoryW(kFolder.c_str());
    }
    // The order is needed: Windows does not remove a folder that is the working folder, nor a file
    // held open without sharing, so both are released before the tree is deleted.
    ~SCreatureTree()
    {
        SetCurrentDirectoryW(kRoot.c_str());
        if (hLocked != INVALID_HANDLE_VALUE)
            CloseHandle(hLocked);
        RemoveTree(kFolder);
    }
    std::wstring kRoot, kFolder;
    // CreateFileW reports failure with this value and not with null, so the destructor and the
    // test compare against it.
    HANDLE hLocked = INVALID_HANDLE_VALUE;
};
} // namespace

TEST_F(SAITab, CreatureTableForTheHostsReader)
{
    // Kept outside the inner block because the scratch tree, with the sheet written into it, is
    // deleted when the block ends.
    std::vector<unsigned char> kSheet;
    std::vector<std::wstring> kList;
    {
        SCreatureTree t(L"ai_creature_table");
        // Without the lock the broken file would be read like the others and its row would not be
        // empty.
        ASSERT_NE(t.hLocked, INVALID_HANDLE_VALUE);
        ClickControl(15); // "Refresh Data"
        kList = s->GetCreatureList();
        kSheet = ReadBytes(L"creatures.xls");
        EXPECT_EQ(Cwd(), t.kFolder) << "the walk keeps the working folder";
    }
    const std::vector<std::wstring> kWanted = {L"gamedata\\kyr\\one_t.creature",
                                               L"gamedata\\kyr\\sub\\broken_t.creature",
                                               L"gamedata\\kyr\\sub\\two_t.creature"};
    // The order of the folder walk is not fixed, so a sorted copy is compared with the wanted
    // names, while kList keeps the walk order for the grid and the sheet. The text file must be
    // missing from it.
    std::vector<std::wstring> kSorted = kList;
    std::sort(kSorted.begin(), kSorted.end());
    ASSERT_EQ(kSorted, kWanted);
    CGui_Grid* g = s->GetCreaturesGrid();
    ASSERT_EQ(g->GetNumRows(), 3u);
    for (unsigned long r = 0; r < 3; ++r)
    {
        EXPECT_STREQ(g->GetCell(0, r), std::to_wstring(r).c_str());
        EXPECT_STREQ(g->GetCell(1, r), kList[r].c_str()) << "walk order";
    }
    ASSERT_FALSE(kSheet.empty());
    // The rows the host's reader must find ("*": any whole number).
    std::wstring kExpected = L"Creature\tLevel\tType\tHealth\tFaith\tStrength\tDexterity\tVitality\tIntelligence\t"
                             L"Charisma\tAI Group\n";
    // Each row has 11 cells. The unreadable file keeps its name and gets ten empty ones; type 2
    // must read "elemental", and type 9, which has no name, "?".
    for (const std::wstring& k : kList)
        if (k.find(L"broken") != std::wstring::npos)
            kExpected += k + L"\t\t\t\t\t\t\t\t\t\t\n";
        else
            kExpected += k + (k.find(L"one") != std::wstring::npos ? L"\t7\telemental" : L"\t3\t?") +
                         L"\t*\t*\t12\t10\t11\t6\t5\t1\n";
    // The working folder is the original root again here, so both files outlive the scratch tree
    // and can be read after the test.
    CreateDirectoryW(L"tests\\spreadsheet", nullptr);
    // The first call measures and the second converts. The length is passed explicitly, so no
    // terminating null is counted or written.
    const int n = WideCharToMultiByte(CP_UTF8, 0, kExpected.c_str(), static_cast<int>(kExpected.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::vector<unsigned char> kUtf8(static_cast<size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, kExpected.c_str(), static_cast<int>(kExpected.size()),
                        reinterpret_cast<char*>(kUtf8.data()), n, nullptr, nullptr);
    WriteBytes(L"tests\\spreadsheet\\creatures_expected.txt", kUtf8);
    WriteBytes(L"tests\\spreadsheet\\creatures.xls", kSheet);
}

TEST_F(SAITab, DeepFoldersAreListedWhole)
{
    SCreatureTree t(L"ai_creature_deep");
    std::wstring kPath = L"\\\\?\\" + t.kFolder + L"\\gamedata";
    std::wstring kRelative = L"gamedata";
    for (int i = 0; i < 100; ++i)
    {
        const std::wstring kName = L"d" + std::to_wstring(i);
        kPath += L"\\" + kName;
        kRelative += L"\\" + kName;
        CreateDirectoryW(kPath.c_str(), nullptr);
    }
    // Makes the file name long as well: the folders come to 8 + 10 * 3 + 90 * 4 = 398 characters,
    // so there are 300 - 98 + 20 = 222 letters. With the extension that is 231, still under the
    // 255 allowed for one name, and the relative path reaches 630.
    const std::wstring kFile = std::wstring(300 - kRelative.size() % 300 + 20, L'n') + L".creature";
    WriteBytes(kPath + L"\\" + kFile, ReadBytes(t.kFolder + L"\\gamedata\\kyr\\one_t.creature"));
    ASSERT_EQ(s->RefreshGrid_AI(), Res_Ok);
    EXPECT_EQ(Cwd(), t.kFolder);
    const std::vector<std::wstring>& k = s->GetCreatureList();
    // The three creatures of the scratch tree and the deep one.
    EXPECT_EQ(k.size(), 4u);
    EXPECT_NE(std::find(k.begin(), k.end(), kRelative + L"\\" + kFile), k.end());
    EXPECT_TRUE(FileExists(L"creatures.xls"));
    // Remove the deep folders before the tree goes.
    for (int i = 0; i < 101; ++i)
    {
        // Works from the innermost folder outwards, because RemoveDirectoryW takes empty folders
        // only. The file goes in the first pass. The last pass reaches "gamedata", which still
        // holds "kyr" and therefore stays for the destructor.
        DeleteFileW((kPath + L"\\" + kFile).c_str());
        RemoveDirectoryW(kPath.c_str());
        kPath.erase(kPath.rfind(L'\\'));
    }
}

TEST_F(SAITab, FuzzedCreatureFilesEachGetARow)
{
    SCreatureTree t(L"ai_creature_fuzz");
    const std::vector<unsigned char> kSeed = ReadBytes(L"gamedata\\kyr\\one_t.creature");
    // A fixed start value gives the same twelve files in each run, so a failure can be repeated.
    unsigned int uState = 20261219;
    // A linear congruential generator: the unsigned product wraps at 32 bits by definition, and
    // the lowest 8 bits, the least random ones, are shifted out. The comma returns the shifted
    // value, not the state.
    auto Next = [&uState]() { return uState = uState * 1103515245u + 12345u, (uState >> 8) & 0xFFFFFF; };
    for (int f = 0; f < 12; ++f)
    {
        std::vector<unsigned char> k = kSeed;
        const unsigned int n = 1 + Next() % 40;
        // Between 1 and 40 edits. A cut at position 0 empties the file, and the loop must then
        // stop, since the next line would divide by a size of zero.
        for (unsigned int i = 0; i < n && !k.empty(); ++i)
        {
            const size_t at = Next() % k.size();
            // The edits are an overwritten byte, a cut of everything from this position on, and an
            // inserted byte. The last two can also shift the UTF-16 pairs by one byte.
            switch (Next() % 3)
            {
                case 0: k[at] = static_cast<unsigned char>(Next()); break;
                case 1: k.erase(k.begin() + static_cast<long>(at), k.end()); break;
                default: k.insert(k.begin() + static_cast<long>(at), static_cast<unsigned char>(Next())); break;
            }
        }
        WriteBytes(L"gamedata\\kyr\\fuzz_" + std::to_wstring(f) + L".creature", k);
    }
    ASSERT_EQ(s->RefreshGrid_AI(), Res_Ok);
    // The 3 files of the tree plus 12 damaged ones: a file that cannot be understood must still be
    // listed and keep its row.
    EXPECT_EQ(s->GetCreatureList().size(), 15u);
    EXPECT_EQ(s->GetCreaturesGrid()->GetNumRows(), 15u);
    EXPECT_GT(ReadBytes(L"creatures.xls").size(), 0u);
}
