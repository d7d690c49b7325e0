// The loading screen: its geometry over the recorded sprite batch (panel
// height, step icons, title, status lines, progress bar, tip box), the
// callback's null case, the picture rotation under a fake clock, a complete
// frame read back from the screen, and the window queue left intact.
#include "game_kyr_client_picture.h"
#include "game_kyr_client_test_host.h"

#include "core_graphics_glyph.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace clienttest;
typedef CGraphics_SpriteRenderer SR;

namespace
{
std::vector<SQuad> CutQuads(const std::vector<SQuad>& k, float cx, float cy)
{
    std::vector<SQuad> o;
    for (const SQuad& q : k)
        if (IsCut(q, cx, cy))
            o.push_back(q);
    return o;
}

// The batch of one interior on a view of w x h; the number of blend-mode
// commands of that value when asked.
std::vector<SQuad> Interior(CHostSystem& s, CKyrClient_Client& c, float w, float h, DWORD dwBlend = 0,
                            int* lpBlendCount = nullptr)
{
    s.GetGraphics()->SetViewport(0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h));
    s.Sprites()->Clear();
    EXPECT_EQ(c.RenderLoadingScreenInterior(c.GetLoadingCallback()), Res_Ok);
    std::vector<SQuad> k = Quads(*s.Sprites());
    const TArray<CGraphics_SRData>& kCommands = s.Sprites()->GetCommands();
    for (unsigned long i = 0; lpBlendCount && i < kCommands.GetNumItems(); ++i)
        *lpBlendCount += kCommands[i]->dwKind == SR::RDS_BlendMode && kCommands[i]->dwValue == dwBlend;
    s.Sprites()->Clear();
    return k;
}

// A callback state: status nodes, steps, progress.
void Fill(CFile_IOCallback& k, unsigned long dwNodes, int iCurrent, int iSteps, float fProgress)
{
    while (k.kSteps.GetNumItems())
        k.End();
    for (unsigned long i = 0; i < dwNodes; ++i)
    {
        k.Begin();
        _snwprintf(k.kSteps.GetLast()->szStatus, 2048, L"line %lu", i);
    }
    k.iValue1 = iCurrent;
    k.iValue2 = iSteps;
    k.fProgress = fProgress;
}

float LineHeight(CKyrClient_Client& c) { return c.hFonts[0]->GetGlyph(33)->h; }

// The glyph quads in the colour (0.86, 0.83, 0.74) with that alpha.
std::vector<SQuad> TextQuads(const std::vector<SQuad>& k, int iAlpha)
{
    std::vector<SQuad> o;
    for (const SQuad& q : k)
        if (Alpha(q) == iAlpha && std::abs(static_cast<int>((q.dwColor >> 16) & 0xFF) - 219) <= 1 &&
            std::abs(static_cast<int>((q.dwColor >> 8) & 0xFF) - 211) <= 1)
            o.push_back(q);
    return o;
}
} // namespace

