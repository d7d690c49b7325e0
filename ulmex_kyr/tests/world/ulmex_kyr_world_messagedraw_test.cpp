// The world's speech boxes, floating texts and titles: their geometry from
// the functions that give it, then their pixels on the test device. Boxes
// by distance, side and sector (a message of an inactive sector loses its
// text for good), the box of a short text, the pointer line with a GUI
// renderer only, the floating texts' fade, rise and red large kind, the
// titles' lines, a formatted text forgotten before it goes, and bad input.
#include "ulmex_kyr_test_worldscene.h"

#include "core_graphics_formattedtext.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace kyrworld;

namespace
{
// The three channels are summed and must pass 60, so near-black pixels count as unlit: (20, 20,
// 20) gives 60 and fails, (21, 20, 20) passes. The "nothing is drawn" checks below rest on this
// limit.
bool IsLit(unsigned long c) { return R(c) + G(c) + B(c) > 60; }
bool IsWhite(unsigned long c) { return R(c) > 200 && G(c) > 200 && B(c) > 200; }
// The blue limit is what separates the pointer's yellow from the white frame, which also has red
// and green above 200.
bool IsYellow(unsigned long c) { return R(c) > 200 && G(c) > 200 && B(c) < 60; }
// A ratio and not a fixed colour, so that the dim edge pixels of a glyph pass too: (90, 30, 30) is
// lit with 150 and has 30 * 3 <= 90.
bool IsRedText(unsigned long c) { return IsLit(c) && G(c) * 3 <= R(c) && B(c) * 3 <= R(c); }

// The tests add messages to the world, ask it for their geometry, then draw one pass and count
// pixels inside and outside that geometry. The texts belong to the fixture while the world's
// messages point at them, so a text has to outlive its message or be forgotten first.
class WorldMessageDrawing : public WorldScene
{
protected:
    void SetUp() override
    {
        WorldScene::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the lines below would go on with a world that may not be there.
        if (HasFatalFailure())
            return;
        // The frame's nine parts from a plain white texture.
        lpWorld->GetGuiTexture() = lpWorld->GetWhiteTexture();
        // The window of active sectors around the map's first column.
        int bChanged = 0;
        // Sets up the state that the sector tests rely on: a position in the first column leaves
        // column 1 active and column 2 inactive, which the two assertions pin down before a test
        // can depend on it.
        lpWorld->_ProcessSectors(CMath_Vector3(10.0f, 0.0f, 10.0f), 0.016f, bChanged);
        ASSERT_EQ(lpWorld->IsSectorActive(1, 0), 1);
        ASSERT_EQ(lpWorld->IsSectorActive(2, 0), 0);
        // The eye stands 2 m above the terrain and looks level along +z, so the tests place their
        // points as kEye plus an offset, with z as the distance ahead.
        kEye = CMath_Vector3(40.0f, Ground(40.0f, 20.0f) + 2.0f, 20.0f);
        Look(kEye, kEye + CMath_Vector3(0, 0, 10));
    }
    // A laid-out text in the document font, held by the test as a script's
    // document holds it.
    CGraphics_FormattedText* Text(const wchar_t* lpText, float fWidth = 80.0f)
    {
        // The vector holds pointers, so when it grows the texts themselves stay where they are and
        // the addresses given to messages remain valid.
        kTexts.emplace_back(new CGraphics_FormattedText);
        // The rectangle is 400 high on entry, yet GetRect() gives the height of the laid-out lines
        // afterwards; the box tests depend on that. A smaller fWidth breaks the text into more
        // lines and so makes it taller.
        kTexts.back()->Create(lpWorld->GetDocumentFont(), TRectangle<float>(0, 0, fWidth, 400), nullptr, lpText);
        return kTexts.back().get();
    }
    CKyr_World::SMessage* Message(CGraphics_FormattedText* lpText, const CMath_Vector3& p, float fLife = 5.0f)
    {
        // A new message goes to the end of the list, which is why the last item is the one
        // returned. The pointer is good until the list deletes the item, by DeleteAll or by
        // ageing.
        lpWorld->AddMessage(lpText, fLife, p);
        return lpWorld->GetMessages()->Get(lpWorld->GetMessages()->GetNumItems() - 1);
    }
    std::vector<unsigned long> Speech()
    {
        // The pass runs inside the Pixels callback, and its result is checked there since the
        // callback has no way to return it.
        return Pixels([&] { EXPECT_EQ(lpWorld->RenderMessages(&kScene), Res_Ok); });
    }
    std::vector<unsigned long> Floating()
    {
        return Pixels([&] { EXPECT_EQ(lpWorld->RenderSimpleMessages(&kScene), Res_Ok); });
    }
    std::vector<unsigned long> Titles()
    {
        return Pixels([&] { EXPECT_EQ(lpWorld->Render2D(&kCamera), Res_Ok); });
    }

