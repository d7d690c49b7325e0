/*
 * Queues mesh draws by layer and distance bucket and finds out which of the cached ones the
 * cameras can see. AddModelToLayer copies a template into a node of the pool that the layers share
 * and chains it into a bucket, either as a cached draw or as a draw of the frame. Cached draws
 * with a model also enter a grid of clip boxes and per-bucket arrays. Begin starts a frame;
 * CreatePVS then tests the fine boxes against the cameras and lists the cached draws of the seen
 * cells. Clearing gives the nodes back to the pool.
 */
#include "ulmex_sortrenderer.h"
#include "ulmex_sortrenderer_local.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_camera.h"
#include "core_math_tables.h"
#include "core_system_text.h"
#include "ulmex_scenedata.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <cwchar>

namespace
{
typedef CEngine_SortRenderer::CRenderObject DrawRecord;
static_assert(alignof(DrawRecord) == 64 && offsetof(DrawRecord, apCached) % 64 == 0 &&
                  offsetof(DrawRecord, dwFlags) + sizeof(DWORD) - offsetof(DrawRecord, apCached) <= 5 * 64,
              "what a pass reads of a drawn draw fills five cache lines");

// Turns a float into an index from 0 to dMax. The upper limit is tested before the cast because
// converting a float that int cannot hold is undefined. With dMax 7, 3.9 gives 3, 9.2 gives 7 and
// -1 gives 0.
int ClampIndex(float f, int dMax)
{
    if (!(f > 0.0f)) // negative or not a number
        return 0;
    if (f >= static_cast<float>(dMax))
        return dMax;
    return static_cast<int>(f);
}

float Clamp01(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }
} // namespace

// ---------------------------------------------------------------------------
// Draws, layers, clip boxes
// ---------------------------------------------------------------------------
CEngine_SortRenderer::CRenderObject::CRenderObject()
    : vPivot(0.0f, 0.0f, 0.0f), vCenter(0.0f, 0.0f, 0.0f), clRandom(0.0f, 0.0f, 0.0f, 0.5f), dwNumTransforms(0),
      lpOpacity(nullptr), lpMesh(nullptr), qwVisibleFrame(0), qwDrawnFrame(0), dwFlags(0)
{
    vsObject.Reset();
    mParent = MatrixIdentity();
    mWorld = MatrixIdentity();
    mFull = MatrixIdentity();
    std::memset(apCached, 0, sizeof(apCached));
}

CEngine_SortRenderer::CRenderObject::~CRenderObject() {}

Result CEngine_SortRenderer::CRenderObject::ReleaseStateBlocks()
{
    // Most draws hold none: the twenty empty slots are seen at once.
    if (sort_render::NoBlocks(apCached))
        return Res_Ok;
    for (IDirect3DStateBlock9*& lpBlock : apCached)
        if (lpBlock)
        {
            // The slot is emptied along with the release, so a second call cannot release the same
            // block again.
            lpBlock->Release();
            lpBlock = nullptr;
        }
    return Res_Ok;
}

Result CEngine_SortRenderer::CRenderObject::Remove()
{
    // The draw just lets go of its mesh here; the mesh itself is not freed.
    lpMesh = nullptr;
    return ReleaseStateBlocks();
}

CEngine_SortRenderer::CRenderLayer::CRenderLayer() : dwFlags(0), lpPool(nullptr), qwVisibleFrame(0)
{
    std::memset(aBuckets, 0, sizeof(aBuckets));
    // A rebuilt cache adds thousands of draws to a bucket.
    for (int i = 0; i < NumBuckets; ++i)
    {
        aGridDraws[i].SetGrowStep(1024);
        aGridCells[i].SetGrowStep(1024);
        aFrameDraws[i].SetGrowStep(1024);
        aVisible[i].SetGrowStep(1024);
    }
}

CEngine_SortRenderer::CRenderLayer::~CRenderLayer() { Destroy(); }

