// CKyr_TerrainEditor: the terrain tool's model. It edits the open level's
// ground in place: the height field (brush strokes with an undo and redo
// history, whole-map settings), the sectors' layer masks of the world's
// terrain (painting, fills, activation), the terrain's layer material table
// and the 96 layer graphs of "level.terrain_data". It holds only editing
// state: the brush, the history, the sector-modified flags and the graphs.
//
// Map geometry (from the world's CKyr_WorldInitData): W x H squares of sq
// world units, sectors of sw x sh squares (ssx x ssz world units), nsx x nsz
// sectors; grid point (x, z) of the (W + 1) x (H + 1) height field stands at
// world (x sq, height, z sq). Texel (u, v) of a sector's mask is byte
// v + 64 u, its centre at (i ssx + 0.75 u + 0.375, j ssz + 0.75 v + 0.375).
//
// Brush types: 0 raise, 1 lower, 2 set to the brush height, 3 smooth, 4
// noise (one rand() a point), 5 pick height, 6 paint, 7 erase, 8 fill
// layer, 9 erase layer, 10 erase all layers, 11 paint and erase above. A
// height stroke edits the grid rectangle around the point but never column
// W nor row H, skips (yet saves and refreshes) the points of locked
// sectors, and clamps every height to [-15, 40]. The falloff is
// 0.5 cos(pi d) + 0.5 with d the squared 3-D distance over the squared
// radius. Painting weighs texels 255 inside the sharp core (d < sharpness),
// then linearly in d down to 0 at the radius, times the opacity.
//
// Undo: up to 102 height patches, newest first, nodes drawn in blocks of
// 100 from a pool and given back in whole chains; a patch stays allocated
// until its node is reused. Layer masks, materials and graphs have no
// history.
//
// Exchange files (plugin_world_terrain_exchange.cpp), all in the block text
// form, written through a temporary that replaces the file only once it is
// whole. The selection is the map display's nsx x nsz matrix (1 =
// selected); with the relative flag its origin is the smallest selected
// column and the smallest selected row, else (0, 0).
// - heights text: "{", per selected sector (rows outer) and its points of
//   rows 0 ... sh - 1 and columns 0 ... sw - 1 "addheight: x z height"
//   relative to the origin's first grid point, "}";
// - chunk text: "addterraincache:", "{", per selected sector "addsector: i
//   j" relative to the origin and a block of its active layers ("addlayer:
//   k", a block of 64 "adddata:" columns), "}";
// - height texture: a (W + 1) x (H + 1) TGA, pixel (x, y) = point (x, H -
//   y), grey (h + 15) / 55 clamped in all four channels;
// - modified sectors: "sectormodified: i j" lines.
// Imports drop the undo history once their file has loaded (the texture
// import before) and mark the sectors whose heights they set as modified.
//
// Records (SSectorHeightsUpdate, SSectorChunkUpdate; ReceiveMessage hands
// over types 3 and 5): sectors of more than 16 x 16 squares do not fit the
// heights record and are refused; a chunk record writes only into a layer
// the sector has.
//
// Map bitmaps (plugin_world_terrain_bitmaps.cpp): 512 x 512 pixels from
// sector (sx, sz), pixel (c, 511 - r) = point (sx sw + c, sz sh + r), drawn
// over the theme's background through a memory DC of the desktop's.
//
// Main thread only. Not copyable.
#pragma once

#include <cstddef>
#include <deque>

#include "core_math_vector.h"
#include "core_system_datanode.h"
#include "core_templates.h"
#include "core_templates_graph.h"
#include "core_templates_matrix.h"
#include "core_templates_pool.h"
#include "ulmex_kyr_terrain.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

class CFile_IOCallback;
class CFile_Parser;
class CFile_Saver;
class CGraphics_Material;
class CGraphics_System;
class CGui_Bitmap;
class CGui_NodeWorkspace;
class CKyr_Environment;
class CKyr_TerrainHeights;
class CKyr_WorldEditInfo;
struct IDirect3DTexture9;

