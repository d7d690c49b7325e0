// The effects editor's 3D view under Xvfb: the clear and grid, particles in
// both post-processing modes, markers and emitter lines only with a preview
// effect, thumbnails and captions, the statistics lines, the F5 ring and its
// limit, and the free camera (flat moves for the arrow keys and the pan, the
// full front vector for the wheel).
#include "plugin_effect_test_support.h"

#include "core_effects_system.h"
#include "core_gui_window.h"

#include <cmath>

using namespace effecteditortest;

namespace
{
const wchar_t* const Fire = L"effects\\fire.effect";

bool Green(unsigned long c)
{
    return ((c >> 8) & 0xFF) > ((c >> 16) & 0xFF) + 60 && ((c >> 8) & 0xFF) > (c & 0xFF) + 60;
}
bool Orange(unsigned long c) { return Near(c, 0xFF8000, 40); }
bool White(unsigned long c) { return Near(c, 0xFFFFFF, 40); }
// The particles of the samples are drawn in the atlas cells' blue.
bool Bluish(unsigned long c) { return (c & 0xFF) > ((c >> 16) & 0xFF) + 30; }

CEffects_System* Effects() { return Host()->kGraphics.GetEffectsSystem(); }

void Near3(const CMath_Vector3& a, const CMath_Vector3& b, float e = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, e);
    EXPECT_NEAR(a.y, b.y, e);
    EXPECT_NEAR(a.z, b.z, e);
}

// Fills layer 0 with long-lived particles up to the count.
void FillTo(unsigned long dwCount)
{
    CEffects_System* fx = Effects();
    while (fx->GetNumActiveParticles() < dwCount)
    {
        CEffects_System::ParticleNode* p = fx->Add_Particle(fx->GetLayer(0));
        ASSERT_NE(p, nullptr);
        p->Reset();
        p->lpLibraryEmitter = nullptr;
        p->fRemainingLife = 100.0f;
        p->fInverseLife = 0.01f;
    }
}
} // namespace

TEST(EffectPreview, HiddenGridClearsLightAndDrawsNoGrid)
{
    CBooted b;
    b->SetSwitches(0, 0, 0, 1);
    b.Frame();
    CPicture kHidden;
    EXPECT_EQ(kHidden.At(400, 300), 0xBBBBBBu);
    EXPECT_EQ(kHidden.Count(0, 100, 800, 500, Green), 0);
    // The letterbox bands darken the top and the bottom by a quarter.
    EXPECT_TRUE(Near(kHidden.At(400, 50), 0x8C8C8C, 4)) << std::hex << kHidden.At(400, 50);
    b->SetSwitches(1, 0, 0, 1);
    b.Frame();
    CPicture kShown;
    EXPECT_GT(kShown.Count(0, 100, 800, 500, [](unsigned long c) { return c == 0x222222; }), 100000);
    EXPECT_GT(kShown.Count(0, 100, 800, 500, Green), 200);
}

TEST(EffectPreview, ParticlesShowWithAndWithoutPostProcessing)
{
    CBooted b;
    b.Load(Fire);
    b.Ticks(60);
    ASSERT_GT(b.Particles(), 0u);
    for (int bPost : {0, 1})
    {
        SCOPED_TRACE(bPost ? "post-processing" : "sprites");
        b->SetSwitches(1, bPost, 0, 1);
        b.Frame();
        CPicture k;
        EXPECT_GT(k.Count(300, 150, 500, 350, Bluish), 20);
    }
}

TEST(EffectPreview, ThumbnailsAndCaptionsSitAtTheirPlaces)
{
    CBooted b;
    b->SetSwitches(1, 1, 1, 1);
    b.Frame();
    CPicture k;
    // Black frames one pixel around each 320 x 200 picture under its
    // 24-pixel caption band: target 0 at (10, 10), 3 at (340, 10).
    EXPECT_EQ(k.At(9, 120), 0x000000u);
    EXPECT_EQ(k.At(339, 120), 0x000000u);
    EXPECT_EQ(k.At(12, 20) == 0 || White(k.At(12, 20)), true);
    // The captions are white in the bands above the pictures.
    EXPECT_GT(k.Count(25, 16, 200, 32, White), 10);
    EXPECT_GT(k.Count(685, 256, 790, 272, White), 10);
    b->SetSwitches(1, 1, 0, 1);
    b.Frame();
    CPicture kOff;
    EXPECT_EQ(kOff.Count(25, 16, 200, 32, White), 0);
}

