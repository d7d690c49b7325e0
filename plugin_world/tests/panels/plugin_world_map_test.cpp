// The map display: the window's scrolling and the selection buttons, real
// drags over the image, the lock and camera overlays, the camera jump, the
// list menus and the object layer.
#include "plugin_world_panels_support.h"

#include "core_graphics_camera.h"
#include "core_gui_button.h"
#include "ulmex_kyr_level.h"

#include <cstdio>

using namespace panelstest;

namespace
{
Result ClickMapButton(CPluginSystem* s, unsigned long dwID)
{
    return static_cast<Result>(SendMessageW(s->GetMapPage()->GetHwnd(), WM_USER + 100, dwID, 0));
}

POINT HolderPoint(CPluginSystem* s, int x, int y);

// A mouse message to the image holder with the cursor at its pixel (x, y).
void Mouse(CPluginSystem* s, unsigned int uMessage, int x, int y);

POINT HolderPoint(CPluginSystem* s, int x, int y)
{
    POINT p = {x, y};
    ClientToScreen(s->GetMapPage()->GetControl(0)->GetHwnd(), &p);
    return p;
}
void Mouse(CPluginSystem* s, unsigned int uMessage, int x, int y)
{
    const POINT p = HolderPoint(s, x, y);
    SetCursorPos(p.x, p.y);
    SendMessageW(s->GetMapPage()->GetControl(0)->GetHwnd(), uMessage, 0, MAKELPARAM(x, y));
}

// What a case of the map display may change and a boot sets: the map's
// description and size in sectors, the sector selection, the map window's
// scroll, the layer and the buttons' captions, the camera, the sectors'
// zones, and the map image (drawn again, read at a grid of points).
struct SMapState
{
    std::vector<std::wstring> kLines;
    std::vector<double> kNumbers;
    bool operator==(const SMapState& o) const { return kLines == o.kLines && kNumbers == o.kNumbers; }