#pragma pack(push, 1)
// The heights of one sector: point (c, r), c = 0 ... sw and r = 0 ... sh,
// at aHeights[17 c + r].
struct SSectorHeightsUpdate
{
    unsigned long dwType; // 3 when sent to the plug-in
    unsigned long dwUnused;
    unsigned long dwColumn;
    unsigned long dwRow;
    float aHeights[17 * 17];
};
// One layer mask of one sector, byte v + 64 u as in the terrain.
struct SSectorChunkUpdate
{
    unsigned long dwType; // 5 when sent to the plug-in
    unsigned long dwUnused;
    unsigned long dwHeader; // the sector's header word (0: the cache keeps none)
    unsigned long dwColumn;
    unsigned long dwRow;
    unsigned long dwLayer;
    unsigned char aMask[64 * 64];
};
#pragma pack(pop)
static_assert(sizeof(unsigned long) == 4, "the records hold 32-bit words");
static_assert(sizeof(SSectorHeightsUpdate) == 1172 && offsetof(SSectorHeightsUpdate, dwColumn) == 8 &&
                  offsetof(SSectorHeightsUpdate, dwRow) == 12 && offsetof(SSectorHeightsUpdate, aHeights) == 16,
              "heights record layout");
static_assert(sizeof(SSectorChunkUpdate) == 4120 && offsetof(SSectorChunkUpdate, dwHeader) == 8 &&
                  offsetof(SSectorChunkUpdate, dwColumn) == 12 && offsetof(SSectorChunkUpdate, dwRow) == 16 &&
                  offsetof(SSectorChunkUpdate, dwLayer) == 20 && offsetof(SSectorChunkUpdate, aMask) == 24,
              "chunk record layout");

class CKyr_TerrainEditor : public CKyr_WorldInitObject
{
public:
    typedef TGraph<CSys_DataNode> LayerGraph;
    enum : unsigned long
    {
        SectorPoints = 17,
        MaskSize = 64,
        SectorHeightsRecordSize = 16 + SectorPoints * SectorPoints * 4,
        ChunkDataRecordSize = 24 + MaskSize * MaskSize,
        NumLayerGraphs = 96,
        MaxUndoPoints = 102,
    };
    enum : unsigned long
    {
        Brush_Raise,
        Brush_Lower,
        Brush_SetAbsolute,
        Brush_Smooth,
        Brush_Noise,
        Brush_PickHeight,
        Brush_Paint,
        Brush_Erase,
        Brush_FillLayer,
        Brush_EraseLayer,
        Brush_EraseAllLayers,
        Brush_PaintEraseAbove,
    };

    // One undo or redo point: the saved heights of columns x ... x + w - 1
    // and rows z ... z + h - 1.
    struct SUndoPoint
    {
        TMatrix<float> kHeights;
        unsigned long x = 0;
        unsigned long z = 0;
        // Called by the pool when the node comes back: the patch stays.
        Result Remove() { return Res_Ok; }
    };
    typedef TNode<SUndoPoint> UndoNode;

    CKyr_TerrainEditor();
    ~CKyr_TerrainEditor();
    CKyr_TerrainEditor(const CKyr_TerrainEditor&) = delete;
    CKyr_TerrainEditor& operator=(const CKyr_TerrainEditor&) = delete;

