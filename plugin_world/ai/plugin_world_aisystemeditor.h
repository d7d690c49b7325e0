// CKyr_AISystemEditor: the AI tool's model, wired to the world's map
// description and navigation system. This holds what the shell creates and
// wires; the AI tool adds its editing.
//
// Main thread only. Not copyable.
#pragma once

#include "core_api.h"
#include "core_graphics_modelrenderer.h"
#include "core_templates_matrix.h"

class CGraphics_Font;
class CGui_Bitmap;
class CGraphics_System;
class CSys_MouseTracker;
class CKyr_AISystem;
class CKyr_World;
class CKyr_WorldInitData;
class CPhysics_System;

class CKyr_AISystemEditor
{
public:
    CKyr_AISystemEditor() = default;
    ~CKyr_AISystemEditor() = default;
    CKyr_AISystemEditor(const CKyr_AISystemEditor&) = delete;
    CKyr_AISystemEditor& operator=(const CKyr_AISystemEditor&) = delete;

    Result SetWorldInitData(CKyr_WorldInitData* lpData)
    {
        lpWorldInitData = lpData;
        return Res_Ok;
    }
    Result SetAISystem(CKyr_AISystem* lpSystem)
    {
        lpAISystem = lpSystem;
        return Res_Ok;
    }
    CKyr_AISystem* GetAISystem() const { return lpAISystem; }
    // Keeps the systems. 1.
    Result Create(CGraphics_System* lpSystem, CKyr_WorldInitData* lpData, CKyr_World* lpNewWorld,
                  CPhysics_System* lpPhysics)
    {
        lpGraphics = lpSystem;
        lpWorldInitData = lpData;
        lpWorld = lpNewWorld;
        lpPhysicsSystem = lpPhysics;
        return Res_Ok;
    }
    // Nothing drawn yet, so nothing to give back. 1.
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }
    // The tool's drawing in the 3D view (nothing until the tool is built). 1.
    Result Render(CEngine_ModelRenderer::SSceneRenderData*, CSys_MouseTracker*, CGraphics_Font*) { return Res_Ok; }

    // The AI data exchange files belong to the AI tool; until it is built
    // they log that and answer 0.
    Result ImportAIDataFromSelectedSectorsFromFile(const wchar_t* lpPath, TMatrix<int>* lpSelection, int bRelative);
    Result ExportAIDataFromSelectedSectorsToFile(const wchar_t* lpPath, TMatrix<int>* lpSelection, int bRelative);
    // The map display's AI node and creature emitter layers of the window
    // from (x0, y0): black until the AI tool draws its nodes. 1.
    Result AINodes_CreateBitmap(CGui_Bitmap* lpBitmap, unsigned long dwMode, unsigned long x0, unsigned long y0);
    Result CreatureEmitters_CreateBitmap(CGui_Bitmap* lpBitmap, unsigned long dwMode, unsigned long x0,
                                         unsigned long y0);

private:
    CGraphics_System* lpGraphics = nullptr;
    CKyr_WorldInitData* lpWorldInitData = nullptr;
    CKyr_AISystem* lpAISystem = nullptr;
    CKyr_World* lpWorld = nullptr;
    CPhysics_System* lpPhysicsSystem = nullptr;
};