TEST(EffectPreview, StatisticsListOneLinePerLayer)
{
    CBooted b;
    b->SetSwitches(0, 0, 0, 1);
    b.Frame();
    CPicture kTwo;
    EXPECT_GT(kTwo.Count(600, 85, 790, 100, White), 10);  // "Layer 0: ..."
    EXPECT_GT(kTwo.Count(600, 105, 790, 120, White), 10); // "Layer 1: ..."
    EXPECT_GT(kTwo.Count(650, 45, 790, 60, White), 10);   // "Layers: 2"
    CEffects_System* fx = Effects();
    b->Deactivate();
    fx->kLayers.DeleteAll();
    b.Frame();
    CPicture kNone;
    EXPECT_GT(kNone.Count(650, 45, 790, 60, White), 10); // "Layers: 0"
    EXPECT_EQ(kNone.Count(600, 85, 790, 125, White), 0);
    EXPECT_EQ(b->SpawnTestRing(), Res_Ok);
    fx->AddLayer();
    fx->AddLayer();
}

TEST(EffectPreview, TestRingStopsAtTheParticleLimit)
{
    CBooted b;
    FillTo(4990);
    EXPECT_EQ(b->MessageLoop_Plugin(b.View(), WM_KEYDOWN, VK_F5, 0), Res_Error);
    EXPECT_EQ(b.Particles(), 5001u);
    for (int i = 0; i < 200; ++i)
        b->MessageLoop_Plugin(b.View(), WM_KEYDOWN, VK_F5, 0);
    EXPECT_EQ(b.Particles(), 5001u);
    Effects()->Remove_Particles(Effects()->GetLayer(0));
    b->SpawnTestRing();
    ASSERT_EQ(b.Particles(), 60u);
    // The ring's particles: the record as the view makes it.
    const CEffects_System::ParticleNode* p = Effects()->GetLayer(0)->lpParticles;
    EXPECT_EQ(p->dwRenderFlags, 0x8263u);
    EXPECT_EQ(p->dwAtlasCell, 96u);
    EXPECT_FLOAT_EQ(p->fSize, 30.0f);
    EXPECT_FLOAT_EQ(p->fInverseLife, 1.0f / 3.0f);
    EXPECT_NEAR(p->kVelocity.x * p->kVelocity.x + p->kVelocity.z * p->kVelocity.z, 0.0004f, 1e-7f);
}

TEST(EffectPreview, MarkersAndLinesOnlyWithAPreviewEffect)
{
    CBooted b;
    b->SetSwitches(0, 0, 0, 0);
    b->SpawnTestRing();
    b.Ticks(20);
    b.Frame();
    CPicture kNone;
    EXPECT_EQ(kNone.Count(0, 0, 800, 600, Orange), 0);
    b.Load(Fire);
    b.Ticks(30);
    b.Frame();
    CPicture kMarked;
    EXPECT_GT(kMarked.Count(0, 0, 800, 600, Orange), 20);
    b->SetSwitches(0, 0, 0, 1);
    b.Frame();
    CPicture kHidden;
    EXPECT_EQ(kHidden.Count(0, 0, 800, 600, Orange), 0);
}

