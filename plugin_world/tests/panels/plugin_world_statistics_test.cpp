// The statistics panel: its lines computed for chosen counts (texts,
// fractions, colour schemes, the sector classes adding up, an empty map),
// and the panel built on a test window of a booted plug-in, its bars read
// back from the screen, its material rows counting the terrain's layers and
// its item, plant and ore rows the basic item templates.
#include "plugin_world_panels_support.h"

#include "core_gui_button.h"
#include "core_gui_progress.h"
#include "plugin_world_statistics.h"
#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_rules.h"

using namespace panelstest;
using namespace worldstatistics;

namespace
{
// The pointer leads into the caller's vector, so it is good only while that vector lives
// unchanged. An id with no line gives null, which the chosen-count table checks for before it
// reads the line.
const SLine* FindLine(const std::vector<SLine>& k, unsigned long dwID)
{
    for (const SLine& l : k)
        if (l.dwID == dwID)
            return &l;
    return nullptr;
}

// Both count vectors hold one entry per sector, all zero, so a case sets just the sectors it cares
// about by flat index. A side of 0 gives empty vectors, which is how the empty map further down is
// made.
SSources Map(unsigned long w, unsigned long h)
{
    SSources s;
    s.W = w;
    s.H = h;
    s.kEntityCounts.assign(w * h, 0);
    s.kMaterialCounts.assign(w * h, 0);
    return s;
}
} // namespace