    CMath_Vector3 kEye;
    std::vector<std::unique_ptr<CGraphics_FormattedText>> kTexts;
};
} // namespace

TEST_F(WorldMessageDrawing, ASpeechBoxShowsWithin50MetresInFrontAndInAnActiveSector)
{
    // The first two cases stand 1 m on either side of the 50 m limit. The third is well within the
    // distance, so its side of the camera is what hides it.
    const struct
    {
        const char* lpName;
        CMath_Vector3 p;
        bool bShown;
    } kCases[] = {
        {"49 m ahead", kEye + CMath_Vector3(0, 0, 49), true},
        {"51 m ahead", kEye + CMath_Vector3(0, 0, 51), false},
        {"behind", kEye + CMath_Vector3(0, 0, -10), false},
    };
    // Looking up: the 88-pixel box stands above its point, which now lies
    // low in the 120-pixel view.
    Look(kEye, kEye + CMath_Vector3(0, 4.5f, 10));
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.lpName);
        // Clears the message of the case before, so that the lit pixels below can come from the
        // current box alone.
        lpWorld->GetMessages()->DeleteAll();
        CKyr_World::SMessage* m = Message(Text(L"Halt!"), c.p);
        CKyr_World::SMessageBox b;
        // The geometry function and the drawing pass must agree: where it answers 0 the frame has
        // to stay dark, where it answers 1 its box has to be filled.
        ASSERT_EQ(lpWorld->GetMessageBox(*m, &kCamera, b), c.bShown ? 1 : 0);
        const std::vector<unsigned long> k = Speech();
        if (!c.bShown)
        {
            EXPECT_EQ(Count(k, 0, 0, Width, Height, IsLit), 0);
            continue;
        }
        // The frame fills its box, the view around it stays clear.
        const int x0 = int(b.kBox.x), y0 = int(b.kBox.y), x1 = int(b.kBox.x + b.kBox.width),
                  y1 = int(b.kBox.y + b.kBox.height);
        // The probes lie 3 pixels inside two opposite corners, clear of the frame's edge; both
        // being white shows that the frame spans the whole box.
        EXPECT_TRUE(IsWhite(At(k, x0 + 3, y0 + 3))) << std::hex << At(k, x0 + 3, y0 + 3);
        EXPECT_TRUE(IsWhite(At(k, x1 - 3, y1 - 3)));
        // The lit pixels of the whole view equal those inside the box, so none lie outside it. The
        // box is clamped to the view first because it may reach past the edge, and a count there
        // would read outside the pixels.
        EXPECT_EQ(
            Count(k, 0, 0, Width, Height, IsLit),
            Count(k, std::max(0, x0), std::max(0, y0), std::min(int(Width), x1), std::min(int(Height), y1), IsLit));
    }
}

TEST_F(WorldMessageDrawing, AMessageOfAnInactiveSectorLosesItsTextForGood)
{
    // x 110: the third column, outside the window.
    const CMath_Vector3 p(110.0f, kEye.y, kEye.z + 10.0f);
    // The drawing pass itself clears the text and the life, so m must still be in the list when it
    // is checked; it is not used after the ageing below has deleted it.
    CKyr_World::SMessage* m = Message(Text(L"Far"), p);
    // The point is also about 70.7 m from the eye (70 across, 10 ahead), past the 50 m limit, so a
    // dark frame alone would not show the sector rule; the text and life checks are needed for
    // that.
    lpWorld->AddMessageNamed(Text(L"Kept"), 1.0f, p, L"named");
    const std::vector<unsigned long> k = Speech();
    EXPECT_EQ(Count(k, 0, 0, Width, Height, IsLit), 0);
    EXPECT_EQ(m->lpText, nullptr);
    EXPECT_FLOAT_EQ(m->fLife, 0.0f);
    // The next tick deletes the ageing one; the named one stays, textless.
    lpWorld->_AgeMessages(0.016f);
    ASSERT_EQ(lpWorld->GetMessages()->GetNumItems(), 1u);
    EXPECT_EQ(lpWorld->GetMessages()->Get(0)->lpText, nullptr);
    EXPECT_STREQ(lpWorld->GetMessages()->Get(0)->szName, L"named");
}

