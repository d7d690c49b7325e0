// CKyr_LevelEditor: the world editor's model of entity placement, working on
// the static entities of the loaded level. It picks entities with rays from
// the 3D view, keeps the selection (at most 2,000 root nodes), moves, turns
// and re-places the selected entities, builds new ones from composite files,
// removes entities, and answers the windows' queries; its drawing (boxes,
// selection, labels, physics shapes, the composite being placed) lives in
// plugin_world_leveleditor_render.cpp, the sector lists, evictions and the
// map display's object layer in plugin_world_levelmap.cpp.
//
// Sector locks: a position is locked when a lock table is set and its
// sector (GetVectorInfo, clamped to the grid) is marked for locking or
// locked. Selecting, moving, re-placing and adding refuse locked positions;
// RotateEntities tests none (no locked entity can be selected).
//
// The selection holds raw root nodes of the level: every operation that
// removes entities clears it, and so does ForgetLevel, which the world data
// calls before it destroys or replaces the level.
//
// Main thread only. Not copyable.
#pragma once

#include "core_graphics_modelrenderer.h"
#include "core_graphics_system_object.h"
#include "core_graphics_texture.h"
#include "core_math_color.h"
#include "core_math_vector.h"
#include "core_math_vectorspace.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_matrix.h"
#include "core_templates_pool.h"
#include "ulmex_entitymanager.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

class CAudio_System;
class CEngine_ShadowRenderer;
class CGraphics_Camera;
class CGraphics_Font;
class CGui_Bitmap;
class CGui_Window;
class CEngine_ScriptedObject;
class CEngine_ScriptSystem;
class CGraphics_System;
class CKyr_Entity;
class CKyr_Environment;
class CKyr_Level;
class CKyr_WorldEditInfo;
struct IDirect3DTexture9;
struct SLevelRenderStats;

class CKyr_LevelEditor : public CKyr_WorldInitObject, public CGraphics_System_Object
{
public:
    typedef CEngine_ModelRenderer::SSceneRenderData SSceneRenderData;
    typedef TNode<CEngine_EntityManager::CEM_Entity> EntityNode;
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;

    enum
    {
        MaxSelection = 2000
    };
    // One member of the editor's entity set: the manager that built its
    // entity, the chain built from its composite file (null until built or
    // when the file builds nothing; owned, destroyed through the manager),
    // the file and the placement hints read from the set's graph (terrain
    // angles 0 ... 1; a missing argument gives 0, 1, 0 and 0).
    struct SEntityData
    {
        SEntityData()
            : lpManager(nullptr), lpEntity(nullptr), fMinTerrainAngle(0.0f), fMaxTerrainAngle(1.0f),
              bCanIntersect(0), fRadius(0.0f)
        {
        }
        ~SEntityData()
        {
            if (lpManager && lpEntity)
                lpManager->DestroyEntity(lpEntity);
        }
        SEntityData(const SEntityData&) = delete;
        SEntityData& operator=(const SEntityData&) = delete;
        CEngine_EntityManager* lpManager;
        EntityNode* lpEntity;
        CSys_String strFile;
        float fMinTerrainAngle;
        float fMaxTerrainAngle;
        int bCanIntersect;
        float fRadius;
    };

    CKyr_LevelEditor();
    // Clear, then the textures go and every set member is deleted.
    virtual ~CKyr_LevelEditor();
    CKyr_LevelEditor(const CKyr_LevelEditor&) = delete;
    CKyr_LevelEditor& operator=(const CKyr_LevelEditor&) = delete;

    // ---- Creation -----------------------------------------------------------
    // Keeps the graphics system and loads ">textures\white.tga",
    // ">textures\kyr\gui.dds" and ">textures\editor\script_icon.tga" at
    // priority 3; the other arguments are not used. 1.
    virtual Result Create(CGraphics_System* lpSystem, CAudio_System* lpAudio, CEngine_ScriptSystem* lpScripts,
                          CKyr_Environment* lpEnv, CKyr_WorldInitData* lpData);
    virtual Result Destroy() { return Res_Ok; }
    virtual Result Invalidate() { return Res_Ok; }
    virtual Result Restore() { return Res_Ok; }
    virtual Result SetCurrentEditMode(unsigned long dwMode)
    {
        dwEditMode = dwMode;
        return Res_Ok;
    }
    virtual unsigned long GetCurrentEditMode() { return dwEditMode; }
    virtual Result SetCurrentMaterialSet(unsigned long dwSet)
    {
        dwMaterialSet = dwSet;
        return Res_Ok;
    }
    virtual unsigned long GetCurrentMaterialSet() { return dwMaterialSet; }