TEST(ClientLoadingScreen, GeometryOfTheRecordedBatch)
{
    RunClient(1024, 768, [](CHostSystem& s, CHostScene& kHost) {
        CKyrClient_Client* c = kHost.MakeClient();
        ASSERT_TRUE(c->hGuiTexture.IsValid() && c->hFonts[0].IsValid());
        ASSERT_EQ(c->hGuiTexture->GetWidth(), 2048u) << "the build's atlas";
        const float g = LineHeight(*c);
        SFontData kMeasure;
        kMeasure.bRender = 0;
        CFile_IOCallback& cb = *c->GetLoadingCallback();

        // Panel height: 0, 1 and 4 status nodes -> 3, 3 and 5 lines.
        struct SPanel
        {
            unsigned long dwNodes;
            float fLines;
        };
        for (const SPanel& p : {SPanel{0, 3}, SPanel{1, 3}, SPanel{4, 5}})
        {
            Fill(cb, p.dwNodes, 0, 0, 0.0f);
            const std::vector<SQuad> k = Interior(s, *c, 1024, 768);
            const std::vector<SQuad> kPanel = CutQuads(k, 945, 417);
            ASSERT_EQ(kPanel.size(), 1u) << p.dwNodes;
            EXPECT_FLOAT_EQ(kPanel[0].y, 768.0f - p.fLines * g - 10.0f) << p.dwNodes;
            // The status lines, bottom of the stack first, centred.
            const std::vector<SQuad> kLines = TextQuads(k, 255);
            EXPECT_EQ(kLines.empty(), p.dwNodes == 0);
        }

        // Six steps at step 2: two full icons, four faint ones; the title at 307.
        Fill(cb, 1, 2, 6, 0.0f);
        int dBlend4 = 0;
        std::vector<SQuad> k = Interior(s, *c, 1024, 768, 4, &dBlend4);
        EXPECT_GT(dBlend4, 0) << "the faint icons in blend mode 4";
        std::vector<SQuad> kIcons = CutQuads(k, 624, 240);
        ASSERT_EQ(kIcons.size(), 6u);
        const float Y = 768.0f - 3.0f * g - 10.0f;
        for (size_t i = 0; i < 6; ++i)
        {
            EXPECT_FLOAT_EQ(kIcons[i].x, 5.0f + 50.0f * static_cast<float>(i));
            EXPECT_FLOAT_EQ(kIcons[i].y, Y - 50.0f);
            EXPECT_FLOAT_EQ(kIcons[i].w, 48.0f);
            EXPECT_EQ(Alpha(kIcons[i]), i < 2 ? 255 : 76) << i;
        }
        std::vector<SQuad> kTitle = TextQuads(k, 127);
        ASSERT_FALSE(kTitle.empty());
        float x0 = 1e9f;
        for (const SQuad& q : kTitle)
            x0 = std::min(x0, q.x);
        EXPECT_NEAR(x0, 307.0f, 1.5f);

        // One step at step 1 (the in-game streaming frame): one full icon, the title at 57.
        Fill(cb, 0, 1, 1, 0.0f);
        k = Interior(s, *c, 1024, 768);
        kIcons = CutQuads(k, 624, 240);
        ASSERT_EQ(kIcons.size(), 1u);
        EXPECT_EQ(Alpha(kIcons[0]), 255);
        x0 = 1e9f;
        for (const SQuad& q : TextQuads(k, 127))
            x0 = std::min(x0, q.x);
        EXPECT_NEAR(x0, 57.0f, 1.5f);

        // The progress bar: none at 0.01; 838 wide at 0.5 on a 1680-wide view.
        auto Bars = [](const std::vector<SQuad>& kq, float fY) {
            std::vector<SQuad> o;
            for (const SQuad& q : kq)
                if (q.x == 3.0f && q.y == fY + 2.0f)
                    o.push_back(q);
            return o;
        };
        Fill(cb, 0, 0, 6, 0.01f);
        EXPECT_TRUE(Bars(Interior(s, *c, 1024, 768), Y).empty());
        Fill(cb, 0, 0, 6, 0.5f);
        const std::vector<SQuad> kBar = Bars(Interior(s, *c, 1680, 1050), 1050.0f - 3.0f * g - 10.0f);
        ASSERT_EQ(kBar.size(), 1u);
        EXPECT_FLOAT_EQ(kBar[0].w, 838.0f);
        EXPECT_FLOAT_EQ(kBar[0].h, 3.0f * g - 6.0f);
        EXPECT_EQ(Alpha(kBar[0]), 127);
        s.GetGraphics()->SetViewport(0, 0, 1024, 768);
    });
}

TEST(ClientLoadingScreen, AShortTipIsCentredOnItsIcon)
{
    RunClient(1024, 768, [](CHostSystem& s, CHostScene& kHost) {
        CKyrClient_Client* c = kHost.MakeClient();
        // A tip of one line: its layout is one line high.
        SFormattedTextData kData;
        c->GetLoadingTooltip()->Create(c->hFonts[0], TRectangle<float>(0, 0, 400, 200), &kData, L"Short tip");
        const float h = c->GetLoadingTooltip()->GetRect().height;
        ASSERT_GT(h, 0.0f);
        ASSERT_LT(h, 48.0f);
        Fill(*c->GetLoadingCallback(), 0, 0, 0, 0.0f);
        const std::vector<SQuad> k = Interior(s, *c, 1024, 768);
        const std::vector<SQuad> kFrame = CutQuads(k, 30, 2024);
        ASSERT_EQ(kFrame.size(), 1u) << "the frame's top-left slice";
        EXPECT_FLOAT_EQ(kFrame[0].x, 20.0f);
        EXPECT_FLOAT_EQ(kFrame[0].y, 20.0f);
        const std::vector<SQuad> kIcon = CutQuads(k, 720, 144);
        ASSERT_EQ(kIcon.size(), 1u);
        EXPECT_FLOAT_EQ(kIcon[0].x, 45.0f);
        EXPECT_FLOAT_EQ(kIcon[0].y, 45.0f);
        // The frame's bottom slice ends 48 + 40 below its top.
        float fBottom = 0.0f;
        for (const SQuad& q : k)
            if (q.x == 20.0f && std::fabs(q.u - 30.0f / kAtlas) < 0.0002f)
                fBottom = std::max(fBottom, q.y + q.h);
        EXPECT_FLOAT_EQ(fBottom, 20.0f + 88.0f);
    });
}

