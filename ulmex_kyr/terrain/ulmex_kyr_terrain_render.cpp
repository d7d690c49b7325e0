// Meshing the sectors around the camera into the 60 slots and drawing them
// layer by layer.
#include "ulmex_kyr_terrain.h"

#include "core_graphics_camera.h"
#include "core_graphics_system.h"
#include "core_math_system.h"
#include "core_math_tables.h"
#include "ulmex_scenedata.h"

#include <cmath>
#include <cstring>
#include <d3d9.h>

// Deletes the old slots and builds NumSlots new ones, each with random grass and colours but no
// sector yet. Slot pointers and indices kept from before are stale afterwards. The loop ends at
// the first slot that cannot be added, so loops over the slots must count with GetNumItems and not
// with NumSlots.
void CKyr_Terrain::PrepareSlots()
{
    kSlots.DeleteAll();
    for (int i = 0; i < NumSlots; ++i)
    {
        CSector* s = kSlots.Add();
        if (!s)
            return;
        s->lpDensityAndDistance = &fDensity;
        s->dwNumGrass = 0;
        s->dwNumPositions = 0;
        for (int g = 0; g < NumGrassInstances; ++g)
        {
            SGrassInstance& k = s->kGrass[g];
            k.kPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
            k.kColor = CMath_Color(1.0f - 0.25f * Math_GetRand(), 1.0f - 0.25f * Math_GetRand(),
                                   1.0f - 0.25f * Math_GetRand(), 0.25f);
            // rand() gives 0 to 32767 on this platform, so the value spans 0 to 100: 16384 becomes
            // about 50.
            k.fThinning = static_cast<float>(rand()) * 100.0f / 32767.0f;
            k.fSize = 1.0f;
            k.iSprite = rand() % 1000;
        }
        for (int c = 0; c < NumSlotColors; ++c)
        {
            s->kPositions[c] = CMath_Vector3(0.0f, 0.0f, 0.0f);
            s->kColors[c] = CMath_Color(1.0f - 0.25f * Math_GetRand(), 1.0f - 0.25f * Math_GetRand(),
                                        1.0f - 0.25f * Math_GetRand(), 0.25f);
        }
        s->Create(GetGraphicsSystem(), lpWorldInitData);
        RefillSlot(s);
        // Column and row -1 mark a slot without a sector. Render asks FindSlot only for columns
        // and rows from 0 up, so such a slot never matches, and RenderAllSlots passes over it.
        s->SetX(-1);
        s->SetY(-1);
    }
}

// Meshes the slot from the grid points of its current sector, so the column and row must be set
// first. Without a world description the slot keeps its old mesh; without heights it is filled
// from null matrices.
void CKyr_Terrain::RefillSlot(CSector* lpSlot)
{
    if (!lpWorldInitData)
        return;
    // A slot marked -1 is filled like sector 0, because a negative column would give a first grid
    // point outside the map. With 16 squares a sector, column 3 starts at grid column 48.
    const int c = lpSlot->GetX() < 0 ? 0 : lpSlot->GetX(), r = lpSlot->GetY() < 0 ? 0 : lpSlot->GetY();
    lpSlot->FillHeights(lpHeights ? &lpHeights->GetHeight() : nullptr, lpHeights ? &lpHeights->GetNormal() : nullptr,
                        c * lpWorldInitData->GetSectorWidth(), r * lpWorldInitData->GetSectorHeight(), iFillParameter,
                        lpWorldInitData->GetSectorFloatWidth(), lpWorldInitData->GetSectorFloatHeight());
}

