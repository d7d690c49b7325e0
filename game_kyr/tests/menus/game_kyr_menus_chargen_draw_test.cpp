// The character creation pages drawn by the main menu on an engine, read
// back from the frame: the appearance page's palette, marker and swatch, and
// the difficulty icons, dimmed for the buttons that are off.
#include "game_kyr_test_chargen.h"
#include "game_kyr_test_menu.h"

#include "core_ggui_button.h"

#include <cwchar>
#include <vector>

using gametest::RunMenu;
using gametest::SMenuRun;

namespace
{
DWORD Pixel(SMenuRun& r, float x, float y)
{
    return frame_test::ReadBackBufferPixel(*r.lpSystem, static_cast<UINT>(x), static_cast<UINT>(y));
}

// Frames until the pixel is near the colour (textures arrive in the first
// frames); at most about five seconds.
DWORD WaitForPixel(SMenuRun& r, float x, float y, unsigned long dwColour, int iTolerance)
{
    DWORD dw = 0;
    for (int i = 0; i < 100; ++i)
    {
        r.lpSystem->MoveTime();
        dw = Pixel(r, x, y);
        if (gui_test::Near(dw, dwColour, iTolerance))
            break;
        Sleep(50);
    }
    return dw;
}

int Sum(unsigned long dw) { return ((dw >> 16) & 0xFF) + ((dw >> 8) & 0xFF) + (dw & 0xFF); }

// New game and a new character, then forward through iPages pages.
void ForwardTo(SMenuRun& r, int iPages)
{
    CScene_MainMenu& m = *r.lpMenu;
    m.GetWindow()->SetPosition(0, 0, 800, 600);
    m.HandleMessage(&m.kMain, 1, 0, nullptr);
    m.HandleMessage(&m.kAccount, 3, 0, nullptr); // a new character: the race page
    CSys_NodeObject* const kSenders[] = {&m.kRaceGender, &m.kAbilityScores, &m.kAppearance};
    for (int i = 0; i < iPages; ++i)
        m.HandleMessage(kSenders[i], 2, 0, nullptr);
    for (int i = 0; i < 3; ++i)
        r.lpSystem->MoveTime(); // the windows' screen places
}
} // namespace

TEST(CharGenDrawing, TheAppearancePageDrawsPaletteMarkerAndSwatch)
{
    RunMenu(800, 600, [](SMenuRun& r) {
        ForwardTo(r, 2);
        CScene_CharGen_Appearance& p = r.lpMenu->kAppearance;
        ASSERT_TRUE(p.GetWindow()->IsVisible());
        ASSERT_EQ(r.lpMenu->GetLevel()->GetCreatureData()->cRace, 0);
        p.SetPicker(CScene_CharGen_Appearance::Palette_Skin, 128, 192);
        CG_Window* lpArea = p.GetArea(CScene_CharGen_Appearance::Palette_Skin);
        ASSERT_NE(lpArea, nullptr);
        const float x = lpArea->GetScreenX(), y = lpArea->GetScreenY();
        const float w = lpArea->GetWidth(), h = lpArea->GetHeight();
        // The swatch: the colour under the picker inside a black frame.
        const unsigned long dwPicked = chargen_test::PalettePixel(chargen_test::kHumanBase, 128, 192);
        const DWORD dwSwatch = WaitForPixel(r, x + 30, y + 12, dwPicked, 4);
        EXPECT_TRUE(gui_test::Near(dwSwatch, dwPicked, 4)) << std::hex << dwSwatch << " " << dwPicked;
        EXPECT_TRUE(gui_test::Near(Pixel(r, x + 63, y + 12), 0x000000, 8)) << std::hex << Pixel(r, x + 63, y + 12);
        EXPECT_TRUE(gui_test::Near(Pixel(r, x + 30, y + 23), 0x000000, 8));
        // The palette inside its black border, the hue across.
        EXPECT_TRUE(gui_test::Near(Pixel(r, x, y + h - 10), 0x000000, 8)) << std::hex << Pixel(r, x, y + h - 10);
        for (float fu : {0.3f, 0.8f})
        {
            const float px = x + 1 + fu * (w - 2), py = y + h - 20;
            const unsigned long dwFormula = chargen_test::PalettePixel(
                chargen_test::kHumanBase, static_cast<int>(fu * 256), static_cast<int>((py - y - 1) * 256 / (h - 2)));
            EXPECT_TRUE(gui_test::Near(Pixel(r, px, py), dwFormula, 16))
                << fu << " " << std::hex << Pixel(r, px, py) << " " << dwFormula;
        }
        // The marker: a ring 25 wide whose corner is the picker's place - 13.
        const float mx = x + std::floor(128 * w / 256) - 13, my = y + std::floor(192 * h / 256) - 13;
        EXPECT_TRUE(gui_test::Near(Pixel(r, mx + 1, my + 12), 0xFF40FF, 24)) << std::hex << Pixel(r, mx + 1, my + 12);
        EXPECT_TRUE(gui_test::Near(Pixel(r, mx + 23, my + 12), 0xFF40FF, 24));
        EXPECT_FALSE(gui_test::Near(Pixel(r, mx + 12, my + 12), 0xFF40FF, 60)) << "empty inside";
        // A pick moves the marker and the swatch follows.
        p.SetPicker(CScene_CharGen_Appearance::Palette_Skin, 10, 10);
        const unsigned long dwCorner = chargen_test::PalettePixel(chargen_test::kHumanBase, 10, 10);
        EXPECT_TRUE(gui_test::Near(WaitForPixel(r, x + 30, y + 12, dwCorner, 4), dwCorner, 4));
        EXPECT_FALSE(gui_test::Near(Pixel(r, mx + 1, my + 12), 0xFF40FF, 24));
    });
}