    // ---- Drawing (plugin_world_leveleditor_render.cpp) -----------------------
    // 0 without the level's grid; else the shadow renderer's texture and
    // data go into the record and the level draws (flags 3).
    virtual Result Render(SSceneRenderData* lpData, CEngine_ShadowRenderer* lpShadow, CGraphics_Texture* lpTexture,
                          SLevelRenderStats* lpStats, int iUnused);
    // Each selected node: its box solid in (1, 0, 0, 0.1), then its edges
    // in (1, 0.5, 0, 1). 0 without the level's grid, else 1.
    virtual Result RenderSelectedEntities(SSceneRenderData* lpData, CGraphics_Texture* lpTexture,
                                          CEngine_ShadowRenderer* lpShadow);
    // Name labels ("name [Dynamic]") in the label frame and script icons of
    // the entities in the rendering window, in front of the camera and
    // nearer than 50 units. 0 without a level or grid, else 1.
    virtual Result RenderEntityInfo(SSceneRenderData* lpData, CGraphics_Font* lpFont);
    // The composite file of each selected entity near the camera, 2.5 above
    // it, in (0.75, 0.75, 1, 1). 1.
    virtual Result RenderSelectedEntityInfo(SSceneRenderData* lpData, CGraphics_Font* lpFont);

    // ---- Picking and selection ----------------------------------------------
    // Pick: a raycast answer other than 1 changes nothing (1); a miss clears
    // the selection unless bAdd; a locked entity answers 0; bAdd toggles the
    // node (a removal moves the last entry into its slot); a 2,001st entry
    // is refused with 0.
    virtual Result SelectEntity(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection, int bAdd);
    virtual Result DeSelectEntities()
    {
        dwNumSelected = 0;
        return Res_Ok;
    }
    virtual unsigned long GetNumSelectedEntities() { return dwNumSelected; }
    // Null for an index not below the count.
    virtual EntityNode* GetSelectedEntity(unsigned long dwIndex);
    // The level entity's name; "" out of range or without a level entity.
    virtual const wchar_t* GetSelectedEntityName(unsigned long dwIndex);
    // At most 63 characters and the terminator; 0 out of range or without
    // a level entity.
    virtual Result SetSelectedEntityName(unsigned long dwIndex, const wchar_t* lpName);
    virtual unsigned long GetNumEntities();
    virtual unsigned long GetNumDynamicEntities();
    // "" for an index not below the count.
    virtual const wchar_t* GetEntityName(unsigned long dwIndex);
    // The entity's script path without its first five characters; the name
    // stays as it was without a script. 1.
    virtual Result GetEntityScriptName(unsigned long dwIndex, CSys_String& kName);
    // On a hit the grid space changes by the edit mode: 4 position, 5 axes,
    // 6 the ray's point, 8 both. 0 for a null space, else 1 hit or not.
    virtual Result AlignGridToEntity(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection,
                                     CMath_VectorSpace* lpGrid);
    // The hit node's space (12 floats); 0 for a null space or a miss.
    virtual Result GetEntityVS(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection,
                               CMath_VectorSpace* lpSpace);
    // Reloads the model of every composite (">" + file, flags 0x100,
    // priority 3) and its resources. 1.
    virtual Result RefreshAllActiveMaterials();

    // ---- Removal (plugin_world_levelmap.cpp) ----------------------------------
    // Deletes the selected entities ("entity instance not found for entity
    // 0x%x [0x%x]" at level 3 for a node without a record). Each removal
    // clears the selection. 1.
    virtual Result EvictInactiveEntities();
    virtual Result EvictAllSectors();
    // The entities of the sectors whose cell is 1. 1.
    virtual Result EvictAllSectorsFromSpecifiedSectors(TMatrix<int>* lpSelection);

    // The ray parameter of the nearest entity hit; -1 on a miss.
    virtual float GetRaycastDistance(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection);

    // ---- Moves ---------------------------------------------------------------
    // Turns every selected node and its level entity about its own origin
    // (axis 1 X, 2 Y, 4 Z, others none); no lock test. 1.
    virtual Result RotateEntities(unsigned long dwAxis, float fAngle, float fUnused);
    // Moves the selection by target - the last selected node's position; a
    // node whose new position is locked stays. 1.
    virtual Result MoveEntities(const CMath_Vector3& kTarget);
    // 0 for an empty selection or an index not below the count; else the
    // node and its level entity take the space unless it is locked. 1.
    virtual Result SetSelectedEntityVS(unsigned long dwIndex, const CMath_VectorSpace& kSpace);

