// The 2D overlays on the small level: name labels (range, behind the camera,
// health, bad positions, colours read back from the glyphs, the kerning
// kept), the auras' corners, the letterbox, the item glow (cells, pulse,
// sparkles, begin and end, a missing atlas), the underwater override, and
// the popup skins on the desktop's own popup.
#include "game_kyr_client_render.h"
#include "game_kyr_client_test_level.h"

#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_render_lightmapper.h"

#include "core_ggui_popup.h"
#include "core_ggui_system.h"
#include "core_graphics_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace clienttest;
// Checks the client's 2D overlay passes in two ways: by the quads they leave in the sprite batch,
// and by pixels read back after a real draw. The overlay tests run inside a small level whose
// clock, player and camera the test can reach, while the popup tests need just a client and the
// desktop's popup. Quad checks go through a helper that empties the batch before and after the
// pass, so counts from one pass never leak into the next. Tests that change a shared value for one
// check, such as the player's creature data or the controlled entity, put it back afterwards.
typedef CGraphics_SpriteRenderer SR;

namespace
{
// Runs the body against an empty batch and returns the quads it recorded. The first clear drops
// leftovers of earlier calls, so the size of the result is the body's own count. The second clear
// keeps these quads out of a later draw. The result is a separate list, so it stays usable after
// the batch is emptied.
template <class F> std::vector<SQuad> Batch(CHostSystem& s, F kBody)
{
    s.Sprites()->Clear();
    kBody();
    std::vector<SQuad> k = Quads(*s.Sprites());
    s.Sprites()->Clear();
    return k;
}

// A creature at the camera plus the offset, named, of the level difference.
CKyr_DynamicEntity* Creature(CClientLevel& k, const CMath_Vector3& vFromCamera, int iDelta = 0)
{
    // The spawn point is provisional: the position is overwritten below with the camera's position
    // plus the offset. The offset is added along the world axes and is not turned with the camera.
    CKyr_DynamicEntity* e = SpawnCreature(*k.c, kMarauder, k.vHome.x, k.vHome.z + 3.0f);
    EXPECT_NE(e, nullptr);
    // The failed expectation above does not leave the function, so this return prevents the null
    // access. Callers must assert on the result before they use it.
    if (!e)
        return nullptr;
    e->GetVS()->kPosition = k.World()->GetCamera()->GetPosition() + vFromCamera;
    e->GetNameEx() = L"Marauder";
    // The level is set relative to the player's, because the label's colour depends on the
    // difference: +5 means five levels above the player.
    e->GetCreatureData()->iLevel = k.lpPlayer->GetCreatureData()->iLevel + iDelta;
    e->GetCreatureData()->iHealth = 10;
    return e;
}
// Counts the quads of one label pass. The count covers the labels of whatever creatures the level
// holds, so it means something only when compared with another count from the same level.
int LabelQuads(CClientLevel& k)
{
    return static_cast<int>(Batch(*k.lpSystem, [&] { k.c->_RenderGraphics_CreatureBars(2, 0, nullptr); }).size());
}
} // namespace

