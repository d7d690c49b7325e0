// The terrain editor's layers: the layer brushes, sector and map fills,
// layer activation and hidden content, the layer queries, the 96 layer
// graphs of "level.terrain_data" and the terrain's material table.
#include "plugin_world_terraineditor.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_system.h"
#include "core_gui_nodeworkspace.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"
// The shell's sector locks: locked sectors are left alone.
#include "plugin_world_editinfo.h"
#include "ulmex_kyr_terrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>


namespace
{
// Distance between two neighbouring mask texels in world units; PaintSector places the texel
// centres with it.
const float TexelEdge = 0.75f;
const unsigned long MaskBytes = CKyr_TerrainEditor::MaskSize * CKyr_TerrainEditor::MaskSize;

// A sector bound from a float, clamped to [lo, hi] before it becomes an
// integer (NaN gives lo).
unsigned long SectorBound(float f, unsigned long lo, unsigned long hi)
{
    // Written as a negated comparison so that NaN ends up here as well. The clamping has to
    // precede the cast, because converting a float outside the integer's range is undefined: with
    // bounds 0 and 63, -2 gives 0 and 70 gives 63.
    if (!(f > static_cast<float>(lo)))
        return lo;
    return f >= static_cast<float>(hi) ? hi : static_cast<unsigned long>(f);
}

// NaN fails the first comparison and gives 0.
float Clamp01(float f) { return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f; }

// The "materialfile" argument of the graph's material (link 0 of the first
// "Layer"); null when the graph has none.
CSys_Argument* MaterialFile(CKyr_TerrainEditor::LayerGraph* lpGraph)
{
    const unsigned long dwLayer = lpGraph ? lpGraph->GetFirstNamedNode(L"Layer") : CoreGraph::EmptyLink;
    if (dwLayer == CoreGraph::EmptyLink)
        return nullptr;
    unsigned long dwTarget = CoreGraph::EmptyLink;
    // dwTarget starts as EmptyLink so that it has a defined value even if the link yields none;
    // the node found for it is tested for null before its name is read.
    lpGraph->GetNode(dwLayer)->GetLink(0, &dwTarget, nullptr);
    CKyr_TerrainEditor::LayerGraph::Node* lpMaterial = lpGraph->GetNode(dwTarget);
    if (!lpMaterial || std::wcscmp(lpMaterial->GetName()->Get(), L"Material") != 0)
        return nullptr;
    // The argument belongs to the graph's node, so writing to it edits the graph directly, which
    // ExchangeMaterialFiles relies on.
    return lpMaterial->GetDataByName(L"materialfile", 0);
}
} // namespace

// ---------------------------------------------------------------------------
// Layer brushes
// ---------------------------------------------------------------------------

unsigned char CKyr_TerrainEditor::GetPaintWeight(float d) const
{
    const float s = fBrushSharpness, o = fBrushOpacity;
    if (!(d < 1.0f))
        return 0;
    // Also keeps the division below from reaching zero: past this line s is less than 1.
    if (s >= 1.0f || s > d)
        return 255; // the sharp core; a full sharpness has no slope
    const float f = Clamp01(1.0f - Clamp01((d - s) / (1.0f - s))) * 255.0f * o;
    // Clamped while still a float, so an opacity above 1 stops at 255 instead of leaving the range
    // of the cast.
    return f > 0.0f ? static_cast<unsigned char>(f < 255.0f ? f : 255.0f) : 0;
}

// Gives the sectors under the brush as half-open ranges, x0 up to but not including x1, and
// likewise for z. fBrushSize is the radius: with sectors 100 wide, p.x = 250 and a radius of 60,
// the bounds are floor(1.9) = 1 and ceil(3.1) = 4, so sectors 1 to 3. The bounds may be used only
// when the result is not 0.
int CKyr_TerrainEditor::GetBrushSectors(CMath_Vector3 p, unsigned long& x0, unsigned long& z0, unsigned long& x1,
                                        unsigned long& z1) const
{
    if (!lpWorldInitData)
        return 0;
    const unsigned long nsx = lpWorldInitData->GetNumSectorsPerMapWidth(),
                        nsz = lpWorldInitData->GetNumSectorsPerMapHeight();
    const float ssx = lpWorldInitData->GetSectorFloatWidth(), ssz = lpWorldInitData->GetSectorFloatHeight();
    // A map without sectors is turned away here because nsx - 1 and nsz - 1 would wrap around; the
    // negated comparisons reject zero, negative and NaN sector sizes.
    if (!nsx || !nsz || !(ssx > 0.0f) || !(ssz > 0.0f))
        return 0;
    const float r = fBrushSize;
    x0 = SectorBound(std::floor((p.x - r) / ssx), 0, nsx - 1);
    z0 = SectorBound(std::floor((p.z - r) / ssz), 0, nsz - 1);
    x1 = SectorBound(std::ceil((p.x + r) / ssx), 1, nsx);
    z1 = SectorBound(std::ceil((p.z + r) / ssz), 1, nsz);
    // SectorBound turns NaN into a valid-looking bound, so a NaN point has to be reported
    // separately.
    return !std::isnan(p.x) && !std::isnan(p.z);
}

