// What a gizmo draws, read back from the device: beams between the nodes
// from the beam rectangle of the texture, beads at the nodes from the icon
// rectangle, both faded by the alpha given to Render.
#include "core_ggui_gizmo.h"

#include "core_graphics_spriterenderer.h"
#include "core_graphics_texture.h"
#include "core_test_gizmos.h"
#include "core_test_graphics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace graphics_test;

namespace
{
// Renders a two-node gizmo with a two-colour texture and compares single pixels of the back
// buffer. Red can only come from the bead half of the texture and green only from the beam half,
// so a pixel's colour tells which piece was drawn there. SetUp writes the texture, builds the
// graph and pins the nodes; Draw then renders one frame, which Pixel reads back.
const wchar_t* const kTexturePath = L"textures\\ggui_test_gizmo.tga";

// A 32 x 32 top-down TGA: the left half red (the bead), the right half green
// (the beam).
bool WriteTestTexture()
{
    // An 18-byte TGA header: type 2 is uncompressed true colour, bytes 12 and 14 are the low bytes
    // of width and height, byte 16 is the bits per pixel, and 0x28 means 8 alpha bits with the
    // first row on top.
    std::string s(18, '\0');
    s[2] = 2;
    s[12] = s[14] = 32;
    s[16] = 32;
    s[17] = 0x28;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const DWORD p = x < 16 ? 0xFFFF0000 : 0xFF00FF00;
            // Lowest byte first, as TGA stores blue, green, red, alpha: 0xFFFF0000 becomes 00 00
            // FF FF.
            for (int k = 0; k < 4; ++k)
                s += static_cast<char>((p >> (8 * k)) & 0xFF);
        }
    FILE* f = _wfopen(kTexturePath, L"wb");
    if (!f)
        return false;
    fwrite(s.data(), 1, s.size(), f);
    fclose(f);
    return true;
}

class GizmoRenderTest : public CGraphicsFixture
{
protected:
    // The order matters: the base class supplies lpSystem, and the file must exist before the
    // texture is created from it.
    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        ASSERT_TRUE(WriteTestTexture());
        kTexture.SetGraphicsSystem(lpSystem);
        kTexture.SetName(kTexturePath);
        ASSERT_EQ(kTexture.Create(0), Res_Ok);
        // A rope of two nodes: beads 12 x 12 from the red half, a beam 6 wide
        // from the green half.
        const unsigned long dwChain = kGraph.Chain(2, 0, 80);
        const unsigned long dwIcon = kGraph.Add(L"Node Icon");
        kGraph.Int(dwIcon, L"texture_width", 16).Int(dwIcon, L"texture_height", 32);
        kGraph.Int(dwIcon, L"width", 12).Int(dwIcon, L"height", 12);
        const unsigned long dwBeam = kGraph.Add(L"Constraint Icon");
        kGraph.Int(dwBeam, L"texture_x", 16).Int(dwBeam, L"texture_width", 16).Int(dwBeam, L"texture_height", 32);
        kGraph.Int(dwBeam, L"start_width", 3).Int(dwBeam, L"end_width", 3); // half widths
        const unsigned long dwColour = kGraph.Add(L"Rendering");
        // White leaves the texture colours unchanged. The one colour node is linked to both the
        // icon and the beam.
        kGraph.Int(dwColour, L"r", 255).Int(dwColour, L"g", 255).Int(dwColour, L"b", 255);
        kGraph.Float(dwColour, L"alpha", 1.0f);
        kGraph.Link(dwChain, 1, dwIcon).Link(dwChain, 2, dwBeam).Link(dwIcon, 1, dwColour).Link(dwBeam, 1, dwColour);
        ASSERT_EQ(kGizmo.CreateFromMemory(&kGraph.kGraph), Res_Ok);
        // Set after creation and never moved by a tick, so the beam runs level at y 60 from x 40
        // to 120 and the pixel checks can use fixed coordinates.
        kGizmo.GetNode(0)->kPosition = CMath_Vector2(40, 60);
        kGizmo.GetNode(1)->kPosition = CMath_Vector2(120, 60);
    }
    void TearDown() override
    {
        kTexture.Destroy();
        DeleteFileW(kTexturePath);
    }
    void Draw(float fAlpha)
    {
        CGraphics_SpriteRenderer* sr = lpSystem->GetSpriteRenderer();
        FrameUntilDrawn(0xFF000000, 2000);
        Frame(0xFF000000, [&] {
            sr->Clear();
            sr->SetRenderState(CGraphics_SpriteRenderer::RDS_MagFilter, 9);
            sr->SetRenderState(CGraphics_SpriteRenderer::RDS_MinFilter, 9);
            // This only queues vertices in the sprite renderer; sr->Render() below draws them, so
            // it has to come last.
            EXPECT_EQ(kGizmo.Render(lpSystem, &kTexture, fAlpha), Res_Ok);
            sr->Render();
        });
    }
    DWORD Pixel(UINT x, UINT y) { return ReadBackBufferPixel(lpDevice, x, y); }

    CGraphics_Texture kTexture;
    CTestGizmoGraph kGraph;
    CG_Gizmo kGizmo;
};
} // namespace