// Takes two reference counts, one before the creature exists and one with its label showing, and
// then expects every case to match one of them exactly. A rejected label must therefore leave no
// stray quad behind, not merely fewer quads.
TEST(ClientLabels, RangeBehindHealthAndBadPositions)
{
    WithLevel([](CClientLevel& k) {
        const int iBase = LabelQuads(k);
        CKyr_DynamicEntity* e = Creature(k, CMath_Vector3(0.0f, 0.0f, 20.0f));
        ASSERT_NE(e, nullptr);
        // Measured at an offset of exactly 20, so this count also fixes the range limit as
        // inclusive. The first case below, at 20.01, fixes the other side of it.
        const int iOne = LabelQuads(k);
        EXPECT_GT(iOne, iBase) << "exactly 20 m away is labelled";
        struct SCase
        {
            CMath_Vector3 p;
            int iHealth;
            int bLabel;
            const char* lpWhat;
        };
        const float kInf = std::numeric_limits<float>::infinity(), kNaN = std::numeric_limits<float>::quiet_NaN();
        // Apart from the value under test, each case would earn a label. The dead creature, for
        // instance, stands about 10.2 m away (offsets 2 and 10), well in range, so its health
        // alone decides. The NaN and infinite positions must be dropped without disturbing the
        // count of the other labels.
        const SCase kCases[] = {
            {CMath_Vector3(0.0f, 0.0f, 20.01f), 10, 0, "20.01 m away"},
            {CMath_Vector3(0.0f, 0.0f, -5.0f), 10, 0, "behind the camera"},
            {CMath_Vector3(0.0f, -2.0f, 10.0f), 0, 0, "dead"},
            {CMath_Vector3(0.0f, -2.0f, 10.0f), 1, 1, "one health"},
            {CMath_Vector3(kNaN, 0.0f, 10.0f), 10, 0, "NaN position"},
            {CMath_Vector3(0.0f, kInf, 10.0f), 10, 0, "infinite position"},
        };
        for (const SCase& c : kCases)
        {
            e->GetVS()->kPosition = k.World()->GetCamera()->GetPosition() + c.p;
            e->GetCreatureData()->iHealth = c.iHealth;
            // The reference count was taken with health 10, so equality at health 1 also shows
            // that the number of quads does not vary with health.
            EXPECT_EQ(LabelQuads(k), c.bLabel ? iOne : iBase) << c.lpWhat;
        }
        // A name of 2,047 characters, and the kerning given back.
        e->GetVS()->kPosition = k.World()->GetCamera()->GetPosition() + CMath_Vector3(0.0f, -2.0f, 10.0f);
        e->GetNameEx() = std::wstring(2047, L'w').c_str();
        // A kerning of 4 is set before the pass so that the check after it can tell a restored
        // value from one the label code left behind.
        k.c->hFonts[2]->SetKerning(4);
        EXPECT_GT(LabelQuads(k), iOne);
        EXPECT_EQ(k.c->hFonts[2]->GetKerning(), 4);
        // Without creature data of the player nothing is drawn.
        auto* lpNode = k.lpPlayer->lpCreature;
        // The expected count is 0 and not the base count: without the player's level there is
        // nothing to compare with, so the labels of other creatures vanish too. The pointer is
        // kept and put back, since the player goes on existing in the level.
        k.lpPlayer->lpCreature = nullptr;
        EXPECT_EQ(LabelQuads(k), 0);
        k.lpPlayer->lpCreature = lpNode;
    });
}

