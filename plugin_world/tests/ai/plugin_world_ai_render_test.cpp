// The AI editor's aids drawn on the host's device and read back from the
// back buffer: node colours by state and distance, link lines, emitter
// boxes at any distance, path dots with their travelling light, the cursor
// box per mode.
#include "plugin_world_ai_test_support.h"

#include "core_graphics_spriterenderer.h"
#include "core_system_timer.h"
#include "core_test_graphics.h"

#include <cstdlib>

using namespace aitest;

namespace
{
unsigned long FixedClock = 0;
unsigned long Clock() { return FixedClock; }

// Draws one frame of the aids over black; the back buffer as 0xRRGGBB.
std::vector<unsigned long> Draw(CEditor& e)
{
    CGraphics_System& gs = Host()->kGraphics;
    std::vector<unsigned long> k;
    for (int i = 0; i < 100 && !gs.TryExclusiveDeviceAccess(); ++i)
        Sleep(10);
    if (gs.Clear(0xFF000000) && gs.BeginScene())
    {
        gs.GetSpriteRenderer()->Clear();
        EXPECT_EQ(e->Render(e.kView, e.kMouse, nullptr), Res_Ok);
        gs.GetSpriteRenderer()->Render();
        gs.GetSpriteRenderer()->Clear();
        gs.EndScene();
        int w = 0, h = 0;
        k = graphics_test::ReadBackBuffer(gs.GetDevice(), &w, &h);
    }
    gs.ReleaseExclusiveDeviceAccess();
    return k;
}

unsigned long At(const std::vector<unsigned long>& k, int x, int y)
{
    return k.empty() ? 0xDEADBEEF : k[static_cast<size_t>(y) * Host()->kGraphics.GetViewWidth() + x] & 0xFFFFFF;
}

bool Close(unsigned long a, unsigned long b, int iSlack = 3)
{
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > iSlack)
            return false;
    return true;
}

// A fresh editor whose points lie near the camera (depth 0.2: 20 m at the
// default scale, where 100 pixels are 25 m).
struct SScene : CEditor
{
    explicit SScene(float fScale = 100.0f) : CEditor(8, 6, true, nullptr, fScale)
    {
        kEditor.SetEdgeSnapDistance(0.001f);
        MouseAt(-1000, -1000);
        kEditor.SetLastMouseOverPosition(CMath_Vector3(1000, 1000, 1000));
    }
    CMath_Vector3 P(float x, float y) const { return AtScreen(x, y, 0.2f); }
};
} // namespace

TEST(AIRender, NodeColoursFollowTheirStateInOrder)
{
    SScene e;
    e->AddNode(e.P(320, 280));              // 0: plain
    e->AddNode(e.P(360, 280));              // 1: under the mouse
    e->AddNode(e.P(400, 280));              // 2: near the mouse point in "Add Node"
    e->AddNode(e.P(440, 280));              // 3: selected and under the mouse
    e->AddNode(e.AtScreen(480, 280, 0.9f)); // 4: 90 m away, not drawn
    e->AddNode(e.P(150, 280));              // 5: 20 m deep but 62 m aside, not drawn
    e.kEditor.SelectClosestNode(e.P(440, 280), 0.0f);
    e->SetLastMouseOverPosition(e.P(400, 280));
    e->SetEdgeSnapDistance(0.5f);
    e.MouseAt(360, 280);
    const std::vector<unsigned long> k1 = Draw(e);
    e.MouseAt(440, 280);
    const std::vector<unsigned long> k2 = Draw(e);
    ASSERT_FALSE(k1.empty());
    EXPECT_TRUE(Close(At(k1, 320, 280), 0x00FF00)) << std::hex << At(k1, 320, 280);
    EXPECT_TRUE(Close(At(k1, 360, 280), 0xFF0000)) << std::hex << At(k1, 360, 280);
    EXPECT_TRUE(Close(At(k1, 400, 280), 0x8080FF, 2)) << std::hex << At(k1, 400, 280);
    EXPECT_TRUE(Close(At(k2, 440, 280), 0xFFFF00)) << std::hex << At(k2, 440, 280);
    EXPECT_EQ(At(k1, 480, 280), 0u);
    EXPECT_EQ(At(k1, 150, 280), 0u);
    // The sprite is 32 pixels wide around the point.
    EXPECT_TRUE(Close(At(k1, 320 - 14, 280 - 14), 0x00FF00));
    EXPECT_EQ(At(k1, 320 - 18, 280), 0u);
    // "Delete Node" marks the nodes near the mouse point in pink.
    e->SetAIEditMode(CKyr_AISystemEditor::Mode_DeleteNode, 1);
    e.MouseAt(-1000, -1000);
    const std::vector<unsigned long> k3 = Draw(e);
    EXPECT_TRUE(Close(At(k3, 400, 280), 0xFF8080, 2)) << std::hex << At(k3, 400, 280);
    EXPECT_TRUE(Close(At(k3, 440, 280), 0x00FF00)) << "the mode cleared the selection";
}

TEST(AIRender, LinksAreDrawnWithin70MetresOnly)
{
    SScene e;
    e->AddNode(e.P(200, 300));
    e->AddNode(e.P(400, 300));
    e->AddNode(e.AtScreen(200, 450, 0.85f)); // 85 m away
    e->AddNode(e.AtScreen(400, 450, 0.85f));
    ASSERT_EQ(e->AddEdgeBetweenVertices(0, 1), Res_Ok);
    ASSERT_EQ(e->AddEdgeBetweenVertices(2, 3), Res_Ok);
    const std::vector<unsigned long> k = Draw(e);
    EXPECT_TRUE(Close(At(k, 300, 300), 0xFF8000, 4)) << std::hex << At(k, 300, 300);
    EXPECT_EQ(At(k, 300, 450), 0u);
    EXPECT_EQ(e->GetLineRenderer().GetNumQueuedVertices(), 0u) << "drawn and emptied in the frame";
}

