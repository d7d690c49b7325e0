// The sort renderer: model draws collected into named layers, ordered by
// camera distance in ten buckets per layer, drawn one layer at a time through
// core's model renderer.
//
// Draws come from a pool and live in singly linked lists pushed at the
// front, so inside a bucket the newest draw comes first, in either drawing
// direction. Draws added with flag 0x1 are cached: they stay across frames
// until a clear with bit 0, and those whose model is loaded when they are
// added are entered into two grids of clip boxes around vOrigin (10 x 10
// cells of 24 units, 5 x 5 of 48) that CreatePVS tests against the cameras.
// Every other draw is a frame draw, cleared with bit 1.
//
// A frame costs the visible draws, not the cached ones. Beside its chains
// each bucket keeps its draws in arrays of packed entries (the draw, its
// mesh, centre and flags as they were when it was added), oldest first: the
// cached draws entered into the grids, with each one's fine cell in a second
// array, and the frame draws. CreatePVS tests the cells as wholes, then fills
// each bucket's visible list with the indices of the entries of seen cells,
// newest first, reading only the cell numbers. A pass walks those lists (and
// the frame entries, newest first) instead of the chains, so the order is
// the chains' own; it tests pass flags and the culling sphere on the packed
// entries and touches only the draws that pass. While clipping is off the
// cached chains are walked as they are. A layer cleared of its cached draws
// empties its arrays, so an entry a layer cleared on its own leaves behind
// in a cell's list marks nothing.
//
// A pass draws a draw when (its flag 0x1 and pass bit 0x1) or (its flag 0x2
// and pass bit 0x2) are set. Front to back draws only opaque draws (alpha
// above 0.999); back to front draws what this frame has not drawn yet. A
// newly loaded model fades in over one second from its load time, read
// through the core timer clock (SetTimerClock), so tests can set the time.
//
// Stored form: "sortstep: %f", then per layer "addlayer:" and a block with
// "name: ..." and, for back-to-front layers, "flags: backtofront" (the word
// is matched as a prefix on load).
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "ulmex_entitymanager.h"

#include "core_file_ioobject.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_system_object.h"
#include "core_graphics_texture.h"
#include "core_system_string.h"
#include "core_templates.h"

class CGraphics_System;

class ULMEX_API CEngine_SortRenderer : public CFile_IOObject
{
public:
    enum
    {
        NumBuckets = 10,
        FineCells = 10,
        CoarseCells = 5,
        NumStateBlocks = 20,
        MaxTransforms = 37,
        NumDefaultLayers = 3,
    };
    // Flags of a draw.
    enum : DWORD
    {
        Draw_Cached = 0x1,
        Draw_Dynamic = 0x2,
        Draw_ShadowCaster = 0x20,
        Draw_StaticPath = 0x80,
    };
    // Flags of a layer.
    enum : DWORD
    {
        Layer_BackToFront = 0x1,
    };
    // Flags of ClearLayer and ClearAllLayers.
    enum : DWORD
    {
        Clear_Cached = 0x1,
        Clear_Frame = 0x2,
    };

    // One queued draw. The caller fills a local one as a template;
    // AddModelToLayer copies it into a pooled one and computes the rest.
    class ULMEX_API CRenderObject
    {
    public:
        CRenderObject();
        ~CRenderObject();
        CRenderObject(const CRenderObject&) = default;
        CRenderObject& operator=(const CRenderObject&) = default;

        // Clears lpMesh and releases the state blocks; 1.
        Result Remove();
        Result ReleaseStateBlocks();

