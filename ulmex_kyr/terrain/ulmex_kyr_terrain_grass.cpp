// Procedural grass: instances scattered over each slot's sector where a
// layer with grass dominates, turned into camera-near quads on a rebuild.
//
// The scatter draws from the runtime's rand() in a fixed order per
// candidate (z, x, then the entry pick of a candidate that found a layer),
// so a sector always grows the same grass.
#include "ulmex_kyr_terrain.h"

#include "core_graphics_camera.h"
#include "core_graphics_system.h"
#include "core_math_system.h"
#include "core_math_tables.h"
#include "core_system_timer.h"

#include <cmath>
#include <cstdlib>

namespace
{
const float TwoPi = 6.2831853f;

// Turns a distance inside the sector into a mask index. On a side of 100 metres, 50 gives texel
// 32, while 100 gives 64 and is clamped to 63; a draw of 32767 lands exactly on that far edge.
int MaskTexel(float fLocal, float fSize)
{
    return Clamp(static_cast<int>(std::floor(fLocal * CKyr_Terrain::MaskSize / fSize)), 0, CKyr_Terrain::MaskSize - 1);
}
} // namespace

// Tries NumGrassInstances candidates and packs the kept ones at the front of kGrass, with
// dwNumGrass as their count. A slot without cached masks or without a world description ends up
// empty and still returns Res_Ok.
Result CKyr_Terrain::_GenerateProceduralVegetation(CSector* lpSlot)
{
    lpSlot->dwNumGrass = 0;
    const CTextureCache* lpEntry =
        kTextureCache.GetData(static_cast<unsigned long>(lpSlot->GetX()), static_cast<unsigned long>(lpSlot->GetY()));
    if (!lpEntry || !lpWorldInitData)
        return Res_Ok;
    // The sector's own size in metres: masks are 64 texels on any map.
    const float fW = lpWorldInitData->GetSectorFloatWidth(), fH = lpWorldInitData->GetSectorFloatHeight();
    const float fX0 = static_cast<float>(lpSlot->GetX()) * fW, fZ0 = static_cast<float>(lpSlot->GetY()) * fH;
    for (int i = 0; i < NumGrassInstances; ++i)
    {
        // Always the first free entry: a candidate dropped by a continue below is simply
        // overwritten by the next one, so the kept entries have no gaps.
        SGrassInstance& g = lpSlot->kGrass[lpSlot->dwNumGrass];
        const float z = static_cast<float>(rand()) / 32767.0f * fH + fZ0;
        const float x = static_cast<float>(rand()) / 32767.0f * fW + fX0;
        g.kPosition = CMath_Vector3(x, 0.0f, z);
        const int mx = MaskTexel(x - fX0, fW), mz = MaskTexel(z - fZ0, fH);
        int iLayer = -1, iWeight = 0;
        for (int k = 0; k < NumLayers; ++k)
        {
            const SMaterialData* m = kMaterials.Get(static_cast<unsigned long>(k));
            if (!m || !m->kVegetation.GetNumItems() || !lpEntry->lpLayers[k])
                continue;
            const int w = lpEntry->lpLayers[k]->Get(mx, mz);
            // A layer needs a weight above 50, and a later layer takes over even when it is up to
            // 5 weaker. With 200 in layer 0 and 196 in layer 2, 196 >= 195 holds, so layer 2 wins
            // and 196 becomes the weight to beat.
            if (w > 50 && (iLayer < 0 || w >= iWeight - 5))
                iLayer = k, iWeight = w;
        }
        if (iLayer < 0)
            continue;
        const TPArray<SVegetationData>& kKinds = kMaterials[static_cast<unsigned long>(iLayer)]->kVegetation;
        // The modulo cannot divide by zero, because the loop above skips layers whose vegetation
        // list is empty.
        const SVegetationData* v = kKinds[static_cast<unsigned long>(rand()) % kKinds.GetNumItems()];
        // Density works as a percentage over the candidate index: 30 keeps indices 0 to 29 of each
        // hundred.
        if (i % 100 >= v->iDensity)
            continue;
        CKyr_TerrainHeights::SRaycastInfo kInfo;
        // The type has to be tested as well, since GetHeightAtPosition also returns Res_Ok when
        // there is no grid. In that case the instance stays at height 0.
        if (lpHeights && lpHeights->GetHeightAtPosition(g.kPosition, &kInfo) == Res_Ok &&
            kInfo.iType == CKyr_TerrainHeights::SRaycastInfo::Type_Ground)
            g.kPosition.y = kInfo.kPosition.y;
        g.fSize =
            Math_Remap(Math_GetRand() * static_cast<float>(iWeight), 128.0f, 255.0f, v->fMinimumSize, v->fUpperSize);
        g.iSprite = v->iSprite;
        ++lpSlot->dwNumGrass;
    }
    return Res_Ok;
}

