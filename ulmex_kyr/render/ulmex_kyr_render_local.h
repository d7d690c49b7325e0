// Helpers the world's render passes share (not exported).
#pragma once

#include "ulmex_kyr_render_pipeline.h"

#include "core_graphics_camera.h"
#include "core_graphics_system.h"
#include "ulmex_postprocessor.h"
#include "ulmex_scenedata.h"
#include "ulmex_sortrenderer.h"

namespace kyr_render
{
// The camera moved by minus an offset and set up; the destructor puts it
// back and sets it up again.
class CMovedCamera
{
public:
    CMovedCamera(CGraphics_Camera* lpCamera, const CMath_Vector3& kOffset) : lpCam(lpCamera)
    {
        if (!lpCam)
            return;
        kSaved = lpCam->GetPosition();
        lpCam->SetPosition(kSaved - kOffset);
        lpCam->SetupCamera();
    }
    ~CMovedCamera()
    {
        if (!lpCam)
            return;
        lpCam->SetPosition(kSaved);
        lpCam->SetupCamera();
    }
    CMovedCamera(const CMovedCamera&) = delete;
    CMovedCamera& operator=(const CMovedCamera&) = delete;

private:
    CGraphics_Camera* lpCam;
    CMath_Vector3 kSaved;
};

// Opens the named event; Close (or the end of the scope) closes it once.
class CFrameEvent
{
public:
    explicit CFrameEvent(const wchar_t* lpName) : bOpen(1) { Kyr_BeginRenderEvent(lpName); }
    ~CFrameEvent() { Close(); }
    CFrameEvent(const CFrameEvent&) = delete;
    CFrameEvent& operator=(const CFrameEvent&) = delete;
    void Close()
    {
        if (bOpen)
            Kyr_EndRenderEvent();
        bOpen = 0;
    }

private:
    int bOpen;
};

// The sort renderer's Begin, keeping the frame's rendered-model count
// (Begin would reset it); 1 when it began.
inline int BeginSorter(CEngine_SortRenderer* lpSorter)
{
    const DWORD dwRendered = lpSorter->GetNumRenderedModels();
    const Result r = lpSorter->Begin();
    lpSorter->SetNumRenderedModels(dwRendered);
    return r == Res_Ok;
}

// The vector space at the origin with the unit axes.
inline CMath_VectorSpace* IdentitySpace()
{
    static CMath_VectorSpace s_kSpace(CMath_Vector3(1.0f, 0.0f, 0.0f), CMath_Vector3(0.0f, 1.0f, 0.0f),
                                      CMath_Vector3(0.0f, 0.0f, 1.0f), CMath_Vector3(0.0f, 0.0f, 0.0f));
    return &s_kSpace;
}

// A pass's model record from the scene: the scene's values, the identity
// vector space, the two mode values 20 and 20 (the optimisation data's
// first reserved words), the scene's shadow mode (its second reserved word),
// a cleared register cache.
inline void FillPassRecord(CEngine_ModelRenderer::SModelRenderDataEx& kModel, SSceneRenderData& kData)
{
    FillRenderDataFromScene(kModel, &kData);
    kModel.lpVectorSpace = IdentitySpace();
    kModel.kOptimizationData.dwReserved0[0] = 20;
    kModel.kOptimizationData.dwReserved0[1] = 20;
    kModel.kOptimizationData.dwReserved1 = kData.dwShadowMode;
    kModel.kOptimizationData.InvalidateCachedRegisters();
}

// The device texture of a post-processor target; null without one.
inline IDirect3DTexture9* TargetTexture(CEngine_PostProcessor* lpPostProcessor, DWORD dwIndex)
{
    CGraphics_RenderTarget* lpTarget = lpPostProcessor ? lpPostProcessor->GetRT(dwIndex) : nullptr;
    return lpTarget ? lpTarget->GetTexture() : nullptr;
}
} // namespace kyr_render
