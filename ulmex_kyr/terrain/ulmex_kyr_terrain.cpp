/*
 * Sets up and tears down the ground's resources, manages the layer masks of the map sectors and
 * answers position queries. The masks belong to kLayerCaches while kTextureCache only points at
 * them, so the two are changed together. BuildDominantGrid condenses masks and materials into
 * kDominant, which GetDominantLayerIndex reads; later mask edits show there only after another
 * build. Height and ray queries go straight to the height object given to Create, which the
 * terrain does not own.
 */
#include "ulmex_kyr_terrain.h"

#include "core_file_saver.h"
#include "core_graphics_system.h"
#include "core_math_system.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"

#include <cmath>
#include <cstring>

int sc_dRenderingDistance = 1;

CKyr_Terrain::CSector::CSector()
    : lpTextures{}, dwNumGrass(0), dwNumPositions(0), lpDensityAndDistance(nullptr), dwReserved(0)
{
}

CKyr_Terrain::CSector::~CSector() {}

CKyr_Terrain::CKyr_Terrain()
    : iRenderCounter(0), lpHeights(nullptr), iFillParameter(0), bSingleSector(0), dwLayerMask(0xFFFFFFFFUL),
      iTexturesRefreshedThisFrame(0), dwTotalRefreshedTextures(0), fDensity(0.0f), fRenderDistance(0.0f),
      lpGrassObject(nullptr), lpSpareObject(nullptr), kLastRefreshPosition(-800.0f, -800.0f, -800.0f),
      kLastRefreshDirection(1.0f, 0.0f, 0.0f), dwUsedProceduralQuads(0), bForceGrassRebuild(0), bBlockGrassRefresh(0),
      kInflectionPoint(0.0f, 0.0f, 0.0f), bAnimatedProcedurals(0), bUseTerrainQueries(0), bUseForcedAlphaReference(0),
      bUseOptimizedTextureLookups(1), lpConsole(nullptr), lpLanguage(nullptr), fSceneTime(0.0f), lpSceneCamera(nullptr)
{
}

CKyr_Terrain::~CKyr_Terrain()
{
    Destroy();
    kDominant.Destroy();
    kRenderedSlots.Reset();
}

Result CKyr_Terrain::Create(CGraphics_System* lpSystem, CKyr_WorldInitData* lpData, CKyr_Environment* lpEnv,
                            CKyr_TerrainHeights* lpHeightsIn)
{
    // Runs while the old graphics system is still set, because Destroy takes the two rendering
    // objects back from that system's polygon renderer. It also nulls lpHeights, so the new
    // pointers can only be stored afterwards.
    Destroy();
    SetGraphicsSystem(lpSystem);
    SetWorldInitData(lpData);
    SetEnvironment(lpEnv);
    lpHeights = lpHeightsIn;
    kProfiler.Create(lpSystem);
    kProfiler.GetTitle() = L"Procedural Refresh Time";
    if (lpSystem && lpSystem->GetPolygonRenderer())
    {
        lpGrassObject = lpSystem->GetPolygonRenderer()->AddRenderingObject();
        lpSpareObject = lpSystem->GetPolygonRenderer()->AddRenderingObject();
    }
    for (int i = 0; i < NumPrecachedTextures; ++i)
        _PrecacheTexture();
    fDensity = 100.0f;
    fRenderDistance = 50.0f;
    PrepareSlots();
    if (lpSystem && lpSystem->GetMaterialManager())
    {
        lpSystem->GetMaterialManager()->CreateResource(
            kGrassMaterial, L"materials\\kyr\\nature\\grass\\grass_a\\grass_a.material", 0, 3);
        if (Log)
            Log->Write(Log_Normal, L"grass material = %x",
                       static_cast<unsigned int>(
                           reinterpret_cast<UINT_PTR>(static_cast<CGraphics_Material*>(kGrassMaterial))));
        lpSystem->GetMaterialManager()->CreateResource(kShadowMaterial, L"materials\\editor\\white.material", 0, 3);
    }
    return Res_Ok;
}

Result CKyr_Terrain::Destroy()
{
    _EvictAllTextures();
    lpHeights = nullptr;
    DeleteMaterials();
    kTextures.DeleteAll();
    kLayerCaches.DeleteAll();
    kTextureCache.Destroy();
    kSlots.DeleteAll();
    kGrassMaterial.Destroy();
    kSpareMaterial.Destroy();
    kShadowMaterial.Destroy();
    CGraphics_System* lpSystem = GetGraphicsSystem();
    if (lpSystem && lpSystem->GetPolygonRenderer())
    {
        if (lpGrassObject)
            lpSystem->GetPolygonRenderer()->RemoveRenderingObject(lpGrassObject);
        if (lpSpareObject)
            lpSystem->GetPolygonRenderer()->RemoveRenderingObject(lpSpareObject);
    }
    // Clearing both pointers keeps a second Destroy, such as the one at the start of Create, from
    // removing the objects twice.
    lpGrassObject = lpSpareObject = nullptr;
    kRenderedSlots.Reset();
    kProfiler.Destroy();
    return Res_Ok;
}

void CKyr_Terrain::DeleteMaterials() { kMaterials.DeleteAll(); }

// Returns the mask already there when the layer is present, so a repeated call keeps its weights.
// A new mask is owned by kLayerCaches and only referenced from the sector's entry; if Add gives
// null, so does this method.
CKyr_Terrain::CLayerCache* CKyr_Terrain::AddLayerToSector(unsigned long dwColumn, unsigned long dwRow,
                                                          unsigned long dwLayer)
{
    CTextureCache* lpEntry = kTextureCache.GetData(dwColumn, dwRow);
    if (!lpEntry || dwLayer >= NumLayers)
        return nullptr;
    if (!lpEntry->lpLayers[dwLayer])
        lpEntry->lpLayers[dwLayer] = kLayerCaches.Add();
    return lpEntry->lpLayers[dwLayer];
}