// Works on the terrain's slots, each of which names its sector, so sectors that occupy no slot
// cost nothing. The layers run from dwFirst up to but not including dwEnd.
void CKyr_TerrainEditor::EvictBrushTextures(CMath_Vector3 kPoint, unsigned long dwFirst, unsigned long dwEnd)
{
    unsigned long x0, z0, x1, z1;
    if (!lpTerrain || !GetBrushSectors(kPoint, x0, z0, x1, z1))
        return;
    for (unsigned long i = 0; i < lpTerrain->GetNumSlots(); ++i)
    {
        CKyr_Terrain::CSector* lpSlot = lpTerrain->GetSlot(i);
        const int x = lpSlot->GetX(), z = lpSlot->GetY();
        // Compared as signed numbers, so a slot with a negative sector coordinate is skipped
        // rather than seen as a very large one.
        if (x < int(x0) || x >= int(x1) || z < int(z0) || z >= int(z1))
            continue;
        for (unsigned long k = dwFirst; k < dwEnd && k < CKyr_Terrain::NumLayers; ++k)
            lpTerrain->_EvictTexture(lpSlot, k);
    }
}

// Applies the selected brush once at kPoint. The fill and erase-layer types act on the whole
// sector under the point, while the other strokes go texel by texel through _Edit_MaterialModify
// over the sectors the radius reaches.
Result CKyr_TerrainEditor::Edit_ModifyLayers(CMath_Vector3 kPoint)
{
    const unsigned long c = dwMaterial;
    switch (dwBrushType)
    {
    case Brush_FillLayer: Edit_FillLayer(kPoint, c, 255, 1); break;
    case Brush_EraseLayer: Edit_FillLayer(kPoint, c, 0, 1); break;
    case Brush_EraseAllLayers:
        for (unsigned long k = 0; k < CKyr_Terrain::NumLayers; ++k)
            Edit_FillLayer(kPoint, k, 0, 1);
        break;
    default: _Edit_MaterialModify(kPoint); break;
    }
    // The textures go after the masks have changed, and the layer range follows what the brush
    // could touch: every layer, the current one and those above it, or the current one alone.
    if (dwBrushType == Brush_EraseAllLayers)
        EvictBrushTextures(kPoint, 0, CKyr_Terrain::NumLayers);
    else if (dwBrushType == Brush_PaintEraseAbove)
        EvictBrushTextures(kPoint, c, CKyr_Terrain::NumLayers);
    else
        EvictBrushTextures(kPoint, c, c + 1);
    return Res_Error;
}

Result CKyr_TerrainEditor::_Edit_MaterialModify(CMath_Vector3 kPoint)
{
    unsigned long x0, z0, x1, z1;
    if (!lpTerrain || !GetBrushSectors(kPoint, x0, z0, x1, z1) || z0 >= z1)
        return Res_Ok;
    for (unsigned long z = z0; z < z1; ++z)
        for (unsigned long x = x0; x < x1; ++x)
        {
            // PaintSector uses the texture cache entry without testing it, so sectors without one
            // must be filtered out here, along with the locked ones.
            if (IsLocked(x, z) || !lpTerrain->GetTextureCache(x, z))
                continue;
            PaintSector(kPoint, x, z);
            // Has to follow the painting, since it reads the finished mask to decide whether the
            // layer counts as active.
            Edit_Optimize_LayersInSector(int(x), int(z), 0);
        }
    return Res_Ok;
}

