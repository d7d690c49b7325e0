// CKyr_AISystemEditor: the world editor's model of the level's AI data. It
// edits the world's CKyr_AISystem in place (the navigation nodes with one
// link record per node, and the creature emitters with their paths) and
// holds only editing state: the edit mode, the selections, the last
// mouse-over point and the edge snap distance. It also writes and reads the
// emitters of selected sectors as an exchange file, paints the node and
// emitter layers of the map display and draws the editing aids over the 3D
// view (plugin_world_ai_render.cpp).
//
// Rules every operation keeps:
// - node count == link-record count; a link list has no self-link, no
//   duplicate and at most 20 entries. Links are added in pairs; a link to a
//   full list lands only on the side with room (one-way).
// - a selection is valid only below its array's current count, so a stale
//   index (after the level's AI data was replaced) is refused, never read.
// - every editing operation answers Res_Error without an AI system or
//   without the selection it needs, and changes nothing then. Placements
//   closer than 0.75 to an existing node, emitter or path point are refused.
// - nothing here logs or shows a message, except the exchange file's
//   reader and writer, which log a refused file.
//
// Screen pick (SelectNode, AddEdge, RemoveEdge, SelectCreatureEmitter,
// SelectCreatureEmitterPath): a point whose dot product with the view
// direction is exactly 0 is skipped; the others are projected by the camera
// matrix and HomoToScreen (the depth kept as third value) and hit when that
// vector lies closer than 10 to (mouse x, mouse y, 0); the last hit in index
// order wins. A point behind the camera can still be hit through its
// mirrored projection (only the exact 0 is skipped).
//
// AddNode finds its neighbours through a uniform grid over the node
// positions, visited in index order, so the links land in the same order as
// a scan of every node gives. The grid follows AddNode, MoveNode and
// DeleteSelectedNode, and is rebuilt when the node array was changed from
// outside (another AI system, another count, or a moved sample node).
//
// Main thread only. Not copyable.
#pragma once

#include "core_api.h"
#include "core_graphics_linerenderer.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_system_object.h"
#include "core_graphics_texture.h"
#include "core_math_vector.h"
#include "core_templates_matrix.h"
#include "core_templates_resourcemanager.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

#include <unordered_map>
#include <vector>

class CGraphics_Font;
class CGui_Bitmap;
class CGraphics_System;
class CSys_MouseTracker;
class CKyr_AISystem;
class CKyr_CreatureEmitter;
class CKyr_World;
class CPhysics_System;

