// CKyr_TerrainEditor: the terrain tool's model, wired to the world's map
// description, terrain, environment and heights. This holds what the shell
// creates and calls: the layer graphs of "level.terrain_data" (the game's
// terrain reads the same file: one block of "addlayer:" lines, each followed
// by one node graph; the n-th graph is layer n), the sector records of the
// plug-in's ReceiveMessage and the layer optimisation of one sector.
//
// Records (little-endian 32-bit words):
// - heights, type 3: type, unused, column, row, then 17 x 17 floats column
//   by column (point (x, z) of the sector at 17 x + z);
// - chunk data, type 5: type, unused, chunk value, column, row, layer, then
//   a 64 x 64 byte mask in the terrain's order (byte 64 x + z).
// A sector outside the map, or a layer of 96 or more, changes nothing.
// Callers check the record's size (SectorHeightsRecordSize,
// ChunkDataRecordSize).
//
// Main thread only. Not copyable.
#pragma once

#include "core_math_vector.h"
#include "core_system_datanode.h"
#include "core_templates.h"
#include "core_templates_graph.h"

class CGraphics_System;
class CGraphics_Texture;
class CGui_Bitmap;
class CGui_NodeWorkspace;
class CKyr_Environment;
class CKyr_Terrain;
class CKyr_TerrainHeights;
class CKyr_WorldEditInfo;
class CKyr_WorldInitData;

class CKyr_TerrainEditor
{
public:
    typedef TGraph<CSys_DataNode> LayerGraph;
    enum : unsigned long
    {
        SectorPoints = 17,
        MaskSize = 64,
        SectorHeightsRecordSize = 16 + SectorPoints * SectorPoints * 4,
        ChunkDataRecordSize = 24 + MaskSize * MaskSize,
    };

    CKyr_TerrainEditor();
    ~CKyr_TerrainEditor();
    CKyr_TerrainEditor(const CKyr_TerrainEditor&) = delete;
    CKyr_TerrainEditor& operator=(const CKyr_TerrainEditor&) = delete;

    // Wiring before the world loads.
    Result SetWorldInitData(CKyr_WorldInitData* lpData);
    Result SetTerrain(CKyr_Terrain* lpNewTerrain);
    Result SetWorldEditInfo(CKyr_WorldEditInfo* lpInfo);
    CKyr_WorldEditInfo* GetWorldEditInfo() const { return lpEditInfo; }