// The height follows max(text height, 48) + 40: a text 30 high gives the smallest box of 88, one
// 60 high gives 100. The 40 is a margin of 20 on both sides, as fTextX and fTextY show.
TEST_F(WorldMessageDrawing, AShortTextGetsTheSmallestBoxATallOneItsOwnHeight)
{
    CGraphics_FormattedText* lpShort = Text(L"Hello there");
    // Both limits matter: above 48 the text would no longer take the smallest box, and a height of
    // 0 would mean that nothing was laid out.
    ASSERT_LT(lpShort->GetRect().height, 48.0f);
    ASSERT_GT(lpShort->GetRect().height, 0.0f);
    CKyr_World::SMessageBox b;
    const CMath_Vector3 p = kEye + CMath_Vector3(0, 0, 10);
    // The life of 0.5 is there for the alpha check further down; the tall text keeps the default
    // life of 5 and so reaches the upper limit of 1.
    ASSERT_EQ(lpWorld->GetMessageBox(*Message(lpShort, p, 0.5f), &kCamera, b), 1);
    EXPECT_FLOAT_EQ(b.kBox.height, 88.0f);
    EXPECT_FLOAT_EQ(b.kBox.width, lpShort->GetRect().width + 40.0f);
    float sx = 0, sy = 0;
    ASSERT_TRUE(Pixel(p, sx, sy));
    // The box is centred on the projected point and its lower edge rests on it. The corner is
    // rounded down to whole pixels: a point at x 80.5 with a box 121 wide gives floor(20.0) = 20.
    EXPECT_FLOAT_EQ(b.kBox.x, std::floor(sx - b.kBox.width / 2));
    EXPECT_FLOAT_EQ(b.kBox.y, std::floor(sy - 88.0f));
    EXPECT_FLOAT_EQ(b.fTextX, b.kBox.x + 20.0f);
    EXPECT_FLOAT_EQ(b.fTextY, b.kBox.y + 20.0f);
    EXPECT_FLOAT_EQ(b.fAlpha, 0.5f); // min(life, 1)
    // At a width of 40 the ten words wrap into enough lines to pass 48, which the next assertion
    // confirms before the height is compared.
    CGraphics_FormattedText* lpTall = Text(L"one two three four five six seven eight nine ten", 40.0f);
    ASSERT_GT(lpTall->GetRect().height, 48.0f);
    ASSERT_EQ(lpWorld->GetMessageBox(*Message(lpTall, p), &kCamera, b), 1);
    EXPECT_FLOAT_EQ(b.kBox.height, lpTall->GetRect().height + 40.0f);
    EXPECT_FLOAT_EQ(b.fAlpha, 1.0f);
}