TEST(CharGenDrawing, DifficultyIconsOfButtonsThatAreOffComeOutDimmer)
{
    RunMenu(800, 600, [](SMenuRun& r) {
        ForwardTo(r, 3);
        CScene_CharGen_Name& p = r.lpMenu->kName;
        ASSERT_TRUE(p.GetWindow()->IsVisible());
        // The icons' discs: cell 948 + n is (200, 40 + 40 n, 40).
        auto Centre = [&](unsigned long n) {
            CG_Window* lp = p.GetDifficultyButton(n);
            return Pixel(r, lp->GetScreenX() + 6 + 11, lp->GetScreenY() + 5 + 11);
        };
        CG_Window* lpNormal = p.GetDifficultyButton(1);
        const DWORD dwOn = WaitForPixel(r, lpNormal->GetScreenX() + 17, lpNormal->GetScreenY() + 16, 0xC85028, 12);
        EXPECT_TRUE(gui_test::Near(dwOn, 0xC85028, 12)) << std::hex << dwOn;
        const unsigned long kCells[] = {0xC82828, 0xC85028, 0xC87828, 0xC8A028, 0xC8A028};
        for (unsigned long n : {0ul, 2ul, 3ul, 4ul})
        {
            const DWORD dwOff = Centre(n);
            EXPECT_FALSE(gui_test::Near(dwOff, kCells[n], 24)) << n << " " << std::hex << dwOff;
            EXPECT_LT(Sum(dwOff), Sum(kCells[n])) << n << " " << std::hex << dwOff;
            EXPECT_TRUE(gui_test::Near(dwOff, 0x4D4D4D, 12)) << n << " " << std::hex << dwOff;
        }
        // "hard" on: its icon lights up and normal's dims.
        p.SelectDifficulty(2);
        CG_Window* lpHard = p.GetDifficultyButton(2);
        const DWORD dwHard = WaitForPixel(r, lpHard->GetScreenX() + 17, lpHard->GetScreenY() + 16, 0xC87828, 12);
        EXPECT_TRUE(gui_test::Near(dwHard, 0xC87828, 12)) << std::hex << dwHard;
        EXPECT_TRUE(gui_test::Near(Centre(1), 0x4D4D4D, 12)) << std::hex << Centre(1);
    });
}

namespace
{
struct SMeshColours
{
    std::vector<CMath_Color> kSkin, kHair;
};
Result CollectColours(DWORD dwCode, CEngine_EntityManager::CEM_EntityNode* lpNode, void* lpUser)
{
    if (dwCode != CEngine_EntityManager::Code_Mesh)
        return Res_Ok;
    SMeshColours& k = *static_cast<SMeshColours*>(lpUser);
    const bool bSkin = std::wcscmp(lpNode->GetName(), L"-skin") == 0;
    if (!bSkin && std::wcscmp(lpNode->GetName(), L"-hair") != 0)
        return Res_Ok;
    for (int s = 0; s < 5; ++s)
        (bSkin ? k.kSkin : k.kHair)
            .push_back(static_cast<CEngine_EntityManager::CEM_Entity_Mesh*>(lpNode)->clMaterialColor[s]);
    return Res_Ok;
}
SMeshColours Colours(CLevel& kLevel)
{
    SMeshColours k;
    for (CLevel::EntityNode* lpNode = kLevel.GetCharacterEntity(); lpNode; lpNode = lpNode->lpNext)
        lpNode->Parse(&CollectColours, &k, CEngine_EntityManager::Kind_All);
    return k;
}
} // namespace