    static SMapState Of(CPanelsWorld& w)
    {
        SMapState k;
        CKyr_WorldInitData* d = w.World().GetWorldInitData();
        k.kNumbers = {double(d->GetMapWidth()), double(d->GetMapHeight()), double(d->GetSectorWidth()),
                      double(d->GetSectorHeight()), double(d->GetSquareSize()), double(d->GetLookupsPerSquare()),
                      double(w->dwNumSectorsX), double(w->dwNumSectorsY), double(w->dwMapScrollX),
                      double(w->dwMapScrollY), double(w->dwMapLayer)};
        TMatrix<int>* s = w->GetSectorSelection();
        k.kNumbers.insert(k.kNumbers.end(),
                          {double(s->GetWidth()), double(s->GetHeight()), double(CountSelected(w.Get()))});
        CGraphics_Camera* c = w.World().GetCamera();
        for (const CMath_Vector3& v : {c->GetPosition(), c->GetFront()})
            k.kNumbers.insert(k.kNumbers.end(), {double(v.x), double(v.y), double(v.z)});
        CKyr_EnvironmentEditor* e = w.World().GetEnvironmentEditor();
        for (unsigned long r = 0; r < e->GetNumRows(); ++r)
            for (unsigned long x = 0; x < e->GetNumColumns(); ++x)
                k.kNumbers.push_back(double(e->GetSectorZone(x, r)));
        for (unsigned long i = 0; i < 32; ++i)
            if (CGui_Button* b = w->GetMapPage()->GetButton(i))
                k.kLines.push_back(std::to_wstring(i) + L" " + b->GetText().Get());
        w->RefreshMap(w->GetMapPage(), -1);
        for (int y = 4; y < 512; y += 36)
            for (int x = 4; x < 512; x += 36)
                k.kNumbers.push_back(double(BitmapPixel(w->MapImage, x, y)));
        return k;
    }
};

// One booted plug-in serves the suite's cases. Each case starts as a boot
// leaves the map display: the level copy's map description read again, the
// size in sectors, an empty selection, the scroll, the layer, the captions,
// the camera (all of it) and the zones as the boot left them; the state a case may
// change (SMapState) is then compared with the boot's, and a case that finds
// it different gets a boot of its own.
class WorldMap : public worldtest::TSharedBootSuite<WorldMap, CPanelsWorld>
{
public:
    static const char* Name() { return "WorldMap"; }
    static CPanelsWorld* Boot() { return new CPanelsWorld(L"map_shared", CPluginSystem::Tab_Map); }
    static void Booted(CPanelsWorld& w)
    {
        dwSectorsX = w->dwNumSectorsX;
        dwSectorsY = w->dwNumSectorsY;
        dwScrollX = w->dwMapScrollX;
        dwScrollY = w->dwMapScrollY;
        dwLayer = w->dwMapLayer;
        kCaptions.clear();
        for (unsigned long i = 0; i < 32; ++i)
            if (CGui_Button* b = w->GetMapPage()->GetButton(i))
                kCaptions.push_back({i, b->GetText().Get()});
        kCamera = *w.World().GetCamera();
        CKyr_EnvironmentEditor* e = w.World().GetEnvironmentEditor();
        kZones.clear();
        for (unsigned long r = 0; r < e->GetNumRows(); ++r)
            for (unsigned long x = 0; x < e->GetNumColumns(); ++x)
                kZones.push_back(e->GetSectorZone(x, r));
        kBooted = SMapState::Of(w);
    }
    static bool PutBack(CPanelsWorld& w)
    {
        if (w.World().GetWorldInitData()->LoadFromFile(w.Level().Path(L"mapinfo.txt").c_str(), nullptr) != Res_Ok)
            return false;
        SetSectorsAndClearSelection(w.Get(), dwSectorsX, dwSectorsY);
        w->dwMapScrollX = dwScrollX;
        w->dwMapScrollY = dwScrollY;
        for (const auto& c : kCaptions)
            w->GetMapPage()->GetButton(c.first)->SetText(c.second.c_str());
        *w.World().GetCamera() = kCamera;
        CKyr_EnvironmentEditor* e = w.World().GetEnvironmentEditor();
        size_t i = 0;
        for (unsigned long r = 0; r < e->GetNumRows(); ++r)
            for (unsigned long x = 0; x < e->GetNumColumns(); ++x, ++i)
                if (i < kZones.size() && e->GetSectorZone(x, r) != kZones[i])
                    e->SetSectorZone(x, r, kZones[i]);
        if (w->GetTabControl())
            w->GetTabControl()->ActivateTab(CPluginSystem::Tab_Map);
        w->RefreshMap(w->GetMapPage(), static_cast<long>(dwLayer));
        return SMapState::Of(w) == kBooted;
    }

private:
    static inline SMapState kBooted;
    static inline unsigned long dwSectorsX = 0, dwSectorsY = 0, dwScrollX = 0, dwScrollY = 0, dwLayer = 0;
    static inline std::vector<std::pair<unsigned long, std::wstring>> kCaptions;
    static inline CGraphics_Camera kCamera;
    static inline std::vector<unsigned long> kZones;
};
} // namespace