Result CKyr_Terrain::DeleteLayerFromSector(unsigned long dwColumn, unsigned long dwRow, unsigned long dwLayer)
{
    CTextureCache* lpEntry = kTextureCache.GetData(dwColumn, dwRow);
    if (!lpEntry || dwLayer >= NumLayers || !lpEntry->lpLayers[dwLayer])
        return Res_Error;
    // The pointer is cleared right after the deletion; otherwise AddLayerToSector would hand out
    // the deleted mask again.
    kLayerCaches.DeleteByAddress(lpEntry->lpLayers[dwLayer]);
    lpEntry->lpLayers[dwLayer] = nullptr;
    return Res_Ok;
}

// Besides deleting the masks, this nulls the pointers of every grid entry. ResetMasks depends on
// that for a newly created grid, because CTextureCache gives its pointers no initial value.
Result CKyr_Terrain::DeleteAllLayers()
{
    kLayerCaches.DeleteAll();
    for (unsigned long z = 0; z < kTextureCache.GetHeight(); ++z)
        for (unsigned long x = 0; x < kTextureCache.GetWidth(); ++x)
            std::memset(kTextureCache.GetData(x, z)->lpLayers, 0, sizeof(CTextureCache::lpLayers));
    return Res_Ok;
}

// Makes one cell per lookup texel of the map. It needs the masks read and the materials bound, so
// LoadFromFolder calls it last. With 64 lookups per sector, texel 5 of sector 2 lands in column 2
// * 64 + 5 = 133.
void CKyr_Terrain::BuildDominantGrid()
{
    kDominant.Destroy();
    if (!lpWorldInitData)
        return;
    const unsigned long L = static_cast<unsigned long>(
        lpWorldInitData->GetLookupsPerSector() > 0 ? lpWorldInitData->GetLookupsPerSector() : 0);
    if (kDominant.Create(L * kTextureCache.GetWidth(), L * kTextureCache.GetHeight()) != Res_Ok)
        return;
    for (unsigned long sz = 0; sz < kTextureCache.GetHeight(); ++sz)
        for (unsigned long sx = 0; sx < kTextureCache.GetWidth(); ++sx)
        {
            const CTextureCache* lpEntry = kTextureCache.GetData(sx, sz);
            for (unsigned long z = 0; z < L; ++z)
                for (unsigned long x = 0; x < L; ++x)
                {
                    SDominantLayerData kCell{0, 0};
                    // Texels past the 64 of a mask belong to no layer.
                    for (unsigned long k = 0; k < NumLayers && x < MaskSize && z < MaskSize; ++k)
                    {
                        const SMaterialData* lpMaterial = kMaterials.Get(k);
                        const CLayerCache* lpMask = lpEntry->lpLayers[k];
                        if (!lpMask || !lpMaterial || !lpMaterial->kMaterial.IsValid())
                            continue;
                        const unsigned char w = lpMask->Get(static_cast<int>(x), static_cast<int>(z));
                        // A later layer replaces an earlier one whatever their weights: with layer
                        // 3 at 200 and layer 7 at 51, the cell becomes layer 7 with 51. If no
                        // layer passes 50, it stays at layer 0 with weight 0.
                        if (w > 50)
                            kCell = SDominantLayerData{static_cast<unsigned char>(k), w};
                    }
                    *kDominant.GetData(sx * L + x, sz * L + z) = kCell;
                }
        }
}

Result CKyr_Terrain::GetDominantLayerIndex(const CMath_Vector3& kPosition, unsigned long& dwLayer) const
{
    if (!lpWorldInitData || !kDominant.GetWidth() || !kDominant.GetHeight())
        return Res_Ok;
    const float s = lpWorldInitData->GetLookupSizeInMeters();
    if (!(s > 0.0f))
        return Res_Ok;
    // Clamped as floats before the conversion, because a negative float below -1 has no defined
    // value as unsigned long. Positions off the map thus read the nearest edge cell: at 0.5 metres
    // per lookup, x = 66.7 gives column 133 and x = -3 gives column 0.
    const float fColumn = Clamp<float>(std::floor(kPosition.x / s), 0.0f, static_cast<float>(kDominant.GetWidth() - 1));
    const float fRow = Clamp<float>(std::floor(kPosition.z / s), 0.0f, static_cast<float>(kDominant.GetHeight() - 1));
    const SDominantLayerData* lpCell =
        kDominant.GetData(static_cast<unsigned long>(fColumn), static_cast<unsigned long>(fRow));
    if (lpCell)
        dwLayer = lpCell->cLayer;
    return Res_Ok;
}

// lpHeights is null before Create and after Destroy; a query then fails and leaves lpInfo
// untouched.
Result CKyr_Terrain::Raycast(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection,
                             CKyr_TerrainHeights::SRaycastInfo* lpInfo) const
{
    return lpHeights ? lpHeights->Raycast(kOrigin, kDirection, lpInfo) : Res_Error;
}

Result CKyr_Terrain::GetHeightAtPosition(const CMath_Vector3& kPosition,
                                         CKyr_TerrainHeights::SRaycastInfo* lpInfo) const
{
    return lpHeights ? lpHeights->GetHeightAtPosition(kPosition, lpInfo) : Res_Error;
}