    // ---- Composite drawing (plugin_world_leveleditor_render.cpp) --------------
    // The first root of the chain with the identity world matrix.
    virtual Result RenderCompositeAtPosition(EntityNode* lpChain, CGraphics_Camera* lpCamera,
                                             CGraphics_Texture* lpTexture, CEngine_ShadowRenderer* lpShadow,
                                             IDirect3DTexture9* lpD3DTexture, const CMath_VectorSpace& kSpace,
                                             const CMath_Vector3& kPosition, const CMath_Color& kColor);
    // The loaded composite in (0.6, 0.6, 0.6).
    virtual Result RenderCompositeAtPosition(CGraphics_Camera* lpCamera, CGraphics_Texture* lpTexture,
                                             CEngine_ShadowRenderer* lpShadow, IDirect3DTexture9* lpD3DTexture,
                                             const CMath_VectorSpace& kSpace, const CMath_Vector3& kPosition);
    // The loaded composite placed by the space's rotation at the position.
    virtual Result RenderOffsetCompositeAtPosition(CGraphics_Camera* lpCamera, CGraphics_Texture* lpTexture,
                                                   CEngine_ShadowRenderer* lpShadow, IDirect3DTexture9* lpD3DTexture,
                                                   const CMath_VectorSpace& kSpace, const CMath_Vector3& kPosition,
                                                   const CMath_Color& kColor);
    // Every root of the chain with rotation x Translate(position).
    virtual Result RenderOffsetCompositeAtPosition(EntityNode* lpChain, CEngine_ShadowRenderer* lpShadow,
                                                   CGraphics_Camera* lpCamera, CGraphics_Texture* lpTexture,
                                                   IDirect3DTexture9* lpD3DTexture, const CMath_VectorSpace& kSpace,
                                                   const CMath_Vector3& kPosition, const CMath_Color& kColor);
    // The white edges of every root's box in the sectors near the camera.
    virtual Result RenderAABB(SSceneRenderData* lpData, CGraphics_Texture* lpTexture);

    // ---- Composites ----------------------------------------------------------
    // Clear, then the file built into the loaded composite (boxes and
    // resources of every root). 0 with a level-3 line for a file that
    // cannot be read or builds nothing.
    virtual Result LoadCompositeEntity(const wchar_t* lpPath);
    // Destroys the loaded composite through the level's entity manager. 1.
    virtual Result Clear();
    // 0xFFFFFFFF for null; the last equal entry of the level's list, else a
    // new entry (empty graph).
    virtual unsigned long _GetCompositeIndex(const wchar_t* lpPath);
    // A new level entity of the composite file (bRandom: a random set
    // member) at the space: 0 when locked, without a file or member, or
    // without a built member entity; 1 (and a level-3 line) with nothing
    // added when the level's map is full.
    virtual Result AddCompositeEntity(const CMath_VectorSpace& kSpace, int bRandom);
    // Entity sets (plugin_world_level_sets.cpp). The graph form (a
    // TGraph<CSys_DataNode>) deletes every member, then finds the first
    // node named "Entity Set" (0 and an empty set when there is none) and
    // makes a member of every other node named "Entity" with a link to it:
    // its "entity_file" built with the level's manager (boxes of every
    // root), "min_terrain_angle" and "max_terrain_angle" clamped to 0 ... 1,
    // "can_intersect" and "radius". 1. The file form loads the graph and
    // builds it; 1 (0 for a null path).
    virtual Result CreateEntitySetFromMemory(void* lpGraph);
    virtual Result CreateEntitySetFromMemory(const wchar_t* lpPath);
    // Members without an entity are built again from their files on the
    // current level (after a level change). 1.
    Result RebuildEntitySet();
    // The map display's object layer of the 32 x 32-sector window from
    // (x0, y0): each sector coloured by its number of entities (below 20
    // green, below 100 olive, below 150 brown, else dark red), each entity
    // a yellow pixel, editor helpers and scripted entities with their icon.
    // The mode has no effect. 1, also when nothing could be drawn.
    virtual Result Level_CreateObjectMap(CGui_Bitmap* lpBitmap, unsigned long dwMode, unsigned long x0,
                                         unsigned long y0);
    // ---- Entity files and reports (plugin_world_level_files.cpp) ---------------
    // The origin of an exchange: the smallest column and row of the cells
    // equal to 1, each times its sector size; (0, 0, 0) when bRelative is 0,
    // without a matrix or with nothing marked.
    CMath_Vector3 GetSelectionOrigin(TMatrix<int>* lpSelection, int bRelative) const;
    // The statistics report (HTML): at lpPath, or where the save dialog
    // "Statistics File" (htm, logs) says for a null or empty path; the
    // sectors with 100 or more entities, the total and the fullest sector
    // (the first wins). Written through a temporary, so a failed write
    // keeps the earlier file. 0 when cancelled or not written, else 1.
    virtual Result Level_GetStatistics(const wchar_t* lpPath);
    // "{", per level entity (index order) whose sector's cell is non-zero
    // "addcompositeinstance:" and its record, positions less the origin;
    // "}". Written through a temporary. 0 when the file cannot be written.
    virtual Result ExportEntitiesFromSelectedSectorsToFile(const wchar_t* lpPath, TMatrix<int>* lpSelection,
                                                           int bRelative);
    // Each "addcompositeinstance:" of the outer block becomes a new level
    // record (no engine entity is built) at its position plus the origin.
    // Records that do not fit a full level are read and dropped whole, and
    // their number logged at level 3. 0 when the file cannot be read, else 1.
    virtual Result ImportEntitiesToSelectedSectorsToFile(const wchar_t* lpPath, TMatrix<int>* lpSelection,
                                                         int bRelative);
    // A dungeon from an image of 6 x 6-unit cells, laid from the one
    // selected entity (its position and axes): walls of the loaded
    // composite on white cells towards each inner neighbour that is not
    // white, then "entities\kyr\dungeons\human_a\ceiling_a.entity" over
    // every dark cell. The message box "One entity must be selected for
    // this option to work." and 0 without exactly one selected level
    // entity; 0 and a level-3 line for an image that cannot be read; 0 for
    // an empty one. Refused placements are skipped. 1.
    virtual Result ImportLayoutFromTexture(const wchar_t* lpPath);
    // Sized to the sector grid and zeroed, then one count per level entity
    // in its sector. 0 for a null matrix or one that cannot be sized.
    virtual Result CountEntities(TMatrix<unsigned long>* lpCounts);