TEST(StatisticsPanel, LinesForChosenCounts)
{
    SSources s = Map(4, 4);
    s.dwFinishedSectors = 3;
    // One sector on each side of the class limits: 200 entities is overloaded, 100 is still
    // heavily loaded, 99 is already optimized. With the 13 untouched sectors the classes hold 1, 1
    // and 14, adding up to 16. The material counts 5, 4 and 3 split the same way.
    s.kEntityCounts[0] = 200, s.kEntityCounts[1] = 100, s.kEntityCounts[2] = 99;
    s.kMaterialCounts[0] = 5, s.kMaterialCounts[1] = 4, s.kMaterialCounts[2] = 3;
    // Chosen to land on limits: 25 of 50 regions is exactly 0.5, 5 of 20 plants exactly 0.25, and
    // 151 NPCs pass their goal of 150, so the fraction has to be cut to 1 while the text keeps
    // 151.
    s.dwRegions = 25, s.dwPlants = 5, s.dwNPCs = 151, s.dwAmbients = 7, s.dwItems = 12, s.dwOres = 1;
    const std::vector<SLine> k = ComputeLines(s);
    ASSERT_EQ(k.size(), 18u);
    std::vector<unsigned long> kIDs;
    for (const SLine& l : k)
        kIDs.push_back(l.dwID);
    // Comparing whole vectors pins the order as well as the ids. The numbering has gaps at 7, 14
    // and 18, so an id can't be used as an index into the lines.
    EXPECT_EQ(kIDs, (std::vector<unsigned long>{1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 15, 16, 17, 19, 20, 21}));
    // Rows 4, 9 and 13 expect counts of 2, 39 and 1 although this case sets no source for them; if
    // those counts change, the table must follow. Rows 15 to 17 rate the entity counts and 19 to
    // 21 the material counts, under the same three texts.
    struct SExpect
    {
        unsigned long dwID;
        const wchar_t* lpText;
        float f;
        unsigned long dwColor;
    } kExpect[] = {
        {1, L"Sectors Finished [3/16]", 0.1875f, ColorLow},
        {2, L"NPCs Placed [151/150]", 1.0f, ColorHigh}, // the true count, a full bar
        {3, L"Creatures Set [0/75]", 0.0f, ColorLow},
        {4, L"Quests Implemented [2/120]", 0.016666668f, ColorLow},
        {5, L"Ambients Implemented [7/35]", 0.2f, ColorLow},
        {6, L"Regions Implemented [25/50]", 0.5f, ColorHigh}, // exactly 0.5: high
        {8, L"Items Implemented [12/1000]", 0.012f, ColorLow},
        {9, L"Spells Implemented [39/90]", 0.43333334f, ColorMiddle},
        {10, L"Spells Graphics Implemented [0/90]", 0.0f, ColorLow},
        {11, L"Plants Implemented [5/20]", 0.25f, ColorMiddle}, // exactly 0.25: middle
        {12, L"Ores Implemented [1/20]", 0.05f, ColorLow},
        {13, L"Maps Graphics Implemented [1/20]", 0.05f, ColorLow},
        {15, L"Overloaded Sectors [1/16]", 0.0625f, ColorHigh}, // inverse
        {16, L"Heavility Loaded Sectors [1/16]", 0.0625f, ColorHigh},
        {17, L"Optimized Sectors [14/16]", 0.875f, ColorHigh},
        {19, L"Overloaded Sectors [1/16]", 0.0625f, ColorLow}, // normal
        {20, L"Heavility Loaded Sectors [1/16]", 0.0625f, ColorLow},
        {21, L"Optimized Sectors [14/16]", 0.875f, ColorHigh},
    };
    for (const SExpect& e : kExpect)
    {
        const SLine* l = FindLine(k, e.dwID);
        // Stops the case here, since the checks below read through the pointer.
        ASSERT_NE(l, nullptr) << e.dwID;
        EXPECT_EQ(l->kText, e.lpText);
        EXPECT_FLOAT_EQ(l->fFraction, e.f) << e.dwID;
        EXPECT_EQ(l->dwColor, e.dwColor) << e.dwID;
    }

    // Overloaded at 10 %: the entity row is green, the material row red.
    SSources t = Map(5, 2);
    // Both loads sit in the same one of 10 sectors, so each overloaded row reads 1/10 and the
    // optimized rows 9/10. The same fraction 0.1 must then give opposite colours in rows 15 and
    // 19.
    t.kEntityCounts[3] = 250;
    t.kMaterialCounts[3] = 6;
    const std::vector<SLine> u = ComputeLines(t);
    EXPECT_EQ(FindLine(u, 15)->dwColor, ColorHigh);
    EXPECT_EQ(FindLine(u, 19)->dwColor, ColorLow);
    EXPECT_EQ(FindLine(u, 17)->kText, L"Optimized Sectors [9/10]");
    // The second argument turns the scheme round: 0.5 is high in the normal scheme, as the regions
    // row shows, and low here, while 0.25 stays in the middle both ways. A fraction above 1 still
    // counts as high.
    EXPECT_EQ(BarColor(0.5f, true), ColorLow);
    EXPECT_EQ(BarColor(0.25f, true), ColorMiddle);
    EXPECT_EQ(BarColor(2.0f, false), ColorHigh);

    // An empty map: no sector fraction is a number, every one reads 0.
    const std::vector<SLine> z = ComputeLines(Map(0, 7));
    // Dividing 0 by 0 in floating point gives NaN, which equals nothing, itself included, so a
    // plain comparison with 0 is enough to catch a missing guard.
    for (unsigned long id : {1ul, 15ul, 16ul, 17ul, 19ul, 20ul, 21ul})
        EXPECT_EQ(FindLine(z, id)->fFraction, 0.0f) << id;
    EXPECT_EQ(FindLine(z, 1)->kText, L"Sectors Finished [0/0]");
    EXPECT_STREQ(EstimateText(23), L"never");
    EXPECT_STREQ(EstimateText(30), L"16.2 days");
    EXPECT_STREQ(EstimateText(34), L"not enough data");
}