        // What adding a draw writes comes first, then the per-draw transforms
        // (at most 37, three rows each). What a pass reads of a draw it
        // draws is last, in one run of five cache lines on a line of its own
        // (the nodes are aligned to lines), beside the pool's next link.
        CMath_Matrix4x4 mParent;
        CMath_Matrix4x4 mFull;
        CMath_Vector3 vPivot;
        CMath_Vector3 vCenter;
        CMath_Color clRandom;
        CMath_Vector4 avTransformRow0[MaxTransforms];
        CMath_Vector4 avTransformRow1[MaxTransforms];
        CMath_Vector4 avTransformRow2[MaxTransforms];
        alignas(64) IDirect3DStateBlock9* apCached[NumStateBlocks];
        CMath_VectorSpace vsObject;
        CMath_Matrix4x4 mWorld;
        DWORD dwNumTransforms;
        float* lpOpacity;
        CEngine_EntityManager::CEM_Entity_Mesh* lpMesh;
        // Stamped when a pass reaches the draw through the visible set of
        // this frame (the draws of seen cells that no pass reaches keep
        // their older stamp).
        unsigned long long qwVisibleFrame;
        unsigned long long qwDrawnFrame;
        DWORD dwFlags;
    };
    typedef TNode<CRenderObject> RenderNode;

    // A draw as a pass first reads it, packed beside the others of its bucket;
    // qwDrawnFrame follows the draw's own when a pass draws it from here.
    struct SDrawEntry
    {
        RenderNode* lpNode;
        CEngine_EntityManager::CEM_Entity_Mesh* lpMesh;
        CMath_Vector3 vCenter;
        DWORD dwFlags;
        unsigned long long qwDrawnFrame;
    };

    class ULMEX_API CRenderLayer : public CFile_IOObject
    {
    public:
        struct SBucket
        {
            RenderNode* lpCached;
            RenderNode* lpFrame;
        };

        CRenderLayer();
        ~CRenderLayer() override;

        // Bit 0 returns the cached lists, bit 1 the frame lists to the pool;
        // nothing without a pool. 1.
        Result Clear(DWORD dwFlags);
        Result Destroy() { return Clear(0xFFFFFFFF); }
        // Clears the layer, then reads "name:" and "flags: backtofront".
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;
        // Gives the frame draws of a bucket back to the pool.
        Result _ReturnFrameDraws(const TArray<SDrawEntry>& kEntries);

        CSys_String strName;
        DWORD dwFlags;
        SBucket aBuckets[NumBuckets];
        TFactory<CRenderObject>* lpPool;
        // Per bucket, the cached draws entered into the grids, oldest first,
        // and beside them entry by entry their fine cells; emptied with the
        // cached chains.
        TArray<SDrawEntry> aGridDraws[NumBuckets];
        TArray<unsigned char> aGridCells[NumBuckets];
        // Per bucket, the frame draws, oldest first; emptied with the frame
        // chains.
        TArray<SDrawEntry> aFrameDraws[NumBuckets];
        // The indices in aGridDraws of the draws in the cells CreatePVS found
        // seen in frame qwVisibleFrame, per bucket, newest first.
        TArray<unsigned long> aVisible[NumBuckets];
        unsigned long long qwVisibleFrame;
    };

    // One clip box of a grid: the bounds of everything entered since the
    // last clear, and the draws entered.
    class ULMEX_API CSAABB : public CGraphics_System_Object
    {
    public:
        CSAABB();
        ~CSAABB() override;
        Result Create(CGraphics_System* lpSystem) { return SetGraphicsSystem(lpSystem); }
        Result Destroy() { return Res_Ok; }
        Result Invalidate() { return Res_Ok; }
        Result Restore() { return Res_Ok; }
        // Appends the draw; its oriented box (under mFull) enlarges the bounds,
        // which collapse onto it first when the box was empty.
        Result Enter(RenderNode* lpNode, const CMath_AABB& kObjectBox);
        // Forgets the draws (the bounds stay).
        Result Reset();

        CMath_AABB aabbClip;
        TArray<RenderNode*> aObjects;
    };

    CEngine_SortRenderer();
    ~CEngine_SortRenderer() override;
    CEngine_SortRenderer(const CEngine_SortRenderer&) = delete;
    CEngine_SortRenderer& operator=(const CEngine_SortRenderer&) = delete;