// The slot holding the sector, else the one drawn longest ago (the later
// on equal times) after taking the sector; NumSlots without slots.
unsigned long CKyr_Terrain::FindSlot(int iColumn, int iRow, STerrainRenderStats& kStats)
{
    unsigned long dwOldest = NumSlots;
    for (unsigned long i = 0; i < kSlots.GetNumItems(); ++i)
    {
        CSector* s = kSlots[i];
        ++kStats.dwSlotTests;
        if (s->GetX() == iColumn && s->GetY() == iRow)
            return i;
        // The comparison with <= lets the later of two equal times win: times 7, 3, 3 choose the
        // third slot. The first slot is taken unseen, as there is nothing to compare it with yet.
        if (dwOldest == NumSlots || s->GetLastRenderTime() <= kSlots[dwOldest]->GetLastRenderTime())
            dwOldest = i;
    }
    if (dwOldest != NumSlots)
        TakeSlot(kSlots[dwOldest], iColumn, iRow);
    return dwOldest;
}

// Hands the slot to another sector. The column and row go in first because RefillSlot reads them;
// the textures and the grass still belong to the former sector and are replaced after that.
void CKyr_Terrain::TakeSlot(CSector* lpSlot, int iColumn, int iRow)
{
    lpSlot->SetX(iColumn);
    lpSlot->SetY(iRow);
    RefillSlot(lpSlot);
    _EvictTextures(lpSlot);
    _GenerateProceduralVegetation(lpSlot);
}

// The mesh counts x and z in squares from the sector's corner, while its heights are final
// already, so the scale leaves y alone. The scale comes first and the shift is in world units:
// with square size 2, sector width 32, column 3 and offset 10, mesh x 5 lands at 5 x 2 + 96 - 10 =
// 96.
CMath_Matrix4x4 CKyr_Terrain::SlotMatrix(const CSector* lpSlot, const CMath_Vector3& kOffset) const
{
    const float s = lpWorldInitData->GetSquareSize();
    return MatrixScale(s, 1.0f, s) *
           MatrixTranslate(static_cast<float>(lpSlot->GetX()) * lpWorldInitData->GetSectorFloatWidth() - kOffset.x,
                           -kOffset.y,
                           static_cast<float>(lpSlot->GetY()) * lpWorldInitData->GetSectorFloatHeight() - kOffset.z);
}

// Draws the layers of one slot that already holds its sector. A sector outside the view returns
// before its buffers are begun and is not listed in kRenderedSlots; a sector without a cache entry
// is listed but draws no layer.
void CKyr_Terrain::RenderSlot(CSector* lpSlot, unsigned long dwIndex, SSceneRenderData* lpScene,
                              STerrainRenderStats& kStats, const CMath_Vector3& kOffset)
{
    const float s = lpWorldInitData->GetSquareSize();
    CMath_AABB kBox = lpSlot->GetAABB();
    const CMath_Vector3 kMove(static_cast<float>(lpSlot->GetX()) * lpWorldInitData->GetSectorFloatWidth() - kOffset.x,
                              0.0f,
                              static_cast<float>(lpSlot->GetY()) * lpWorldInitData->GetSectorFloatHeight() - kOffset.z);
    kBox.kMinimum = CMath_Vector3(kBox.kMinimum.x * s + kMove.x, kBox.kMinimum.y, kBox.kMinimum.z * s + kMove.z);
    kBox.kMaximum = CMath_Vector3(kBox.kMaximum.x * s + kMove.x, kBox.kMaximum.y, kBox.kMaximum.z * s + kMove.z);
    if (!lpScene->lpCamera->GetFrustum()->IsAABBVisible(kBox))
        return;
    if (lpSlot->GetVB()->Begin(1) != Res_Ok)
        return;
    // From here on the vertex buffer has begun, so each way out must end it.
    if (lpSlot->GetIB()->Begin() != Res_Ok)
        return (void)lpSlot->GetVB()->End();
    const CMath_Matrix4x4 kWorld = SlotMatrix(lpSlot, kOffset);
    if (unsigned long* lpRendered = kRenderedSlots.Add())
        *lpRendered = dwIndex;
    CTextureCache* lpEntry =
        kTextureCache.GetData(static_cast<unsigned long>(lpSlot->GetX()), static_cast<unsigned long>(lpSlot->GetY()));
    bool bFound = false, bDrawn = false;
    for (unsigned long k = 0; lpEntry && k < NumLayers; ++k)
    {
        const CLayerCache* lpMask = lpEntry->lpLayers[k];
        // The shift is kept below 32, the width of unsigned long here, so layers 1 and 33 share
        // one bit of dwLayerMask.
        if (!lpMask || !(lpMask->dwFlags & 1) || !(dwLayerMask & (1UL << (k % 32))))
            continue;
        // The texture is made on first need, and before the material is checked, so a layer that
        // ends up not drawn can still get one.
        if (!lpSlot->lpTextures[k])
            _CreateLayer(lpSlot, k);
        ++kStats.dwLayersFound;
        // bFound notes a layer that passed the mask test, bDrawn one that was really drawn. They
        // differ when a material is missing: in layer mode 1 the sector then stays undrawn, while
        // in the other modes the next layer drawn becomes the whole pass that lays the depth.
        const bool bFirst = !bFound;
        bFound = true;
        SMaterialData* lpMaterial = kMaterials.Get(k);
        if ((lpScene->dwLayerMode == 1 && !bFirst) || !lpMaterial || !lpMaterial->kMaterial.IsValid())
            continue;
        // The call must stay left of the ||. With bDrawn in front, the passes after the first
        // drawn one would be skipped.
        bDrawn = DrawLayerPass(lpSlot, lpScene, kWorld, lpMaterial->kMaterial, lpSlot->lpTextures[k], !bDrawn, kStats,
                               kOffset) ||
                 bDrawn;
    }
    lpSlot->GetIB()->End();
    lpSlot->GetVB()->End();
}