TEST(ClientLoadingScreen, ANullCallbackDrawsNothing)
{
    RunClient(640, 480, [](CHostSystem& s, CHostScene& kHost) {
        kHost.MakeClient();
        s.Sprites()->Clear();
        EXPECT_EQ(CKyrClient_Client::LoadingScreenRenderCallback(nullptr), Res_Ok);
        EXPECT_EQ(s.Sprites()->GetVertices().GetNumItems(), 0u);
    });
}

TEST(ClientLoadingScreen, PicturesTurnEveryTenSecondsOfTheFakeClock)
{
    RunClient(640, 480, [](CHostSystem& s, CHostScene& kHost) {
        frame_test::CFakeClocks kClocks;
        frame_test::CFakeClocks::dwMilliseconds() = 50000;
        CKyrClient_Client* c = kHost.MakeClient();
        std::vector<unsigned long> kSeen;
        const unsigned long kSteps[] = {0, 5000, 5001, 10001, 10001, 10001, 10001, 10000};
        for (unsigned long dwStep : kSteps)
        {
            frame_test::CFakeClocks::dwMilliseconds() += dwStep;
            Interior(s, *c, 640, 480);
            kSeen.push_back(c->dwSplashIndex);
        }
        const std::vector<unsigned long> kExpected = {1, 1, 2, 3, 4, 0, 1, 1};
        EXPECT_EQ(kSeen, kExpected);
        // A clock that wrapped still counts the unsigned difference.
        c->dwLastSplashSwitch = 0xFFFFF000;
        frame_test::CFakeClocks::dwMilliseconds() = 0x1000;
        Interior(s, *c, 640, 480);
        EXPECT_EQ(c->dwSplashIndex, 1u) << "8192 ms: no switch";
    });
}

TEST(ClientLoadingScreen, AFrameShowsTheSplashPanelAndIcons)
{
    RunClient(1024, 768, [](CHostSystem& s, CHostScene& kHost) {
        frame_test::CFakeClocks kClocks;
        frame_test::CFakeClocks::dwMilliseconds() = 50000;
        CKyrClient_Client* c = kHost.MakeClient();
        Fill(*c->GetLoadingCallback(), 1, 2, 6, 0.0f);
        EXPECT_EQ(c->RenderLoadingScreen(c->GetLoadingCallback()), Res_Ok);
        ASSERT_EQ(c->dwSplashIndex, 1u);
        // main_load_a: 0x208040 over the whole 4:3 view, its patch 16 x 16.
        const DWORD dwPicture = s.Pixel(600, 300);
        EXPECT_NEAR(R(dwPicture), 0x20, 6) << std::hex << dwPicture;
        EXPECT_NEAR(G(dwPicture), 0x80, 6);
        EXPECT_NEAR(B(dwPicture), 0x40, 6);
        const float g = LineHeight(*c);
        const UINT Y = static_cast<UINT>(768.0f - 3.0f * g - 10.0f);
        const DWORD dwPanel = s.Pixel(900, Y + 18);
        EXPECT_NE(dwPanel, dwPicture) << "the panel covers the picture";
        const DWORD dwFull = s.Pixel(5 + 24, Y - 50 + 24), dwFaint = s.Pixel(5 + 150 + 24, Y - 50 + 24);
        EXPECT_GT(R(dwFull), 150) << std::hex << dwFull;
        EXPECT_NE(dwFull, dwFaint);
        EXPECT_NE(dwFaint, dwPicture);
    });
}