TEST_F(WorldMessageDrawing, ThePointerLineComesOnlyWithAGuiRendererAndTheAnchorBelow)
{
    const CMath_Vector3 p = kEye + CMath_Vector3(0, 1.0f, 8);
    Message(Text(L"Hi"), p);
    CKyr_World::SMessageBox b;
    ASSERT_EQ(lpWorld->GetMessageBox(*lpWorld->GetMessages()->Get(0), &kCamera, b), 1);
    ASSERT_EQ(b.bPointer, 1);
    // The probe takes the anchor's column and the middle of the gap between the box's lower edge
    // and the anchor, where only the line can be.
    const int x = int(b.fAnchorX), y = int((b.kBox.y + b.kBox.height + b.fAnchorY) / 2);
    std::vector<unsigned long> k = Speech();
    // bPointer is already 1 here, so the geometry asks for a line; the missing GUI renderer is
    // what keeps it from being drawn.
    EXPECT_EQ(Count(k, 0, 0, Width, Height, IsYellow), 0); // no GUI renderer
    ASSERT_EQ(kGuiRenderer.Create(lpSystem, nullptr, nullptr), Res_Ok);
    kGuiRenderer.SetDefaultTexture(lpWorld->GetWhiteTexture());
    ASSERT_EQ(kGuiRenderer.CreateResource(lpWorld->GetStoreBoxLayout(),
                                          L"gamedata\\kyr\\guielements\\panel\\panel_frame.guielement", 0),
              Res_Ok);
    lpWorld->lpGuiRenderer = &kGuiRenderer;
    k = Speech();
    EXPECT_TRUE(IsYellow(At(k, x, y))) << std::hex << At(k, x, y);
    // Two pixels to the side is no longer yellow, so what was hit is a thin line and not a filled
    // area.
    EXPECT_FALSE(IsYellow(At(k, x + 2, y)));
    // From far above the anchor lies on the box: no line.
    Look(p + CMath_Vector3(0, 30, -0.5f), p);
    // The message still has its box from 30 m above, within the 50 m; just the pointer flag
    // changes. The renderer stays set, so the dark result below comes from the flag.
    ASSERT_EQ(lpWorld->GetMessageBox(*lpWorld->GetMessages()->Get(0), &kCamera, b), 1);
    EXPECT_EQ(b.bPointer, 0);
    k = Speech();
    EXPECT_EQ(Count(k, 0, 0, Width, Height, IsYellow), 0);
    // The world was handed a plain pointer to the test's renderer, so it is taken back before the
    // test ends.
    lpWorld->lpGuiRenderer = nullptr;
}

