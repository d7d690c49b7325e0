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
    unsigned long GetMaterial() const { return 0; }
    CGraphics_Texture* GetLayerTexture(unsigned long, unsigned long, unsigned long) const { return nullptr; }

private:
    int HasSector(unsigned long dwColumn, unsigned long dwRow) const;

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