// Scatters the grass anew in every slot that has a sector; negative coordinates are skipped. The
// old quads still show the previous instances, hence the forced rebuild.
Result CKyr_Terrain::RefreshAllSectorsProcedurals()
{
    for (unsigned long i = 0; i < kSlots.GetNumItems(); ++i)
        if (kSlots[i]->GetX() >= 0 && kSlots[i]->GetY() >= 0)
            _GenerateProceduralVegetation(kSlots[i]);
    bForceGrassRebuild = 1;
    return Res_Ok;
}

// Keeps the instances and only requests new quads, which RenderProcedurals builds in its next pass
// 1 that is not blocked.
Result CKyr_Terrain::ForceProceduralsUpdate()
{
    bForceGrassRebuild = 1;
    return Res_Ok;
}

// Adds two quads that share one ground edge and lean apart at the top, forming a V. The sprite
// sheet has 4 columns and 8 rows: sprite 5 is column 1, row 1, so its corner is at (0.25, 0.125).
void CKyr_Terrain::AddGrassQuads(const SGrassInstance& g, unsigned long i, float d2)
{
    const float D2 = fRenderDistance * fRenderDistance;
    const float fU = static_cast<float>(g.iSprite & 3) * 0.25f;
    const float fV = static_cast<float>(g.iSprite >> 2) * 0.125f;
    const CMath_Vector2 ta(fU, fV + 0.125f), tb(fU + 0.25f, fV + 0.125f), tc(fU + 0.25f, fV), td(fU, fV);
    const float fI = static_cast<float>(i) / 25.0f;
    float S;
    if (bAnimatedProcedurals == 1)
    {
        const CMath_Vector3 d = kInflectionPoint - g.kPosition;
        // The bend is 1 at the inflection point and 0 from 2 metres on. At 1 metre it is 0.5,
        // which raises the sway amplitude below from 0.5 to 0.75.
        const float fBend = Clamp(1.0f - 0.5f * std::sqrt(DotProduct(d, d)), 0.0f, 1.0f);
        S = std::sin(TwoPi * fSceneTime + fI) * 0.5f * (1.0f + fBend);
    }
    else
        S = std::sin(fI) * 0.5f;
    // The near factor: the squared distance times the squared render
    // distance, so it is 0 beyond 1 / D metres (almost always).
    const float P = Clamp(1.0f - d2 * D2, 0.0f, 1.0f);
    // The alpha set by _RenderProcedurals scales the size of the quads here, so distant grass
    // shrinks away instead of turning transparent.
    const float F = g.kColor.a;
    if (F <= 0.05f)
        return;
    const float a = Math_GetRand(i) * TwoPi + 0.5235988f;
    // Unit vectors at right angles on the ground plane: A runs along the base edge, B is the
    // direction in which the tops lean.
    const CMath_Vector3 A(std::sin(a), 0.0f, std::cos(a)), B(-std::cos(a), 0.0f, std::sin(a));
    const float s = g.fSize;
    // Serves as the height and as half the width. With F = 1, s = 1 and P = 0 it is 0.9375, so the
    // quad is 1.875 wide.
    const float h = F * s * 0.25f * 0.5f * (5.0f - 0.25f * P) * 1.5f;
    const CMath_Vector3 L = B * (P * s), kUp(0.0f, h, 0.0f), kNormal(0.0f, 1.0f, 0.0f);
    const float fShift = S * (1.0f - P) * 0.25f;
    const CMath_Vector3 K0 = g.kPosition - A * h, K1 = g.kPosition + A * h;
    CMath_Vector3 K2 = g.kPosition + A * (h + fShift) + kUp + L - B * 0.5f;
    CMath_Vector3 K3 = g.kPosition + A * (fShift - h) + kUp + L - B * 0.5f;
    lpGrassObject->AddQuad(K0, K1, K2, K3, kNormal, ta, tb, tc, td);
    // Moves the top edge from half a unit on one side of the base to half a unit on the other.
    K2 = K2 + B;
    K3 = K3 + B;
    lpGrassObject->AddQuad(K0, K1, K2, K3, kNormal, ta, tb, tc, td);
    dwUsedProceduralQuads += 2;
}