    // ---- Lifecycle (the init data and the terrain are set first) --------
    // Drops the history and the graphs of an earlier map, sizes the
    // sector-modified flags (all 0) and adds 96 empty layer graphs. 1.
    Result Create(CGraphics_System* lpSystem, CKyr_WorldInitData* lpData, CKyr_Environment* lpEnv,
                  CKyr_TerrainHeights* lpNewHeights);
    Result Destroy() { return Undo_Reset(); }
    // The model holds no device resources. 1.
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }

    // ---- Accessors: setters store unchecked and answer 1 ----------------
    Result SetTerrain(CKyr_Terrain* lpNewTerrain) { return Store(lpTerrain, lpNewTerrain); }
    CKyr_Terrain* GetTerrain() const { return lpTerrain; }
    Result SetTerrainHeights(CKyr_TerrainHeights* lpNewHeights) { return Store(lpHeights, lpNewHeights); }
    CKyr_TerrainHeights* GetTerrainHeights() const { return lpHeights; }
    Result SetWorldEditInfo(CKyr_WorldEditInfo* lpInfo) { return Store(lpEditInfo, lpInfo); }
    CKyr_WorldEditInfo* GetWorldEditInfo() const { return lpEditInfo; }
    Result SetTerrainBrushType(unsigned long dw) { return Store(dwBrushType, dw); }
    unsigned long GetTerrainBrushType() const { return dwBrushType; }
    Result SetTerrainBrushShape(unsigned long dw) { return Store(dwBrushShape, dw); }
    unsigned long GetTerrainBrushShape() const { return dwBrushShape; }
    Result SetTerrainBrushSize(float f) { return Store(fBrushSize, f); }
    float GetTerrainBrushSize() const { return fBrushSize; }
    Result SetTerrainBrushHeight(float f) { return Store(fBrushHeight, f); }
    float GetTerrainBrushHeight() const { return fBrushHeight; }
    Result SetTerrainBrushSharpness(float f) { return Store(fBrushSharpness, f); }
    float GetTerrainBrushSharpness() const { return fBrushSharpness; }
    Result SetTerrainBrushOpacity(float f) { return Store(fBrushOpacity, f); }
    float GetTerrainBrushOpacity() const { return fBrushOpacity; }
    Result SetTerrainWaterHeight(float f) { return Store(fWaterHeight, f); }
    float GetTerrainWaterHeight() const { return fWaterHeight; }
    // Size and sharpness at once (the 3D view's brush rings).
    Result SetTerrainBrush(float fSize, float fSharpness)
    {
        fBrushSize = fSize;
        return Store(fBrushSharpness, fSharpness);
    }
    Result SetMouseOver(CMath_Vector3 p) { return Store(kMouseOver, p); }
    CMath_Vector3 GetMouseOver() const { return kMouseOver; }
    Result SetMouseRange(CMath_Vector3 p) { return Store(kMouseRange, p); }
    CMath_Vector3 GetMouseRange() const { return kMouseRange; }
    // The current layer (0 ... 95; SetMaterial stores any index).
    unsigned long GetMaterial() const { return dwMaterial; }
    // Sector-modified flags: 1 for every sector whose heights an edit
    // changed since Create; 0 outside the map.
    int IsSectorModified(unsigned long x, unsigned long z) const;
    TMatrix<int>& GetSectorModifiedFlags() { return kModified; }

    // ---- Heights ---------------------------------------------------------
    // One brush application at a terrain point: 1 when a height stroke
    // edited a rectangle, else 0 (also for "Pick Height", which sets the
    // brush height to the point's y, and for the layer brushes).
    Result Edit_Modify(CMath_Vector3 kPoint);
    // Whole map, or the selected sectors (cells holding 1; a sector's last
    // column and row stay), with a whole-map undo point. 1.
    Result Edit_SetHeightsTo(float fHeight);
    Result Edit_SetHeightsToInSelectedSectors(float fHeight, TMatrix<int>* lpSelection);
    // Outside the field: 0.0, and SetHeight changes nothing. No refresh.
    float GetHeight(unsigned long x, unsigned long z) const;
    Result SetHeight(unsigned long x, unsigned long z, float fHeight);
    // The terrain's high-resolution flag, then the whole grid refreshed.
    Result SetHiresTerrain(int bFlag);
    Result SetSingleSectorRendering(int bFlag);
    // Refreshes (0, 0) ... (512, 512); answers 1.0.
    float UpdateTerrainVB();

    // ---- Undo history ----------------------------------------------------
    // Drops the redo list and saves the rectangle; 1 even when no node
    // could be had.
    Result Undo_Create(unsigned long x, unsigned long z, unsigned long w, unsigned long h);
    // Saves the rectangle onto the undo list (bToUndo 1, kept to 102
    // points) or the redo list. 0 when the pool cannot give a node.
    Result Undo_BackupPatch(unsigned long x, unsigned long z, unsigned long w, unsigned long h, int bToUndo);
    // Undo and redo: 0 on an empty list.
    Result Undo_Restore();
    Result Undo_Redo();
    // Both lists back to the pool. 1.
    Result Undo_Reset();
    unsigned long GetNumUndoPoints() const { return Count(lpUndo); }
    unsigned long GetNumRedoPoints() const { return Count(lpRedo); }
    const TFactory<SUndoPoint>& GetUndoPool() const { return kPool; }

    // ---- Layers (plugin_world_terrain_layers.cpp) ------------------------
    // Sector fill: value != 0 sets all 4096 bytes of layer k to its low
    // byte (creating the layer), 0 deletes the layer; skipped outside the
    // map and for locked sectors; then, with bOptimize 1, the activation.
    // 1 always. The point form works on the sector under the point.
    Result Edit_FillLayer(int x, int z, unsigned long dwLayer, unsigned long dwValue, int bOptimize);
    Result Edit_FillLayer(CMath_Vector3 kPoint, unsigned long dwLayer, unsigned long dwValue, int bOptimize);
    // Every sector keeps only layer k, full (locked ones empty); k >= 96
    // leaves no layers. 1.
    Result Edit_FillMap(unsigned long dwLayer);
    // Sets the active bit of the sector's layers whose maximum is 20 or more
    // (mode 1 also asks (1 + k / 32) mean / max >= 0.03); never clears it.
    // 0 outside the map, else 1.
    Result Edit_Optimize_LayersInSector(int x, int z, int iMode);
    // On the sector under the point; 0 outside the map.
    Result Edit_Optimize_Layers(CMath_Vector3 kPoint);
    // Zeroes the texels of existing lower layers under a layer above 250.
    Result Edit_Optimize_LayerContent(CMath_Vector3 kPoint);
    unsigned long GetNumMaterialsInSector(unsigned long x, unsigned long z);
    int IsLayerActive(unsigned long x, unsigned long z, unsigned long dwLayer);
    // The lookup texture of layer k of the first displayed sector (x, z);
    // null when none is displayed there or the texture is not built.
    IDirect3DTexture9* GetLayerTexture(unsigned long x, unsigned long z, unsigned long dwLayer) const;
    // The weight of a texel at squared distance ratio d for the current
    // sharpness and opacity (0 ... 255).
    unsigned char GetPaintWeight(float d) const;

    // ---- Layer graphs and materials --------------------------------------
    // Stores the workspace into the current graph (when it exists), makes k
    // current, and rebuilds the workspace from graph k (when it exists). 1.
    Result SetMaterial(unsigned long dwNewMaterial, CGui_NodeWorkspace* lpWorkspace);
    Result CreateGraphFromNodeWorkspace(unsigned long dwLayer, CGui_NodeWorkspace* lpWorkspace);
    Result CreateNodeWorkspaceFromGraph(unsigned long dwLayer, CGui_NodeWorkspace* lpWorkspace);
    LayerGraph* GetLayerGraph(unsigned long dwIndex) { return kLayerGraphs.Get(dwIndex); }
    unsigned long GetNumLayerGraphs() const { return kLayerGraphs.GetNumItems(); }
    // "{", per graph "addlayer:" and its block, "}"; the old file is
    // replaced only by a complete write. 0 when it could not be written.
    Result SaveLayerGraphsToFile(const wchar_t* lpPath);
    Result SaveLayerGraphs(CFile_Saver* lpSaver);
    // Graph n loads from the n-th "addlayer:" (packages first); entries
    // past the 96th load nothing, graphs without an entry keep theirs. 0
    // with a log line when the file cannot be read.
    Result LoadLayerGraphsFromFile(const wchar_t* lpPath);
    Result LoadLayerGraphs(CFile_Parser* lpParser, CFile_IOCallback* lpCallback);
    // The terrain's material table: the name of entry k (null past the
    // count), loading into entry k, the loaded materials.
    const wchar_t* Edit_GetMaterialName(unsigned long dwLayer);
    Result Edit_LoadMaterial(const wchar_t* lpName, unsigned long dwLayer);
    Result LoadMaterialToLayer(const wchar_t* lpName, unsigned long dwLayer);
    CGraphics_Material* GetCurrentMaterial() { return GetIndexedMaterial(dwMaterial); }
    CGraphics_Material* GetIndexedMaterial(unsigned long dwLayer);
    // Exchanges the current entry with the next or the previous one, and
    // the "materialfile" of the two graphs, and follows it with the current
    // layer. 0 at the ends of the table.
    Result Edit_MoveMaterialUp();
    Result Edit_MoveMaterialDown();

    // ---- Records (plugin_world_terrain_exchange.cpp) ---------------------
    // GetSectorHeights fills only the array: 0 outside the grid or for
    // sectors above 16 squares (level-2 line). SetSectorHeights copies the
    // array into the sector's points, marks it modified and refreshes its
    // rectangle, no undo point: 1, also outside the grid (nothing changes);
    // 0 for sectors above 16 squares.
    Result GetSectorHeights(unsigned long i, unsigned long j, SSectorHeightsUpdate* lpRecord);
    Result SetSectorHeights(const SSectorHeightsUpdate* lpRecord);
    // GetChunkData: 0 outside the grid, for k >= 96 and for a layer the
    // sector lacks or has inactive; else the mask, 1. SetChunkData copies
    // the mask into the sector's existing layer k (flags and lookup
    // textures kept): 1 outside the grid (nothing changes), 0 for k >= 96
    // or a missing layer.
    Result GetChunkData(SSectorChunkUpdate* lpRecord);
    Result SetChunkData(const SSectorChunkUpdate* lpRecord);
    // The same from the unaligned bytes of a message (the caller checked
    // the size).
    Result SetSectorHeights(const void* lpRecord);
    Result SetChunkData(const void* lpRecord);

    // ---- Exchange files (plugin_world_terrain_exchange.cpp) --------------
    // Every writer and reader answers 0 when its file cannot be written or
    // read, leaving the terrain and the history as they were.
    Result ExportHeightsToTxt(const wchar_t* lpPath, TMatrix<int>* lpSelection, int bRelative);
    Result ImportHeightsTxt(const wchar_t* lpPath, TMatrix<int>* lpSelection, int bRelative);
    // The import clears the selected unlocked sectors it names, then adds
    // the file's layers (active) to every sector it names.
    Result ExportToTxt(const wchar_t* lpPath, TMatrix<int>* lpSelection, int bRelative);
    Result ImportFromTxt(const wchar_t* lpPath, TMatrix<int>* lpSelection, int bRelative);
    // The texture import takes pixel (min(x, w - 1), min(H - z, h - 1)), so
    // a small picture repeats its last column and row; a picture of width
    // or height 0 is refused. Both log their failure at level 3.
    Result Terrain_ExportToTexture(const wchar_t* lpPath);
    Result Terrain_ImportFromTexture(const wchar_t* lpPath);
    Result SaveHeightModificationsToFile(const wchar_t* lpPath);
    // The terrain's chunk form, and the heights beside it with the
    // extension ".terrain_height". 0 when the file cannot be written.
    Result SaveToFile(const wchar_t* lpPath);
    // Drops the history, then the terrain's own Load.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback);

    // ---- Map bitmaps (plugin_world_terrain_bitmaps.cpp) ------------------
    // Mode 0 heights in grey, 1 heights as hues, 2 per sector the sectors
    // with the current layer and the count of active loaded layers; other
    // modes only the background. 1, also when no DC could be had.
    Result Terrain_CreateHeightsBitmap(CGui_Bitmap* lpBitmap, unsigned long dwMode, unsigned long x0, unsigned long y0);
    // Mode 0: a square in each modified sector's cell from sector (0, 0). 1.
    Result Terrain_CreateHeightsChangeBitmap(CGui_Bitmap* lpBitmap, unsigned long dwMode);

