// Support of the AI editor's tests: an AI editor on an AI system of its own
// over a map description of w x h sectors of 16 squares of 3 m (48 m), with
// the host's graphics system for the pick and the drawing, and a camera
// whose matrix is a scale by 1 / fScale (so a point's homogeneous
// coordinates are its world coordinates / fScale and its screen point is
// known exactly; 100 by default: the 800-pixel view spans 200 m).
#pragma once

#include "plugin_world_ai_editor.h"
#include "plugin_world_test_support.h"

#include "core_graphics_camera.h"
#include "core_system_keys.h"
#include "ulmex_kyr_aisystem.h"

#include <string>

namespace aitest
{
using namespace worldtest;

inline void LoadMap(CKyr_WorldInitData& kMap, unsigned long w, unsigned long h)
{
    CreateDirectoryW(L"tests", nullptr);
    const std::wstring kPath = L"tests\\plugin_world_ai_mapinfo.txt";
    WriteWideFile(kPath,
                  L"\t{\r\n\taddlookuptexelspersquare: 4\r\n\taddmapwidth: " + std::to_wstring(w * 16) +
                      L"\r\n\taddmapheight: " + std::to_wstring(h * 16) +
                      L"\r\n\taddsectorwidth: 16\r\n\taddsectorheight: 16\r\n\taddsquaresize: 3.000000\r\n\t}\r\n");
    kMap.LoadFromFile(kPath.c_str(), nullptr);
    DeleteFileW(kPath.c_str());
}

// An AI editor wired as the world data wires it, without a world (links are
// never blocked) unless one is given.
class CEditor
{
public:
    explicit CEditor(unsigned long w = 8, unsigned long h = 6, bool bGraphics = true, CKyr_World* lpWorld = nullptr,
                     float fScale = 100.0f)
        : Scale(fScale)
    {
        LoadMap(kMap, w, h);
        kAI.Create(&kMap);
        kEditor.SetWorldInitData(&kMap);
        kEditor.SetAISystem(&kAI);
        kEditor.Create(bGraphics ? &Host()->kGraphics : nullptr, &kMap, lpWorld, nullptr);
        kView.lpCamera = &kCamera;
        kCamera.SetPosition(CMath_Vector3(0.0f, 0.0f, -10.0f));
        kCamera.SetFront(CMath_Vector3(0.0f, 0.0f, 1.0f));
        kCamera.GetCameraMatrix() = MatrixScale(1.0f / Scale);
    }
    CKyr_AISystemEditor* operator->() { return &kEditor; }

    // The world point whose screen point is (x, y) with depth z.
    CMath_Vector3 AtScreen(float x, float y, float z) const
    {
        const float w = static_cast<float>(Host()->kGraphics.GetViewWidth());
        const float h = static_cast<float>(Host()->kGraphics.GetViewHeight());
        return CMath_Vector3(2.0f * x / w - 1.0f, 1.0f - 2.0f * y / h, z) * Scale;
    }
    void MouseAt(float x, float y) { kMouse.SetMousePos(x, y); }

    float Scale;
    CKyr_WorldInitData kMap;
    CKyr_AISystem kAI;
    CKyr_AISystemEditor kEditor;
    CGraphics_Camera kCamera;
    CEngine_ModelRenderer::SSceneRenderData kView;
    CSys_MouseTracker kMouse;
};

inline unsigned long Links(CKyr_AISystem& kAI, unsigned long i) { return kAI.GetNeighbourLists()[i]->dwCount; }
inline unsigned long Link(CKyr_AISystem& kAI, unsigned long i, unsigned long k)
{
    return kAI.GetNeighbourLists()[i]->dwNeighbours[k];
}
} // namespace aitest