// Gives the cached draws, the frame draws or both back to the pool, depending on the flags. A
// layer without a pool is left as it is.
Result CEngine_SortRenderer::CRenderLayer::Clear(DWORD dwClearFlags)
{
    if (!lpPool)
        return Res_Ok;
    for (SBucket& kBucket : aBuckets)
    {
        if (dwClearFlags & Clear_Cached)
        {
            // The grid and visible arrays lie beside the buckets under the same index, which is
            // recovered here from the bucket's address. They refer to the nodes, so they are
            // emptied before the nodes go back.
            const ptrdiff_t i = &kBucket - aBuckets;
            aGridDraws[i].Reset();
            aGridCells[i].Reset();
            aVisible[i].Reset();
        }
        if ((dwClearFlags & Clear_Cached) && kBucket.lpCached)
        {
            // The cached chain is handed over by its head in one call, unlike the frame draws
            // below.
            lpPool->AddObject(kBucket.lpCached);
            kBucket.lpCached = nullptr;
        }
        if ((dwClearFlags & Clear_Frame) && kBucket.lpFrame)
        {
            // Needs the frame entries to find the nodes, so that array is reset only after this
            // call.
            _ReturnFrameDraws(aFrameDraws[&kBucket - aBuckets]);
            kBucket.lpFrame = nullptr;
        }
        if (dwClearFlags & Clear_Frame)
            aFrameDraws[&kBucket - aBuckets].Reset();
    }
    return Res_Ok;
}

Result CEngine_SortRenderer::CRenderLayer::_ReturnFrameDraws(const TArray<SDrawEntry>& kEntries)
{
    // The entries hold the chain's draws: they go back one by one, each
    // asked for ahead, rather than by following the chain from draw to draw.
    const SDrawEntry* lpEntries = kEntries.GetData();
    const unsigned long n = kEntries.GetNumItems();
    const unsigned long dwAhead = 8;
    for (unsigned long i = 0; i < n; ++i)
    {
        if (i + dwAhead < n)
        {
            _Prefetch(lpEntries[i + dwAhead].lpNode, 0);
            __builtin_prefetch(&lpEntries[i + dwAhead].lpNode->lpNext, 1);
        }
        RenderNode* lpNode = lpEntries[i].lpNode;
        // Unlinked first, so the pool receives this one draw and not the rest of the chain behind
        // it.
        lpNode->lpNext = nullptr;
        lpPool->AddObject(lpNode);
    }
    return Res_Ok;
}

Result CEngine_SortRenderer::CRenderLayer::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    // The old draws and flags go before the parser is checked, so a null parser still leaves the
    // layer empty. Lines other than name and flags are skipped.
    Clear(0xFFFFFFFF);
    dwFlags = 0;
    if (!lpParser)
        return Res_Error;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (RecognizeString(L"name:", szLine))
        {
            MoveString(szLine, nullptr);
            strName.Write(L"%s", szLine);
        }
        else if (RecognizeString(L"flags:", szLine))
        {
            MoveString(szLine, nullptr);
            if (RecognizeString(L"backtofront", szLine))
                dwFlags |= Layer_BackToFront;
        }
    }
    return Res_Ok;
}

Result CEngine_SortRenderer::CRenderLayer::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"name: %s", strName.Get());
    // The flags line is written only when the bit is set; Load starts from 0, so a missing line
    // reads back as no flag.
    if (dwFlags & Layer_BackToFront)
        lpSaver->Write(0, L"flags: backtofront");
    lpSaver->EndBlock();
    return Res_Ok;
}

CEngine_SortRenderer::CSAABB::CSAABB()
{
    aabbClip = CMath_AABB(CMath_Vector3(0.0f, 0.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, 0.0f));
}

CEngine_SortRenderer::CSAABB::~CSAABB() {}

// Adds a draw to the cell and widens the cell's box until it holds the draw's object box as placed
// by mFull.
Result CEngine_SortRenderer::CSAABB::Enter(RenderNode* lpNode, const CMath_AABB& kObjectBox)
{
    RenderNode** lpSlot = aObjects.Add();
    if (!lpSlot)
        return Res_Error;
    *lpSlot = lpNode;
    // mFull keeps its axes in the first three rows and its translation in elements 12 to 14.
    const float* m = lpNode->mFull.f;
    CMath_Vector3 vX(m[0], m[1], m[2]), vY(m[4], m[5], m[6]), vZ(m[8], m[9], m[10]), vO(m[12], m[13], m[14]);
    // The first draw starts the box afresh at one of its own corners, so neither the origin nor an
    // earlier box is included. A box with minimum (1, 0, 0), moved by (100, 0, 0) without
    // rotation, starts at (101, 0, 0) and grows from there.
    if (aObjects.GetNumItems() == 1)
    {
        CMath_Vector3 vMin = vO + vX * kObjectBox.kMinimum.x + vY * kObjectBox.kMinimum.y + vZ * kObjectBox.kMinimum.z;
        aabbClip = CMath_AABB(vMin, vMin);
    }
    return aabbClip.IncludeOOBB(kObjectBox, vO, vX, vY, vZ);
}

