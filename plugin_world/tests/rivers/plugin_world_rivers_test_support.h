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
#include "core_graphics_spriterenderer.h"
#include "core_test_graphics.h"
#include "core_system_keys.h"
#include "ulmex_kyr_terrain_rivers.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace rivertest
{
using namespace worldtest;

// Every coordinate a finite number.
inline bool Finite(const CMath_Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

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

// Draws one frame of the aids over black; the back buffer as 0xRRGGBB
// (empty when the device could not be had). Render's answer in *lpResult.
inline std::vector<unsigned long> Draw(CEditor& e, Result* lpResult = nullptr)
{
    CGraphics_System& gs = Host()->kGraphics;
    std::vector<unsigned long> k;
    for (int i = 0; i < 100 && !gs.TryExclusiveDeviceAccess(); ++i)
        Sleep(10);
    if (gs.Clear(0xFF000000) && gs.BeginScene())
    {
        gs.GetSpriteRenderer()->Clear();
        const Result r = e->Render(e.kView, e.kMouse);
        if (lpResult)
            *lpResult = r;
        gs.GetSpriteRenderer()->Render();
        gs.GetSpriteRenderer()->Clear();
        gs.EndScene();
        int w = 0, h = 0;
        k = graphics_test::ReadBackBuffer(gs.GetDevice(), &w, &h);
    }
    gs.ReleaseExclusiveDeviceAccess();
    return k;
}

inline unsigned long At(const std::vector<unsigned long>& k, int x, int y)
{
    return k.empty() ? 0xDEADBEEF : k[static_cast<size_t>(y) * Host()->kGraphics.GetViewWidth() + x] & 0xFFFFFF;
}

inline bool Close(unsigned long a, unsigned long b, int iSlack = 3)
{
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > iSlack)
            return false;
    return true;
}
} // namespace rivertest