TEST(StatisticsPanel, BuiltOnAWindowItsBarsShowTheLines)
{
    CPanelsWorld kWorld(L"statistics_panel");
    CPluginSystem* s = kWorld.Get();
    // The window is null until InitWindow_Statistics has run, and a refresh before that must be a
    // harmless success.
    EXPECT_EQ(s->GetStatisticsWindow(), nullptr);
    EXPECT_EQ(s->RefreshStatistics(), Res_Ok) << "without a window nothing happens";
    // The size is set before the panel is built and refreshed, so the sector rows are out of 16.
    ResizeMap(s, 4, 4);
    CGui_Window* lpWindow = Host()->lpToolPage->AddWindow(78, 1, 0);
    ASSERT_NE(lpWindow, nullptr);
    SetWindowPos(Host()->lpToolPage->GetHwnd(), HWND_TOP, 0, 0, 1400, 580, SWP_SHOWWINDOW);
    lpWindow->SetPosition(0, 0, 700, 520);
    ASSERT_EQ(s->InitWindow_Statistics(lpWindow), Res_Ok);
    ASSERT_EQ(s->RefreshStatistics(), Res_Ok);
    unsigned long dwFinished = 0;
    // The expected count is taken straight from the edit info, sector by sector, so the bar is
    // checked against the world's own marks and not against the panel's sum.
    for (unsigned long y = 0; y < 4; ++y)
        for (unsigned long x = 0; x < 4; ++x)
            dwFinished += s->GetWorldEditInfo()->IsSectorMarkedForLocking(x, y) == 1 ? 1 : 0;
    // The bars carry the ids of their lines as control ids, so control 1 is the finished sectors
    // row. The cast gives null if another kind of control has that id.
    CGui_Progress* p = dynamic_cast<CGui_Progress*>(lpWindow->GetControl(1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::wstring(p->GetText()), L"Sectors Finished [" + std::to_wstring(dwFinished) + L"/16]");
    EXPECT_FLOAT_EQ(p->GetPercentage(), dwFinished / 16.0f);
    RECT r;
    GetWindowRect(p->GetHwnd(), &r);
    EXPECT_EQ(r.right - r.left, 480);
    // Id 30 is the same one EstimateText takes, so the button must show the text that function
    // gives for it.
    CGui_Button* b = dynamic_cast<CGui_Button*>(lpWindow->GetControl(30));
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->GetText().Get(), L"16.2 days");

    // The bar's pixels: the filled part in its colour, the rest in the back.
    // Read once the window shows its paint (pumped for: a loaded machine may
    // present it late).
    p->ForceRedraw();
    // The colour follows from the fraction the bar itself reports, in the normal scheme, so the
    // pixel check holds for whatever number of sectors the level has marked.
    const unsigned long dwBar = BarColor(p->GetPercentage(), false);
    const int iFilled = p->GetBarWidth();
    // The probe at x = 3 must fall inside the filled part and the one at iFilled + 3 beyond it; a
    // bar of 4 pixels or less would leave the first too near the edge.
    ASSERT_GT(iFilled, 4);
    // The result of the wait is not used. The pixels are read again below, so if the paint never
    // comes the case fails there with the colours it found.
    guitest::PumpUntil(
        [&] {
            return guitest::WindowPixel(p->GetHwnd(), 3, 17) == dwBar &&
                   guitest::WindowPixel(p->GetHwnd(), iFilled + 3, 17) == 0xDEDBB4ul;
        },
        AnswerWait);
    EXPECT_EQ(guitest::WindowPixel(p->GetHwnd(), 3, 17), dwBar);
    EXPECT_EQ(guitest::WindowPixel(p->GetHwnd(), iFilled + 3, 17), 0xDEDBB4ul);
    Host()->lpToolPage->RemoveControlByID(78);
}