    // Replaces the layers by those of the block ("sortstep:", "addlayer:").
    // A step that is not a positive number keeps the one before.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;

    // The pooled draw, or null for a layer index past the layers or an
    // exhausted pool. The transform count is cut to 37.
    CRenderObject* AddModelToLayer(DWORD dwFlags, DWORD dwLayer, float fDistance, const CRenderObject& kTemplate);
    // 0 for a bad index.
    Result ClearLayer(DWORD dwFlags, DWORD dwLayer);
    // Every layer; with bit 0 also the cached count and the grids' lists.
    Result ClearAllLayers(DWORD dwFlags);
    Result Begin();
    Result End() { return Res_Ok; }
    Result Restore() { return Res_Ok; }
    // Marks the cached draws of the fine boxes that the scene's camera (and
    // its second camera, when it has one) sees.
    Result CreatePVS(SSceneRenderData* lpScene);

    // One layer in one direction with the pass flags; 0 without a system,
    // for a bad layer or when the standard buffer cannot be begun.
    Result Render(CGraphics_System* lpSystem, SSceneRenderData* lpScene, DWORD dwLayer, int bBackToFront,
                  DWORD dwPassFlags, int bUseStandardVB);
    Result Render(CGraphics_System* lpSystem, SSceneRenderData* lpScene, DWORD dwLayer, int bBackToFront,
                  DWORD dwPassFlags);
    // Back to front with flags 3, then (when that gave 1) front to back.
    Result Render(CGraphics_System* lpSystem, SSceneRenderData* lpScene, DWORD dwLayer);
    // Every layer in index order.
    Result Render(CGraphics_System* lpSystem, SSceneRenderData* lpScene, int bBackToFront, DWORD dwPassFlags);
    Result Render(CGraphics_System* lpSystem, SSceneRenderData* lpScene, int bBackToFront);
    Result Render(CGraphics_System* lpSystem, SSceneRenderData* lpScene);

    // Debug drawings of the grid chosen by the active clip-box level and of
    // the dynamic draws' boxes. The texture (may be empty) is released.
    Result RenderClipBoxes(CGraphics_System* lpSystem, SSceneRenderData* lpScene,
                           TResourceManager<CGraphics_Texture>::THandleR hTexture);
    Result RenderObjectClipBoxes(CGraphics_System* lpSystem, SSceneRenderData* lpScene,
                                 TResourceManager<CGraphics_Texture>::THandleR hTexture);

    // Releases every draw's state blocks (before a device reset).
    Result Invalidate();
    Result Destroy();

    CRenderLayer* GetLayer(DWORD dwIndex) { return aLayers[dwIndex]; }
    DWORD GetNumLayers() const { return aLayers.GetNumItems(); }
    // The first layer of that name, 0xFFFFFFFF when none.
    DWORD GetNamedLayerIndex(const wchar_t* lpName);
    // Bucket of a distance: floor(distance / step) within 0..9.
    DWORD GetBucket(float fDistance) const;

    // Fade by size class (the box's largest edge: below 0.75 from 10 to 20,
    // from 2.75 from 100 to 150, else 30 to 40), clamped to 0..1.
    float GetObjectFadePercentage(const CMath_AABB& kBox, float fDistance) const;
    float GetObjectFadePercentage2(DWORD dwClass, float fDistance) const;
    // Inserts a draw so that draws of the same mesh lie together; 1.
    Result _SortModels(RenderNode*& lpHead, RenderNode* lpNode);