// One sector of a paint, erase or paint-and-erase-above stroke.
void CKyr_TerrainEditor::PaintSector(CMath_Vector3 p, unsigned long x, unsigned long z)
{
    const unsigned long c = dwMaterial;
    if (c >= CKyr_Terrain::NumLayers)
        return;
    // A plain paint creates the layer's mask where the sector has none. The other strokes need an
    // existing mask and leave the sector as it is without one.
    if (dwBrushType == Brush_Paint)
        lpTerrain->AddLayerToSector(x, z, c);
    // Fetched after AddLayerToSector, so that a mask just added is seen in lpLayers.
    CKyr_Terrain::CTextureCache* lpEntry = lpTerrain->GetTextureCache(x, z);
    CKyr_Terrain::CLayerCache* lpMask = lpEntry->lpLayers[c];
    if (!lpMask)
        return;
    const float r2 = fBrushSize * fBrushSize;
    // Half a texel is added to get from the sector's corner to the centre of its first texel. With
    // sectors 48 wide, texel u = 3 of sector 2 lies at 96 + 0.375 + 2.25 = 98.625.
    const float fx = static_cast<float>(x) * lpWorldInitData->GetSectorFloatWidth() + TexelEdge / 2.0f;
    const float fz = static_cast<float>(z) * lpWorldInitData->GetSectorFloatHeight() + TexelEdge / 2.0f;
    unsigned char w[MaskSize];
    for (unsigned long u = 0; u < MaskSize; ++u)
    {
        // A texel not inside the radius has the weight 0 (its quotient is
        // not below 1: the division rounds correctly), which changes no
        // mask; so does a whole column of them.
        const float dx = fx + TexelEdge * static_cast<float>(u) - p.x;
        if (!(dx * dx < r2))
            continue;
        for (unsigned long v = 0; v < MaskSize; ++v)
        {
            const float dz = fz + TexelEdge * static_cast<float>(v) - p.z;
            const float q = dx * dx + dz * dz;
            w[v] = q < r2 ? GetPaintWeight(q / r2) : 0;
        }
        // Masks are stored column by column, with u along x as the major index and v along z, so
        // one column is contiguous and w holds the weights for exactly that column.
        unsigned char* m = lpMask->aMask + MaskSize * u;
        if (dwBrushType == Brush_Erase)
        {
            // The weight sets a ceiling instead of being subtracted: weight 127 brings 200 down to
            // 128, and a second pass leaves it at 128. Holding the brush still therefore does not
            // erase further.
            for (unsigned long v = 0; v < MaskSize; ++v)
                m[v] = Min<unsigned char>(m[v], static_cast<unsigned char>(255 - w[v]));
            continue;
        }
        // Painting raises a texel to the weight and does not add to it: weight 127 lifts 50 to 127
        // but leaves 200 alone.
        for (unsigned long v = 0; v < MaskSize; ++v)
            m[v] = Max<unsigned char>(m[v], w[v]);
        // The brush type is part of the loop condition, so a plain paint skips the loop. Higher
        // layers that have a mask are held below the same ceiling as in an erase stroke.
        for (unsigned long k = c + 1; dwBrushType == Brush_PaintEraseAbove && k < CKyr_Terrain::NumLayers; ++k)
            if (CKyr_Terrain::CLayerCache* lpAbove = lpEntry->lpLayers[k])
                for (unsigned long v = 0; v < MaskSize; ++v)
                    lpAbove->aMask[MaskSize * u + v] =
                        Min<unsigned char>(lpAbove->aMask[MaskSize * u + v], static_cast<unsigned char>(255 - w[v]));
    }
}

// ---------------------------------------------------------------------------
// Fills
// ---------------------------------------------------------------------------

int CKyr_TerrainEditor::SectorOfPoint(CMath_Vector3 p, int& x, int& z) const
{
    x = z = -1;
    if (!lpWorldInitData)
        return 0;
    // Floor rather than a bare cast, which would pull -0.4 up to sector 0 and accept points just
    // outside the map.
    const float fx = std::floor(p.x / lpWorldInitData->GetSectorFloatWidth());
    const float fz = std::floor(p.z / lpWorldInitData->GetSectorFloatHeight());
    // The negated comparisons catch NaN too, and the range is checked in float before the casts to
    // int.
    if (!(fx >= 0.0f) || !(fz >= 0.0f) || fx >= float(lpWorldInitData->GetNumSectorsPerMapWidth()) ||
        fz >= float(lpWorldInitData->GetNumSectorsPerMapHeight()))
        return 0;
    x = static_cast<int>(fx);
    z = static_cast<int>(fz);
    return 1;
}