TEST_F(WorldMessageDrawing, AFloatingTextFadesInAndOutAndRises)
{
    // The arguments are the life left and the whole duration. The alpha is 0 at both ends and 1
    // halfway; at a quarter it is already about 0.707, where a straight ramp would give 0.5.
    EXPECT_FLOAT_EQ(CKyr_World::GetSimpleMessageAlpha(1.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(CKyr_World::GetSimpleMessageAlpha(2.0f, 2.0f), 0.0f);
    EXPECT_FLOAT_EQ(CKyr_World::GetSimpleMessageAlpha(0.0f, 2.0f), 0.0f);
    EXPECT_FLOAT_EQ(CKyr_World::GetSimpleMessageAlpha(0.5f, 0.0f), 0.0f); // no duration, no division
    EXPECT_NEAR(CKyr_World::GetSimpleMessageAlpha(0.5f, 2.0f), std::sqrt(0.5f), 1e-5f);
    const CMath_Vector3 p = kEye + CMath_Vector3(0, -1.0f, 10);
    lpWorld->AddSimpleMessage(L"12", 2.0f, p, 0);
    CKyr_World::SSimpleMessage* m = lpWorld->GetSimpleMessages()->Get(0);
    float x = 0, y1 = 0, y0 = 0, a = 0;
    // The life is set by hand in place of ticking the world, which gives exact values: 1.0 of 2.0
    // is the middle of the duration and so full alpha.
    m->fLife = 1.0f;
    ASSERT_EQ(lpWorld->GetSimpleMessagePlacement(*m, &kCamera, x, y1, a), 1);
    EXPECT_FLOAT_EQ(a, 1.0f);
    m->fLife = 0.5f;
    ASSERT_EQ(lpWorld->GetSimpleMessagePlacement(*m, &kCamera, x, y0, a), 1);
    // Screen y grows downward, so the smaller y0 at the shorter life is the higher place: 40 *
    // (1.0 - 0.5) = 20 pixels.
    EXPECT_FLOAT_EQ(y1 - y0, 20.0f); // 40 pixels a second of life left
    const struct
    {
        float fLife;
        bool bShown;
    } kLives[] = {{1.0f, true}, {2.0f, false}, {0.0f, false}};
    for (const auto& l : kLives)
    {
        SCOPED_TRACE(l.fLife);
        m->fLife = l.fLife;
        const std::vector<unsigned long> k = Floating();
        const int n = Count(k, 0, 0, Width, Height, IsLit);
        EXPECT_EQ(n > 0, l.bShown);
        if (l.bShown)
        {
            ASSERT_EQ(lpWorld->GetSimpleMessagePlacement(*m, &kCamera, x, y1, a), 1);
            // The lit pixels in a window 24 wide and 18 high equal those of the whole view, so the
            // text is centred on x and starts at y1, with nothing drawn elsewhere.
            EXPECT_EQ(Count(k, int(x) - 12, int(y1), int(x) + 12, int(y1) + 18, IsLit), n);
            EXPECT_GT(Count(k, 0, 0, Width, Height, IsWhite), 0);
        }
    }
}

TEST_F(WorldMessageDrawing, TheLargeKindIsRedInTheTitleFont)
{
    // High in the view: the 48-pixel glyph stands 40 pixels below its point.
    const CMath_Vector3 p = kEye + CMath_Vector3(0, 3.5f, 10);
    lpWorld->AddSimpleMessage(L"8", 2.0f, p, 1);
    lpWorld->GetSimpleMessages()->Get(0)->fLife = 1.0f;
    const std::vector<unsigned long> k = Floating();
    const int n = Count(k, 0, 0, Width, Height, IsLit);
    ASSERT_GT(n, 0);
    // The count of red pixels must equal the count of lit ones, so a single white or grey pixel
    // would fail the test.
    EXPECT_EQ(Count(k, 0, 0, Width, Height, IsRedText), n);
    // The 48-pixel font: the glyph spans far more rows than the 14-pixel one.
    int iTop = Height, iBottom = 0;
    for (int y = 0; y < Height; ++y)
        if (Count(k, 0, y, Width, y + 1, IsLit))
        {
            iTop = std::min(iTop, y);
            iBottom = std::max(iBottom, y);
        }
    EXPECT_GT(iBottom - iTop, 24);
}

TEST_F(WorldMessageDrawing, ATitleOfAlphaZeroMovesTheSmallTitleUpTo50)
{
    CGraphics_Font* lpTitle = lpWorld->GetTitleFont();
    const float fGlyph = lpTitle->GetGlyph(L'!')->h;
    lpWorld->SetSmallTitle(L"Glade", 1.0f, CMath_Color(0.0f, 1.0f, 0.0f, 1.0f));
    lpWorld->SetTitle(0, L"VALE", 5.0f);
    // The small title is put below the large one by the height of the '!' glyph plus 1: with a
    // glyph 40 high it starts at 50 + 40 + 1 = 91.
    EXPECT_FLOAT_EQ(lpWorld->GetSmallTitleTop(), 50.0f + fGlyph + 1.0f);
    std::vector<unsigned long> k = Titles();
    // The title's rows in (1, 1, 0.75) from y 50, the small title green below.
    EXPECT_EQ(Count(k, 0, 0, Width, 50, IsLit), 0);
    // The title's blue is 0.75 of its red, so B < R tells it from plain white, and R > 150 tells
    // it from the green small title.
    EXPECT_GT(Count(k, 0, 50, Width, 50 + int(fGlyph), [](unsigned long c) { return R(c) > 150 && B(c) < R(c); }), 0);
    const int iSmallTop = 50 + int(fGlyph) + 1;
    EXPECT_GT(Count(k, 0, iSmallTop, Width, Height, [](unsigned long c) { return G(c) > 100 && R(c) < 40; }), 0);
    // No time left means an alpha of 0, and the small title then takes the title's own row at 50
    // instead of leaving a gap.
    lpWorld->SetTitleDisplayTime(0.0f);
    EXPECT_FLOAT_EQ(lpWorld->GetSmallTitleTop(), 50.0f);
    k = Titles();
    EXPECT_EQ(Count(k, 0, 0, Width, 50, IsLit), 0);
    EXPECT_GT(Count(k, 0, 50, Width, 70, [](unsigned long c) { return G(c) > 100 && R(c) < 40; }), 0);
    EXPECT_EQ(Count(k, 0, 50, Width, Height, [](unsigned long c) { return R(c) > 150; }), 0); // no title
}

TEST_F(WorldMessageDrawing, AForgottenTextIsNeverReadAgain)
{
    // This text is not put in kTexts, since it has to be deleted in the middle of the test while
    // its messages are still listed.
    CGraphics_FormattedText* lpText = new CGraphics_FormattedText;
    lpText->Create(lpWorld->GetDocumentFont(), TRectangle<float>(0, 0, 80, 400), nullptr, L"Bye");
    CKyr_World::SMessage* m = Message(lpText, kEye + CMath_Vector3(0, 0, 10));
    // A second message shares the text: forgetting it must clear all messages that point to it,
    // not just the first one found.
    Message(lpText, kEye + CMath_Vector3(1, 0, 12));
    EXPECT_GT(Count(Speech(), 0, 0, Width, Height, IsLit), 0);
    // The document goes: it tells the world first.
    EXPECT_EQ(lpWorld->ForgetMessageText(lpText), Res_Ok);
    delete lpText;
    for (unsigned long i = 0; i < lpWorld->GetMessages()->GetNumItems(); ++i)
    {
        EXPECT_EQ(lpWorld->GetMessages()->Get(i)->lpText, nullptr);
        EXPECT_FLOAT_EQ(lpWorld->GetMessages()->Get(i)->fLife, 0.0f);
    }
    // Drawn twice, so that a pass over the cleared messages is shown to leave them in a state that
    // the next pass can handle.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Count(Speech(), 0, 0, Width, Height, IsLit), 0);
    EXPECT_EQ(m->lpText, nullptr);
    EXPECT_EQ(lpWorld->ForgetMessageText(nullptr), Res_Ok);
}

TEST_F(WorldMessageDrawing, WithoutCameraOrSystemThePassesAnswerAsTheyShould)
{
    SSceneRenderData kNoCamera;
    kNoCamera.lpCamera = nullptr;
    // The passes answer a missing camera differently: the speech boxes give Res_Error, also for
    // null scene data, while the floating texts give Res_Ok.
    EXPECT_EQ(lpWorld->RenderMessages(&kNoCamera), Res_Error);
    EXPECT_EQ(lpWorld->RenderMessages(nullptr), Res_Error);
    EXPECT_EQ(lpWorld->RenderSimpleMessages(&kNoCamera), Res_Ok);
    lpWorld->SetGraphicsSystem(nullptr);
    EXPECT_EQ(lpWorld->Render2D(&kCamera), Res_Error);
    // The system is given back so that the world leaves the test as it entered it.
    lpWorld->SetGraphicsSystem(lpSystem);
}

TEST_F(WorldMessageDrawing, BadPositionsLongTextsAndZeroDurationsDrawWithoutHarm)
{
    const float fNaN = std::nanf(""), fHuge = 3.0e38f;
    // NaN, values near the float limit whose squares overflow to infinity, the eye itself at
    // distance zero, and one ordinary place in front of the camera.
    const CMath_Vector3 kPlaces[] = {{fNaN, 0, 0}, {fHuge, fHuge, fHuge},         {-fHuge, 1, 1},
                                     kEye,         kEye + CMath_Vector3(0, 0, 5), {0, fNaN, fHuge}};
    std::wstring kLong(300, L'W');
    // A fixed seed makes the mixture of places, times and lengths the same on each run with the
    // same library, so a failure can be repeated.
    srand(117);
    for (int i = 0; i < 120; ++i)
    {
        const CMath_Vector3& p = kPlaces[rand() % 6];
        // About a third of the durations are 0, and the rest are split between NaN and 1.5. The
        // zero and NaN cases go into the fade's division by the duration.
        const float fTime = (rand() % 3 == 0) ? 0.0f : (rand() % 2 ? fNaN : 1.5f);
        const size_t n = static_cast<size_t>(rand() % 300);
        lpWorld->AddSimpleMessage(kLong.substr(0, n).c_str(), fTime, p, rand() % 2);
        // Twelve of the 120 rounds, i = 0, 10 ... 110, also add a speech box, with a text of 0 to
        // 139 characters.
        if (i % 10 == 0)
            Message(Text(kLong.substr(0, n % 140).c_str()), p, fTime);
    }
    // Lengths run up to 299, so this shows that the stored copy was cut and still ends within 128
    // characters.
    for (unsigned long i = 0; i < lpWorld->GetSimpleMessages()->GetNumItems(); ++i)
        EXPECT_LT(std::wcslen(lpWorld->GetSimpleMessages()->Get(i)->szText), 128u);
    Pixels([&] {
        EXPECT_EQ(lpWorld->RenderMessages(&kScene), Res_Ok);
        EXPECT_EQ(lpWorld->RenderSimpleMessages(&kScene), Res_Ok);
        EXPECT_EQ(lpWorld->Render2D(&kCamera), Res_Ok);
    });
}
