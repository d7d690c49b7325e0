// The drawable ground of a level: up to 96 material layers blended by
// per-sector masks, meshed sector by sector around the camera and grown
// with procedural grass.
//
// Files of the level folder:
// - level.terrain_data: "addlayer:" lines, each followed by one node graph;
//   the n-th graph is layer n. Its "Layer" node links (by link number) to
//   "Material" (argument "materialfile"), the first "Grass" node of a chain
//   (link 0 the next "Grass", link 1 its "Range"), "Script" and "Effects".
// - level.terrain_chunks: per sector (rows outer, columns inner)
//   "addsector: column row", per used layer "addlayer: k" and 64 lines
//   "adddata:" holding mask column x for z = 0 ... 63 as 128 lower-case hex
//   digits, or "full" (all 255) / "empty" (all 0).
//
// Masks: byte 64 x + z of a layer cache is the weight at mask column x (the
// map's x direction) and row z; a texel covers one lookup size of the map.
// Lookup textures carry the weight in alpha, red and green, blue 255; mask
// row z is texture row z.
//
// Readers of both files are bounded: layer indices of 96 or more are
// skipped with their data lines (one log line), "adddata:" lines past 64
// are ignored (one log line), short hex texts give 0 for the missing pairs,
// a "Grass" chain that loops stops at the first node read twice.
//
// The world holds one terrain; it is not copyable.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_file_ioobject.h"
#include "core_graphics_material.h"
#include "core_graphics_polygonrenderer.h"
#include "core_graphics_system_object.h"
#include "core_graphics_texture.h"
#include "core_math_color.h"
#include "core_system_datanode.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_matrix.h"
#include "core_templates_resourcemanager.h"
#include "ulmex_kyr_environment_object.h"
#include "ulmex_kyr_terrain_heights.h"
#include "ulmex_kyr_terrain_sector.h"
#include "ulmex_kyr_terrain_worldinitdata.h"
#include "ulmex_profiler.h"

#include <vector>

class CSys_Console;
class CSys_Language;

// Sector radius of the terrain window and of the world's active sectors.
extern "C" ULMEX_KYR_API int sc_dRenderingDistance;