TEST_F(WorldMap, ScrollingGoesByEightWithinTheMapAndSelectAllTakesTheWindow)
{
    CPanelsWorld& kWorld = W();
    ResizeMap(kWorld.Get(), 64, 40);
    std::vector<unsigned long> kSeen;
    for (int i = 0; i < 6; ++i, ClickMapButton(kWorld.Get(), 22))
        kSeen.push_back(kWorld->dwMapScrollX);
    EXPECT_EQ(kSeen, (std::vector<unsigned long>{0, 8, 16, 24, 32, 32}));
    ClickMapButton(kWorld.Get(), 19); // 0 + 40 <= 40
    ClickMapButton(kWorld.Get(), 19); // 8 + 40 > 40
    EXPECT_EQ(kWorld->dwMapScrollY, 8u);

    *kWorld->GetSectorSelection()->GetData(0, 0) = 1; // outside the window: cleared
    ClickMapButton(kWorld.Get(), 16);
    EXPECT_EQ(CountSelected(kWorld.Get()), 1024u);
    EXPECT_EQ(*kWorld->GetSectorSelection()->GetData(0, 0), 0);
    EXPECT_EQ(*kWorld->GetSectorSelection()->GetData(32, 8), 1);
    EXPECT_EQ(*kWorld->GetSectorSelection()->GetData(63, 39), 1);
    ClickMapButton(kWorld.Get(), 17);
    EXPECT_EQ(CountSelected(kWorld.Get()), 64u * 40u - 1024u);
    ClickMapButton(kWorld.Get(), 17);
    EXPECT_EQ(CountSelected(kWorld.Get()), 1024u);
    ClickMapButton(kWorld.Get(), 15);
    EXPECT_EQ(CountSelected(kWorld.Get()), 0u);

    kSeen.clear();
    for (int i = 0; i < 6; ++i, ClickMapButton(kWorld.Get(), 21))
        kSeen.push_back(kWorld->dwMapScrollX);
    EXPECT_EQ(kSeen, (std::vector<unsigned long>{32, 24, 16, 8, 0, 0}));
}

TEST_F(WorldMap, APressAndDragSelectOrClear)
{
    CPanelsWorld& kWorld = W();
    ResizeMap(kWorld.Get(), 40, 40);
    TMatrix<int>* s = kWorld->GetSectorSelection();
    // From an unselected sector: the drag selects sectors (0..3, 0).
    Mouse(kWorld.Get(), WM_LBUTTONDOWN, 8, 504);
    for (int x = 8; x <= 56; x += 8)
        Mouse(kWorld.Get(), WM_MOUSEMOVE, x, 504);
    Mouse(kWorld.Get(), WM_LBUTTONUP, 56, 504);
    EXPECT_EQ(CountSelected(kWorld.Get()), 4u);
    for (unsigned long x = 0; x < 4; ++x)
        EXPECT_EQ(*s->GetData(x, 0), 1) << x;
    // Moving without the button held writes nothing.
    Mouse(kWorld.Get(), WM_MOUSEMOVE, 8, 488);
    EXPECT_EQ(CountSelected(kWorld.Get()), 4u);
    // From a selected sector: the drag clears.
    Mouse(kWorld.Get(), WM_LBUTTONDOWN, 24, 504);
    Mouse(kWorld.Get(), WM_MOUSEMOVE, 40, 504);
    Mouse(kWorld.Get(), WM_LBUTTONUP, 40, 504);
    EXPECT_EQ(CountSelected(kWorld.Get()), 2u);
    EXPECT_EQ(*s->GetData(0, 0), 1);
    EXPECT_EQ(*s->GetData(3, 0), 1);
}

TEST_F(WorldMap, LocksAndTheCameraAreDrawnOverTheLayer)
{
    CPanelsWorld& kWorld = W();
    // The sample's locks: (0, 0) marked, (1, 0) locked, (2, 1) both.
    kWorld.World().GetCamera()->SetPosition(CMath_Vector3(30.0f, 5.0f, 60.0f)); // pixel (10, 492)
    kWorld->RefreshMap(kWorld->GetMapPage(), 0);
    EXPECT_EQ(BitmapPixel(kWorld->MapImage, 8, 503), 0xFFBFBFu);
    EXPECT_EQ(BitmapPixel(kWorld->MapImage, 16 + 8, 503), 0xFF3F3Fu);
    EXPECT_EQ(BitmapPixel(kWorld->MapImage, 32 + 8, 487), 0xFF3F3Fu);
    EXPECT_EQ(BitmapPixel(kWorld->MapImage, 32, 487), 0u); // the black outline
    EXPECT_EQ(BitmapPixel(kWorld->MapImage, 10, 492), 0x8080FFu);
    EXPECT_EQ(kWorld->dwMapLayer, 0u);
}