// A redraw copies the picture from where it is kept drawn; the screen must
// be the very one that drawing the picture with the rest gives, also after
// the picture turned, and after a device loss or the end of a load let the
// kept one go. A load that shows the same picture again draws nothing new;
// one that shows another draws it. The redraw does not clear the colour first: each starts on
// a back buffer of another colour (and a depth that would hide every
// sprite tested against it), and nothing of it may show, beside the 4:3
// picture of a wider view either.
TEST(ClientLoadingScreen, AFrameFromTheKeptPictureEqualsADirectOne)
{
    RunClient(1280, 800, [](CHostSystem& s, CHostScene& kHost) {
        frame_test::CFakeClocks kClocks;
        frame_test::CFakeClocks::dwMilliseconds() = 50000;
        CKyrClient_Client* c = kHost.MakeClient();
        CFile_IOCallback& cb = *c->GetLoadingCallback();
        Fill(cb, 2, 2, 6, 0.4f);
        auto Screen = [&] {
            int w = 0, h = 0;
            std::vector<unsigned long> k = graphics_test::ReadBackBuffer(s.GetGraphics()->GetDevice(), &w, &h);
            EXPECT_EQ(w, 1280);
            EXPECT_EQ(h, 800);
            return k;
        };
        auto Differing = [](const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
            size_t n = a.size() == b.size() ? 0 : a.size() + b.size();
            for (size_t i = 0; i < a.size() && i < b.size(); ++i)
                n += a[i] != b[i];
            return n;
        };
        // The same frame with the picture drawn in the batch (no turn is due).
        auto Direct = [&] {
            s.Draw([&](CGraphics_SpriteRenderer&) { c->RenderLoadingScreenInterior(&cb); });
            return Screen();
        };
        struct SStep
        {
            const char* lpWhat;
            unsigned long dwAdvance;
            int iLetGo; // 1 a device loss, 2 a load's end and the next load's start
            unsigned long dwPicture;
            DWORD dwColour;
            unsigned long dwDraws; // pictures drawn into the kept target by the redraw
        };
        const wchar_t* const kPictures[] = {L"", L">textures\\kyr\\splashscreens\\main_load_a.tga",
                                            L">textures\\kyr\\splashscreens\\main_load_b.tga",
                                            L">textures\\kyr\\splashscreens\\main_load_c.tga"};
        for (const SStep& k :
             {SStep{"first", 0, 0, 1, 0x208040, 1}, SStep{"kept", 1000, 0, 1, 0x208040, 0},
              SStep{"turned", 10001, 0, 2, 0x203080, 1}, SStep{"device lost", 1000, 1, 2, 0x203080, 1},
              SStep{"load over, the same picture", 1000, 2, 2, 0x203080, 0},
              SStep{"load over, another picture", 1000, 2, 3, 0x807020, 1}})
        {
            frame_test::CFakeClocks::dwMilliseconds() += k.dwAdvance;
            if (k.iLetGo == 1)
            {
                c->Invalidate();
                c->Restore();
            }
            else if (k.iLetGo == 2)
            {
                // As a load ends and the next begins: the picture is let go
                // and loaded again by its name.
                c->kLoadingBackdrop.ReleasePicture();
                c->hLoadingSplash.Destroy();
                c->dwSplashIndex = k.dwPicture;
                s.GetGraphics()->GetTextureManager()->CreateResource(c->hLoadingSplash, kPictures[k.dwPicture], 0, 3);
            }
            const unsigned long dwDrawsBefore = c->kLoadingBackdrop.GetNumDraws();
            if (k.iLetGo)
                EXPECT_FALSE(c->kLoadingBackdrop.IsDrawn()) << k.lpWhat;
            s.GetGraphics()->GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                                                0xFFFF00FF, 0.0f, 0xFF);
            ASSERT_EQ(c->RenderLoadingScreen(&cb), Res_Ok);
            EXPECT_TRUE(c->kLoadingBackdrop.IsDrawn()) << k.lpWhat;
            EXPECT_EQ(c->dwSplashIndex, k.dwPicture) << k.lpWhat;
            const std::vector<unsigned long> kKept = Screen();
            const DWORD dwPicture = s.Pixel(600, 300);
            EXPECT_NEAR(R(dwPicture), static_cast<int>(k.dwColour >> 16), 6) << k.lpWhat << std::hex << dwPicture;
            EXPECT_NEAR(B(dwPicture), static_cast<int>(k.dwColour & 0xFF), 6) << k.lpWhat;
            EXPECT_EQ(Differing(kKept, Direct()), 0u) << k.lpWhat;
            EXPECT_EQ(c->kLoadingBackdrop.GetNumDraws() - dwDrawsBefore, k.dwDraws) << k.lpWhat;
        }
    });
}

TEST(ClientLoadingScreen, ARedrawLeavesTheWindowQueueAlone)
{
    RunClient(640, 480, [](CHostSystem& s, CHostScene& kHost) {
        CKyrClient_Client* c = kHost.MakeClient();
        engine_test::DrainMessages();
        const UINT uMessage = WM_APP + 81;
        ASSERT_TRUE(PostMessageW(s.GetHwnd(0), uMessage, 0, 0));
        c->RenderLoadingScreen(c->GetLoadingCallback());
        MSG kMessage;
        EXPECT_TRUE(PeekMessageW(&kMessage, nullptr, uMessage, uMessage, PM_REMOVE)) << "still queued";
    });
}

TEST(ClientLoadingScreen, ThePictureRectangleIsFourByThreeAndCentred)
{
    struct SCase
    {
        float w, h, y, ph;
    };
    for (const SCase& k : {SCase{1024, 768, 0, 768}, SCase{1680, 1050, -105, 1260}, SCase{800, 800, 100, 600},
                           SCase{641, 480, 0, 480.75f}})
    {
        const TRectangle<float> r = KyrClient_PictureRect(k.w, k.h);
        EXPECT_FLOAT_EQ(r.x, 0.0f);
        EXPECT_FLOAT_EQ(r.width, k.w);
        EXPECT_FLOAT_EQ(r.height, k.ph) << k.w;
        EXPECT_FLOAT_EQ(r.y, k.y) << k.w;
    }
}
