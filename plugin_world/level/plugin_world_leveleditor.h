// CKyr_LevelEditor: the entity tool's model, wired to the world's map
// description and level. This holds what the shell creates and calls: the
// wiring, the sector locks, the entity ray used by the mouse-over point and
// the material refresh of the F2 navigator.
//
// Main thread only. Not copyable.
#pragma once

#include "core_graphics_modelrenderer.h"
#include "core_math_color.h"
#include "core_math_vector.h"
#include "core_math_vectorspace.h"
#include "core_templates_matrix.h"
#include "ulmex_entitymanager.h"
#include "core_templates_pool.h"

class CAudio_System;
class CEngine_ShadowRenderer;
class CGraphics_Camera;
class CGraphics_Font;
class CGraphics_Texture;
class CGui_Bitmap;
class CEngine_ScriptSystem;
class CGraphics_System;
class CKyr_Environment;
class CKyr_Level;
class CKyr_WorldEditInfo;
class CKyr_WorldInitData;

class CKyr_LevelEditor
{
public:
    typedef CEngine_ModelRenderer::SSceneRenderData SSceneRenderData;

    typedef TNode<CEngine_EntityManager::CEM_Entity> EntityNode;

    CKyr_LevelEditor();
    virtual ~CKyr_LevelEditor() = default;
    CKyr_LevelEditor(const CKyr_LevelEditor&) = delete;
    CKyr_LevelEditor& operator=(const CKyr_LevelEditor&) = delete;

    Result SetWorldInitData(CKyr_WorldInitData* lpData);
    Result SetLevel(CKyr_Level* lpNewLevel);
    Result SetWorldEditInfo(CKyr_WorldEditInfo* lpInfo);
    CKyr_WorldEditInfo* GetWorldEditInfo() const { return lpEditInfo; }
    CKyr_Level* GetLevel() const { return lpLevel; }

    // Keeps the systems. 1.
    Result Create(CGraphics_System* lpSystem, CAudio_System* lpAudio, CEngine_ScriptSystem* lpScripts,
                  CKyr_Environment* lpEnv, CKyr_WorldInitData* lpData);
    // No device resources. 1.
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }

    // The ray parameter of the nearest entity the ray hits (the level's
    // raycast); -1 when none, or without a level.
    float GetRaycastDistance(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection);
    // Materials are re-created by the entity tool; this model has none. 1.
    Result RefreshAllActiveMaterials() { return Res_Ok; }

    // What the 3D view asks of the entity tool each frame. Until the tool's
    // selection and drawing are built these answer "nothing to draw": no
    // selection (a count the tool sets, SetNumSelectedEntities), edit mode
    // 0, no offset, and drawing calls that draw nothing and answer 1.
    unsigned long GetNumSelectedEntities() const { return dwNumSelected; }
    Result SetNumSelectedEntities(unsigned long dwCount)
    {
        dwNumSelected = dwCount;
        return Res_Ok;
    }
    unsigned long GetCurrentEditMode() const { return dwEditMode; }
    Result SetCurrentEditMode(unsigned long dwMode)
    {
        dwEditMode = dwMode;
        return Res_Ok;
    }
    float GetVerticalTerrainOffset() const { return 0.0f; }
    unsigned long GetNumEntities() const { return 0; }
    unsigned long GetNumDynamicEntities() const { return 0; }
    Result RenderEntityInfo(SSceneRenderData*, CGraphics_Font*) { return Res_Ok; }
    Result RenderSelectedEntityInfo(SSceneRenderData*, CGraphics_Font*) { return Res_Ok; }
    Result RenderSelectedEntities(SSceneRenderData*, CGraphics_Texture*, CEngine_ShadowRenderer*) { return Res_Ok; }
    Result RenderPhysicsShapes(SSceneRenderData*) { return Res_Ok; }
    Result RenderOffsetCompositeAtPosition(CGraphics_Camera*, CGraphics_Texture*, CEngine_ShadowRenderer*,
                                           CGraphics_Texture*, const CMath_VectorSpace&, const CMath_Vector3&,
                                           const CMath_Color&)
    {
        return Res_Ok;
    }

    // The level's sectors as the map display and the Edit menu use them:
    // the roots listed in a sector (chained through their next links; null
    // outside the map or without a level) and their number.
    EntityNode* GetSectorEntityList(unsigned long x, unsigned long y) const;
    unsigned long GetNumEntitiesInSector(unsigned long x, unsigned long y) const;
    // Removes the entities of every sector, or of the selected ones (1 in
    // the matrix of sectors). 1.
    Result EvictAllSectors();
    Result EvictAllSectorsFromSpecifiedSectors(TMatrix<int>* lpSelection);
    // The entity exchange files and the dungeon layout belong to the entity
    // tool; until it is built they log that and answer 0.
    Result ImportEntitiesToSelectedSectorsToFile(const wchar_t* lpPath, TMatrix<int>* lpSelection, int bRelative);
    Result ExportEntitiesFromSelectedSectorsToFile(const wchar_t* lpPath, TMatrix<int>* lpSelection, int bRelative);
    Result ImportLayoutFromTexture(const wchar_t* lpPath);
    // The map display's object layer of the 32 x 32-sector window from
    // (x0, y0): each sector coloured by its number of entities (below 20
    // green, below 100 olive, below 150 brown, else dark red), each entity
    // a yellow pixel, editor helpers and scripted entities with their icon.
    // The mode has no effect. 1, also when nothing could be drawn.
    virtual Result Level_CreateObjectMap(CGui_Bitmap* lpBitmap, unsigned long dwMode, unsigned long x0,
                                         unsigned long y0);
    // Switches of the View and Statistics menus.
    int GetUseEntityIgnoreRaycast() const { return bUseEntityIgnoreRaycast; }
    Result SetUseEntityIgnoreRaycast(int b)
    {
        bUseEntityIgnoreRaycast = b;
        return Res_Ok;
    }
    int GetShowPhysicsShapes() const { return bShowPhysicsShapes; }
    Result SetShowPhysicsShapes(int b)
    {
        bShowPhysicsShapes = b;
        return Res_Ok;
    }

private:
    int bUseEntityIgnoreRaycast = 0;
    int bShowPhysicsShapes = 0;
    CGraphics_System* lpGraphics;
    CAudio_System* lpAudioSystem;
    CEngine_ScriptSystem* lpScriptSystem;
    CKyr_Environment* lpEnvironment;
    CKyr_WorldInitData* lpWorldInitData;
    CKyr_Level* lpLevel;
    CKyr_WorldEditInfo* lpEditInfo;
    unsigned long dwNumSelected = 0;
    unsigned long dwEditMode = 0;
};