namespace
{
// Blending by the source's alpha: where the mask gives 0 the target keeps
// its colour. Anisotropic filtering of the lookup reaches past the texels
// next to a sample, so it draws every square.
bool BlendsByMaskAlpha(CGraphics_Material* lpMaterial)
{
    // Either the field or the flag turns blending on. Both filters of entry 4 are checked, since
    // one of them at 3 is enough to reach beyond the texels that Footprint allows for.
    const CGraphics_MaterialState* s = lpMaterial->GetMaterialState();
    const bool bBlend = s->dwAlphaBlend || (s->dwFlags & CGraphics_MaterialState::Flag_AlphaBlend);
    return bBlend && s->dwBlendSrc == 4 && s->dwBlendDest == 5 && s->dwMinFilter[4] != 3 && s->dwMagFilter[4] != 3;
}

// The texels that a linear filter reads for a square: the mesh maps square
// i of n onto texel coordinates 63 i / n ... 63 (i + 1) / n.
void Footprint(int i, int n, int& iLow, int& iHigh)
{
    // The whole-number division rounds down, and the margins of 2 and 3 texels cover that and the
    // neighbours a linear filter reads. Square 4 of 16 spans 15.75 to 19.69 and gives 13 to 22;
    // the last square is cut to 63. n must not be 0, which holds as the callers ask only from
    // inside a loop up to n.
    const int m = CKyr_Terrain::MaskSize - 1;
    iLow = Max(m * i / n - 2, 0);
    iHigh = Min(m * (i + 1) / n + 3, m);
}
// The end of the runs from kRuns[i] on that lie fewer than dwGap squares
// apart; i moves past them.
unsigned long JoinedEnd(const std::vector<CKyr_Terrain::SLayerRun>& kRuns, size_t& i, unsigned long dwGap)
{
    // With a gap of 8, the runs 0 to 9, 16 to 19 and 40 to 41 give the end 20 first, since 16 is
    // below 10 + 8, and i stops at the run from 40. The runs must be in rising order.
    unsigned long dwEnd = kRuns[i].dwFirst + kRuns[i].dwCount;
    for (++i; i < kRuns.size() && kRuns[i].dwFirst < dwEnd + dwGap; ++i)
        dwEnd = kRuns[i].dwFirst + kRuns[i].dwCount;
    return dwEnd;
}

unsigned long JoinedSquares(const std::vector<CKyr_Terrain::SLayerRun>& kRuns, unsigned long dwGap)
{
    // Counts the squares that would really be drawn, those in the bridged gaps included. JoinedEnd
    // moves i on by at least one run a call, which ends the loop.
    unsigned long n = 0;
    for (size_t i = 0; i < kRuns.size();)
    {
        const unsigned long dwFirst = kRuns[i].dwFirst;
        n += JoinedEnd(kRuns, i, dwGap) - dwFirst;
    }
    return n;
}
} // namespace