// Fills one sector's mask with a single value. Textures are not evicted here, so the caller has to
// do it for the change to show, as Edit_ModifyLayers does.
Result CKyr_TerrainEditor::Edit_FillLayer(int x, int z, unsigned long dwLayer, unsigned long dwValue, int bOptimize)
{
    if (lpTerrain && x >= 0 && z >= 0 && HasSector(unsigned(x), unsigned(z)) && !IsLocked(unsigned(x), unsigned(z)))
    {
        // Zero removes the layer's mask from the sector instead of storing a mask full of zeros.
        // For other values the low byte is what fills the mask.
        if (dwValue == 0)
            lpTerrain->DeleteLayerFromSector(unsigned(x), unsigned(z), dwLayer);
        else if (CKyr_Terrain::CLayerCache* lpMask = lpTerrain->AddLayerToSector(unsigned(x), unsigned(z), dwLayer))
            std::memset(lpMask->aMask, static_cast<int>(dwValue & 0xFF), MaskBytes);
    }
    // Stands outside the test above because it checks the sector range itself, including the -1 of
    // a point off the map.
    if (bOptimize == 1)
        Edit_Optimize_LayersInSector(x, z, 0);
    return Res_Ok;
}

Result CKyr_TerrainEditor::Edit_FillLayer(CMath_Vector3 kPoint, unsigned long dwLayer, unsigned long dwValue,
                                          int bOptimize)
{
    int x, z;
    SectorOfPoint(kPoint, x, z);
    return Edit_FillLayer(x, z, dwLayer, dwValue, bOptimize);
}

