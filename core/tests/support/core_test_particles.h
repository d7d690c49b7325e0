// Helpers of the particle and flare drawing tests: a camera whose camera
// matrix is the identity (world positions are then homogeneous screen
// positions), particles put straight into a layer, and flare graphs.
#pragma once

#include "core_effects_system.h"
#include "core_graphics_camera.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_math_tables.h"
#include "core_test_effects.h"

namespace particles_test
{
typedef CEffects_System::CEffects_Particle ParticleRecord;
typedef CEffects_System::CEffects_Flare Flare;

// A graphics system without a device, for recording sprite batches.
class CBareSystem : public CGraphics_System
{
public:
    Result Invalidate() override { return Res_Ok; }
    Result Restore() override { return Res_Ok; }
    Result OnChangeDisplayMode() override { return Res_Ok; }
};

// Identity camera matrix at the origin looking along +z, with the aspect.
inline void IdentityCamera(CGraphics_Camera& kCamera, float fAspect = 1.0f)
{
    kCamera.SetViewport(fAspect, 1.0f);
    kCamera.SetPosition(CMath_Vector3(0.0f, 0.0f, 0.0f));
    kCamera.SetRight(CMath_Vector3(1.0f, 0.0f, 0.0f));
    kCamera.SetUp(CMath_Vector3(0.0f, 1.0f, 0.0f));
    kCamera.SetFront(CMath_Vector3(0.0f, 0.0f, 1.0f));
    kCamera.GetCameraMatrix() = MatrixIdentity();
}

// A reset particle in the layer: at p, size, life 10 s of which `fAge` has
// passed, white, width and height factors 1, no owner.
inline ParticleRecord* AddParticle(CEffects_System& kSystem, CEffects_System::CEffects_Layer* lpLayer,
                                   const CMath_Vector3& p, float fSize, unsigned long dwRenderFlags = 0,
                                   unsigned long dwCell = 0, float fAge = 0.0f)
{
    ParticleRecord* lpParticle = kSystem.Add_Particle(lpLayer);
    if (!lpParticle)
        return nullptr;
    lpParticle->Reset();
    lpParticle->kPosition = p;
    lpParticle->fSize = fSize;
    lpParticle->fWidthFactor = lpParticle->fHeightFactor = 1.0f;
    lpParticle->fInverseLife = 0.1f;
    lpParticle->fRemainingLife = 10.0f - fAge;
    lpParticle->fOpacity = 1.0f;
    lpParticle->kColor = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
    lpParticle->dwRenderFlags = dwRenderFlags;
    lpParticle->dwAtlasCell = dwCell;
    return lpParticle;
}

// Nodes "Lens Flare", a glow, a streak and components with the common
// arguments given per node; slot numbers as the reader expects.
struct SFlareGraph
{
    effects_test::CGraphBuilder kBuilder;
    unsigned long dwRoot;
    SFlareGraph() { dwRoot = kBuilder.Node(L"Lens Flare"); }
    unsigned long Part(const wchar_t* lpKind, unsigned long dwSlot, float w, float h, float fOpacity, int dImage)
    {
        unsigned long n = kBuilder.Node(lpKind);
        kBuilder.Float(n, L"width", w).Float(n, L"height", h).Float(n, L"opacity", fOpacity).Int(n, L"image", dImage);
        kBuilder.Link(dwRoot, dwSlot, n);
        return n;
    }
    TGraph<CSys_DataNode>* Graph() { return &kBuilder.kGraph; }
};

inline DWORD Red(DWORD c) { return (c >> 16) & 0xFF; }
inline DWORD Green(DWORD c) { return (c >> 8) & 0xFF; }
inline DWORD Blue(DWORD c) { return c & 0xFF; }
inline DWORD Alpha(DWORD c) { return c >> 24; }
} // namespace particles_test
