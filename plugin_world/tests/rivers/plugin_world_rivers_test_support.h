// Support of the river editor's tests: a river editor on a river system of
// its own, with the host's graphics system for the pick and the drawing, and
// a camera whose matrix is a scale by 1 / fScale (a point's homogeneous
// coordinates are its world coordinates / fScale, so its screen point is
// known exactly; 100 by default: the 800-pixel view spans 200 m). The
// camera's position and front only count for distances and the pick's skip.
#pragma once

#include "plugin_world_rivers_editor.h"
#include "plugin_world_test_support.h"

#include "core_graphics_camera.h"
#include "core_system_keys.h"
#include "ulmex_kyr_terrain_rivers.h"

namespace rivertest
{
using namespace worldtest;

class CEditor
{
public:
    explicit CEditor(bool bGraphics = true, float fScale = 100.0f) : Scale(fScale)
    {
        kRivers.Create(bGraphics ? &Host()->kGraphics : nullptr);
        kEditor.SetRiverSystem(&kRivers);
        kEditor.Create(bGraphics ? &Host()->kGraphics : nullptr, nullptr);
        kView.lpCamera = &kCamera;
        kCamera.SetPosition(CMath_Vector3(0.0f, 0.0f, -10.0f));
        kCamera.SetFront(CMath_Vector3(0.0f, 0.0f, 1.0f));
        kCamera.GetCameraMatrix() = MatrixScale(1.0f / Scale);
    }
    CKyr_RiverSystemEditor* operator->() { return &kEditor; }

    // The world point whose screen point is (x, y) with depth z.
    CMath_Vector3 AtScreen(float x, float y, float z) const
    {
        const float w = static_cast<float>(Host()->kGraphics.GetViewWidth());
        const float h = static_cast<float>(Host()->kGraphics.GetViewHeight());
        return CMath_Vector3(2.0f * x / w - 1.0f, 1.0f - 2.0f * y / h, z) * Scale;
    }
    void MouseAt(float x, float y) { kMouse.SetMousePos(x, y); }
    CKyr_RiverSystem::CGeometry* Geometry(unsigned long i) { return kRivers.GetGeometry(i); }
    TArray<CKyr_RiverSystemEditor::Key>& Keys(unsigned long i) { return *Geometry(i)->GetCourse()->GetData(); }
    // The times of geometry i's keys in node order.
    std::vector<float> Times(unsigned long i)
    {
        std::vector<float> v;
        for (unsigned long n = 0; n < Keys(i).GetNumItems(); ++n)
            v.push_back(Keys(i)[n]->fTime);
        return v;
    }

    float Scale;
    CKyr_RiverSystem kRivers;
    CKyr_RiverSystemEditor kEditor;
    CGraphics_Camera kCamera;
    CEngine_ModelRenderer::SSceneRenderData kView;
    CSys_MouseTracker kMouse;
};
} // namespace rivertest