// Finds the squares the layer's mask can touch and lists them as runs of square numbers, row after
// row. A square counts when any texel of its footprint is not 0. An empty list means that the
// whole mask is 0 and DrawLayerPass may skip the layer.
void CKyr_Terrain::FindLayerRuns(const CLayerCache& kMask, int w, int h, std::vector<SLayerRun>& kRuns)
{
    kRuns.clear();
    const unsigned long dwGap = 4;
    for (int j = 0; j < h; ++j)
    {
        int z0 = 0, z1 = 0;
        Footprint(j, h, z0, z1);
        for (int k = 0; k < w; ++k)
        {
            int x0 = 0, x1 = 0;
            Footprint(k, w, x0, x1);
            bool bAny = false;
            for (int x = x0; x <= x1 && !bAny; ++x)
                for (int z = z0; z <= z1 && !bAny; ++z)
                    bAny = kMask.Get(x, z) != 0;
            if (!bAny)
                continue;
            const unsigned long s = static_cast<unsigned long>(j * w + k);
            // Bridges up to 3 empty squares, and the new count includes them: a run ending before
            // square 10 takes in 13, but 14 starts a new one. Numbers go on from one row to the
            // next, so a run may cross a row's end. Runs thus lie at least 4 squares apart, and a
            // join gap of 4 or less merges nothing more when drawing.
            if (!kRuns.empty() && kRuns.back().dwFirst + kRuns.back().dwCount + dwGap > s)
                kRuns.back().dwCount = s - kRuns.back().dwFirst + 1;
            else
                kRuns.push_back(SLayerRun{s, 1});
        }
    }
}

// One layer's pass over a slot; false when it had nothing to draw. A
// sector's first pass draws every square: it lays the depth the later
// passes test against.
bool CKyr_Terrain::DrawLayerPass(CSector* lpSlot, SSceneRenderData* lpScene, const CMath_Matrix4x4& kWorld,
                                 CGraphics_Material* lpMaterial, CLayerTexture* t, bool bWhole,
                                 STerrainRenderStats& kStats, const CMath_Vector3& kOffset)
{
    CGraphics_System* lpSystem = GetGraphicsSystem();
    IDirect3DTexture9* lpLookup = t ? t->GetTexture() : nullptr;
    const unsigned long dwSquares = static_cast<unsigned long>(lpSlot->GetNumTriangles() / 2);
    // The runs number squares of the full sector grid, so they fit only a mesh with exactly that
    // many squares. They also need a blend that leaves the target alone where the mask is 0. The
    // test of lpLookup stands before t->bRuns because t may be null.
    const bool bTrim = bTrimLayerPasses && !bWhole && lpLookup && t->bRuns && lpWorldInitData &&
                       dwSquares == static_cast<unsigned long>(lpWorldInitData->GetSectorWidth() *
                                                                lpWorldInitData->GetSectorHeight()) &&
                       BlendsByMaskAlpha(lpMaterial);
    if (bTrim && t->kRuns.empty())
        return false;
    lpSystem->FlushDriverCommandBuffer();
    const unsigned long dwGap = static_cast<unsigned long>(Max(iTrimJoinGap, 1));
    // Many small draws can cost more than one large one, so from iTrimWholeShare percent on the
    // slot is drawn whole. With 256 squares and a share of 60 the border is 153.6: 160 joined
    // squares draw all, 150 draw the runs. A share of 0 or less always draws all.
    if (!bTrim || JoinedSquares(t->kRuns, dwGap) * 100 >= dwSquares * static_cast<unsigned long>(Max(iTrimWholeShare, 0)))
    {
        lpSlot->Render(lpScene, kRenderData, kWorld, lpMaterial, lpLookup, 0, kOffset);
        kStats.dwLayerSquares += dwSquares;
        ++kStats.dwLayerDraws;
    }
    else
        for (size_t i = 0; i < t->kRuns.size();)
        {
            const unsigned long dwFirst = t->kRuns[i].dwFirst;
            const unsigned long dwEnd = JoinedEnd(t->kRuns, i, dwGap);
            lpSlot->RenderSquares(lpScene, kRenderData, kWorld, lpMaterial, lpLookup, 0, kOffset, dwFirst,
                                  dwEnd - dwFirst);
            kStats.dwLayerSquares += dwEnd - dwFirst;
            ++kStats.dwLayerDraws;
        }
    ++kStats.dwLayerPasses;
    lpSystem->FlushDriverCommandBuffer();
    return true;
}