Result CKyr_TerrainEditor::Edit_FillMap(unsigned long dwLayer)
{
    if (!lpTerrain)
        return Res_Ok;
    lpTerrain->DeleteAllLayers();
    // Without the world's init data the loop does not run and the map is left with its layers
    // deleted.
    for (unsigned long z = 0; lpWorldInitData && z < lpWorldInitData->GetNumSectorsPerMapHeight(); ++z)
        for (unsigned long x = 0; x < lpWorldInitData->GetNumSectorsPerMapWidth(); ++x)
        {
            CKyr_Terrain::CLayerCache* lpMask = lpTerrain->AddLayerToSector(x, z, dwLayer);
            if (!lpMask)
                continue;
            if (!IsLocked(x, z))
                std::memset(lpMask->aMask, 255, MaskBytes);
            Edit_Optimize_LayersInSector(int(x), int(z), 0);
        }
    // The drawn sectors show the new masks.
    lpTerrain->_EvictAllTextures();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Activation and hidden content
// ---------------------------------------------------------------------------

Result CKyr_TerrainEditor::Edit_Optimize_LayersInSector(int x, int z, int iMode)
{
    if (x < 0 || z < 0 || !HasSector(unsigned(x), unsigned(z)))
        return Res_Error;
    CKyr_Terrain::CTextureCache* lpEntry = lpTerrain ? lpTerrain->GetTextureCache(unsigned(x), unsigned(z)) : nullptr;
    if (!lpEntry)
        return Res_Ok;
    for (unsigned long k = 0; k < CKyr_Terrain::NumLayers; ++k)
    {
        CKyr_Terrain::CLayerCache* lpMask = lpEntry->lpLayers[k];
        if (!lpMask)
            continue;
        unsigned char cMin = 255, cMax = 0;
        unsigned long dwSum = 0;
        for (unsigned long i = 0; i < MaskBytes; ++i)
        {
            cMin = Min<unsigned char>(cMin, lpMask->aMask[i]);
            cMax = Max<unsigned char>(cMax, lpMask->aMask[i]);
            dwSum += lpMask->aMask[i];
        }
        // An integer division, so a sparse mask whose mean lies below 1 counts as 0 and fails the
        // test of mode 1.
        const float fMean = static_cast<float>(dwSum / MaskBytes);
        // A peak of at least 20 is required, which also rules out dividing by zero. Mode 1 further
        // compares mean to peak, more leniently for higher layers: with peak 200 and mean 4, layer
        // 0 gets 0.02 and fails, layer 32 gets 2 x 0.02 = 0.04 and passes.
        if (cMax >= 20 && (iMode != 1 || (1.0f + static_cast<float>(k) / 32.0f) * fMean / cMax >= 0.03f))
            lpMask->dwFlags |= 1;
    }
    return Res_Ok;
}

Result CKyr_TerrainEditor::Edit_Optimize_Layers(CMath_Vector3 kPoint)
{
    int x, z;
    if (!SectorOfPoint(kPoint, x, z))
        return Res_Error;
    return Edit_Optimize_LayersInSector(x, z, 0);
}

// Clears what an almost opaque layer covers, texel by texel. With layer 2 at 255, layer 5 at 252
// and layer 7 at 100, layer 5 is the highest above 250: layers 0 to 4 become 0 there, and 7 keeps
// its value. The masks themselves stay allocated and their flags unchanged.
Result CKyr_TerrainEditor::Edit_Optimize_LayerContent(CMath_Vector3 kPoint)
{
    int x, z;
    if (!SectorOfPoint(kPoint, x, z))
        return Res_Error;
    CKyr_Terrain::CTextureCache* lpEntry = lpTerrain ? lpTerrain->GetTextureCache(unsigned(x), unsigned(z)) : nullptr;
    if (!lpEntry)
        return Res_Ok;
    for (unsigned long i = 0; i < MaskBytes; ++i)
    {
        // Zero stands both for no covering layer and for layer 0; either way there is nothing
        // beneath to clear.
        unsigned long t = 0;
        for (unsigned long k = CKyr_Terrain::NumLayers; k-- > 0 && !t;)
            if (lpEntry->lpLayers[k] && lpEntry->lpLayers[k]->aMask[i] > 250)
                t = k;
        for (unsigned long k = 0; k < t; ++k)
            if (lpEntry->lpLayers[k])
                lpEntry->lpLayers[k]->aMask[i] = 0;
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------

unsigned long CKyr_TerrainEditor::GetNumMaterialsInSector(unsigned long x, unsigned long z)
{
    CKyr_Terrain::CTextureCache* lpEntry = lpTerrain && HasSector(x, z) ? lpTerrain->GetTextureCache(x, z) : nullptr;
    unsigned long n = 0;
    for (unsigned long k = 0; lpEntry && k < CKyr_Terrain::NumLayers; ++k)
    {
        const CKyr_Terrain::CLayerCache* lpMask = lpEntry->lpLayers[k];
        const CKyr_Terrain::SMaterialData* lpMaterial = lpTerrain->GetMaterialData(k);
        if (lpMask && (lpMask->dwFlags & 1) && lpMaterial && lpMaterial->kMaterial.IsValid())
            ++n;
    }
    return n;
}

int CKyr_TerrainEditor::IsLayerActive(unsigned long x, unsigned long z, unsigned long dwLayer)
{
    // The terrain's mask has 32 bits for 96 layers, so layers 5, 37 and 69 share bit 5. A clear
    // bit settles the answer early, while a set one leaves it to the sector's own flag.
    if (!lpTerrain || dwLayer >= CKyr_Terrain::NumLayers || !(lpTerrain->GetLayerMask() & (1ul << (dwLayer % 32))))
        return 0;
    for (unsigned long i = 0; i < lpTerrain->GetNumSlots(); ++i)
    {
        const CKyr_Terrain::CSector* lpSlot = lpTerrain->GetSlot(i);
        // A sector that is in no slot falls through to 0, even if its cached mask carries the
        // flag.
        if (lpSlot->GetX() != long(x) || lpSlot->GetY() != long(z))
            continue;
        const CKyr_Terrain::CTextureCache* lpEntry = lpTerrain->GetTextureCache(x, z);
        const CKyr_Terrain::CLayerCache* lpMask = lpEntry ? lpEntry->lpLayers[dwLayer] : nullptr;
        return lpMask && (lpMask->dwFlags & 1) ? 1 : 0;
    }
    return 0;
}

// Null covers several cases: no terrain, a layer out of range, a sector in no slot, or a slot
// without a texture for that layer.
IDirect3DTexture9* CKyr_TerrainEditor::GetLayerTexture(unsigned long x, unsigned long z, unsigned long dwLayer) const
{
    if (!lpTerrain || dwLayer >= CKyr_Terrain::NumLayers)
        return nullptr;
    for (unsigned long i = 0; i < lpTerrain->GetNumSlots(); ++i)
    {
        const CKyr_Terrain::CSector* lpSlot = lpTerrain->GetSlot(i);
        if (lpSlot->GetX() == long(x) && lpSlot->GetY() == long(z))
            return lpSlot->lpTextures[dwLayer] ? lpSlot->lpTextures[dwLayer]->GetTexture() : nullptr;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Layer graphs
// ---------------------------------------------------------------------------

Result CKyr_TerrainEditor::SetMaterial(unsigned long dwNewMaterial, CGui_NodeWorkspace* lpWorkspace)
{
    if (dwMaterial < kLayerGraphs.GetNumItems())
        CreateGraphFromNodeWorkspace(dwMaterial, lpWorkspace);
    dwMaterial = dwNewMaterial;
    if (dwMaterial < kLayerGraphs.GetNumItems())
        CreateNodeWorkspaceFromGraph(dwMaterial, lpWorkspace);
    return Res_Ok;
}

Result CKyr_TerrainEditor::CreateGraphFromNodeWorkspace(unsigned long dwLayer, CGui_NodeWorkspace* lpWorkspace)
{
    LayerGraph* lpGraph = kLayerGraphs.Get(dwLayer);
    return lpGraph && lpWorkspace ? lpWorkspace->CreateGraphFromNodeWorkspace(lpGraph) : Res_Error;
}

Result CKyr_TerrainEditor::CreateNodeWorkspaceFromGraph(unsigned long dwLayer, CGui_NodeWorkspace* lpWorkspace)
{
    LayerGraph* lpGraph = kLayerGraphs.Get(dwLayer);
    return lpGraph && lpWorkspace ? lpWorkspace->CreateFromGraph(lpGraph) : Res_Error;
}

Result CKyr_TerrainEditor::SaveLayerGraphs(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    for (unsigned long i = 0; i < kLayerGraphs.GetNumItems(); ++i)
    {
        // No index is written: the position in the block is the layer number. Each graph therefore
        // gets an entry, and the order must match the counting in LoadLayerGraphs.
        lpSaver->Write(0, L"addlayer:");
        kLayerGraphs[i]->Save(lpSaver);
    }
    return lpSaver->EndBlock();
}

// Written beside the old file, which a complete write replaces.
Result CKyr_TerrainEditor::SaveLayerGraphsToFile(const wchar_t* lpPath)
{
    CFile_Saver kSaver;
    if (!lpPath || kSaver.SaveReplacing(lpPath, 0) != Res_Ok)
        return Res_Error;
    const Result r = SaveLayerGraphs(&kSaver);
    // Close stands first in the condition so that it runs even after a failed write.
    return kSaver.Close() == Res_Ok && r == Res_Ok ? Res_Ok : Res_Error;
}

Result CKyr_TerrainEditor::LoadLayerGraphs(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    if (!lpParser)
        return Res_Error;
    wchar_t szLine[Parser_LineSize];
    unsigned long n = 0;
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (!RecognizeWord(L"addlayer:", szLine))
            continue;
        // n counts every entry found, even those past the last graph, because the warning below
        // needs the total: with 96 graphs and 100 entries, 96 are loaded and n ends at 100. A file
        // with fewer entries leaves the remaining graphs as they were.
        if (LayerGraph* lpGraph = kLayerGraphs.Get(n++))
            lpGraph->Load(lpParser, lpCallback);
    }
    if (n > kLayerGraphs.GetNumItems() && Log)
        Log->Write(Log_Warning, L"CKyr_TerrainEditor: %s holds more than %lu layers; the rest is ignored",
                   lpParser->GetFilename(), kLayerGraphs.GetNumItems());
    return Res_Ok;
}

Result CKyr_TerrainEditor::LoadLayerGraphsFromFile(const wchar_t* lpPath)
{
    CFile_Parser kParser;
    // The null test comes first, so the parser is not called without a path; the log line then
    // shows an empty name.
    if (!lpPath || kParser.Load(lpPath, 1) != Res_Ok)
    {
        if (Log)
            Log->Write(Log_Error, L"CKyr_TerrainEditor: cannot read the layer graphs '%s'", lpPath ? lpPath : L"");
        return Res_Error;
    }
    return LoadLayerGraphs(&kParser, nullptr);
}

// ---------------------------------------------------------------------------
// Material table
// ---------------------------------------------------------------------------

const wchar_t* CKyr_TerrainEditor::Edit_GetMaterialName(unsigned long dwLayer)
{
    CKyr_Terrain::SMaterialData* lpEntry = lpTerrain ? lpTerrain->GetMaterialData(dwLayer) : nullptr;
    return lpEntry ? lpEntry->strPath.Get() : nullptr;
}

Result CKyr_TerrainEditor::Edit_LoadMaterial(const wchar_t* lpName, unsigned long dwLayer)
{
    CKyr_Terrain::SMaterialData* lpEntry = lpTerrain ? lpTerrain->GetMaterialData(dwLayer) : nullptr;
    if (!lpEntry || !lpName)
        return Res_Error;
    // The editor's own graphics system is preferred and the terrain's is the fallback. With
    // neither, the path is still stored and the call succeeds without creating a material.
    CGraphics_System* lpSystem = lpGraphics ? lpGraphics : lpTerrain->GetGraphicsSystem();
    if (lpSystem && lpSystem->GetMaterialManager())
        lpSystem->GetMaterialManager()->CreateResource(lpEntry->kMaterial, lpName, 0, 3);
    lpEntry->strPath.Write(L"%s", lpName);
    return Res_Ok;
}

Result CKyr_TerrainEditor::LoadMaterialToLayer(const wchar_t* lpName, unsigned long dwLayer)
{
    CKyr_Terrain::SMaterialData* lpEntry = lpTerrain ? lpTerrain->GetMaterialData(dwLayer) : nullptr;
    if (!lpEntry || !lpName)
        return Res_Error;
    // The path is stored first and the material created from the stored copy, the reverse of the
    // order in Edit_LoadMaterial.
    lpEntry->strPath.Write(L"%s", lpName);
    CGraphics_System* lpSystem = lpGraphics ? lpGraphics : lpTerrain->GetGraphicsSystem();
    if (lpSystem && lpSystem->GetMaterialManager())
        lpSystem->GetMaterialManager()->CreateResource(lpEntry->kMaterial, lpEntry->strPath.Get(), 0, 3);
    return Res_Ok;
}

// Null when there is no terrain or no table entry for the layer; DrawTerrainPreviewSphere then
// draws no sphere.
CGraphics_Material* CKyr_TerrainEditor::GetIndexedMaterial(unsigned long dwLayer)
{
    CKyr_Terrain::SMaterialData* lpEntry = lpTerrain ? lpTerrain->GetMaterialData(dwLayer) : nullptr;
    return lpEntry ? static_cast<CGraphics_Material*>(lpEntry->kMaterial) : nullptr;
}

// The game builds a layer's material from its graph: the graphs follow the
// table, or a reload would undo the move.
Result CKyr_TerrainEditor::ExchangeMaterialFiles(unsigned long a, unsigned long b)
{
    CSys_Argument* lpA = MaterialFile(kLayerGraphs.Get(a));
    CSys_Argument* lpB = MaterialFile(kLayerGraphs.Get(b));
    // Both graphs must name a material before either is changed, so a failure leaves the pair
    // untouched.
    if (!lpA || !lpB)
        return Res_Error;
    CSys_String kText;
    // Copied before the first SetString, which replaces the text that lpA's pointer refers to.
    kText.Write(L"%s", lpA->GetString() ? lpA->GetString() : L"");
    lpA->SetString(lpB->GetString() ? lpB->GetString() : L"");
    lpB->SetString(kText.Get());
    return Res_Ok;
}

// Swaps the current material with the next higher one and lets dwMaterial follow it, so the same
// material stays selected: from 4, entries 4 and 5 change places and 5 becomes current. With 96
// materials, 95 is refused. The sector masks keep their layer numbers, so ground painted with
// either layer changes its material.
Result CKyr_TerrainEditor::Edit_MoveMaterialUp()
{
    if (!lpTerrain || dwMaterial + 1 >= lpTerrain->GetNumMaterials())
        return Res_Error;
    lpTerrain->GetMaterials().Switch(dwMaterial, dwMaterial + 1);
    ExchangeMaterialFiles(dwMaterial, dwMaterial + 1);
    ++dwMaterial;
    return Res_Ok;
}

Result CKyr_TerrainEditor::Edit_MoveMaterialDown()
{
    // Zero is refused because dwMaterial - 1 would wrap around to a huge index.
    if (!lpTerrain || dwMaterial == 0 || dwMaterial >= lpTerrain->GetNumMaterials())
        return Res_Error;
    lpTerrain->GetMaterials().Switch(dwMaterial, dwMaterial - 1);
    ExchangeMaterialFiles(dwMaterial, dwMaterial - 1);
    --dwMaterial;
    return Res_Ok;
}