// Drops the draws but leaves aabbClip as it was. The stale box does no harm as long as an empty
// cell is skipped; the next Enter starts it again.
Result CEngine_SortRenderer::CSAABB::Reset() { return aObjects.Reset(); }

// ---------------------------------------------------------------------------
// The renderer
// ---------------------------------------------------------------------------
CEngine_SortRenderer::CEngine_SortRenderer()
    : fSortStep(3.0f), dwNumCachedEntities(0), qwFrame(0), vOrigin(0.0f, 0.0f, 0.0f), dwNumProcessedModels(0),
      dwNumRenderedModels(0), bClipping(1), bRenderBoundingSpheres(0), bRenderBoundingBoxes(0),
      bRenderClipBoxHierarchy(0), bRenderColoredObjects(0), dwNumVisibleClipBoxes(0), dwNumTotalClipBoxes(0),
      dwActiveClipBoxLevel(0), vDynamicOffset(0.0f, 0.0f, 0.0f), bUseForceBlended(1), bIgnoreShadowCasters(0),
      qwSeenFrame(0), afFadeSizes{0.75f, 2.75f, 5.75f}, afFadeDistances{10.0f, 20.0f, 30.0f, 40.0f, 100.0f, 150.0f}, dwPassTime(0)
{
    vsModel.Reset();
    std::memset(abSeenCells, 0, sizeof(abSeenCells));
    // The order sets the layer indexes: default is 0, alphastuff 1 and additionalalpha 2, until
    // Load replaces them.
    _AddLayer(L"default", 0);
    _AddLayer(L"alphastuff", Layer_BackToFront);
    _AddLayer(L"additionalalpha", Layer_BackToFront);
}

CEngine_SortRenderer::~CEngine_SortRenderer()
{
    // The layers give their draws back before the pool deletes its nodes.
    aLayers.DeleteAll();
}

CEngine_SortRenderer::CRenderLayer* CEngine_SortRenderer::_AddLayer(const wchar_t* lpName, DWORD dwFlags)
{
    CRenderLayer* lpLayer = aLayers.Add();
    if (!lpLayer)
        return nullptr;
    lpLayer->strName.Write(L"%s", lpName);
    lpLayer->dwFlags = dwFlags;
    // The pool is shared between layers and must be set: without it a layer's Clear does nothing.
    lpLayer->lpPool = &objectPool;
    return lpLayer;
}

// With the starting step of 3, a distance of 7.5 falls in bucket 2. Negative distances go to
// bucket 0 and those beyond the range to the last one. The step must be above zero.
DWORD CEngine_SortRenderer::GetBucket(float fDistance) const
{
    return static_cast<DWORD>(ClampIndex(std::floor(fDistance / fSortStep), NumBuckets - 1));
}

// Cells are 24 units wide in x and z, height is ignored, and cell 4 is centred on vOrigin. Before
// clamping, an offset of 0 gives floor(0.5) + 4 = 4 and one of -30 gives floor(-0.75) + 4 = 3.
// Points beyond the grid fall into its edge cells, whose boxes grow to hold them.
DWORD CEngine_SortRenderer::GetFineCell(const CMath_Vector3& v) const
{
    int ix = ClampIndex(std::floor((v.x - vOrigin.x + 12.0f) * (1.0f / 24.0f)) + 4.0f, FineCells - 1);
    int iz = ClampIndex(std::floor((v.z - vOrigin.z + 12.0f) * (1.0f / 24.0f)) + 4.0f, FineCells - 1);
    return static_cast<DWORD>(ix * FineCells + iz);
}

// The same scheme with cells of 48 units and cell 2 around vOrigin: an offset of -30 gives
// floor(-0.125) + 2 = 1 before clamping.
DWORD CEngine_SortRenderer::GetCoarseCell(const CMath_Vector3& v) const
{
    int ix = ClampIndex(std::floor((v.x - vOrigin.x + 24.0f) * (1.0f / 48.0f)) + 2.0f, CoarseCells - 1);
    int iz = ClampIndex(std::floor((v.z - vOrigin.z + 24.0f) * (1.0f / 48.0f)) + 2.0f, CoarseCells - 1);
    return static_cast<DWORD>(ix * CoarseCells + iz);
}