// Picks recolour the character's skin and hair meshes in all five slots, also
// after the character was built again with another head and race.
TEST(CharGenDrawing, PicksRecolourTheCharactersSkinAndHairMeshes)
{
    RunMenu(800, 600, [](SMenuRun& r) {
        ForwardTo(r, 2);
        CScene_CharGen_Appearance& p = r.lpMenu->kAppearance;
        CLevel& kLevel = *r.lpMenu->GetLevel();
        for (int iRound = 0; iRound < 2; ++iRound)
        {
            CG_Window* lpSkin = p.GetArea(CScene_CharGen_Appearance::Palette_Skin);
            CG_Window* lpHair = p.GetArea(CScene_CharGen_Appearance::Palette_Hair);
            p.Pick(CScene_CharGen_Appearance::Palette_Skin, lpSkin, lpSkin->GetScreenX() + 40 + iRound * 50,
                   lpSkin->GetScreenY() + 30);
            p.Pick(CScene_CharGen_Appearance::Palette_Hair, lpHair, lpHair->GetScreenX() + 200,
                   lpHair->GetScreenY() + 70 - iRound * 40);
            const CDataBase_CreatureData& d = *kLevel.GetCreatureData();
            const SMeshColours k = Colours(kLevel);
            ASSERT_FALSE(k.kSkin.empty()) << iRound;
            for (const CMath_Color& c : k.kSkin)
                EXPECT_EQ(chargen_test::Packed(c), chargen_test::Packed(d.kHeadColor)) << iRound;
            for (const CMath_Color& c : k.kHair)
                EXPECT_EQ(chargen_test::Packed(c), chargen_test::Packed(d.kHairColor)) << iRound;
            // Another race and head: the new tree's meshes take the picks.
            kLevel.GetCreatureData()->cRace = 2;
            kLevel.GetCreatureData()->iHead = 3;
            kLevel.RebuildCharacter();
        }
    });
}

namespace
{
// Pixels near the description colour (255, 222, 120) in rows y0..y1 of the
// band x0..x1 of the last frame.
int CountDescription(SMenuRun& r, float x0, float x1, float y0, float y1)
{
    int w = 0, h = 0;
    const std::vector<unsigned long> k = graphics_test::ReadBackBuffer(r.lpSystem->GetGraphics()->GetDevice(), &w, &h);
    int n = 0;
    for (int y = static_cast<int>(y0); y < static_cast<int>(y1) && y < h; ++y)
        for (int x = static_cast<int>(x0); x < static_cast<int>(x1) && x < w; ++x)
            n += gui_test::Near(k[static_cast<size_t>(y) * w + x] & 0xFFFFFF, 0xFFDE78, 40);
    return n;
}
} // namespace

// The description's lines in the list: three for humans, five for elves,
// none for a race without one.
TEST(CharGenDrawing, TheRaceDescriptionIsDrawnInItsColourInTheList)
{
    RunMenu(800, 600, [](SMenuRun& r) {
        ForwardTo(r, 0);
        CScene_CharGen_RaceGender& p = r.lpMenu->kRaceGender;
        ASSERT_TRUE(p.GetWindow()->IsVisible());
        CG_Window* lpList = p.FindControl(L"list");
        ASSERT_NE(lpList, nullptr);
        const float x = lpList->GetScreenX(), y = lpList->GetScreenY();
        struct SCase
        {
            unsigned char cRace;
            bool bFirstLines, bLastLines;
        };
        for (const SCase& c : {SCase{0, true, false}, SCase{2, true, true}, SCase{3, false, false}})
        {
            r.lpMenu->GetLevel()->GetCreatureData()->cRace = c.cRace;
            int iFirst = 0;
            for (int i = 0; i < 60; ++i)
            {
                r.lpSystem->MoveTime();
                iFirst = CountDescription(r, x + 15, x + lpList->GetWidth(), y + 18, y + 78);
                if ((iFirst > 20) == c.bFirstLines)
                    break;
                Sleep(50);
            }
            EXPECT_EQ(iFirst > 20, c.bFirstLines) << int(c.cRace) << " " << iFirst;
            const int iLast = CountDescription(r, x + 15, x + lpList->GetWidth(), y + 82, y + 122);
            EXPECT_EQ(iLast > 20, c.bLastLines) << int(c.cRace) << " " << iLast;
        }
    });
}