    // After the world loaded: the remaining pointers. 1.
    Result Create(CGraphics_System* lpSystem, CKyr_WorldInitData* lpData, CKyr_Environment* lpEnv,
                  CKyr_TerrainHeights* lpNewHeights);
    // The model holds no device resources. 1.
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }

    // Replaces the layer graphs by those of the file; a file that cannot be
    // read leaves none and gives 0.
    Result LoadLayerGraphsFromFile(const wchar_t* lpPath);
    // Writes the layer graphs; the old file is replaced only by a complete
    // write. 0 when the file could not be written.
    Result SaveLayerGraphsToFile(const wchar_t* lpPath);
    unsigned long GetNumLayerGraphs() const { return kLayerGraphs.GetNumItems(); }
    LayerGraph* GetLayerGraph(unsigned long dwIndex) { return kLayerGraphs.Get(dwIndex); }

    // The records above. 1.
    Result SetSectorHeights(const void* lpRecord);
    Result SetChunkData(const void* lpRecord);
    // Drops the sector's layers whose mask is empty (every weight 0). A
    // sector outside the map is ignored. 1.
    Result Edit_Optimize_LayersInSector(unsigned long dwColumn, unsigned long dwRow, int bFlag);

    // The brush and the point under the mouse, as the terrain tool sets them
    // (size 0 and sharpness 0 until the tool is built), and the layer
    // previews of the statistics overlay: none until the tool makes them.
    float GetTerrainBrushSize() const { return fBrushSize; }
    float GetTerrainBrushSharpness() const { return fBrushSharpness; }
    Result SetTerrainBrush(float fSize, float fSharpness)
    {
        fBrushSize = fSize;
        fBrushSharpness = fSharpness;
        return Res_Ok;
    }
    const CMath_Vector3& GetMouseOver() const { return kMouseOver; }
    Result SetMouseOver(const CMath_Vector3& p)
    {
        kMouseOver = p;
        return Res_Ok;
    }
    // The current layer material of the paint brush; with a workspace the
    // workspace's graph is the layer's graph (the terrain tool's panel). 1.
    unsigned long GetMaterial() const { return dwMaterial; }
    Result SetMaterial(unsigned long dwNewMaterial, CGui_NodeWorkspace* lpWorkspace);

    // Whole-map and per-sector edits of the Edit menu. The selection is a
    // matrix of sectors (column, row), 1 = selected. Heights: the grid
    // points of the map or of the selected sectors get the value, then the
    // normals and the sector meshes follow. FillMap: every sector keeps
    // only the given layer, fully painted (0xFFFFFFFF: no layer at all). 1.
    Result Edit_SetHeightsTo(float fHeight);
    Result Edit_SetHeightsToInSelectedSectors(float fHeight, TMatrix<int>* lpSelection);
    Result Edit_FillMap(unsigned long dwLayer);
    // The heights as a 32-bit TGA (grey = height / 40, clamped, row 0 at the
    // bottom) and back (grey x 40); a picture of another size than the grid
    // is refused. 0 when the file cannot be written or read.
    Result Terrain_ExportToTexture(const wchar_t* lpPath);
    Result Terrain_ImportFromTexture(const wchar_t* lpPath);
    // Sector heights as text: one "sector: column row" line per written
    // sector, then its 17 x 17 heights (17 lines, row by row). Flag 1 writes
    // the columns and rows relative to the lowest selected sector, and an
    // import shifts them by it. 0 when the file cannot be written or read.
    Result ExportHeightsToTxt(const wchar_t* lpPath, TMatrix<int>* lpSelection, int bRelative);
    Result ImportHeightsTxt(const wchar_t* lpPath, TMatrix<int>* lpSelection, int bRelative);
    // The chunk (layer mask) exchange files belong to the terrain tool;
    // until it is built these log that and answer 0.
    Result ExportToTxt(const wchar_t* lpPath, TMatrix<int>* lpSelection, int bRelative);
    Result ImportFromTxt(const wchar_t* lpPath, TMatrix<int>* lpSelection, int bRelative);
    // The map display's layers for the window of 32 x 32 sectors from
    // (x0, y0): mode 0 heights (grey = height / 40 per pixel), 1 the same
    // tinted green, 2 the number of layers of each sector. 1.
    Result Terrain_CreateHeightsBitmap(CGui_Bitmap* lpBitmap, unsigned long dwMode, unsigned long x0,
                                       unsigned long y0);
    CGraphics_Texture* GetLayerTexture(unsigned long, unsigned long, unsigned long) const { return nullptr; }

private:
    int HasSector(unsigned long dwColumn, unsigned long dwRow) const;
    Result SetSectorHeightsTo(unsigned long dwColumn, unsigned long dwRow, float fHeight);
    Result RefreshHeights(unsigned long x0, unsigned long z0, unsigned long x1, unsigned long z1);

    unsigned long dwMaterial = 0;

    float fBrushSize = 0.0f;
    float fBrushSharpness = 0.0f;
    CMath_Vector3 kMouseOver;
    CGraphics_System* lpGraphics;
    CKyr_WorldInitData* lpWorldInitData;
    CKyr_Terrain* lpTerrain;
    CKyr_Environment* lpEnvironment;
    CKyr_TerrainHeights* lpHeights;
    CKyr_WorldEditInfo* lpEditInfo;
    TPArray<LayerGraph> kLayerGraphs;
};