// Copies the template into a pool node and puts it at the front of its bucket's chain. Null means
// that the layer does not exist or memory ran out, and then nothing has been queued. The bucket
// follows from the distance passed in, not from the centre worked out below.
CEngine_SortRenderer::CRenderObject* CEngine_SortRenderer::AddModelToLayer(DWORD dwFlags, DWORD dwLayer,
                                                                           float fDistance,
                                                                           const CRenderObject& kTemplate)
{
    if (dwLayer >= aLayers.GetNumItems())
        return nullptr;
    const DWORD dwBucket = GetBucket(fDistance);
    CRenderLayer& kLayer = *aLayers[dwLayer];
    CRenderLayer::SBucket& kBucket = kLayer.aBuckets[dwBucket];
    // A frame draw is drawn from its entry: without one it is not taken.
    SDrawEntry* lpFrameEntry = nullptr;
    if (!(dwFlags & Draw_Cached) && !(lpFrameEntry = kLayer.aFrameDraws[dwBucket].Add()))
        return nullptr;
    RenderNode* lpNode = objectPool.GetObjectW();
    if (!lpNode)
    {
        // Takes back the entry reserved above, which would otherwise stay in the array without a
        // node.
        if (lpFrameEntry)
            kLayer.aFrameDraws[dwBucket].DeleteLast();
        return nullptr;
    }
    // The draws added next go into the pool's next nodes: the fields of the
    // one after the next are asked for while this one is filled (the next
    // one's were asked for by the last draw added, and its link, read here,
    // with them). The transform rows only when a draw has any.
    if (const RenderNode* lpNextFree = objectPool.PeekNext())
        if (const RenderNode* lpAfter = lpNextFree->lpNext)
        {
            for (const char* p = reinterpret_cast<const char*>(&lpAfter->mParent);
                 p < reinterpret_cast<const char*>(lpAfter->avTransformRow0); p += 64)
                __builtin_prefetch(p, 1);
            for (const char* p = reinterpret_cast<const char*>(lpAfter->apCached);
                 p < reinterpret_cast<const char*>(lpAfter + 1); p += 64)
                __builtin_prefetch(p, 1);
        }
    // A reference to the chosen chain's head, so the same two lines link the node into either
    // chain, newest first.
    RenderNode*& lpList = (dwFlags & Draw_Cached) ? kBucket.lpCached : kBucket.lpFrame;
    lpNode->lpNext = lpList;
    lpList = lpNode;
    if (dwFlags & Draw_Cached)
        ++dwNumCachedEntities;

    lpNode->lpMesh = kTemplate.lpMesh;
    lpNode->vsObject = kTemplate.vsObject;
    lpNode->mParent = kTemplate.mParent;
    lpNode->lpOpacity = kTemplate.lpOpacity;
    // The rows hold 37 entries; a larger count would run past them.
    lpNode->dwNumTransforms = kTemplate.dwNumTransforms > DWORD(MaxTransforms) ? DWORD(MaxTransforms) : kTemplate.dwNumTransforms;
    // Only the rows in use are copied; with a count of 0 the copies are skipped.
    const size_t dwRowBytes = sizeof(CMath_Vector4) * lpNode->dwNumTransforms;
    if (dwRowBytes)
    {
        std::memcpy(lpNode->avTransformRow0, kTemplate.avTransformRow0, dwRowBytes);
        std::memcpy(lpNode->avTransformRow1, kTemplate.avTransformRow1, dwRowBytes);
        std::memcpy(lpNode->avTransformRow2, kTemplate.avTransformRow2, dwRowBytes);
    }
    lpNode->dwFlags = dwFlags;

    // mWorld is made of the position and the parent alone, and the pivot is its origin. mFull adds
    // the model matrix and is what the centre and the clip boxes are computed with, so it has to
    // be ready before them.
    lpNode->mWorld = sort_render::Product(MatrixTranslate(lpNode->vsObject.kPosition), lpNode->mParent);
    lpNode->vPivot = lpNode->vCenter = PushInMatrix(CMath_Vector3(0.0f, 0.0f, 0.0f), lpNode->mWorld);
    lpNode->mFull = sort_render::Product(lpNode->vsObject.GetModelMatrix(), lpNode->mWorld);
    // Begin counts frames from 1, so 0 stands for a draw that was neither seen nor drawn yet.
    lpNode->qwVisibleFrame = lpNode->qwDrawnFrame = 0;
    lpNode->clRandom = CMath_Color(Math_GetRand(), Math_GetRand(), Math_GetRand(), 0.5f);

    // A draw without a model keeps its pivot as centre. If it is cached it stays in the chain but
    // out of the grids, so CreatePVS does not list it.
    CGraphics_Model* lpModel = lpNode->lpMesh ? static_cast<CGraphics_Model*>(lpNode->lpMesh->hModel) : nullptr;
    if (lpModel)
    {
        lpNode->vCenter = PushInMatrix(lpModel->GetCentre(), lpNode->mFull);
        if (dwFlags & Draw_Cached)
            _EnterGrids(lpNode, dwLayer, dwBucket);
    }
    // Filled last, because the entry holds a copy of vCenter, which is final only now.
    if (lpFrameEntry)
        *lpFrameEntry = SDrawEntry{lpNode, lpNode->lpMesh, lpNode->vCenter, dwFlags, 0};
    return lpNode;
}