    // ---- Queries ---------------------------------------------------------------
    virtual int DoesEntityHaveScript(unsigned long dwIndex);
    virtual CEngine_ScriptedObject* GetEntityScriptObject(unsigned long dwIndex);
    virtual CEngine_ScriptedObject* GetSelectedEntityScriptObject(unsigned long dwIndex);
    virtual CEngine_ScriptedObject* GetRaycastEntityScriptObject(const CMath_Vector3& kOrigin,
                                                                 const CMath_Vector3& kDirection);
    // The flags of the one selected entity's level entity, else 0.
    virtual unsigned long GetSelectedEntityFlags();
    // Exactly one selected entity with a level entity (else 0): bSet 1 ORs
    // the bits in, any other value clears those that are set. 1.
    virtual Result SetSelectedEntityFlag(int bSet, unsigned long dwBits);
    // Roots in a sector's list; 0 outside the grid.
    virtual unsigned long GetNumEntitiesInSector(unsigned long x, unsigned long y);
    // Static and dynamic physics shapes of the sectors near the camera,
    // while the switch is on. 1.
    virtual Result RenderPhysicsShapes(SSceneRenderData* lpData);
    // The entity browser's statistics grid (the window's control of that
    // id): one row per composite-list entry (index, file, number of level
    // entities built from it, "0" scripted), icon 560 in every cell, then
    // resized, shown and redrawn. 0 when the window has no such grid, else 1
    // (plugin_world_level_browse.cpp).
    virtual Result RefreshEntityGrid(CGui_Window* lpWindow, unsigned long dwGridID);
    // The first root of a sector's list; null outside the grid.
    virtual EntityNode* GetSectorEntityList(unsigned long x, unsigned long y);
    // Camera moves to the level entities of a composite file: the first
    // match puts the camera 20 units before it. 0 without a level or
    // composites, 1 otherwise.
    virtual Result MoveCameraToSelectedEntity(CGraphics_Camera* lpCamera, const wchar_t* lpFile);
    virtual Result MoveCameraToPreviousEntity(CGraphics_Camera* lpCamera, const wchar_t* lpFile);
    virtual Result MoveCameraToNextEntity(CGraphics_Camera* lpCamera, const wchar_t* lpFile);

