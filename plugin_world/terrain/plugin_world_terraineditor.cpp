#include "plugin_world_terraineditor.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_text.h"
#include "ulmex_kyr_terrain.h"
#include "ulmex_kyr_terrain_heights.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

#include <cstring>

namespace
{
unsigned long Word(const void* lpRecord, unsigned long dwIndex)
{
    unsigned long dw = 0;
    std::memcpy(&dw, static_cast<const unsigned char*>(lpRecord) + 4 * dwIndex, 4);
    return dw;
}
} // namespace

CKyr_TerrainEditor::CKyr_TerrainEditor()
    : lpGraphics(nullptr), lpWorldInitData(nullptr), lpTerrain(nullptr), lpEnvironment(nullptr), lpHeights(nullptr),
      lpEditInfo(nullptr)
{
}

CKyr_TerrainEditor::~CKyr_TerrainEditor() { kLayerGraphs.DeleteAll(); }

Result CKyr_TerrainEditor::SetWorldInitData(CKyr_WorldInitData* lpData)
{
    lpWorldInitData = lpData;
    return Res_Ok;
}

Result CKyr_TerrainEditor::SetTerrain(CKyr_Terrain* lpNewTerrain)
{
    lpTerrain = lpNewTerrain;
    return Res_Ok;
}

Result CKyr_TerrainEditor::SetWorldEditInfo(CKyr_WorldEditInfo* lpInfo)
{
    lpEditInfo = lpInfo;
    return Res_Ok;
}

Result CKyr_TerrainEditor::Create(CGraphics_System* lpSystem, CKyr_WorldInitData* lpData, CKyr_Environment* lpEnv,
                                  CKyr_TerrainHeights* lpNewHeights)
{
    lpGraphics = lpSystem;
    lpWorldInitData = lpData;
    lpEnvironment = lpEnv;
    lpHeights = lpNewHeights;
    return Res_Ok;
}

Result CKyr_TerrainEditor::LoadLayerGraphsFromFile(const wchar_t* lpPath)
{
    kLayerGraphs.DeleteAll();
    CFile_Parser kParser;
    if (!lpPath || kParser.Load(lpPath, 1) != Res_Ok)
        return Res_Error;
    wchar_t szLine[Parser_LineSize];
    while (kParser.GetBlockLine(szLine) == Res_Ok)
    {
        if (!RecognizeWord(L"addlayer:", szLine))
            continue;
        LayerGraph* lpGraph = kLayerGraphs.Add();
        if (!lpGraph)
            break;
        lpGraph->Load(&kParser, nullptr);
    }
    return Res_Ok;
}

Result CKyr_TerrainEditor::SaveLayerGraphsToFile(const wchar_t* lpPath)
{
    CFile_Saver kSaver;
    if (!lpPath || kSaver.SaveReplacing(lpPath, 0) != Res_Ok)
        return Res_Error;
    kSaver.StartBlock();
    for (unsigned long i = 0; i < kLayerGraphs.GetNumItems(); ++i)
    {
        kSaver.Write(0, L"addlayer:");
        kLayerGraphs[i]->Save(&kSaver);
    }
    kSaver.EndBlock();
    return kSaver.Close();
}

int CKyr_TerrainEditor::HasSector(unsigned long dwColumn, unsigned long dwRow) const
{
    return lpWorldInitData && dwColumn < lpWorldInitData->GetNumSectorsPerMapWidth() &&
           dwRow < lpWorldInitData->GetNumSectorsPerMapHeight();
}

Result CKyr_TerrainEditor::SetSectorHeights(const void* lpRecord)
{
    const unsigned long dwColumn = Word(lpRecord, 2), dwRow = Word(lpRecord, 3);
    if (!lpHeights || !HasSector(dwColumn, dwRow))
        return Res_Ok;
    TMatrix<float>& kHeights = lpHeights->GetHeight();
    const unsigned long x0 = dwColumn * static_cast<unsigned long>(lpWorldInitData->GetSectorWidth());
    const unsigned long z0 = dwRow * static_cast<unsigned long>(lpWorldInitData->GetSectorHeight());
    const unsigned char* lpValues = static_cast<const unsigned char*>(lpRecord) + 16;
    for (unsigned long x = 0; x < SectorPoints; ++x)
        for (unsigned long z = 0; z < SectorPoints; ++z)
            if (float* lpHeight = kHeights.GetData(x0 + x, z0 + z))
                std::memcpy(lpHeight, lpValues + 4 * (x * SectorPoints + z), 4);
    const unsigned long x1 = x0 + SectorPoints, z1 = z0 + SectorPoints;
    lpHeights->CalculateNormals(x0 ? x0 - 1 : 0, z0 ? z0 - 1 : 0, x1, z1);
    if (lpTerrain)
        lpTerrain->_RefreshVBs(static_cast<int>(x0), static_cast<int>(z0), static_cast<int>(x1 - 1),
                               static_cast<int>(z1 - 1));
    return Res_Ok;
}

Result CKyr_TerrainEditor::SetChunkData(const void* lpRecord)
{
    const unsigned long dwColumn = Word(lpRecord, 3), dwRow = Word(lpRecord, 4), dwLayer = Word(lpRecord, 5);
    if (!lpTerrain || !HasSector(dwColumn, dwRow) || dwLayer >= CKyr_Terrain::NumLayers)
        return Res_Ok;
    CKyr_Terrain::CLayerCache* lpMask = lpTerrain->AddLayerToSector(dwColumn, dwRow, dwLayer);
    if (!lpMask)
        return Res_Ok;
    std::memcpy(lpMask->aMask, static_cast<const unsigned char*>(lpRecord) + 24, MaskSize * MaskSize);
    lpMask->dwFlags |= 1;
    return Res_Ok;
}

Result CKyr_TerrainEditor::Edit_Optimize_LayersInSector(unsigned long dwColumn, unsigned long dwRow, int)
{
    CKyr_Terrain::CTextureCache* lpEntry = lpTerrain ? lpTerrain->GetTextureCache(dwColumn, dwRow) : nullptr;
    if (!lpEntry)
        return Res_Ok;
    for (unsigned long k = 0; k < CKyr_Terrain::NumLayers; ++k)
    {
        const CKyr_Terrain::CLayerCache* lpMask = lpEntry->lpLayers[k];
        if (!lpMask)
            continue;
        bool bEmpty = true;
        for (unsigned long i = 0; i < MaskSize * MaskSize && bEmpty; ++i)
            bEmpty = lpMask->aMask[i] == 0;
        if (bEmpty)
            lpTerrain->DeleteLayerFromSector(dwColumn, dwRow, k);
    }
    return Res_Ok;
}
