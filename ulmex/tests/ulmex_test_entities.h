// Shared helpers of the engine tests: a model manager that reads model files
// without a device, a recorder of Parse callbacks, scenes with a camera, and
// a recorder of model draws (the scene's render callback, which replaces the
// model renderer's drawing).
#pragma once

#include "ulmex_entitymanager.h"
#include "ulmex_sortrenderer.h"

#include "core_graphics_camera.h"
#include "core_system_timer.h"

#include <gtest/gtest.h>

#include <vector>

namespace entity_test
{
typedef CEngine_EntityManager EM;

const wchar_t* const kBoxModel = L"models\\editor\\box.model";
const wchar_t* const kSphereModel = L"models\\editor\\sphere.model";

// Reads the block form only: bounds, meshes and material sets, no buffers.
class CModelReader : public TResourceManager<CGraphics_Model>
{
public:
    Result InitializeObject(CGraphics_Model* lpModel, CFile_Parser* lpParser, unsigned long) override
    {
        return lpModel->Load(lpParser, nullptr);
    }
};

struct SParsed
{
    DWORD dwCode;
    EM::CEM_EntityNode* lpNode;
};

inline Result RecordParse(DWORD dwCode, EM::CEM_EntityNode* lpNode, void* lpUser)
{
    static_cast<std::vector<SParsed>*>(lpUser)->push_back({dwCode, lpNode});
    return Res_Error; // not looked at
}

// The test clock read by the timers and the fade-in.
struct SClock
{
    static inline unsigned long dwNow = 100000;
    static unsigned long Read() { return dwNow; }
    SClock() { SetTimerClock(Read); }
    ~SClock() { SetTimerClock(nullptr); }
};

// A camera at the origin looking down +z, 90 degrees, planes 0.1 .. 1000.
inline void LookDownZ(CGraphics_Camera& kCamera, const CMath_Vector3& vEye = CMath_Vector3(0.0f, 0.0f, 0.0f),
                      const CMath_Vector3& vDirection = CMath_Vector3(0.0f, 0.0f, 1.0f))
{
    kCamera.SetViewport(100.0f, 100.0f);
    kCamera.LookAt(vEye, vEye + vDirection);
    kCamera.SetupCamera();
}

// Every RenderModelEx call of a pass: the model, the matrices and the alpha.
struct SDraw
{
    CGraphics_Model* lpModel;
    CMath_Matrix4x4 kModelMatrix;
    CMath_VectorSpace kVectorSpace;
    float fAlpha;
    int* lpMask;
    DWORD dwMaskLength;
};

struct CDrawRecorder
{
    std::vector<SDraw> kDraws;
    static Result Record(void* lpUser, CGraphics_Model* lpModel, CEngine_ModelRenderer::SModelRenderDataEx* lpData,
                         float)
    {
        SDraw kDraw{lpModel, lpData->kModelMatrix, CMath_VectorSpace(), lpData->kMaterialData.fAlpha,
                    lpData->kMaterialData.lpSlotMask, lpData->kMaterialData.dwSlotMaskLength};
        kDraw.kVectorSpace.Reset();
        if (lpData->lpVectorSpace)
            kDraw.kVectorSpace = *lpData->lpVectorSpace;
        static_cast<CDrawRecorder*>(lpUser)->kDraws.push_back(kDraw);
        return Res_Ok;
    }
    void Attach(SSceneRenderData& kScene)
    {
        kScene.lpUserData = this;
        kScene.lpRenderCallback = &CDrawRecorder::Record;
    }
};

inline int Near(const CMath_Vector3& a, const CMath_Vector3& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}
} // namespace entity_test
