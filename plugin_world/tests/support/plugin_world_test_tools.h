// Support of the world plug-in's tool tests: a terrain editor over a map,
// heights and terrain of its own (no device, no plug-in: quick), snapshots
// of the heights and layer masks with a diff, and the layer graph file as a
// storable object for the block-text fuzzer.
#pragma once

#include "core_file_ioobject.h"
#include "plugin_world_editinfo.h"
#include "plugin_world_terraineditor.h"
#include "ulmex_kyr_terrain.h"
#include "ulmex_kyr_test_layers.h"

#include <cstring>
#include <string>
#include <vector>

namespace worldtools
{
// A map of nsx x nsz sectors of 16 squares of 3 m (48 m sectors, flat at
// 0), its terrain with empty masks, the sector locks and the editor wired
// as the shell wires it. bSlots also creates the terrain (no device), so
// that it has its displayed sectors and lookup textures.
struct SEditedMap
{
    layertest::SMap kMap;
    CKyr_Terrain kTerrain;
    CKyr_WorldEditInfo kInfo;
    CKyr_TerrainEditor kEditor;

    explicit SEditedMap(int iColumns = 3, int iRows = 2, bool bSlots = false) : kMap(iColumns, iRows)
    {
        if (bSlots)
            kTerrain.Create(nullptr, &kMap.kData, nullptr, &kMap.kHeights);
        kTerrain.SetWorldInitData(&kMap.kData);
        layertest::LoadChunks(kTerrain, layertest::ChunksText({}));
        kInfo.Create(&kMap.kData, L"");
        kEditor.SetWorldInitData(&kMap.kData);
        kEditor.SetTerrain(&kTerrain);
        kEditor.Create(nullptr, &kMap.kData, nullptr, &kMap.kHeights);
        kEditor.SetWorldEditInfo(&kInfo);
    }
    TMatrix<float>& Heights() { return kMap.kHeights.GetHeight(); }
    float& At(unsigned long x, unsigned long z) { return *Heights().GetData(x, z); }
    CKyr_Terrain::CLayerCache* Layer(unsigned long x, unsigned long z, unsigned long k)
    {
        CKyr_Terrain::CTextureCache* e = kTerrain.GetTextureCache(x, z);
        return e ? e->lpLayers[k] : nullptr;
    }
};

// The heights row by row (x inner).
inline std::vector<float> Snapshot(const TMatrix<float>& k)
{
    std::vector<float> v;
    for (unsigned long z = 0; z < k.GetHeight(); ++z)
        for (unsigned long x = 0; x < k.GetWidth(); ++x)
            v.push_back(*k.GetData(x, z));
    return v;
}

// The grid points whose heights differ, as (x, z).
inline std::vector<std::pair<unsigned long, unsigned long>> Diff(const std::vector<float>& a,
                                                                 const std::vector<float>& b, unsigned long dwWidth)
{
    std::vector<std::pair<unsigned long, unsigned long>> k;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            k.push_back({static_cast<unsigned long>(i % dwWidth), static_cast<unsigned long>(i / dwWidth)});
    return k;
}

// Every sector's masks: per sector (rows outer) and layer, the flags word
// and the 4096 bytes, or nothing for a missing layer.
inline std::vector<unsigned char> MaskSnapshot(CKyr_Terrain& t)
{
    std::vector<unsigned char> v;
    for (unsigned long z = 0; t.GetTextureCache(0, z); ++z)
        for (unsigned long x = 0; t.GetTextureCache(x, z); ++x)
            for (unsigned long k = 0; k < CKyr_Terrain::NumLayers; ++k)
            {
                const CKyr_Terrain::CLayerCache* m = t.GetTextureCache(x, z)->lpLayers[k];
                v.push_back(m ? 1 : 0);
                if (!m)
                    continue;
                v.push_back(static_cast<unsigned char>(m->dwFlags));
                v.insert(v.end(), m->aMask, m->aMask + 4096);
            }
    return v;
}

// The editor's layer graphs as one storable object ("{", the "addlayer:"
// entries, "}"), for the fuzzer and for comparing graphs as text.
class CLayerGraphsFile : public CFile_IOObject
{
public:
    CLayerGraphsFile() { kEditor.Create(nullptr, nullptr, nullptr, nullptr); }
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override
    {
        return kEditor.LoadLayerGraphs(lpParser, lpCallback);
    }
    Result Save(CFile_Saver* lpSaver) override { return kEditor.SaveLayerGraphs(lpSaver); }
    CKyr_TerrainEditor kEditor;
};

// A graph's text form.
inline fuzztest::Bytes GraphText(CKyr_TerrainEditor::LayerGraph* lpGraph)
{
    return lpGraph ? fuzztest::Written(*lpGraph) : fuzztest::Bytes();
}
} // namespace worldtools