// Puts a cached draw into a coarse and a fine clip box and into the bucket's arrays. The draw
// stays in its bucket's chain even if this fails, since the caller does not look at the result.
Result CEngine_SortRenderer::_EnterGrids(RenderNode* lpNode, DWORD dwLayer, DWORD dwBucket)
{
    const CMath_AABB& kBox = lpNode->lpMesh->aabbBox;
    aCoarseBoxes[GetCoarseCell(lpNode->vCenter)].Enter(lpNode, kBox);
    // The same cell number picks the box here and is stored for the draw, so the visibility found
    // for the box can later be looked up for the draw.
    const DWORD dwCell = GetFineCell(lpNode->vCenter);
    if (aFineBoxes[dwCell].Enter(lpNode, kBox) != Res_Ok)
        return Res_Error;
    CRenderLayer& kLayer = *aLayers[dwLayer];
    SDrawEntry* lpEntry = kLayer.aGridDraws[dwBucket].Add();
    if (!lpEntry)
        return Res_Error;
    // A cell number is kept in one byte, so the fine grid must not have more than 256 cells, that
    // is 16 by 16.
    unsigned char* lpCell = kLayer.aGridCells[dwBucket].Add();
    if (!lpCell)
    {
        // The two arrays stay entry by entry alike.
        kLayer.aGridDraws[dwBucket].DeleteLast();
        return Res_Error;
    }
    *lpEntry = SDrawEntry{lpNode, lpNode->lpMesh, lpNode->vCenter, lpNode->dwFlags, 0};
    *lpCell = static_cast<unsigned char>(dwCell);
    return Res_Ok;
}

Result CEngine_SortRenderer::ClearLayer(DWORD dwFlags, DWORD dwLayer)
{
    if (dwLayer >= aLayers.GetNumItems())
        return Res_Error;
    return aLayers[dwLayer]->Clear(dwFlags);
}

Result CEngine_SortRenderer::ClearAllLayers(DWORD dwFlags)
{
    for (unsigned long i = 0; i < aLayers.GetNumItems(); ++i)
        aLayers[i]->Clear(dwFlags);
    // The clip boxes hold cached draws of different layers together, so they are emptied here,
    // where the layers have all been cleared of them.
    if (dwFlags & Clear_Cached)
    {
        dwNumCachedEntities = 0;
        for (CSAABB& kBox : aFineBoxes)
            kBox.Reset();
        for (CSAABB& kBox : aCoarseBoxes)
            kBox.Reset();
    }
    return Res_Ok;
}

Result CEngine_SortRenderer::Begin()
{
    // CreatePVS tells a new frame by this number. Without a Begin in between, its seen cells would
    // pile up on those of the previous frame.
    ++qwFrame;
    dwNumProcessedModels = 0;
    // The model renderer recomputes its per-frame values while no state
    // block has been recorded in the frame.
    CEngine_ModelRenderer::GlobalRenderData.dwNumStateBlocks = 0;
    return Res_Ok;
}