    // ---- Accessors -------------------------------------------------------------
    const wchar_t* GetCompositeFile() const { return strCompositeFile.Get(); }
    EntityNode* GetLoadedComposite() const { return lpComposite; }
    // A new level gets the set's members built on it.
    Result SetLevel(CKyr_Level* lpNewLevel)
    {
        lpLevel = lpNewLevel;
        return RebuildEntitySet();
    }
    CKyr_Level* GetLevel() const { return lpLevel; }
    Result SetWorldEditInfo(CKyr_WorldEditInfo* lpInfo)
    {
        lpEditInfo = lpInfo;
        return Res_Ok;
    }
    CKyr_WorldEditInfo* GetWorldEditInfo() const { return lpEditInfo; }
    int GetShowPhysicsShapes() const { return bShowPhysicsShapes; }
    Result SetShowPhysicsShapes(int b)
    {
        bShowPhysicsShapes = b;
        return Res_Ok;
    }
    int GetUseEntityIgnoreRaycast() const { return bUseEntityIgnoreRaycast; }
    Result SetUseEntityIgnoreRaycast(int b)
    {
        bUseEntityIgnoreRaycast = b;
        return Res_Ok;
    }
    CMath_Vector3 GetVerticalTerrainOffset() const { return vVerticalOffset; }
    Result SetVerticalTerrainOffset(CMath_Vector3 v)
    {
        vVerticalOffset = v;
        return Res_Ok;
    }
    unsigned long GetCameraCursor() const { return dwCameraCursor; }
    // The entity set's members, owned (the set tool fills them).
    TPArray<SEntityData, 128>& GetEntitySet() { return kEntitySet; }
    // The count alone, for views that only show what a selection of that
    // size draws: entries past the real ones are null and skipped by every
    // operation. Capped at 2,000. 1.
    Result SetNumSelectedEntities(unsigned long dwCount);
    // 1 when the position lies in a sector the lock table keeps.
    int IsPositionLocked(const CMath_Vector3& p) const;
    // Before the world destroys or replaces the level: the selection is
    // cleared, the loaded composite and the set members' entities are
    // destroyed through the level's manager. 1.
    Result ForgetLevel();

private:
    // The pick: the raycast's answer, the hit root through lppNode (null on
    // a miss) and the distance.
    Result _Pick(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection, EntityNode** lppNode,
                 float* lpDistance);
    CKyr_Entity* _SelectedOwner(unsigned long dwIndex);
    CKyr_Entity* _SingleSelectedOwner();
    // The order index of the level entity whose record is lpEntity, else
    // 0xFFFFFFFF.
    unsigned long _FindEntityIndex(const CKyr_Entity* lpEntity);
    // Destroys, removes the record and deactivates the node.
    void _RemoveEntity(EntityNode* lpNode, unsigned long dwIndex);
    void _Refresh(EntityNode* lpNode);
    void _DestroyChain(EntityNode*& lpChain);
    // The file that AddCompositeEntity places, or null (0 answered).
    const wchar_t* _ChooseCompositeFile(int bRandom);
    void _SendScriptMessages(CKyr_Entity* lpEntity, unsigned long dwComposite);
    // Builds a member's entity from its file with the level's manager.
    void _BuildMember(SEntityData* lpMember);
    // Places the loaded composite (the layout import).
    void _PlaceLayoutPiece(const CMath_VectorSpace& kReference, const CMath_Vector3& kAt, float fAngle, int bTurn);
    // The camera moves: the first entity of the order that matches.
    Result _MoveCamera(CGraphics_Camera* lpCamera, const wchar_t* lpFile, int iStep, int bLog);
    // Drawing helpers (plugin_world_leveleditor_render.cpp).
    Result _RenderPhysicsNode(SSceneRenderData* lpData, EntityNode* lpNode);
    Result _RenderEntityLabel(SSceneRenderData* lpData, CGraphics_Font* lpFont, EntityNode* lpRoot);
    void _FillCompositeRecord(SSceneRenderData& kData, CGraphics_Camera* lpCamera, CGraphics_Texture* lpTexture,
                              IDirect3DTexture9* lpD3DTexture, CEngine_ShadowRenderer* lpShadow,
                              const CMath_Color& kColor);
    int _NearAndInFront(SSceneRenderData* lpData, const CMath_Vector3& p) const;

    TPArray<SEntityData, 128> kEntitySet;
    EntityNode* lpSelection[MaxSelection];
    unsigned long dwNumSelected;
    unsigned long dwEditMode;
    unsigned long dwMaterialSet;
    EntityNode* lpComposite;
    CSys_String strCompositeFile;
    TextureRef hWhiteTexture;
    TextureRef hGuiTexture;
    TextureRef hScriptIcon;
    CMath_Vector3 vVerticalOffset;
    CKyr_Level* lpLevel;
    CKyr_WorldEditInfo* lpEditInfo;
    int bShowPhysicsShapes;
    unsigned long dwCameraCursor;
    int bUseEntityIgnoreRaycast;
};
