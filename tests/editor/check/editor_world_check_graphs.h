// The layer graphs of a level.terrain_data as the game's terrain reads them
// (CKyr_Terrain::Load): the file through the block parser, packages first;
// per "addlayer:" line the node graph that follows; the n-th graph is layer
// n, and entries past the 96th are counted but not kept. The lines print one
// fact each, for the editor round trips to compare:
//
//   graphs: entries N; kept K
//   graph G: nodes N
//   node G I: NAME; links T.S T.S ...; data NAME TYPE VALUE | NAME TYPE VALUE ...
//
// (TYPE: float, int, bool, string or none; floats with nine significant
// digits, so that equal lines mean equal values.)
#pragma once

#include "core_system_datanode.h"
#include "core_templates_graph.h"

#include <memory>
#include <string>
#include <vector>

namespace worldcheck
{
typedef TGraph<CSys_DataNode> LayerGraph;

struct SLayerGraphs
{
    enum : unsigned long
    {
        MaxLayers = 96,
    };
    std::vector<std::unique_ptr<LayerGraph>> kGraphs; // at most MaxLayers
    unsigned long dwEntries = 0;                       // "addlayer:" lines read
};

// 0 when the file cannot be read (then kGraphs is empty), else 1.
int ReadLayerGraphs(const wchar_t* lpPath, SLayerGraphs& kOut);

// The lines of the format above, each ending in "\n".
std::string LayerGraphLines(SLayerGraphs& kGraphs);
} // namespace worldcheck