// Appends the visible instances of one slot to the shared grass object and draws nothing itself.
// It also stores the scene time, which AddGrassQuads needs for the sway.
Result CKyr_Terrain::_RenderProcedurals(CSector* lpSlot, SSceneRenderData* lpScene)
{
    if (!lpScene || !lpScene->lpCamera)
        return Res_Error;
    if (!lpSlot || !lpGrassObject)
        return Res_Ok;
    CGraphics_Camera* lpCamera = lpScene->lpCamera;
    const CMath_Vector3& C = lpCamera->GetPosition();
    const CMath_Vector3& V = lpCamera->GetFront();
    const float D2 = fRenderDistance * fRenderDistance;
    fSceneTime = lpScene->fTime;
    for (unsigned long i = 0; i < lpSlot->dwNumGrass; ++i)
    {
        SGrassInstance& g = lpSlot->kGrass[i];
        const CMath_Vector3 d = g.kPosition - C;
        const float d2 = DotProduct(d, d);
        // The sphere of radius 2 leaves room for the quads around the instance's base point, which
        // may itself be just outside the view.
        if (g.fThinning > fDensity || DotProduct(V, d) < 0.0f || d2 > D2 ||
            !lpCamera->GetFrustum()->IsSphereVisible(g.kPosition, 2.0f))
            continue;
        // A ratio of squared distances: 0.9 lies at about 95% of the render distance and gives an
        // alpha of 0.25. At 1 the alpha is 0 and AddGrassQuads drops the instance.
        const float q = d2 / D2;
        g.kColor.a = q < 0.8f ? 1.0f : Clamp(1.0f - (q - 0.6f) / 0.4f, 0.0f, 1.0f);
        AddGrassQuads(g, i, d2);
    }
    return Res_Ok;
}

// Pass 1 rebuilds the quads when needed and pass 0 draws whatever the last rebuild left; other
// passes do nothing.
Result CKyr_Terrain::RenderProcedurals(SSceneRenderData* lpScene, STerrainRenderStats*, int iPass)
{
    if (!lpScene || !lpScene->lpCamera || !lpGrassObject)
        return Res_Ok;
    if (iPass == 0)
    {
        CGraphics_System* lpSystem = GetGraphicsSystem();
        if (lpSystem && lpSystem->GetPolygonRenderer() && lpGrassObject->GetNumPrimitives())
            lpSystem->GetPolygonRenderer()->RenderObject(lpScene, lpGrassObject, 1);
        return Res_Ok;
    }
    if (iPass != 1)
        return Res_Ok;
    // The sway is baked into the vertices, so animated grass needs new quads in each pass 1.
    if (bAnimatedProcedurals == 1)
        bForceGrassRebuild = 1;
    const CMath_Vector3& P = lpScene->lpCamera->GetPosition();
    const CMath_Vector3& V = lpScene->lpCamera->GetFront();
    const CMath_Vector3 dp = P - kLastRefreshPosition, dv = V - kLastRefreshDirection;
    // Rebuilds after a move of more than 1 metre or a turn of about 4 degrees (the root of 0.005
    // is 0.07). A block overrides even a forced rebuild, but the request stays set until the block
    // ends.
    if (bBlockGrassRefresh || !(DotProduct(dp, dp) > 1.0f || DotProduct(dv, dv) > 0.005f || bForceGrassRebuild == 1))
        return Res_Ok;
    const unsigned long dwStart = Sys_GetTimerMilliseconds();
    // Stored only on a rebuild, so slow movement adds up over frames until it passes the
    // threshold.
    kLastRefreshPosition = P;
    kLastRefreshDirection = V;
    // Must come before the loop, because each slot appends its quads.
    lpGrassObject->Clear();
    lpGrassObject->SetMaterial(kGrassMaterial);
    dwUsedProceduralQuads = 0;
    for (unsigned long i = 0; i < kRenderedSlots.GetNumItems(); ++i)
        _RenderProcedurals(kSlots.Get(*kRenderedSlots.Get(i)), lpScene);
    kProfiler.AddData(static_cast<float>(Sys_GetTimerMilliseconds() - dwStart) * 0.001f * 6000.0f);
    lpGrassObject->RefreshVertexBuffer();
    bForceGrassRebuild = 0;
    return Res_Ok;
}