    const CMath_Vector3& GetOrigin() const { return vOrigin; }
    Result SetOrigin(const CMath_Vector3& v) { return Set(vOrigin, v); }
    DWORD GetNumProcessedModels() const { return dwNumProcessedModels; }
    DWORD GetNumRenderedModels() const { return dwNumRenderedModels; }
    Result SetNumRenderedModels(DWORD dw) { return Set(dwNumRenderedModels, dw); }
    int GetClipping() const { return bClipping; }
    Result SetClipping(int b) { return Set(bClipping, b); }
    int GetRenderBoundingSpheres() const { return bRenderBoundingSpheres; }
    Result SetRenderBoundingSpheres(int b) { return Set(bRenderBoundingSpheres, b); }
    int GetRenderBoundingBoxes() const { return bRenderBoundingBoxes; }
    Result SetRenderBoundingBoxes(int b) { return Set(bRenderBoundingBoxes, b); }
    int GetRenderColoredObjects() const { return bRenderColoredObjects; }
    Result SetRenderColoredObjects(int b) { return Set(bRenderColoredObjects, b); }
    int GetRenderClipBoxHierarchy() const { return bRenderClipBoxHierarchy; }
    Result SetRenderClipBoxHierarchy(int b) { return Set(bRenderClipBoxHierarchy, b); }
    DWORD GetNumVisibleClipBoxes() const { return dwNumVisibleClipBoxes; }
    DWORD GetNumTotalClipBoxes() const { return dwNumTotalClipBoxes; }
    DWORD GetActiveClipBoxLevel() const { return dwActiveClipBoxLevel; }
    Result SetActiveClipBoxLevel(DWORD dw) { return Set(dwActiveClipBoxLevel, dw); }
    const CMath_Vector3& GetDynamicOffset() const { return vDynamicOffset; }
    Result SetDynamicOffset(const CMath_Vector3& v) { return Set(vDynamicOffset, v); }
    int GetUseForceBlended() const { return bUseForceBlended; }
    Result SetUseForceBlended(int b) { return Set(bUseForceBlended, b); }
    int GetIgnoreShadowCasters() const { return bIgnoreShadowCasters; }
    Result SetIgnoreShadowCasters(int b) { return Set(bIgnoreShadowCasters, b); }
    DWORD GetNumCachedEntities() const { return dwNumCachedEntities; }
    float GetSortStep() const { return fSortStep; }
    unsigned long long GetFrame() const { return qwFrame; }
    CSAABB* GetFineBox(DWORD dwIndex) { return &aFineBoxes[dwIndex]; }
    CSAABB* GetCoarseBox(DWORD dwIndex) { return &aCoarseBoxes[dwIndex]; }
    // Cells of a point: ix * 10 + iz (fine), ix * 5 + iz (coarse).
    DWORD GetFineCell(const CMath_Vector3& v) const;
    DWORD GetCoarseCell(const CMath_Vector3& v) const;
    CEngine_ModelRenderer::SModelRenderDataEx* GetRenderData() { return &sRenderData; }

protected:
    // One draw of a pass: 0 when it holds no mesh, else 1.
    Result _Render(CGraphics_System* lpSystem, SSceneRenderData* lpScene, RenderNode* lpNode, int bBackToFront,
                   DWORD dwPassFlags);

private:
    template <class T> static Result Set(T& kField, const T& kValue)
    {
        kField = kValue;
        return Res_Ok;
    }
    CRenderLayer* _AddLayer(const wchar_t* lpName, DWORD dwFlags);
    Result _EnterGrids(RenderNode* lpNode, DWORD dwLayer, DWORD dwBucket);
    Result _ListVisible(CRenderLayer& kLayer);
    Result _RenderChain(CGraphics_System* lpSystem, SSceneRenderData* lpScene, RenderNode* lpNode, int bBackToFront,
                        DWORD dwPassFlags);
    // The entries (by index when lpIndices is set, else all, newest first):
    // those the pass flags take and the camera sees are drawn.
    Result _RenderEntries(CGraphics_System* lpSystem, SSceneRenderData* lpScene, TArray<SDrawEntry>& kEntries,
                          const TArray<unsigned long>* lpIndices, int bBackToFront, DWORD dwPassFlags);
    // Sorts out what the packed entry settles: 0 nothing more to do, 1 drawn
    // on (the sphere seen), 2 taken the whole way (no model yet).
    int _TestEntry(const SDrawEntry& kEntry, CGraphics_Camera* lpCamera, int bBackToFront, DWORD dwPassFlags);
    Result _RenderLoaded(CGraphics_System* lpSystem, SSceneRenderData* lpScene, RenderNode* lpNode,
                         CGraphics_Model* lpModel, int bBackToFront, int bCull);
    int _SphereSeen(CGraphics_Camera* lpCamera, const CMath_Vector3& vCenter, DWORD dwFlags,
                    CGraphics_Model* lpModel) const;
    int _FlagsAccept(DWORD dwFlags, DWORD dwPassFlags) const;
    // Asks for the fields a pass reads of a draw (only the last ones, where
    // the draw's frame stamps lie, when bLastFieldsOnly is 1).
    static void _Prefetch(const RenderNode* lpNode, int bLastFieldsOnly);
    Result _RenderOne(CGraphics_System* lpSystem, SSceneRenderData* lpScene, RenderNode* lpNode, int bBackToFront,
                      DWORD dwPassFlags);
    int _PassAccepts(const CRenderObject& kObject, DWORD dwPassFlags) const;
    float _FadeAlpha(const CRenderObject& kObject, SSceneRenderData* lpScene) const;
    int _RequestModel(CRenderObject& kObject, SSceneRenderData* lpScene);
    Result _RequestMaterials(CGraphics_System* lpSystem, CRenderObject& kObject, CGraphics_Model* lpModel);
    Result _FillFromScene(SSceneRenderData* lpScene);
    Result _FillDraw(CRenderObject& kObject, SSceneRenderData* lpScene, const CMath_Matrix4x4& mModel, float fAlpha);
    Result _Submit(CRenderObject& kObject, CGraphics_Model* lpModel, SSceneRenderData* lpScene, DWORD dwCode);
    Result _RenderDebug(CGraphics_System* lpSystem, CRenderObject& kObject, CGraphics_Model* lpModel,
                        SSceneRenderData* lpScene);
    Result _BeginBoxes(CGraphics_System* lpSystem, CGraphics_Texture* lpTexture);