// Marks the fine cells that the scene's camera sees, then lists the cached draws of those cells
// layer by layer. Without a scene or camera it fails after zeroing the counters, and the earlier
// lists stay.
Result CEngine_SortRenderer::CreatePVS(SSceneRenderData* lpScene)
{
    dwNumVisibleClipBoxes = dwNumTotalClipBoxes = 0;
    CGraphics_Camera* lpCamera = lpScene ? SceneCamera(lpScene) : nullptr;
    if (!lpCamera)
        return Res_Error;
    CGraphics_Camera* lpSecond = SceneSecondCamera(lpScene);
    // A second call in one frame adds its cells to those of the first.
    if (qwSeenFrame != qwFrame)
    {
        qwSeenFrame = qwFrame;
        std::memset(abSeenCells, 0, sizeof(abSeenCells));
    }
    for (int iz = 0; iz < FineCells; ++iz)
        for (int ix = 0; ix < FineCells; ++ix)
        {
            CSAABB& kBox = aFineBoxes[ix * FineCells + iz];
            // An empty cell must be skipped, as its box may still be the one from before the last
            // Reset.
            if (!kBox.aObjects.GetNumItems())
                continue;
            if (lpCamera->GetFrustum()->IsAABBVisible(kBox.aabbClip) != 1)
                continue;
            // A second camera narrows the result: the box has to be visible to both.
            if (lpSecond && lpSecond->GetFrustum()->IsAABBVisible(kBox.aabbClip) != 1)
                continue;
            ++dwNumVisibleClipBoxes;
            // Adds up draws, not boxes: two visible cells with 3 and 5 draws give 2 visible boxes
            // and a total of 8.
            dwNumTotalClipBoxes += kBox.aObjects.GetNumItems();
            abSeenCells[ix * FineCells + iz] = 1;
        }
    // The lists are rebuilt from the marks gathered in this frame, so after a second call they
    // cover the cells of both.
    for (unsigned long l = 0; l < aLayers.GetNumItems(); ++l)
        _ListVisible(*aLayers[l]);
    return Res_Ok;
}

Result CEngine_SortRenderer::_ListVisible(CRenderLayer& kLayer)
{
    // Stamps the lists with the frame they were made for.
    kLayer.qwVisibleFrame = qwFrame;
    for (int b = 0; b < NumBuckets; ++b)
    {
        TArray<unsigned long>& kVisible = kLayer.aVisible[b];
        kVisible.Reset();
        const unsigned long n = kLayer.aGridDraws[b].GetNumItems();
        // The two arrays are read side by side, so a bucket where their lengths differ is left
        // without visible draws, as is one where the list cannot get room for n indexes.
        if (!n || kLayer.aGridCells[b].GetNumItems() != n || kVisible.AddMultiple(n) != Res_Ok)
        {
            kVisible.Reset();
            continue;
        }
        // Newest first; every entry is written and only those of seen cells
        // are kept, which leaves the walk without a branch to guess.
        const unsigned char* lpCells = kLayer.aGridCells[b].GetData();
        unsigned long* lpOut = kVisible.GetData();
        unsigned long k = 0;
        // The slot at k is overwritten until an entry of a seen cell moves k on, so the marks must
        // be 0 or 1. With four entries in cells 7, 2, 7, 5 and only cell 7 seen, the slots end up
        // as 2, 0 and k as 2. k cannot pass the number of entries visited, so writes stay inside
        // the n slots.
        for (unsigned long i = n; i-- > 0;)
        {
            lpOut[k] = i;
            k += abSeenCells[lpCells[i]];
        }
        // Shrinking the count keeps the entries written.
        kVisible.Reset();
        if (k)
            kVisible.AddMultiple(k);
    }
    return Res_Ok;
}

// State blocks belong to the Direct3D device and have to be released before it can be reset. The
// draws themselves stay queued in both chains.
Result CEngine_SortRenderer::Invalidate()
{
    for (unsigned long i = 0; i < aLayers.GetNumItems(); ++i)
        for (CRenderLayer::SBucket& kBucket : aLayers[i]->aBuckets)
        {
            for (RenderNode* lpNode = kBucket.lpCached; lpNode; lpNode = lpNode->lpNext)
                lpNode->ReleaseStateBlocks();
            for (RenderNode* lpNode = kBucket.lpFrame; lpNode; lpNode = lpNode->lpNext)
                lpNode->ReleaseStateBlocks();
        }
    return Res_Ok;
}

Result CEngine_SortRenderer::Destroy()
{
    // With the layers gone, AddModelToLayer refuses draws until layers are added again, for
    // instance by Load.
    aLayers.DeleteAll();
    return Res_Ok;
}