class CKyr_AISystemEditor : public CKyr_WorldInitObject, public CGraphics_System_Object
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureHandle;
    typedef CEngine_ModelRenderer::SSceneRenderData SceneData;
    enum : unsigned long
    {
        None = 0xFFFFFFFF,
        MaxLinks = 20,
    };
    // The edit modes, as the AI System page's buttons set them.
    enum : unsigned long
    {
        Mode_AddNode = 0,
        Mode_MoveNode = 1,
        Mode_DeleteNode = 2,
        Mode_AddEdge = 3,
        Mode_RemoveEdge = 4,
        Mode_AddAgent = 5,
        Mode_AddCreatureEmitter = 6,
        Mode_MoveCreatureEmitter = 7,
        Mode_RotateCreatureEmitter = 8,
        Mode_SelectCreatureEmitter = 9,
        Mode_AddPath = 10,
        Mode_MovePath = 11,
        Mode_SelectPath = 12,
        NumModes = 13,
    };

    CKyr_AISystemEditor();
    virtual ~CKyr_AISystemEditor();
    CKyr_AISystemEditor(const CKyr_AISystemEditor&) = delete;
    CKyr_AISystemEditor& operator=(const CKyr_AISystemEditor&) = delete;

    // Keeps the systems, requests the three textures and makes the line
    // renderer. Res_Ok whatever the loads give.
    virtual Result Create(CGraphics_System* lpSystem, CKyr_WorldInitData* lpData, CKyr_World* lpNewWorld,
                          CPhysics_System* lpPhysics);
    virtual Result Destroy() { return Res_Ok; }
    virtual Result Invalidate();
    virtual Result Restore();
    // The aids over the 3D view (plugin_world_ai_render.cpp). Res_Ok without
    // an AI system or camera; Res_Error when the primitive renderer cannot
    // begin.
    virtual Result Render(SceneData& kView, CSys_MouseTracker& kMouse, CGraphics_Font* lpFont);

    // ---- Nodes and links ---------------------------------------------------
    virtual Result AddNode(const CMath_Vector3& p);
    virtual Result SelectNode(SceneData& kView, CSys_MouseTracker& kMouse);
    // Clears, then takes the nearest node inside the box of half-size
    // fRadius that is within the snap distance (a later one only when
    // strictly nearer). Res_Ok, also without an AI system.
    virtual Result SelectClosestNode(const CMath_Vector3& p, float fRadius);
    virtual Result DeleteSelectedNode();
    virtual Result MoveNode(SceneData& kView, CMath_Vector3 p);
    virtual Result AddEdge(SceneData& kView, CSys_MouseTracker& kMouse);
    virtual Result AddEdgeBetweenVertices(unsigned long a, unsigned long b);
    virtual Result RemoveEdge(SceneData& kView, CSys_MouseTracker& kMouse);
    virtual Result RemoveEdgeBetweenVertices(unsigned long a, unsigned long b);

    // ---- Creature emitters and their paths ---------------------------------
    // Res_Error when the append fails (the emitter is not kept then).
    virtual Result AddCreatureEmitter(const CMath_Vector3& p, const wchar_t* lpCreatureFile, int bRandomRotation);
    virtual Result SelectCreatureEmitter(SceneData& kView, CSys_MouseTracker& kMouse);
    virtual Result DeselectCreatureEmitter();
    virtual Result DeleteSelectedCreatureEmitter();
    virtual Result MoveCreatureEmitter(SceneData& kView, CMath_Vector3 p);
    virtual Result RotateCreatureEmitter(SceneData& kView, float fAngle, float fIgnored);
    virtual Result AddCreatureEmitterPath(const CMath_Vector3& p, const wchar_t* lpIgnored, int iIgnored);
    virtual Result SelectCreatureEmitterPath(SceneData& kView, CSys_MouseTracker& kMouse);
    virtual Result DeselectCreatureEmitterPath();
    virtual Result DeleteSelectedCreatureEmitterPath();
    virtual Result MoveCreatureEmitterPath(SceneData& kView, CMath_Vector3 p);
    virtual Result DeselectNode();
    virtual Result DeselectEdge();
    // Stores the mode and clears node and edge; with bDeselectEmitters 1
    // also the emitter and the path point.
    virtual Result SetAIEditMode(unsigned long dwMode, int bDeselectEmitters);
    virtual unsigned long GetNumNodes();
    virtual unsigned long GetNumEdges();
    virtual unsigned long GetNumCreatureEmitters();

    // ---- Exchange file (plugin_world_ai_exchange.cpp) ----------------------
    // Appends every "addcreatureemitter:" record of the file (packages
    // first) with the same offset added, whatever sector it lands in.
    // Res_Error (logged) when the file cannot be loaded.
    virtual Result ImportAIDataFromSelectedSectorsFromFile(const wchar_t* lpPath, TMatrix<int>* lpSelection,
                                                           int bRelative);
    // The emitters of the selected sectors as a block file: "{", per emitter
    // "addcreatureemitter:" and the emitter's own block, "}". With bRelative
    // and some cell 1, positions and path points are written less the
    // offset (smallest selected column x sector width, 0, smallest selected
    // row x sector depth). The file replaces the old one only once written
    // whole. Res_Error (logged) when it cannot be written.
    virtual Result ExportAIDataFromSelectedSectorsToFile(const wchar_t* lpPath, TMatrix<int>* lpSelection,
                                                         int bRelative);

    virtual unsigned long GetSelectedCreatureEmitterFlags();
    // bSet 1 sets the bits, anything else clears them.
    virtual Result SetSelectedCreatureEmitterFlag(int bSet, unsigned long dwFlag);
    virtual Result SetSelectedCreatureEmitterName(const wchar_t* lpName);
    // The name, or "" without a selection.
    virtual const wchar_t* GetSelectedCreatureEmitterName();

    // ---- Map layers (plugin_world_ai_exchange.cpp) -------------------------
    // The 512 x 512 layer from sector (x0, y0), one pixel per square: the
    // theme's background, then a node as one pixel of (128, 128, 255), an
    // emitter as a plus of five pixels, (128, 128, 255) with path points and
    // (255, 128, 128) without. Items outside the bitmap are not drawn.
    // Res_Ok, also without a theme or device context (nothing drawn then).
    virtual Result AINodes_CreateBitmap(CGui_Bitmap* lpBitmap, unsigned long dwMode, unsigned long x0,
                                        unsigned long y0);
    virtual Result CreatureEmitters_CreateBitmap(CGui_Bitmap* lpBitmap, unsigned long dwMode, unsigned long x0,
                                                 unsigned long y0);

    // ---- Accessors -----------------------------------------------------------
    unsigned long GetAIEditMode() const { return dwMode; }
    CKyr_AISystem* GetAISystem() const { return lpAISystem; }
    Result SetAISystem(CKyr_AISystem* lpSystem);
    float GetEdgeSnapDistance() const { return fSnapDistance; }
    Result SetEdgeSnapDistance(float f)
    {
        fSnapDistance = f;
        return Res_Ok;
    }
    CMath_Vector3 GetLastMouseOverPosition() const { return vLastMouseOver; }
    Result SetLastMouseOverPosition(CMath_Vector3 v)
    {
        vLastMouseOver = v;
        return Res_Ok;
    }
    unsigned long GetSelectedNode() const { return dwSelectedNode; }
    unsigned long GetSelectedEdge() const { return dwSelectedEdge; }
    unsigned long GetSelectedCreatureEmitter() const { return dwSelectedEmitter; }
    unsigned long GetSelectedCreatureEmitterPath() const { return dwSelectedPathPoint; }
    CKyr_World* GetWorld() const { return lpWorld; }
    // The line renderer's queue (tests read how many lines a frame added).
    const CGraphics_LineRenderer& GetLineRenderer() const { return kLineRenderer; }

    // The exchange offset of a selection: see ExportAIData...
    CMath_Vector3 SelectionOffset(const TMatrix<int>* lpSelection, int bRelative) const;