    float fSortStep;
    TPArray<CRenderLayer> aLayers;
    TFactory<CRenderObject> objectPool;
    DWORD dwNumCachedEntities;
    CEngine_ModelRenderer::SModelRenderDataEx sRenderData;
    CSAABB aFineBoxes[FineCells * FineCells];
    CSAABB aCoarseBoxes[CoarseCells * CoarseCells];
    unsigned long long qwFrame;
    CMath_Vector3 vOrigin;
    DWORD dwNumProcessedModels;
    DWORD dwNumRenderedModels;
    int bClipping;
    int bRenderBoundingSpheres;
    int bRenderBoundingBoxes;
    int bRenderClipBoxHierarchy;
    int bRenderColoredObjects;
    DWORD dwNumVisibleClipBoxes;
    DWORD dwNumTotalClipBoxes;
    DWORD dwActiveClipBoxLevel;
    CMath_Vector3 vDynamicOffset;
    int bUseForceBlended;
    int bIgnoreShadowCasters;
    CMath_VectorSpace vsModel;
    // The fine cells seen by the visible sets of frame qwSeenFrame (1 seen).
    unsigned char abSeenCells[FineCells * FineCells];
    unsigned long long qwSeenFrame;
    // The draws a pass goes on to touch, and whether their sphere was seen.
    struct SSurvivor
    {
        SDrawEntry* lpEntry;
        int bSeen;
    };
    TArray<SSurvivor> aSurvivors;
    float afFadeSizes[3];
    float afFadeDistances[6];
    // The clock at the start of the pass, for the fade-in.
    unsigned long dwPassTime;
    // The four colour vectors of the scene, put back after a pass.
    CMath_Vector4 akSavedColors[4];
};