TEST_F(WorldMap, ARightPressMovesTheCameraAndKeepsItsHeight)
{
    CPanelsWorld& kWorld = W();
    CGraphics_Camera* c = kWorld.World().GetCamera();
    c->SetPosition(CMath_Vector3(1.0f, 17.0f, 2.0f));
    const POINT p = HolderPoint(kWorld.Get(), 0, 512 - 20);
    SetCursorPos(p.x, p.y);
    ClickMapButton(kWorld.Get(), 0);
    EXPECT_TRUE(Near(c->GetPosition(), CMath_Vector3(0.0f, 17.0f, 60.0f), 1e-3f));
}

TEST_F(WorldMap, AZoneChoiceWithoutSelectionSwitchesTheLayerAndTheCaption)
{
    CPanelsWorld& kWorld = W();
    WithAnswer([] { guitest::AnswerMenu(8, VK_RETURN, AnswerWait); }, [&] { ClickMapButton(kWorld.Get(), 11); });
    EXPECT_EQ(kWorld->dwMapLayer, 6u);
    EXPECT_STREQ(kWorld->GetMapPage()->GetButton(11)->GetText().Get(), L"Zone 7");
    // With a selection the choice lands in the selected sectors.
    *kWorld->GetSectorSelection()->GetData(1, 1) = 1;
    const unsigned long dwOther = kWorld.World().GetEnvironment()->GetZoneForSector(0, 0);
    WithAnswer([] { guitest::AnswerMenu(4, VK_RETURN, AnswerWait); }, [&] { ClickMapButton(kWorld.Get(), 11); });
    EXPECT_EQ(kWorld.World().GetEnvironment()->GetZoneForSector(1, 1), 3u);
    EXPECT_EQ(kWorld.World().GetEnvironment()->GetZoneForSector(0, 0), dwOther);
}

TEST_F(WorldMap, TheObjectLayerColoursSectorsByTheirEntities)
{
    CPanelsWorld& kWorld = W();
    CKyr_Level* lpLevel = kWorld.World().GetLevel();
    CKyr_Level::CKyrLevel_Sector* lpSector = lpLevel->GetSector(0, 0);
    ASSERT_NE(lpSector, nullptr);
    CKyr_Level::EntityNode* lpKept = lpSector->lpEntities;
    std::vector<CKyr_Level::EntityNode> kNodes(150);
    const struct
    {
        size_t n;
        unsigned long dwColour;
    } kCases[] = {{19, 0x007F00}, {20, 0x4C4C00}, {99, 0x4C4C00}, {100, 0x331900}, {149, 0x331900}, {150, 0x330000}};
    for (const auto& c : kCases)
    {
        for (size_t i = 0; i < c.n; ++i)
        {
            kNodes[i].GetGlobalVectorSpace()->kPosition = CMath_Vector3(1536.0f, 0.0f, 40.0f); // u = 512
            kNodes[i].lpNext = i + 1 < c.n ? &kNodes[i + 1] : nullptr;
        }
        kNodes[0].GetGlobalVectorSpace()->kPosition = CMath_Vector3(30.0f, 0.0f, 30.0f); // pixel (10, 501)
        lpSector->lpEntities = &kNodes[0];
        kWorld.World().GetLevelEditor()->Level_CreateObjectMap(&kWorld->MapImage, 0, 0, 0);
        lpSector->lpEntities = lpKept;
        EXPECT_EQ(BitmapPixel(kWorld->MapImage, 3, 508), c.dwColour) << c.n;
        EXPECT_EQ(BitmapPixel(kWorld->MapImage, 10, 501), 0xFFFF00u) << c.n;
        EXPECT_EQ(BitmapPixel(kWorld->MapImage, 511, 498), BitmapPixel(kWorld->MapImage, 510, 498)) << c.n;
    }
}