// Draws the same label at seven level differences and recovers the text colour from the screen.
// The creature does not move between cases, so one projected point serves them all.
TEST(ClientLabels, ColoursReadBackFromTheGlyphs)
{
    WithLevel([](CClientLevel& k) {
        CKyr_DynamicEntity* e = Creature(k, CMath_Vector3(0.0f, -6.0f, 8.0f));
        ASSERT_NE(e, nullptr);
        struct SCase
        {
            int iDelta, r, g, b;
        };
        // Both ends are tested beyond the neighbouring steps: +5 gives red where +2 gives orange,
        // and -10 gives white where -2 gives grey.
        const SCase kCases[] = {{5, 255, 0, 0},    {2, 248, 148, 29}, {1, 255, 255, 0},    {0, 43, 202, 35},
                                {-1, 139, 0, 255}, {-2, 99, 99, 99},  {-10, 255, 255, 255}};
        const CMath_Vector3 s = k.Screen(e->GetVS()->kPosition + CMath_Vector3(0.0f, 2.5f, 0.0f));
        // These limits keep the search window inside the image. It reaches 40 pixels to either
        // side and 30 up, so x stays between 10 and 790 and y starts no higher than 10. Without
        // them the pixel index below could leave the array.
        ASSERT_TRUE(s.x > 50.0f && s.x < 750.0f && s.y > 40.0f && s.y < 600.0f) << s.x << " " << s.y;
        for (const SCase& c : kCases)
        {
            e->GetCreatureData()->iLevel = k.lpPlayer->GetCreatureData()->iLevel + c.iDelta;
            k.lpSystem->Draw([&](SR&) { k.c->_RenderGraphics_CreatureBars(2, 0, nullptr); });
            // The brightest pixel of the label is a glyph's full colour.
            int w = 0, h = 0;
            const std::vector<unsigned long> kPixels =
                graphics_test::ReadBackBuffer(k.lpSystem->GetGraphics()->GetDevice(), &w, &h);
            ASSERT_EQ(kPixels.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
            DWORD dwBest = 0;
            for (int y = static_cast<int>(s.y) - 30; y < static_cast<int>(s.y); ++y)
                for (int x = static_cast<int>(s.x) - 40; x < static_cast<int>(s.x) + 40; ++x)
                {
                    const DWORD p = kPixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
                    // Brightness is the plain sum of the channels, for example 248 + 148 + 29 =
                    // 425 for the orange. Blended glyph edges over a darker background sum to
                    // less, so the winner comes from inside a stroke.
                    if (R(p) + G(p) + B(p) > R(dwBest) + G(dwBest) + B(dwBest))
                        dwBest = p;
                }
            EXPECT_NEAR(R(dwBest), c.r, 16) << c.iDelta << std::hex << " " << dwBest;
            EXPECT_NEAR(G(dwBest), c.g, 16) << c.iDelta << std::hex << " " << dwBest;
            EXPECT_NEAR(B(dwBest), c.b, 16) << c.iDelta << std::hex << " " << dwBest;
        }
    });
}

// Checks the number of aura quads and then the exact place of one corner. The corner test reads
// raw vertices instead of going through the batch helper, because the quads are turned and their
// corners are what matters.
TEST(ClientAuras, CornersAtAQuarterTurn)
{
    WithLevel([](CClientLevel& k) {
        // A quarter turn at 2500 ms means a full turn of 10000 ms, and 12500 leaves 2500 after one
        // whole turn. The angle is then exact, which gives corner offsets of plain ones and zeros.
        k.Now() = 12500; // 2500 ms into the turn
        const std::vector<SQuad> q = Batch(*k.lpSystem, [&] { k.c->_RenderGraphics_SelectionAura(2, 0, nullptr); });
        unsigned long n = 0;
        for (unsigned long i = 0; i < k.Level()->GetNumDynamicEntities(); ++i)
            n += k.Level()->GetDynamicEntityByIndex(i)->GetVS() != nullptr;
        EXPECT_EQ(q.size(), n) << "one quad for every entity with a place";
        // The player's corners: a quarter turn gives a = +x and b = +z.
        k.lpSystem->Sprites()->Clear();
        k.c->_RenderGraphics_SelectionAura(2, 0, nullptr);
        const TArray<SpriteVertex>& v = k.lpSystem->Sprites()->GetVertices();
        const CMath_Vector3 c = k.lpPlayer->GetVS()->kPosition + CMath_Vector3(0.0f, 0.25f, 0.0f);
        // The expected point is moved into camera space because the recorded vertices are compared
        // there. With a = (1, 0, 0) and b = (0, 0, 1), the corner c - a + b lies at (-1, 0, 1)
        // from the centre, which is 0.25 above the player's position.
        const CMath_Vector3 kCorner =
            PushInMatrix(c + CMath_Vector3(-1.0f, 0.0f, 1.0f), k.World()->GetCamera()->GetCameraMatrix());
        int bFound = 0;
        // One matching vertex anywhere in the batch is enough, so the test does not depend on the
        // order in which entities or corners are written.
        for (unsigned long i = 0; i < v.GetNumItems(); ++i)
            bFound |= std::fabs(v[i]->x - kCorner.x) < 1e-4f && std::fabs(v[i]->y - kCorner.y) < 1e-4f;
        EXPECT_TRUE(bFound) << "the corner c - a + b";
        k.lpSystem->Sprites()->Clear();
        // The first argument selects the drawing phase: 2 draws the auras, 0 must add nothing.
        EXPECT_TRUE(Batch(*k.lpSystem, [&] { k.c->_RenderGraphics_SelectionAura(0, 0, nullptr); }).empty());
    });
}

TEST(ClientLetterbox, BarsByTimeAndTheFramesReadBack)
{
    WithLevel([](CClientLevel& k) {
        struct SCase
        {
            float t, fBar;
            int iAlpha;
        };
        // The bars grow linearly for one second and then hold: at 0.5 the height is 0.5 * 150 = 75
        // and the alpha 0.375 * 255, cut to 95. At 7.0 the values equal those at 1.0. A NaN time
        // must behave like 0 and not reach the vertices.
        const SCase kCases[] = {{0.0f, 0.0f, 0},
                                {0.5f, 75.0f, 95},
                                {1.0f, 150.0f, 191},
                                {7.0f, 150.0f, 191},
                                {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0}};
        for (const SCase& c : kCases)
        {
            k.c->fCutsceneTime = c.t;
            const std::vector<SQuad> q = Batch(*k.lpSystem, [&] { k.c->_RenderGraphics_Cutscene(2, 0, nullptr); });
            // The order of the batch is relied on below: quads 0 and 1 are the top and bottom
            // bars, 2 to 10 the bottom frame, and 11 to 19 the top frame.
            ASSERT_GE(q.size(), 2u + 18u) << "two bars and two nine-slice frames";
            EXPECT_FLOAT_EQ(q[0].h, c.fBar) << c.t;
            EXPECT_FLOAT_EQ(q[0].y, 0.0f);
            EXPECT_FLOAT_EQ(q[1].y, 600.0f - c.fBar) << c.t;
            EXPECT_NEAR(Alpha(q[0]), c.iAlpha, 1) << c.t;
            EXPECT_EQ(q[0].dwColor & 0xFFFFFF, 0u) << "black";
            // The bottom frame's top edge on the bar, the top frame's bottom edge under the top bar.
            EXPECT_FLOAT_EQ(q[2].y, 600.0f - c.fBar);
            // The top frame starts 170 above the lower edge of its bar. With the bar at 150 it
            // starts at -20, and with no bar at -170, so it slides in together with the bar.
            EXPECT_FLOAT_EQ(q[11].y, c.fBar - 170.0f);
        }
        // Read back: the frames in their colour at the edges, the middle untouched.
        k.c->fCutsceneTime = 1.0f;
        // The view is cleared to white so that an untouched middle can be told from the black
        // bars. At one second the bars end at y = 150 and y = 450, which leaves y = 300 free and
        // puts the samples at 75 and 530 inside them.
        k.lpSystem->Draw([&](SR&) { k.c->_RenderGraphics_Cutscene(2, 0, nullptr); }, 0xFFFFFF);
        EXPECT_EQ(k.lpSystem->Pixel(400, 300) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_NEAR(R(k.lpSystem->Pixel(400, 75)), 0x70, 8);
        EXPECT_NEAR(B(k.lpSystem->Pixel(400, 530)), 0x80, 8);
        k.c->fCutsceneTime = 0.0f;
    });
}

// Follows the glow through its begin and end calls and through the item states that choose between
// a pulse, sparkles and nothing. The atlas is destroyed last because the earlier checks need it.
TEST(ClientItemGlow, PulseSparklesStatesAndAMissingAtlas)
{
    WithLevel([](CClientLevel& k) {
        CHostSystem& s = *k.lpSystem;
        CDataBase_ItemInstance kItem;
        kItem.Reset();
        kItem.wItemTemplate = 0;
        kItem.wVariation = 0;
        kItem.wRaceMaterialTemplate = 0;
        CDataBase_ItemTemplate_RacialMaterial* lpRacial = nullptr;
        // The glow of an identified item depends on its racial material, so this makes sure that
        // index 0 resolves to one. Otherwise the checks below would fail for want of data.
        ASSERT_EQ(k.World()->GetRules()->GetItemData(kItem, nullptr, nullptr, &lpRacial, nullptr, nullptr), Res_Ok);
        ASSERT_NE(lpRacial, nullptr) << "the sample rules have a racial material 0";
        CGraphics_Texture* lpAtlas = k.c->hParticleAtlas;
        ASSERT_TRUE(lpAtlas && lpAtlas->GetWidth() > 0);
        // The size is copied out here, as the atlas is destroyed further down. It turns cell
        // positions in pixels into texture coordinates.
        const float tw = static_cast<float>(lpAtlas->GetWidth()), th = static_cast<float>(lpAtlas->GetHeight());

        // Begin and end: the atlas, additive, then back to alpha blending.
        float t0 = 0.0f, t1 = 0.0f, a = 0.0f;
        k.Now() = 1000;
        s.Sprites()->Clear();
        EXPECT_EQ(k.c->BeginItemGlowRender(t0, a), Res_Ok);
        // This is a reference to the live command list, so the same variable also shows what the
        // end call appends.
        const TArray<CGraphics_SRData>& kCommands = s.Sprites()->GetCommands();
        ASSERT_GE(kCommands.GetNumItems(), 2u);
        EXPECT_EQ(kCommands[kCommands.GetNumItems() - 1]->dwKind, static_cast<DWORD>(SR::RDS_BlendMode));
        EXPECT_EQ(kCommands[kCommands.GetNumItems() - 1]->dwValue, 2u);
        EXPECT_EQ(k.c->EndItemGlowRender(), Res_Ok);
        EXPECT_EQ(kCommands[kCommands.GetNumItems() - 1]->dwValue, 1u);
        EXPECT_FLOAT_EQ(a, 0.75f);
        k.Now() = 3500;
        k.c->BeginItemGlowRender(t1, a);
        // Adding 1 before taking the remainder handles a phase that wrapped between the two
        // readings: from 0.8 to 0.3 the difference is -0.5, which becomes 0.5, the same as from
        // 0.2 to 0.7.
        EXPECT_NEAR(std::fmod(t1 - t0 + 1.0f, 1.0f), 0.5f, 1e-5f) << "2.5 s apart";

        // Identified with a racial material: one pulse of cell 72.
        std::vector<SQuad> q =
            Batch(s, [&] { EXPECT_EQ(k.c->ItemGlowRender(100, 100, 40, 40, 0.0f, 0.75f, &kItem, 3), Res_Ok); });
        ASSERT_EQ(q.size(), 1u);
        const float fPulse = KyrClient_GlowPulse(3, 0.0f);
        EXPECT_NEAR(q[0].x, 100.0f - fPulse, 0.01f);
        // The quad grows evenly around a fixed centre: it starts at 100 - pulse and ends at 150 +
        // pulse, so its middle stays at x = 125 whatever the pulse is.
        EXPECT_NEAR(q[0].w, 2.0f * fPulse + 50.0f, 0.01f);
        // Cells are 64 pixels with 32 in a row, so cell 72 = 2 * 32 + 8 sits in column 8 of row 2.
        // Cells 67 and 68 below are columns 3 and 4 of the same row.
        EXPECT_NEAR(q[0].u, 8.0f * 64.0f / tw, 1e-5f);
        EXPECT_NEAR(q[0].v, 2.0f * 64.0f / th, 1e-5f);
        // The alpha of 0.75 arrives as a colour value, 0.75 * 255 = 191, because under additive
        // blending the strength of the glow can be carried by the colour itself.
        EXPECT_NEAR(static_cast<int>(q[0].dwColor & 0xFF), 191, 1) << "the grey of the alpha";
        // Unidentified: seven sparkles of cells 67 and 68.
        kItem.dwFlags = CDataBase_ItemInstance::Flag_NotIdentified;
        q = Batch(s, [&] { k.c->ItemGlowRender(100, 100, 40, 40, 0.0f, 0.75f, &kItem, 3); });
        ASSERT_EQ(q.size(), 7u);
        EXPECT_NEAR(q[0].u, 3.0f * 64.0f / tw, 1e-5f);
        EXPECT_NEAR(q[1].u, 4.0f * 64.0f / tw, 1e-5f);
        EXPECT_NEAR(q[2].x + q[2].w * 0.5f, 120.0f, 0.01f) << "the third sparkle sits in the middle";
        // A plain item deserves none; a null item has nothing to test.
        kItem.wRaceMaterialTemplate = 0xFFFF;
        kItem.dwFlags = 0;
        // Here the error code means that the item has no glow, which a caller can tell apart from
        // the success returned for a null item.
        EXPECT_EQ(k.c->ItemGlowRender(100, 100, 40, 40, 0.0f, 0.75f, &kItem, 3), Res_Error);
        EXPECT_EQ(k.c->ItemGlowRender(100, 100, 40, 40, 0.0f, 0.75f, nullptr, 3), Res_Ok);
        // Read back: a glow over a black view.
        kItem.wRaceMaterialTemplate = 0;
        s.Draw([&](SR&) {
            float t, al;
            k.c->BeginItemGlowRender(t, al);
            k.c->ItemGlowRender(300, 200, 40, 40, 0.25f, 1.0f, &kItem, 0);
            k.c->EndItemGlowRender();
        });
        // The sample is the centre of the glow: for a slot at 300 the quad runs from 300 - pulse
        // to 350 + pulse, so x = 325 is covered at any pulse.
        EXPECT_GT(R(s.Pixel(325, 225)) + G(s.Pixel(325, 225)) + B(s.Pixel(325, 225)), 30);
        // Without the atlas: nothing drawn, and 1.
        k.c->hParticleAtlas.Destroy();
        q = Batch(s, [&] { EXPECT_EQ(k.c->ItemGlowRender(100, 100, 40, 40, 0.0f, 0.75f, &kItem, 3), Res_Ok); });
        EXPECT_TRUE(q.empty());
    });
}

// Runs the neighbouring icon 90 before icon 91, while the parameters are still zero. The test
// never resets them after 91 has written its values, so the order matters.
TEST(ClientPostProcessingOverride, UnderwaterEffectForcesItsValues)
{
    WithLevel([](CClientLevel& k) {
        CKyr_Lightmapper* lpLight = k.World()->GetLightmapper();
        // Half grey is neither the forced value nor zero, so both outcomes show: it must stay 0.5
        // for the other effect and become 1 for the underwater one.
        lpLight->SetColorMultiplier(CMath_Color(0.5f, 0.5f, 0.5f, 1.0f));
        CKyr_DynamicEntity::EffectNode* e = k.Level()->CreateDynamicEntityEffectData(k.lpPlayer);
        ASSERT_NE(e, nullptr);
        e->kEffect.iIcon = 90;
        EXPECT_EQ(k.c->_ModifySceneSetupForPostProcessing(), Res_Ok);
        for (int i = 0; i < CKyrClient_Client::SPostProcessParameters::Count; ++i)
            EXPECT_FLOAT_EQ(k.c->GetPostProcessParameters()[i].x, 0.0f) << "another effect changes nothing";
        EXPECT_FLOAT_EQ(lpLight->GetColorMultiplier().r, 0.5f);
        e->kEffect.iIcon = 91;
        EXPECT_EQ(k.c->_ModifySceneSetupForPostProcessing(), Res_Ok);
        const CMath_Vector4* p = k.c->GetPostProcessParameters();
        EXPECT_FLOAT_EQ(p[0].x, 1.0f);
        EXPECT_FLOAT_EQ(p[0].z, 1.0f);
        EXPECT_FLOAT_EQ(p[3].y, 1.0f);
        EXPECT_FLOAT_EQ(p[4].x, 3.0f);
        EXPECT_FLOAT_EQ(p[4].z, 3.0f);
        // The fourth component must keep its earlier zero, which shows that the override does not
        // write the whole vector. The check on element 1 does the same for an element it should
        // skip.
        EXPECT_FLOAT_EQ(p[4].w, 0.0f) << "only the first three components";
        EXPECT_FLOAT_EQ(p[1].x, 0.0f);
        EXPECT_FLOAT_EQ(lpLight->GetColorMultiplier().r, 1.0f);
        k.c->SetControlledEntityID(CKyrClient_Client::NoEntity);
        EXPECT_EQ(k.c->_ModifySceneSetupForPostProcessing(), Res_Error) << "no player";
        // The controlled entity is given back so that the level ends with its player assigned
        // again.
        k.c->SetControlledEntityID(k.lpPlayer->GetID());
    });
}

namespace
{
// The desktop's popup at (100, 120), w wide, with the lines and line height.
CG_Popup* OpenPopup(CHostSystem& s, float w, float fLine, unsigned long n, unsigned long dwSeparator = 0xFFFFFFFF)
{
    CG_Popup* p = s.GetGui()->GetDesktopWindow()->GetPopup(0);
    EXPECT_NE(p, nullptr);
    if (!p)
        return nullptr;
    // The clip rectangle is far larger than the view so that long lists are not cut: 10,000 lines
    // of 24 are already 240,000 high.
    p->SetClipRect(TRectangle<float>(0.0f, 0.0f, 10000.0f, 100000000.0f));
    p->SetOriginX(100.0f);
    p->SetOriginY(120.0f);
    p->SetSize(w, 10.0f);
    p->SetLineHeight(fLine);
    // Activating empties the list, so it has to come before the lines are added. The tests use the
    // same call later to get a popup without lines.
    p->Activate();
    for (unsigned long i = 0; i < n; ++i)
        p->AddPopupItem(i, L"Choice", i, i == dwSeparator ? CG_Popup::ItemType_Separator : CG_Popup::ItemType_Normal);
    return p;
}
} // namespace

// Calls the skin's callback directly and sorts the recorded quads by the atlas position they are
// cut from, so the checks do not depend on the order in which the different parts are drawn.
TEST(ClientPopupSkins, ChoiceMenuHighlightsSeparatorAndNoFont)
{
    RunClient(800, 600, [](CHostSystem& s, CHostScene& kHost) {
        CKyrClient_Client* c = kHost.MakeClient();
        CG_Popup* p = OpenPopup(s, 200.0f, 24.0f, 3, 2);
        ASSERT_NE(p, nullptr);
        // The first two values lie on either side of the threshold below which a highlight is
        // skipped. The separator gets the full 1.0 to show that its type overrules the value.
        p->GetItem(0)->fHighlight = 0.01f;
        p->GetItem(1)->fHighlight = 0.02f;
        p->GetItem(2)->fHighlight = 1.0f;
        p->SetRenderCallback(CKyrClient_Client::PopupRenderCallback, c);
        const float X = p->GetScreenX(), Y = p->GetScreenY(), W = p->GetWidth(), H = p->GetHeight();
        const std::vector<SQuad> q =
            Batch(s, [&] { EXPECT_EQ(CKyrClient_Client::PopupRenderCallback(p, 0, 0, nullptr, c), Res_Ok); });
        std::vector<SQuad> kIcons, kTexels, kPointers;
        for (const SQuad& r : q)
        {
            if (IsCut(r, 528, 320))
                kIcons.push_back(r);
            if (IsCut(r, 304, 14))
                kTexels.push_back(r);
            if (IsCut(r, 720, 352))
                kPointers.push_back(r);
        }
        ASSERT_EQ(kPointers.size(), 1u);
        EXPECT_FLOAT_EQ(kPointers[0].x, X + std::floor(W * 0.5f) - 40.0f);
        // The pointer starts one pixel above the popup's lower edge, so the two overlap and no gap
        // can show between them.
        EXPECT_FLOAT_EQ(kPointers[0].y, Y + H - 1.0f);
        ASSERT_EQ(kIcons.size(), 1u) << "0.01 gets no highlight, 0.02 does, a separator never";
        EXPECT_FLOAT_EQ(kIcons[0].y, Y + 24.0f - 5.0f);
        // The highlight value becomes the alpha: 0.02 * 255 = 5.1, cut to 5.
        EXPECT_EQ(Alpha(kIcons[0]), 5);
        ASSERT_EQ(kTexels.size(), 2u) << "the fill of line 1, the separator's line";
        EXPECT_FLOAT_EQ(kTexels[0].w, W - 6.0f);
        EXPECT_FLOAT_EQ(kTexels[1].w, 180.0f);
        EXPECT_FLOAT_EQ(kTexels[1].h, 1.0f);
        EXPECT_FLOAT_EQ(kTexels[1].y, Y + 48.0f + 12.0f);
        EXPECT_EQ(Alpha(kTexels[1]), 255);
        // The second phase of the window's drawing adds nothing.
        EXPECT_TRUE(Batch(s, [&] { CKyrClient_Client::PopupRenderCallback(p, 0, 1, nullptr, c); }).empty());
        // Read back: the pointer's colour below the popup.
        s.Draw([&](SR&) { CKyrClient_Client::PopupRenderCallback(p, 0, 0, nullptr, c); });
        const DWORD dwPointer = s.Pixel(static_cast<UINT>(X + W * 0.5f), static_cast<UINT>(Y + H + 40.0f));
        EXPECT_NEAR(R(dwPointer), 0xC0, 8);
        EXPECT_NEAR(G(dwPointer), 0x80, 8);
        // Without the font: no texts, the skin stays.
        const size_t nWithText = q.size();
        c->hFonts[0].Destroy();
        EXPECT_LT(Batch(s, [&] { c->RenderPopup(p, 0, 0, nullptr); }).size(), nWithText);
        // No lines, and 10,000 lines.
        p->Activate();
        EXPECT_EQ(c->RenderPopup(p, 0, 0, nullptr), Res_Ok);
        for (unsigned long i = 0; i < 10000; ++i)
            p->AddPopupItem(i, L"x", i, CG_Popup::ItemType_Normal);
        s.Sprites()->Clear();
        EXPECT_EQ(c->RenderPopup(p, 0, 0, nullptr), Res_Ok);
        s.Sprites()->Clear();
        p->Activate();
    });
}

// The keyboard skin is checked by pixels for its look and by the renderer's stored key position
// for its place.
TEST(ClientPopupSkins, KeyboardPopupDrawsItsKeyboardAt83And60)
{
    RunClient(1024, 768, [](CHostSystem& s, CHostScene& kHost) {
        CKyrClient_Client* c = kHost.MakeClient();
        // The popup's height comes from its lines, so a single line of 290 gives the whole height
        // the skin needs.
        CG_Popup* p = OpenPopup(s, 750.0f, 290.0f, 1);
        ASSERT_NE(p, nullptr);
        p->SetRenderCallback(CKyrClient_Client::KeyboardPopupRenderCallback, c);
        const float X = p->GetScreenX(), Y = p->GetScreenY();
        EXPECT_FLOAT_EQ(p->GetHeight(), 290.0f);
        s.Draw([&](SR&) { CKyrClient_Client::KeyboardPopupRenderCallback(p, 0, 0, nullptr, c); });
        // The Esc cap's face (tinted as a bound key), then the background
        // beside the keyboard.
        const DWORD dwCap = s.Pixel(static_cast<UINT>(X + 83.0f + 4.0f), static_cast<UINT>(Y + 60.0f + 4.0f));
        EXPECT_GT(B(dwCap), 150) << std::hex << dwCap;
        EXPECT_GT(G(dwCap), 100) << std::hex << dwCap;
        const DWORD dwBack = s.Pixel(static_cast<UINT>(X + 40.0f), static_cast<UINT>(Y + 150.0f));
        EXPECT_NEAR(R(dwBack), 0x28, 6) << std::hex << dwBack;
        EXPECT_NEAR(B(dwBack), 0x48, 6) << std::hex << dwBack;
        // The key's position is read after the draw and is in screen coordinates, as it includes
        // the popup's own x.
        EXPECT_EQ(c->GetKeyboardRenderer()->GetKey(0).x, X + 83.0f);
        p->Activate();
    });
}