TEST(EffectPreview, WheelMovesAlongTheFullFrontAndKeysAndPanStayLevel)
{
    CBooted b;
    CGraphics_Camera* c = b->GetCamera();
    const CMath_Vector3 kStart = c->GetPosition(), kFront = c->GetFront();
    ASSERT_LT(kFront.y, -0.5f); // looking down at the origin
    b->MessageLoop_Plugin(b.View(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    Near3(c->GetPosition(), kStart - kFront);
    c->SetPosition(kStart);
    b->MessageLoop_Plugin(b.View(), WM_KEYDOWN, VK_UP, 0);
    b.Ticks(10);
    b->MessageLoop_Plugin(b.View(), WM_KEYUP, VK_UP, 0);
    b.Ticks(40);
    EXPECT_FLOAT_EQ(c->GetPosition().y, kStart.y);
    EXPECT_GT(c->GetPosition().z, kStart.z);
    EXPECT_EQ(b->GetKeyNavigator()->GetSpeedFront(), 0.0f);
    // The middle-button pan with the real pointer: 20 pixels down moves
    // 2 units along the flattened front.
    c->SetPosition(kStart);
    const POINT kAt = guitest::ClientToScreenPoint(b.View(), 400, 300);
    guitest::MoveTo(kAt);
    guitest::WaitUntil([&] {
        POINT p;
        return GetCursorPos(&p) && p.x == kAt.x && p.y == kAt.y;
    });
    b->MessageLoop_Plugin(b.View(), WM_MBUTTONDOWN, MK_MBUTTON, 0);
    guitest::MoveTo(POINT{kAt.x, kAt.y + 20});
    guitest::WaitUntil([&] {
        POINT p;
        return GetCursorPos(&p) && p.y == kAt.y + 20;
    });
    b->MessageLoop_Plugin(b.View(), WM_MOUSEMOVE, MK_MBUTTON, 0);
    b->MessageLoop_Plugin(b.View(), WM_MBUTTONUP, 0, 0);
    EXPECT_FLOAT_EQ(c->GetPosition().y, kStart.y);
    EXPECT_NEAR(c->GetPosition().z - kStart.z, 2.0f, 1e-3f);
}

TEST(EffectPreview, SceneDataAsTheTable)
{
    CBooted b;
    CEngine_ModelRenderer::SSceneRenderData d;
    CGraphics_Camera kCamera;
    ASSERT_EQ(b->_Render_SetupScene(&kCamera, &d, 0.25f), Res_Ok);
    EXPECT_EQ(d.lpCamera, &kCamera);
    EXPECT_EQ(d.lpShadowCamera, &kCamera);
    EXPECT_FLOAT_EQ(d.fTime, 0.25f);
    const struct
    {
        const char* lpField;
        float fGot, fWanted;
    } kValues[] = {
        {"fog colour", d.fFogColor[0] + d.fFogColor[1] + d.fFogColor[2], 0.0f},
        {"fog near", d.fFogStart, 1000.0f},
        {"fog far", d.fFogEnd, 1100.0f},
        {"fog after", d.fFogReserved, 0.0f},
        {"vertical fog upper height", d.kFogVerticalData.z, 1.0f},
        {"vertical fog rest", d.kFogVerticalData.x + d.kFogVerticalData.y + d.kFogVerticalData.w, 0.0f},
        {"light y", d.kDiffuseDirection.y, -0.1f / std::sqrt(1.01f)},
        {"light z", d.kDiffuseDirection.z, -1.0f / std::sqrt(1.01f)},
        {"light colour", d.kDiffuseColor[0].x + d.kDiffuseColor[0].y + d.kDiffuseColor[0].z, 3.0f},
        {"ambient", d.kAmbientColor.x, 0.3f},
        {"ambient alpha", d.kAmbientColor.w, 1.0f},
        {"specular power", d.kSpecularColor.w, 2.0f},
        {"world matrix", d.kModelMatrix.f[0] + d.kModelMatrix.f[5] + d.kModelMatrix.f[10] + d.kModelMatrix.f[15], 4.0f},
    };
    for (const auto& v : kValues)
        EXPECT_NEAR(v.fGot, v.fWanted, 1e-5f) << v.lpField;
    EXPECT_EQ(d.dwWireframe, 0u);
    EXPECT_EQ(b->_Render_SetupScene(&kCamera, nullptr, 0.0f), Res_Error);
}