private:
    template <class T, class V> static Result Store(T& kField, const V& kValue)
    {
        kField = kValue;
        return Res_Ok;
    }
    static unsigned long Count(const UndoNode* lpList);
    int HasSector(unsigned long dwColumn, unsigned long dwRow) const;
    int IsLocked(unsigned long dwColumn, unsigned long dwRow) const;
    Result RefreshHeights(unsigned long x0, unsigned long z0, unsigned long x1, unsigned long z1);
    void MarkModifiedRectangle(unsigned long x0, unsigned long z0, unsigned long x1, unsigned long z1);
    // Height brush.
    Result _Edit_Modify(CMath_Vector3 kPoint);
    float _Edit_GetModificationPercentage(CMath_Vector3 a, CMath_Vector3 b, float fRadius) const;
    Result _Edit_GetModification(unsigned long x, unsigned long z, float fAmount);
    // Undo.
    void GiveBack(UndoNode*& lpList);
    Result WritePatch(UndoNode* lpNode);
    // Layers.
    Result Edit_ModifyLayers(CMath_Vector3 kPoint);
    Result _Edit_MaterialModify(CMath_Vector3 kPoint);
    int GetBrushSectors(CMath_Vector3 kPoint, unsigned long& x0, unsigned long& z0, unsigned long& x1,
                        unsigned long& z1) const;
    void EvictBrushTextures(CMath_Vector3 kPoint, unsigned long dwFirst, unsigned long dwEnd);
    void PaintSector(CMath_Vector3 kPoint, unsigned long x, unsigned long z);
    int SectorOfPoint(CMath_Vector3 kPoint, int& x, int& z) const;
    Result ExchangeMaterialFiles(unsigned long a, unsigned long b);
    // Exchange files.
    Result _SaveSector(CFile_Saver* lpSaver, CKyr_Terrain::CTextureCache* lpSector);
    Result _SaveLayer(CFile_Saver* lpSaver, CKyr_Terrain::CLayerCache* lpLayer);
    int RecordFits(const wchar_t* lpWhat) const;
    void ReadSectorLayers(CFile_Parser& kParser, int i, int j);
    // Bitmaps.
    void DrawHeights(void* hDC, unsigned long dwMode, unsigned long x0, unsigned long y0);
    void DrawLayerCounts(void* hDC, unsigned long x0, unsigned long y0);

    UndoNode* lpUndo;
    UndoNode* lpRedo;
    // The undo list's nodes newest first, so that the trim at the limit
    // needs no walk.
    std::deque<UndoNode*> kUndoOrder;
    TFactory<SUndoPoint> kPool;
    TMatrix<int> kModified;
    unsigned long dwBrushType;
    unsigned long dwBrushShape;
    float fBrushSize;
    float fBrushHeight;
    float fBrushSharpness;
    float fBrushOpacity;
    unsigned long dwMaterial;
    float fWaterHeight;
    CMath_Vector3 kMouseOver;
    CMath_Vector3 kMouseRange;
    CKyr_Terrain* lpTerrain;
    CKyr_WorldEditInfo* lpEditInfo;
    TPArray<LayerGraph, 128> kLayerGraphs;
    // Kept from Create: the material manager and the height field.
    CGraphics_System* lpGraphics;
    CKyr_TerrainHeights* lpHeights;
};