protected:
    Result _RenderCreatureEmitterPaths(SceneData& kView, CSys_MouseTracker& kMouse, CGraphics_Font* lpFont,
                                       unsigned long dwEmitter);

private:
    // The pick of the screen-pick rule over count points; None for no hit.
    template <class F> unsigned long Pick(SceneData& kView, CSys_MouseTracker& kMouse, unsigned long dwCount, F&& fPoint);
    bool UnderMouse(SceneData& kView, CSys_MouseTracker& kMouse, const CMath_Vector3& p);
    unsigned long PickSecondEnd(SceneData& kView, CSys_MouseTracker& kMouse);
    CKyr_CreatureEmitter* SelectedEmitter() const;
    bool ValidNode(unsigned long i) const;
    bool LinkIsClear(const CMath_Vector3& p, const CMath_Vector3& q);
    void RenderNodes(SceneData& kView, CSys_MouseTracker& kMouse);
    void RenderLinks(SceneData& kView);
    void RenderEmitters(SceneData& kView, CSys_MouseTracker& kMouse, CGraphics_Font* lpFont);
    void RenderEmitterLabels(SceneData& kView, CGraphics_Font* lpFont);

    // The node grid: cell key -> node indices (unordered); the positions the
    // grid holds them at.
    void SyncGrid();
    void GridInsert(unsigned long i, const CMath_Vector3& p);
    void GridErase(unsigned long i, const CMath_Vector3& p);
    void GridCandidates(const CMath_Vector3& p, float fRadius, std::vector<unsigned long>& kOut) const;
    static long long CellKey(long cx, long cz);
    long CellOf(float f) const;

    TextureHandle kWhiteTexture;
    TextureHandle kGuiTexture;
    TextureHandle kNodesTexture;
    CPhysics_System* lpPhysicsSystem;
    CKyr_World* lpWorld;
    CKyr_AISystem* lpAISystem;
    unsigned long dwMode;
    CGraphics_LineRenderer kLineRenderer;
    unsigned long dwSelectedNode;
    unsigned long dwSelectedEdge;
    unsigned long dwSelectedEmitter;
    unsigned long dwSelectedPathPoint;
    CMath_Vector3 vLastMouseOver;
    float fSnapDistance;

    std::unordered_map<long long, std::vector<unsigned long>> kGrid;
    std::vector<CMath_Vector3> kGridPositions;
    const CKyr_AISystem* lpGridSystem;
    std::vector<unsigned long> kScratch;
};