class ULMEX_KYR_API CKyr_Terrain : public CFile_IOObject,
                                   public CGraphics_System_Object,
                                   public CKyr_WorldInitObject,
                                   public CKyr_EnvironmentObject
{
public:
    typedef TResourceManager<CGraphics_Material>::THandleR MaterialRef;
    typedef CEngine_ModelRenderer::SSceneRenderData SSceneRenderData;
    typedef TGraph<CSys_DataNode> LayerGraph;

    enum
    {
        NumLayers = 96,
        MaskSize = 64, // texels a side of every mask
        NumSlots = 60,
        NumPrecachedTextures = 200,
        NumGrassInstances = 2000,
        NumSlotColors = 1000,
    };

    // One grass kind of a layer.
    struct ULMEX_KYR_API SVegetationData
    {
        int iSprite = 0; // cell of the 4 x 8 grass atlas
        float fMinimumSize = 1.0f;
        float fUpperSize = 1.0f; // maximum minus minimum
        int iWord = 0;
        int iBlendWeight = 1; // stored, not used by the grass
        int iDensity = 0;     // percentage of candidates kept
    };

    // One layer's material and grass.
    struct ULMEX_KYR_API SMaterialData
    {
        SMaterialData() : lpReserved{nullptr, nullptr}, dwWord(0) {}
        SMaterialData(const SMaterialData&) = delete;
        SMaterialData& operator=(const SMaterialData&) = delete;

        CSys_String strPath;
        MaterialRef kMaterial;
        MaterialRef kSecondMaterial;
        TPArray<SVegetationData> kVegetation;
        void* lpReserved[2];
        CMath_Color kColor;
        unsigned long dwWord;
    };

    // One layer's mask in one sector; bit 0 of the flags: shown.
    struct ULMEX_KYR_API CLayerCache
    {
        unsigned long dwFlags = 0;
        unsigned char aMask[MaskSize * MaskSize] = {};
        unsigned char Get(int x, int z) const { return aMask[MaskSize * x + z]; }
    };

    // Per map sector, the mask of each layer (null when unused); the masks
    // belong to the layer caches.
    struct ULMEX_KYR_API CTextureCache
    {
        CLayerCache* lpLayers[NumLayers];
    };

    struct ULMEX_KYR_API SDominantLayerData
    {
        unsigned char cLayer;
        unsigned char cWeight;
    };

    struct ULMEX_KYR_API SGrassInstance
    {
        CMath_Vector3 kPosition;
        CMath_Color kColor;
        float fThinning; // 0 ... 100; hidden above the density
        float fSize;
        int iSprite;
    };

    // Squares dwFirst ... dwFirst + dwCount - 1 of a sector, counted row by
    // row as its mesh holds them.
    struct ULMEX_KYR_API SLayerRun
    {
        unsigned long dwFirst;
        unsigned long dwCount;
    };

    // A 64 x 64 blend texture lent to the sector slots.
    class ULMEX_KYR_API CLayerTexture : public CGraphics_DynamicTexture
    {
    public:
        int iColumn = -1;
        int iRow = -1;
        unsigned long dwLayer = 0xFFFFFFFFUL;
        int bValid = 0;
        int bInUse = 0;
        unsigned long dwLastUse = 0;
        // The squares of the sector where the uploaded mask can give a
        // weight above 0 (FindLayerRuns); valid once a mask was uploaded.
        std::vector<SLayerRun> kRuns;
        int bRuns = 0;
    };

    // A meshed sector with its lookup textures and grass.
    class ULMEX_KYR_API CSector : public CKyr_Sector
    {
    public:
        CSector();
        ~CSector() override;

        CLayerTexture* lpTextures[NumLayers];
        SGrassInstance kGrass[NumGrassInstances];
        unsigned long dwNumGrass;
        CMath_Vector3 kPositions[NumSlotColors];
        CMath_Color kColors[NumSlotColors];
        unsigned long dwNumPositions;
        float* lpDensityAndDistance;
        unsigned long dwReserved;
    };

    // Filled by Render.
    struct ULMEX_KYR_API STerrainRenderStats
    {
        unsigned long dwLayersFound;
        unsigned long dwLayerPasses;
        unsigned long dwSlotTests;
        unsigned long dwTexturesUploaded;
        // Squares drawn by the layer passes.
        unsigned long dwLayerSquares;
        // Draw calls of the layer passes.
        unsigned long dwLayerDraws;
    };

    // The runs of squares of a w x h sector where the mask, sampled with a
    // linear filter at the mesh's lookup coordinates, can be above 0: a
    // square counts when a texel within two of its footprint is; runs that
    // lie less than four squares apart are joined.
    static void FindLayerRuns(const CLayerCache& kMask, int w, int h, std::vector<SLayerRun>& kRuns);

    CKyr_Terrain();
    ~CKyr_Terrain() override;
    CKyr_Terrain(const CKyr_Terrain&) = delete;
    CKyr_Terrain& operator=(const CKyr_Terrain&) = delete;

    // Destroy first, then: the pointers, the profiler "Procedural Refresh
    // Time", the grass and spare objects, 200 lookup textures, density 100
    // and distance 50, 60 prepared slots, the grass material (logged as
    // "grass material = %x") and the shadow material. Res_Ok.
    Result Create(CGraphics_System* lpSystem, CKyr_WorldInitData* lpData, CKyr_Environment* lpEnv,
                  CKyr_TerrainHeights* lpHeights);
    Result Destroy();

    // level.terrain_data and level.terrain_chunks of the folder, then 96
    // materials (missing ones the empty cell) and the dominant grid.
    // Res_Error with a log line when a file cannot be read.
    Result LoadFromFolder(const wchar_t* lpFolder, CFile_IOCallback* lpCallback);
    // The layer graphs of level.terrain_data; then all normals. Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // The masks in the level.terrain_chunks form. Res_Error only when the
    // first block cannot be opened.
    Result Save(CFile_Saver* lpSaver) override;
    // The masks of a chunks text (as in level.terrain_chunks) into a fresh
    // texture cache of the map's sector grid; what LoadFromFolder does with
    // the file. Res_Ok.
    Result LoadChunks(CFile_Parser* lpParser, CFile_IOCallback* lpCallback);
    // Applies a layer graph to material entry dwIndex. Res_Error without a
    // "Layer" node.
    Result CreateLayerFromGraph(LayerGraph* lpGraph, unsigned long dwIndex);

    // The sector's mask of the layer, made (flags 0, weights 0) when
    // missing; null outside the grid or for a layer of 96 or more.
    CLayerCache* AddLayerToSector(unsigned long dwColumn, unsigned long dwRow, unsigned long dwLayer);
    // Res_Error outside the grid, for a layer of 96 or more, or without a mask.
    Result DeleteLayerFromSector(unsigned long dwColumn, unsigned long dwRow, unsigned long dwLayer);
    Result DeleteAllLayers();
    // The last layer above weight 50 with a loaded material under the
    // position; the value stays when the grid is empty.
    Result GetDominantLayerIndex(const CMath_Vector3& kPosition, unsigned long& dwLayer) const;
    const SDominantLayerData* GetDominantLayerData(unsigned long x, unsigned long z) const
    {
        return kDominant.GetData(x, z);
    }
    SMaterialData* GetMaterialData(unsigned long dwIndex) { return kMaterials.Get(dwIndex); }
    unsigned long GetNumMaterials() const { return kMaterials.GetNumItems(); }
    // The sector's texture-cache entry; null outside the grid.
    CTextureCache* GetTextureCache(unsigned long dwColumn, unsigned long dwRow)
    {
        return kTextureCache.GetData(dwColumn, dwRow);
    }
    Result Raycast(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection,
                   CKyr_TerrainHeights::SRaycastInfo* lpInfo) const;
    Result GetHeightAtPosition(const CMath_Vector3& kPosition, CKyr_TerrainHeights::SRaycastInfo* lpInfo) const;

    // Drawing. Render meshes the window around the camera and draws every
    // shown layer of every visible sector; Res_Error without masks.
    Result Render(SSceneRenderData* lpScene, STerrainRenderStats* lpStats, const CMath_Vector3& kOffset);
    Result RenderShadows(SSceneRenderData* lpScene, STerrainRenderStats* lpStats);
    Result RenderRefractions(SSceneRenderData* lpScene, STerrainRenderStats* lpStats);
    // Pass 1 rebuilds the grass quads when needed, pass 0 draws them.
    Result RenderProcedurals(SSceneRenderData* lpScene, STerrainRenderStats* lpStats, int iPass);
    Result RefreshAllSectorsProcedurals();
    Result ForceProceduralsUpdate();
    Result InvalidateSectors();
    Result Invalidate();
    Result Restore();

    // Settings and counters.
    Result SetDensity(float fValue) { return Set(fDensity, fValue); }
    float GetDensity() const { return fDensity; }
    Result SetRenderDistance(float fValue) { return Set(fRenderDistance, fValue); }
    float GetRenderDistance() const { return fRenderDistance; }
    const CMath_Vector3& GetInflectionPoint() const { return kInflectionPoint; }
    Result SetInflectionPoint(const CMath_Vector3& kValue) { return Set(kInflectionPoint, kValue); }
    int GetAnimatedProcedurals() const { return bAnimatedProcedurals; }
    Result SetAnimatedProcedurals(int iValue) { return Set(bAnimatedProcedurals, iValue); }
    int GetBlockGrassRefresh() const { return bBlockGrassRefresh; }
    Result SetBlockGrassRefresh(int iValue) { return Set(bBlockGrassRefresh, iValue); }
    int GetUseTerrainQuerries() const { return bUseTerrainQueries; }
    Result SetUseTerrainQuerries(int iValue) { return Set(bUseTerrainQueries, iValue); }
    int GetUseForcedAlphaReference() const { return bUseForcedAlphaReference; }
    Result SetUseForcedAlphaReference(int iValue) { return Set(bUseForcedAlphaReference, iValue); }
    int GetUseOptimizedTextureLookups() const { return bUseOptimizedTextureLookups; }
    Result SetUseOptimizedTextureLookups(int iValue) { return Set(bUseOptimizedTextureLookups, iValue); }
    unsigned long GetTotalRefreshedTextures() const { return dwTotalRefreshedTextures; }
    Result SetTotalRefreshedTextures(unsigned long dwValue) { return Set(dwTotalRefreshedTextures, dwValue); }
    unsigned long GetUsedProceduralsQuads() const { return dwUsedProceduralQuads; }
    unsigned long GetNumRenderedSectors() const { return kRenderedSlots.GetNumItems(); }
    CEngine_ProfilerData* GetProceduralRefreshProfiler() { return &kProfiler; }
    CSys_Console* GetConsole() const { return lpConsole; }
    Result SetConsole(CSys_Console* lpValue) { return Set(lpConsole, lpValue); }
    CSys_Language* GetLanguage() const { return lpLanguage; }
    Result SetLanguage(CSys_Language* lpValue) { return Set(lpLanguage, lpValue); }
    int GetSingleSectorMode() const { return bSingleSector; }
    Result SetSingleSectorMode(int iValue) { return Set(bSingleSector, iValue); }
    // 1 (the default): a blended layer pass after a sector's first draws
    // only the squares its mask reaches, which leaves the same pixels as
    // drawing the rest with weight 0.
    int GetTrimLayerPasses() const { return bTrimLayerPasses; }
    Result SetTrimLayerPasses(int iValue) { return Set(bTrimLayerPasses, iValue); }
    // A trimmed pass draws runs fewer than this many squares apart as one
    // draw, and the whole sector in one draw once its runs so joined cover
    // at least this percentage of it: each draw costs the driver more than
    // a few squares' pixels.
    int GetTrimJoinGap() const { return iTrimJoinGap; }
    Result SetTrimJoinGap(int iValue) { return Set(iTrimJoinGap, iValue); }
    int GetTrimWholeShare() const { return iTrimWholeShare; }
    Result SetTrimWholeShare(int iValue) { return Set(iTrimWholeShare, iValue); }
    unsigned long GetLayerMask() const { return dwLayerMask; }
    Result SetLayerMask(unsigned long dwValue) { return Set(dwLayerMask, dwValue); }
    // The world editor's switches, stored only: the high-resolution flag
    // and the marker every brush application sets to 1.
    int GetHiresTerrain() const { return bHiresTerrain; }
    Result SetHiresTerrain(int iValue) { return Set(bHiresTerrain, iValue); }
    int GetEditMarker() const { return iEditMarker; }
    Result SetEditMarker(int iValue) { return Set(iEditMarker, iValue); }
    // The layer material table, entry k for layer k (the editor reorders it).
    TPArray<SMaterialData>& GetMaterials() { return kMaterials; }

    // Inspection for tools and tests.
    CSector* GetSlot(unsigned long i) const { return kSlots.Get(i); }
    unsigned long GetNumSlots() const { return kSlots.GetNumItems(); }
    CLayerTexture* GetLookupTexture(unsigned long i) const { return kTextures.Get(i); }
    unsigned long GetNumLookupTextures() const { return kTextures.GetNumItems(); }
    const TArray<unsigned long>& GetRenderedSlots() const { return kRenderedSlots; }
    CGraphics_PolygonRenderer::CRenderableObject* GetGrassObject() const { return lpGrassObject; }
    MaterialRef& GetGrassMaterial() { return kGrassMaterial; }
    MaterialRef& GetShadowMaterial() { return kShadowMaterial; }
    unsigned long GetRenderCounter() const { return static_cast<unsigned long>(iRenderCounter); }

    // Lookup textures (the render and load code, the editor).
    Result _PrecacheTexture();
    CLayerTexture* _GetLookupTexture(int iColumn, int iRow, unsigned long dwLayer, int& bUpload);
    Result _CreateLayer(CSector* lpSlot, unsigned long dwLayer);
    Result _EvictTexture(CSector* lpSlot, unsigned long dwLayer);
    Result _EvictTextures(CSector* lpSlot);
    Result _EvictAllTextures();
    Result _FreeLookupTexture(CLayerTexture* lpTexture);
    // Grass.
    Result _GenerateProceduralVegetation(CSector* lpSlot);
    Result _RenderProcedurals(CSector* lpSlot, SSceneRenderData* lpScene);
    // Empties the slots whose sector touches the grid rectangle (bounds
    // included), then recomputes its normals.
    Result _RefreshVBs(int x0, int z0, int x1, int z1);

private:
    template <class T, class V> static Result Set(T& kField, const V& kValue)
    {
        kField = kValue;
        return Res_Ok;
    }
    // Load helpers.
    void ResetMasks();
    Result ReadChunks(CFile_Parser* lpParser, CFile_IOCallback* lpCallback);
    void ReadSector(CFile_Parser* lpParser, unsigned long dwColumn, unsigned long dwRow);
    void ReadLayerData(CFile_Parser* lpParser, CLayerCache* lpMask);
    void FillMaterials(CFile_IOCallback* lpCallback);
    void BindMaterial(MaterialRef& kRef, const wchar_t* lpPath);
    void ReadVegetation(LayerGraph* lpGraph, unsigned long dwNode, SMaterialData* lpEntry);
    void DeleteMaterials();
    void BuildDominantGrid();
    void SaveSector(CFile_Saver* lpSaver, unsigned long dwColumn, unsigned long dwRow);
    void Status(CFile_IOCallback* lpCallback, unsigned long& dwLast, float fFraction, const wchar_t* lpFormat,
                const wchar_t* lpKey, int iA, int iB, const wchar_t* lpText);
    const wchar_t* Text(const wchar_t* lpKey);
    // Drawing helpers.
    void PrepareSlots();
    unsigned long FindSlot(int iColumn, int iRow, STerrainRenderStats& kStats);
    void TakeSlot(CSector* lpSlot, int iColumn, int iRow);
    void RefillSlot(CSector* lpSlot);
    void RenderSlot(CSector* lpSlot, unsigned long dwIndex, SSceneRenderData* lpScene, STerrainRenderStats& kStats,
                    const CMath_Vector3& kOffset);
    bool DrawLayerPass(CSector* lpSlot, SSceneRenderData* lpScene, const CMath_Matrix4x4& kWorld,
                       CGraphics_Material* lpMaterial, CLayerTexture* lpTexture, bool bWhole,
                       STerrainRenderStats& kStats, const CMath_Vector3& kOffset);
    Result RenderAllSlots(SSceneRenderData* lpScene, MaterialRef& kMaterial);
    CMath_Matrix4x4 SlotMatrix(const CSector* lpSlot, const CMath_Vector3& kOffset) const;
    int Upload(CLayerTexture* lpTexture, const CLayerCache* lpMask);
    void AddGrassQuads(const SGrassInstance& kGrass, unsigned long i, float d2);

    int iRenderCounter;
    TPArray<CSector> kSlots;
    TPArray<CLayerTexture> kTextures;
    TPArray<CLayerCache> kLayerCaches;
    TMatrix<CTextureCache> kTextureCache;
    TPArray<SMaterialData> kMaterials;
    CKyr_TerrainHeights* lpHeights;
    int iFillParameter;
    int bSingleSector;
    unsigned long dwLayerMask;
    int iTexturesRefreshedThisFrame;
    unsigned long dwTotalRefreshedTextures;
    MaterialRef kShadowMaterial;
    MaterialRef kRefractionMaterial;
    float fDensity;
    float fRenderDistance;
    TArray<unsigned long> kRenderedSlots;
    CGraphics_PolygonRenderer::CRenderableObject* lpGrassObject;
    CGraphics_PolygonRenderer::CRenderableObject* lpSpareObject;
    CMath_Vector3 kLastRefreshPosition;
    CMath_Vector3 kLastRefreshDirection;
    MaterialRef kGrassMaterial;
    MaterialRef kSpareMaterial;
    unsigned long dwUsedProceduralQuads;
    int bForceGrassRebuild;
    int bBlockGrassRefresh;
    CMath_Vector3 kInflectionPoint;
    int bAnimatedProcedurals;
    CEngine_ProfilerData kProfiler;
    int bUseTerrainQueries;
    int bUseForcedAlphaReference;
    int bUseOptimizedTextureLookups;
    TMatrix<SDominantLayerData> kDominant;
    CSys_Console* lpConsole;
    CSys_Language* lpLanguage;
    // The render record of one terrain render, filled from its scene once.
    CEngine_ModelRenderer::SModelRenderDataEx kRenderData;
    // Scene values the grass quads read while one rebuild runs.
    float fSceneTime;
    CGraphics_Camera* lpSceneCamera;
    int bHiresTerrain = 0;
    int iEditMarker = 0;
    int bTrimLayerPasses = 1;
    int iTrimJoinGap = 4;
    int iTrimWholeShare = 101;
};