TEST_F(GizmoRenderTest, BeadsSitOnTheNodesAndTheBeamJoinsThem)
{
    Draw(1.0f);
    // Colours are given without alpha. The black points lie just outside the shapes: the second
    // bead ends at x 125, so 127 is clear, and rows 54 and 66 miss the beam. Red at the node
    // centres, where the beam also ends, shows that beads cover it.
    const DWORD kExpected[][3] = {
        {40, 60, 0xFF0000},  {35, 55, 0xFF0000}, {45, 65, 0xFF0000}, // the first bead, 34..45 each way
        {120, 60, 0xFF0000},                                          // the second
        {80, 60, 0x00FF00},  {60, 58, 0x00FF00}, {100, 62, 0x00FF00}, // the beam, 57..62
        {80, 54, 0},         {80, 66, 0},        {33, 60, 0},        {127, 60, 0}, {80, 20, 0},
    };
    for (const auto& e : kExpected)
        EXPECT_EQ(Pixel(e[0], e[1]), e[2]) << e[0] << ", " << e[1];
}

TEST_F(GizmoRenderTest, AlphaFadesAndMissingPiecesDrawNothing)
{
    Draw(0.5f);
    const DWORD dwBead = Pixel(40, 60), dwBeam = Pixel(80, 60);
    // Half of 255 over black is 127.5, about 0x80; the 3 allows for rounding. The shift alone
    // isolates red because the top byte reads as zero.
    EXPECT_NEAR(static_cast<int>(dwBead >> 16), 0x80, 3);
    EXPECT_NEAR(static_cast<int>((dwBeam >> 8) & 0xFF), 0x80, 3);
    Draw(0.0f);
    EXPECT_EQ(Pixel(40, 60), 0u);
    EXPECT_EQ(Pixel(80, 60), 0u);

    CGraphics_SpriteRenderer* sr = lpSystem->GetSpriteRenderer();
    // Empties the queue left by Draw, so the count below comes only from the calls that follow.
    sr->Clear();
    EXPECT_EQ(kGizmo.Render(nullptr, &kTexture, 1), Res_Ok);
    EXPECT_EQ(kGizmo.Render(lpSystem, nullptr, 1), Res_Ok);
    CG_Gizmo kEmpty;
    EXPECT_EQ(kEmpty.Render(lpSystem, &kTexture, 1), Res_Ok);
    EXPECT_EQ(sr->GetVertices().GetNumItems(), 0u);
    EXPECT_EQ(kGizmo.Render(lpSystem, &kTexture, 1), Res_Ok);
    // Three quads of two triangles each, 3 * 6 = 18. This also shows that the zero above was not
    // just a counter that never moves.
    EXPECT_EQ(sr->GetVertices().GetNumItems(), 18u) << "one beam and two beads";
}