TEST(StatisticsPanel, TheMaterialRowsCountTheActiveLoadedLayersOfEachSector)
{
    CPanelsWorld kWorld(L"statistics_materials");
    CPluginSystem* s = kWorld.Get();
    CKyr_Terrain* lpTerrain = kWorld.World().GetTerrain();
    CKyr_TerrainEditor* lpEditor = kWorld.World().GetTerrainEditor();
    // Sector (0, 0) gets five active layers whose materials are loaded.
    unsigned long dwAdded = 0;
    for (unsigned long k = 0; k < CKyr_Terrain::NumLayers && dwAdded < 5; ++k)
    {
        // A layer without a loaded material would not add to the sector's count, so it is passed
        // over and the search goes on until five are found.
        const CKyr_Terrain::SMaterialData* lpMaterial = lpTerrain->GetMaterialData(k);
        if (!lpMaterial || !lpMaterial->kMaterial.IsValid())
            continue;
        CKyr_Terrain::CLayerCache* lpLayer = lpTerrain->GetTextureCache(0, 0)->lpLayers[k];
        if (!lpLayer)
            lpLayer = lpTerrain->AddLayerToSector(0, 0, k);
        ASSERT_NE(lpLayer, nullptr);
        // Bit 0 marks a layer as active. It is set on layers that were already there too, since
        // those may have been inactive.
        lpLayer->dwFlags = 1;
        ++dwAdded;
    }
    ASSERT_EQ(dwAdded, 5u) << "the sample level loads five layer materials";
    // At least five, not exactly: the sector may have had other active layers of its own.
    ASSERT_GE(lpEditor->GetNumMaterialsInSector(0, 0), 5u);
    const unsigned long w = kWorld.World().GetWorldInitData()->GetNumSectorsPerMapWidth();
    const unsigned long h = kWorld.World().GetWorldInitData()->GetNumSectorsPerMapHeight();
    unsigned long m[3] = {};
    for (unsigned long y = 0; y < h; ++y)
        for (unsigned long x = 0; x < w; ++x)
        {
            const unsigned long n = lpEditor->GetNumMaterialsInSector(x, y);
            // Each sector falls into exactly one class: 5 or more materials go to m[0], exactly 4
            // to m[1], fewer to m[2]. The three therefore add up to w * h.
            ++m[n >= 5 ? 0 : n == 4 ? 1 : 2];
        }
    CGui_Window* lpWindow = Host()->lpToolPage->AddWindow(78, 1, 0);
    ASSERT_NE(lpWindow, nullptr);
    lpWindow->SetPosition(0, 0, 700, 520);
    ASSERT_EQ(s->InitWindow_Statistics(lpWindow), Res_Ok);
    ASSERT_EQ(s->RefreshStatistics(), Res_Ok);
    const std::wstring kOf = L"/" + std::to_wstring(w * h) + L"]";
    const wchar_t* const kNames[3] = {L"Overloaded Sectors [", L"Heavility Loaded Sectors [", L"Optimized Sectors ["};
    for (unsigned long i = 0; i < 3; ++i)
    {
        CGui_Progress* p = dynamic_cast<CGui_Progress*>(lpWindow->GetControl(19 + i));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::wstring(p->GetText()), kNames[i] + std::to_wstring(m[i]) + kOf);
        EXPECT_FLOAT_EQ(p->GetPercentage(), float(m[i]) / float(w * h));
    }
    // Without this the overloaded row could pass by comparing 0 with 0.
    EXPECT_GE(m[0], 1u);
    Host()->lpToolPage->RemoveControlByID(78);
}

TEST(StatisticsPanel, ItemPlantAndOreRowsCountTheBasicItemTemplates)
{
    CPanelsWorld kWorld(L"statistics_items");
    CPluginSystem* s = kWorld.Get();
    TPArray<CDataBase_ItemCategory>& kTemplates = kWorld.World().GetRules()->GetBasicItemTemplate();
    // Groups 0 to 29 are read by index below, so they must exist.
    ASSERT_GT(kTemplates.GetNumItems(), 30u);
    // One more plant: group 28 counts among the items too.
    kTemplates[28]->kVariations.Add();
    unsigned long dwItems = 0;
    // The items row sums groups 0 to 29, with the ores of group 24 and the plants of group 28
    // among them. Those two are thus counted in their own rows and again here; later groups are
    // left out.
    for (unsigned long k = 0; k < 30; ++k)
        dwItems += kTemplates[k]->GetNumVariations();
    CGui_Window* lpWindow = Host()->lpToolPage->AddWindow(78, 1, 0);
    ASSERT_NE(lpWindow, nullptr);
    lpWindow->SetPosition(0, 0, 700, 520);
    ASSERT_EQ(s->InitWindow_Statistics(lpWindow), Res_Ok);
    ASSERT_EQ(s->RefreshStatistics(), Res_Ok);
    // A missing bar turns into a text that matches no row, so the comparison fails with a readable
    // message instead of reading through null.
    auto Text = [&](unsigned long dwID) {
        CGui_Progress* p = dynamic_cast<CGui_Progress*>(lpWindow->GetControl(dwID));
        return p ? std::wstring(p->GetText()) : std::wstring(L"no bar");
    };
    EXPECT_EQ(Text(8), L"Items Implemented [" + std::to_wstring(dwItems) + L"/1000]");
    EXPECT_EQ(Text(11), L"Plants Implemented [" + std::to_wstring(kTemplates[28]->GetNumVariations()) + L"/20]");
    EXPECT_EQ(Text(12), L"Ores Implemented [" + std::to_wstring(kTemplates[24]->GetNumVariations()) + L"/20]");
    EXPECT_GE(kTemplates[28]->GetNumVariations(), 1u);
    Host()->lpToolPage->RemoveControlByID(78);
}