TEST(AIRender, EmitterBoxesAtAnyDistanceInTheirColours)
{
    SScene e;
    e->AddCreatureEmitter(e.AtScreen(250, 300, 0.95f), L"far", 0); // 95 m: still drawn
    e->AddCreatureEmitter(e.P(550, 300), L"selected", 0);
    e.MouseAt(550, 300);
    e->SelectCreatureEmitter(e.kView, e.kMouse);
    e.MouseAt(-1000, -1000);
    const std::vector<unsigned long> k = Draw(e);
    auto Greenish = [](unsigned long c) { return ((c >> 8) & 255) > 40 && (c >> 16) < 40 && (c & 255) < 40; };
    auto Yellowish = [](unsigned long c) { return (c >> 16) > 60 && ((c >> 8) & 255) > 60 && (c & 255) < 40; };
    bool bFar = false, bSelected = false;
    for (int y = 250; y < 330; ++y)
        for (int dx = -6; dx <= 6; ++dx)
        {
            bFar |= Greenish(At(k, 250 + dx, y));
            bSelected |= Yellowish(At(k, 550 + dx, y));
        }
    EXPECT_TRUE(bFar);
    EXPECT_TRUE(bSelected);
}

TEST(AIRender, PathsDotTheirSegmentsAndTheLightTravels)
{
    SetTimerClock(Clock);
    SScene e(2.0f); // 200 pixels a metre: the dots, 0.2 m apart, do not overlap
    e->AddCreatureEmitter(e.P(100, 500), L"one", 0);
    *e.kAI.GetEmitter(0)->kPath.Add() = e.P(100, 100);
    e->AddCreatureEmitter(e.P(700, 550), L"two", 0);
    CKyr_CreatureEmitter* b = e.kAI.GetEmitter(1);
    *b->kPath.Add() = e.P(200, 300);
    *b->kPath.Add() = e.P(600, 300);
    *b->kPath.Add() = e.P(400, 500); // a closed loop of three segments
    auto Light = [](unsigned long c) { return Close(c, 0xBFBFFF, 6); };
    auto Dot = [](float t) { return 200 + int(t * 200.0f + 0.5f); }; // the first segment is 2 m long
    FixedClock = 0;
    const std::vector<unsigned long> k0 = Draw(e);
    FixedClock = 1250;
    const std::vector<unsigned long> k1 = Draw(e);
    SetTimerClock(nullptr);
    // The single point is one 32-pixel sprite.
    EXPECT_TRUE(Close(At(k0, 100, 100), 0x4080B3, 4)) << std::hex << At(k0, 100, 100);
    EXPECT_TRUE(Close(At(k0, 100 + 14, 100), 0x4080B3, 4));
    // Dots at 0.1, 0.3, ...: the first 32 pixels wide, the others 16.
    EXPECT_TRUE(Close(At(k0, Dot(0.1f) + 14, 300), 0x4080B3, 4) || Light(At(k0, Dot(0.1f) + 14, 300)));
    EXPECT_TRUE(Close(At(k0, Dot(0.5f), 300), 0x4080B3, 4)) << std::hex << At(k0, Dot(0.5f), 300);
    EXPECT_EQ(At(k0, Dot(0.5f) + 12, 300), 0u);
    // The light leaves each point at clock 0 and is half-way at 1,250 ms.
    EXPECT_TRUE(Light(At(k0, Dot(0.1f), 300))) << std::hex << At(k0, Dot(0.1f), 300);
    EXPECT_TRUE(Close(At(k0, Dot(1.1f), 300), 0x4080B3, 4)) << std::hex << At(k0, Dot(1.1f), 300);
    EXPECT_TRUE(Light(At(k1, Dot(1.1f), 300))) << std::hex << At(k1, Dot(1.1f), 300);
    EXPECT_TRUE(Close(At(k1, Dot(0.5f), 300), 0x4080B3, 4)) << std::hex << At(k1, Dot(0.5f), 300);
}

TEST(AIRender, CursorBoxInTheAddingModes)
{
    struct SCase
    {
        unsigned long dwMode;
        bool bBox;
    } kCases[] = {{CKyr_AISystemEditor::Mode_AddNode, true},
                  {CKyr_AISystemEditor::Mode_AddCreatureEmitter, true},
                  {CKyr_AISystemEditor::Mode_AddPath, true},
                  {CKyr_AISystemEditor::Mode_MoveNode, false}};
    for (const SCase& c : kCases)
    {
        SScene e;
        e->SetAIEditMode(c.dwMode, 0);
        e->SetLastMouseOverPosition(e.P(400, 300) - CMath_Vector3(0.0f, 0.25f, 0.0f));
        const std::vector<unsigned long> k = Draw(e);
        unsigned long n = 0;
        for (int y = 280; y < 320; ++y)
            for (int x = 380; x < 420; ++x)
                n += At(k, x, y) != 0 ? 1 : 0;
        EXPECT_EQ(n > 0, c.bBox) << "mode " << c.dwMode;
    }
    // Without an AI system nothing is drawn and the answer is 1.
    SScene e;
    e->SetAISystem(nullptr);
    const std::vector<unsigned long> k = Draw(e);
    for (int x = 0; x < 800; x += 7)
        ASSERT_EQ(At(k, x, 300), 0u);
}