// Gives each sector around the camera a slot, meshing it where needed, and draws those in view.
// The frame counter rises and the upload count is handed over even when nothing could be drawn;
// only an empty texture cache returns before that.
Result CKyr_Terrain::Render(SSceneRenderData* lpScene, STerrainRenderStats* lpStats, const CMath_Vector3& kOffset)
{
    if (!kTextureCache.GetWidth() || !kTextureCache.GetHeight())
        return Res_Error;
    STerrainRenderStats kStats{0, 0, 0, 0, 0, 0};
    CGraphics_System* lpSystem = GetGraphicsSystem();
    if (lpScene && lpScene->lpCamera && lpSystem && lpSystem->GetDevice() && lpWorldInitData)
    {
        const CMath_Vector3& c = lpScene->lpCamera->GetPosition();
        // floor and not a plain cast, which would round -0.03 to sector 0 instead of -1. The
        // offset is added here because drawing subtracts it from the sectors' places.
        const int cx = static_cast<int>(std::floor((c.x + kOffset.x) / lpWorldInitData->GetSectorFloatWidth()));
        const int cz = static_cast<int>(std::floor((c.z + kOffset.z) / lpWorldInitData->GetSectorFloatHeight()));
        const int r = bSingleSector == 1 ? 0 : Max(sc_dRenderingDistance, 2);
        const int w = static_cast<int>(kTextureCache.GetWidth()), h = static_cast<int>(kTextureCache.GetHeight());
        // The ends are exclusive, and the clamps leave at least one sector for a camera far off
        // the map. With 8 columns and r = 2, column 3 gives 1 to 5, column -5 gives only 0 and
        // column 20 only 7.
        const int x0 = Clamp(cx - r, 0, w - 1), x1 = Clamp(cx + r + 1, 1, w);
        const int z0 = Clamp(cz - r, 0, h - 1), z1 = Clamp(cz + r + 1, 1, h);
        // Later layers draw the same triangles at the same depth as the first; a strict less-than
        // test would reject them.
        lpSystem->GetDevice()->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        kRenderedSlots.Reset();
        FillRenderDataFromScene(kRenderData, lpScene);
        kRenderData.kOptimizationData.InvalidateCachedRegisters();
        if (lpSystem->BeginStandardVBRendering())
        {
            for (int z = z0; z < z1; ++z)
                for (int x = x0; x < x1; ++x)
                {
                    // The slot is taken before the view test in RenderSlot, so sectors behind the
                    // camera are meshed and stamped as well.
                    const unsigned long dwIndex = FindSlot(x, z, kStats);
                    CSector* s = kSlots.Get(dwIndex);
                    if (!s)
                        continue;
                    // One past the counter: a slot drawn in this frame is
                    // never taken again for another sector of the frame
                    // (unused slots hold 0, the counter's first value).
                    s->SetLastRenderTime(static_cast<unsigned long>(iRenderCounter) + 1);
                    RenderSlot(s, dwIndex, lpScene, kStats, kOffset);
                }
            lpSystem->EndStandardVBRendering();
        }
    }
    kStats.dwTexturesUploaded = static_cast<unsigned long>(iTexturesRefreshedThisFrame);
    iTexturesRefreshedThisFrame = 0;
    ++iRenderCounter;
    if (lpStats)
        *lpStats = kStats;
    return Res_Ok;
}

