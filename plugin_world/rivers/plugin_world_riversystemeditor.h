// CKyr_RiverSystemEditor: the river tool's model, wired to the world's map
// description and river system, with the sector locks. This holds what the
// shell creates and wires; the river tool adds its editing.
//
// Main thread only. Not copyable.
#pragma once

#include "core_api.h"
#include "core_graphics_modelrenderer.h"

class CGraphics_Font;
class CGraphics_System;
class CSys_MouseTracker;
class CKyr_RiverSystem;
class CKyr_WorldEditInfo;
class CKyr_WorldInitData;

class CKyr_RiverSystemEditor
{
public:
    CKyr_RiverSystemEditor() = default;
    ~CKyr_RiverSystemEditor() = default;
    CKyr_RiverSystemEditor(const CKyr_RiverSystemEditor&) = delete;
    CKyr_RiverSystemEditor& operator=(const CKyr_RiverSystemEditor&) = delete;

    Result SetWorldInitData(CKyr_WorldInitData* lpData)
    {
        lpWorldInitData = lpData;
        return Res_Ok;
    }
    Result SetRiverSystem(CKyr_RiverSystem* lpSystem)
    {
        lpRiverSystem = lpSystem;
        return Res_Ok;
    }
    CKyr_RiverSystem* GetRiverSystem() const { return lpRiverSystem; }
    Result SetWorldEditInfo(CKyr_WorldEditInfo* lpInfo)
    {
        lpEditInfo = lpInfo;
        return Res_Ok;
    }
    CKyr_WorldEditInfo* GetWorldEditInfo() const { return lpEditInfo; }
    // Keeps the systems. 1.
    Result Create(CGraphics_System* lpSystem, CKyr_WorldInitData* lpData)
    {
        lpGraphics = lpSystem;
        lpWorldInitData = lpData;
        return Res_Ok;
    }
    // Nothing drawn yet, so nothing to give back. 1.
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }
    // The tool's drawing in the 3D view (nothing until the tool is built). 1.
    Result Render(CEngine_ModelRenderer::SSceneRenderData*, CSys_MouseTracker*) { return Res_Ok; }

private:
    CGraphics_System* lpGraphics = nullptr;
    CKyr_WorldInitData* lpWorldInitData = nullptr;
    CKyr_RiverSystem* lpRiverSystem = nullptr;
    CKyr_WorldEditInfo* lpEditInfo = nullptr;
};