DWORD CEngine_SortRenderer::GetNamedLayerIndex(const wchar_t* lpName)
{
    // The value for not found is above any real layer index, so AddModelToLayer and ClearLayer
    // turn it down if it is passed on unchecked.
    if (!lpName)
        return 0xFFFFFFFF;
    for (unsigned long i = 0; i < aLayers.GetNumItems(); ++i)
        if (CompareStrings(aLayers[i]->strName.Get(), lpName))
            return i;
    return 0xFFFFFFFF;
}

// The longest side of the box picks the fade class. With the starting sizes, below 0.75 is class
// 0, from 2.75 on class 2, and class 1 lies between. A box of 1 x 2 x 0.5 is class 1 and at
// distance 35 gets 1 - 5 / 10 = 0.5.
float CEngine_SortRenderer::GetObjectFadePercentage(const CMath_AABB& kBox, float fDistance) const
{
    CMath_Vector3 vSize = kBox.kMaximum - kBox.kMinimum;
    float fLargest = vSize.x > vSize.y ? vSize.x : vSize.y;
    fLargest = fLargest > vSize.z ? fLargest : vSize.z;
    DWORD dwClass = fLargest < afFadeSizes[0] ? 0 : (fLargest >= afFadeSizes[1] ? 2 : 1);
    return GetObjectFadePercentage2(dwClass, fDistance);
}

float CEngine_SortRenderer::GetObjectFadePercentage2(DWORD dwClass, float fDistance) const
{
    // Class 0 fades from 10 to 20, class 1 from 30 to 40, the rest 100 to 150.
    const float* lpRange = dwClass == 0 ? afFadeDistances : (dwClass == 1 ? afFadeDistances + 2 : afFadeDistances + 4);
    // Gives 1 up to the near end of the range and 0 from the far end on; class 2 at distance 125
    // gives 0.5. The two ends must differ, as their difference is the divisor.
    return Clamp01(1.0f - (fDistance - lpRange[0]) / (lpRange[1] - lpRange[0]));
}

// Inserts a draw so that those with the same mesh stay next to each other. This holds as long as
// the list is built through this method.
Result CEngine_SortRenderer::_SortModels(RenderNode*& lpHead, RenderNode* lpNode)
{
    if (!lpNode)
        return Res_Error;
    if (!lpHead || lpHead->lpMesh == lpNode->lpMesh)
    {
        lpNode->lpNext = lpHead;
        lpHead = lpNode;
        return Res_Ok;
    }
    RenderNode* lpBefore = lpHead;
    // Stops in front of the first draw with the same mesh, or at the last draw if there is none.
    // In a list with meshes A, B, C, a new B goes between A and the old B, and a D goes to the
    // end.
    while (lpBefore->lpNext && lpBefore->lpNext->lpMesh != lpNode->lpMesh)
        lpBefore = lpBefore->lpNext;
    lpNode->lpNext = lpBefore->lpNext;
    lpBefore->lpNext = lpNode;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Stored form
// ---------------------------------------------------------------------------
Result CEngine_SortRenderer::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"sortstep: %f", fSortStep);
    // Layers are written in index order, so reading them back gives them the same indexes.
    for (unsigned long i = 0; i < aLayers.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addlayer:");
        aLayers[i]->Save(lpSaver);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}

Result CEngine_SortRenderer::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    // The present layers, the built-in ones included, go before the parser is checked. Their draws
    // go with them, so none is left in a bucket chosen with the old step. Layer indexes taken
    // earlier must be looked up again.
    aLayers.DeleteAll();
    if (!lpParser)
        return Res_Error;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (RecognizeString(L"sortstep:", szLine))
        {
            MoveString(szLine, nullptr);
            // A step of 0 would divide every distance by zero.
            float fStep = 0.0f;
            // A value that is unreadable, negative or not finite is passed over too, and the step
            // in use stays.
            if (swscanf(szLine, L"%f", &fStep) == 1 && fStep > 0.0f && std::isfinite(fStep))
                fSortStep = fStep;
        }
        else if (RecognizeString(L"addlayer:", szLine))
        {
            CRenderLayer* lpLayer = aLayers.Add();
            if (!lpLayer)
                return Res_Error;
            // A layer made by Add has no pool yet; it needs one before it can give draws back. Its
            // own Load then reads the block that follows the addlayer line.
            lpLayer->lpPool = &objectPool;
            lpLayer->Load(lpParser, lpCallback);
        }
    }
    return Res_Ok;
}