// Draws the sectors as earlier Render calls left them in the slots, with one material and no view
// test. It meshes nothing and leaves the render times alone, so it does not change which slot
// FindSlot gives away next.
Result CKyr_Terrain::RenderAllSlots(SSceneRenderData* lpScene, MaterialRef& kMaterial)
{
    CGraphics_System* lpSystem = GetGraphicsSystem();
    if (!lpScene || !lpSystem || !lpWorldInitData || !lpSystem->BeginStandardVBRendering())
        return Res_Ok;
    const CMath_Vector3 kZero(0.0f, 0.0f, 0.0f);
    for (unsigned long i = 0; i < kSlots.GetNumItems(); ++i)
    {
        CSector* s = kSlots[i];
        // A slot that holds no sector has nothing of the map to draw.
        if (s->GetX() < 0 || s->GetY() < 0)
            continue;
        if (s->GetVB()->Begin(1) != Res_Ok)
            continue;
        if (s->GetIB()->Begin() == Res_Ok)
        {
            s->Render(lpScene, SlotMatrix(s, kZero), kMaterial, nullptr, 0, kZero);
            s->GetIB()->End();
        }
        s->GetVB()->End();
    }
    lpSystem->EndStandardVBRendering();
    return Res_Ok;
}

Result CKyr_Terrain::RenderShadows(SSceneRenderData* lpScene, STerrainRenderStats*)
{
    return RenderAllSlots(lpScene, kShadowMaterial);
}

Result CKyr_Terrain::RenderRefractions(SSceneRenderData* lpScene, STerrainRenderStats*)
{
    return RenderAllSlots(lpScene, kRefractionMaterial);
}

// Call this after heights changed in the rectangle of grid points. It takes the sector away from
// each slot that touches the rectangle and recomputes the normals; the meshes follow when the next
// Render finds no slot for those sectors and fills one.
Result CKyr_Terrain::_RefreshVBs(int x0, int z0, int x1, int z1)
{
    if (!lpWorldInitData)
        return Res_Ok;
    const int w = lpWorldInitData->GetSectorWidth(), h = lpWorldInitData->GetSectorHeight();
    for (unsigned long i = 0; i < kSlots.GetNumItems(); ++i)
    {
        CSector* s = kSlots[i];
        if (s->GetX() < 0 || s->GetY() < 0)
            continue;
        const int sx0 = s->GetX() * w, sz0 = s->GetY() * h;
        // Both ends count, since neighbouring sectors share their border points. With 16 squares a
        // sector, sector 1 holds points 16 to 32, so a change from 32 to 40 touches it too.
        if (sx0 <= x1 && sx0 + w >= x0 && sz0 <= z1 && sz0 + h >= z0)
        {
            s->SetX(-1);
            s->SetY(-1);
        }
    }
    // Negative bounds are raised to 0 first; cast as they are, they would wrap to huge unsigned
    // numbers.
    if (lpHeights)
        lpHeights->CalculateNormals(static_cast<unsigned long>(Max(x0, 0)), static_cast<unsigned long>(Max(z0, 0)),
                                    static_cast<unsigned long>(Max(x1, 0)), static_cast<unsigned long>(Max(z1, 0)));
    return Res_Ok;
}
