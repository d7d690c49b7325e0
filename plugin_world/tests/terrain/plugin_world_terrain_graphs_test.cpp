// The 96 layer graphs of "level.terrain_data" (save, load, the game's own
// reader, a seeded fuzz), the node workspace switch and the terrain's
// material table with its moves.
#include "plugin_world_test_tools.h"

#include "core_gui_nodeworkspace.h"
#include "core_test_blocktext.h"
#include "core_test_fuzz_blocktext.h"

#include <gtest/gtest.h>

#include <string>

using namespace layertest;
using worldtools::SEditedMap;

namespace
{
// The index is part of the path, so a material's name tells which generated layer it came from:
// the moves and partial loads below are checked by comparing these names.
std::wstring Material(unsigned long k) { return L"materials\\m" + std::to_wstring(k) + L".material"; }

// Layer k: its material, k % 3 grass kinds, panel values on the root.
std::vector<SNode> Layer(unsigned long k)
{
    // Layers cycle through zero, one and two grass kinds, so a layer without grass is covered too.
    // Layer 5 gets two: sprite 5 with density 5 and sizes 0.5 to 1.5, then sprite 6 with density
    // 15 and sizes 0.5 to 2.5.
    std::vector<SGrassKind> kGrass;
    for (unsigned long g = 0; g < k % 3; ++g)
        kGrass.push_back({int(g + k), int(10 * g + 5), 0.5f, 1.5f + float(g)});
    std::vector<SNode> n = LayerNodes(Material(k), kGrass);
    // The position depends on the layer, so a graph loaded into the wrong slot shows up: layer 7
    // carries 70.
    n[0].kArgs = {{L"panel_posx", L"int", std::to_wstring(10 * k)}, {L"panel_name", L"char", L"layer"}};
    return n;
}

// Entry i of the file holds the content of layer dwFirst + i, while a load puts it in graph i. A
// dwFirst other than 0 therefore makes newly loaded graphs distinguishable from those already
// there.
std::wstring LayersFile(unsigned long dwFirst, unsigned long dwCount)
{
    std::vector<std::vector<SNode>> k;
    for (unsigned long i = 0; i < dwCount; ++i)
        k.push_back(Layer(dwFirst + i));
    return LayerFile(k);
}

// Reads the material through the link of the "Layer" node instead of by a fixed node number, so a
// broken link is noticed as well. Nothing is checked on the way: k must be below 96 and the graph
// must hold a linked "Layer" node.
const wchar_t* MaterialOf(CKyr_TerrainEditor& e, unsigned long k)
{
    CKyr_TerrainEditor::LayerGraph* g = e.GetLayerGraph(k);
    unsigned long dwMaterial = 0;
    g->GetNode(g->GetFirstNamedNode(L"Layer"))->GetLink(0, &dwMaterial, nullptr);
    return g->GetNode(dwMaterial)->GetDataByName(L"materialfile", 0)->GetString();
}
} // namespace

TEST(TerrainGraphs, SaveAndLoadGive96EqualGraphsAndTheGameReadsThem)
{
    CTempFolder f;
    const std::wstring kSource = f.WriteText(L"source.terrain_data", LayersFile(0, 96));
    SEditedMap a;
    ASSERT_EQ(a.kEditor.LoadLayerGraphsFromFile(kSource.c_str()), Res_Ok);
    EXPECT_STREQ(MaterialOf(a.kEditor, 95), Material(95).c_str());
    const std::wstring kSaved = f.Path() + L"\\level.terrain_data";
    ASSERT_EQ(a.kEditor.SaveLayerGraphsToFile(kSaved.c_str()), Res_Ok);
    SEditedMap b;
    ASSERT_EQ(b.kEditor.LoadLayerGraphsFromFile(kSaved.c_str()), Res_Ok);
    for (unsigned long k = 0; k < 96; ++k)
    {
        // Two empty graphs would also compare equal, so the content is established before the
        // texts are compared.
        ASSERT_GT(a.kEditor.GetLayerGraph(k)->GetNumItems(), 1u);
        ASSERT_EQ(worldtools::GraphText(a.kEditor.GetLayerGraph(k)), worldtools::GraphText(b.kEditor.GetLayerGraph(k)))
            << k;
    }
    EXPECT_EQ(b.kEditor.GetLayerGraph(7)->GetNode(0)->GetDataByName(L"panel_posx", 0)->GetInt(), 70);
    // The game's reader of the folder builds the materials and the grass.
    f.WriteText(L"level.terrain_chunks", ChunksText({}));
    // The folder now holds both the graphs saved by the editor and an empty chunk text, so this
    // load tests the editor's output and not the generated source.
    SEditedMap g;
    ASSERT_EQ(g.kTerrain.LoadFromFolder(f.Path().c_str(), nullptr), Res_Ok);
    ASSERT_EQ(g.kTerrain.GetNumMaterials(), 96u);
    for (unsigned long k = 0; k < 96; ++k)
    {
        const CKyr_Terrain::SMaterialData* d = g.kTerrain.GetMaterialData(k);
        ASSERT_STREQ(d->strPath.Get(), Material(k).c_str());
        ASSERT_EQ(d->kVegetation.GetNumItems(), k % 3) << k;
        for (unsigned long i = 0; i < k % 3; ++i)
        {
            EXPECT_EQ(d->kVegetation[i]->iSprite, int(i + k));
            EXPECT_EQ(d->kVegetation[i]->iDensity, int(10 * i + 5));
            EXPECT_FLOAT_EQ(d->kVegetation[i]->fMinimumSize, 0.5f);
            // The file gives an upper size of 1.5 + i and a minimum of 0.5; the reader keeps the
            // distance between them. For i = 1 that is 2.5 - 0.5 = 2.0.
            EXPECT_FLOAT_EQ(d->kVegetation[i]->fUpperSize, 1.0f + float(i));
        }
    }
    // Nothing readable: 0 with a line, the graphs stay.
    blocktext::LogCapture kLog;
    // Uses the editor that already holds 96 loaded graphs, so the check of graph 0 below can tell
    // a refused load from one that cleared them first.
    EXPECT_EQ(b.kEditor.LoadLayerGraphsFromFile((f.Path() + L"\\missing.terrain_data").c_str()), Res_Error);
    EXPECT_TRUE(kLog.Has(L"missing.terrain_data"));
    EXPECT_GT(b.kEditor.GetLayerGraph(0)->GetNumItems(), 0u);
    // A path that cannot be written leaves the old file as it was.
    EXPECT_EQ(a.kEditor.SaveLayerGraphsToFile((f.Path() + L"\\no_folder\\level.terrain_data").c_str()), Res_Error);
}

TEST(TerrainGraphs, FewerEntriesKeepTheRestAndMoreLoadOnly96)
{
    CTempFolder f;
    SEditedMap m;
    CKyr_TerrainEditor& e = m.kEditor;
    ASSERT_EQ(e.LoadLayerGraphsFromFile(f.WriteText(L"all.terrain_data", LayersFile(0, 96)).c_str()), Res_Ok);
    // Taken after the full load and before the short one, as the reference for a graph that the
    // three-entry file does not reach.
    const fuzztest::Bytes k50 = worldtools::GraphText(e.GetLayerGraph(50));
    // Entries 0 to 2 carry the materials 200 to 202 and replace graphs 0 to 2; graph 3 is the
    // first to keep its old material.
    ASSERT_EQ(e.LoadLayerGraphsFromFile(f.WriteText(L"three.terrain_data", LayersFile(200, 3)).c_str()), Res_Ok);
    EXPECT_STREQ(MaterialOf(e, 0), Material(200).c_str());
    EXPECT_STREQ(MaterialOf(e, 2), Material(202).c_str());
    EXPECT_STREQ(MaterialOf(e, 3), Material(3).c_str());
    EXPECT_EQ(worldtools::GraphText(e.GetLayerGraph(50)), k50);
    blocktext::LogCapture kLog;
    // The 97 entries carry the materials 300 to 396. Graph 95 takes 395, and the last entry is
    // dropped with a log line while the load still succeeds.
    ASSERT_EQ(e.LoadLayerGraphsFromFile(f.WriteText(L"many.terrain_data", LayersFile(300, 97)).c_str()), Res_Ok);
    EXPECT_EQ(e.GetNumLayerGraphs(), 96u);
    EXPECT_STREQ(MaterialOf(e, 95), Material(395).c_str());
    EXPECT_TRUE(kLog.Has(L"more than 96 layers"));
}

TEST(TerrainGraphs, TheCurrentLayerSwitchesThroughTheWorkspace)
{
    CTempFolder f;
    SEditedMap m;
    CKyr_TerrainEditor& e = m.kEditor;
    e.LoadLayerGraphsFromFile(f.WriteText(L"all.terrain_data", LayersFile(0, 96)).c_str());
    CGui_NodeWorkspace w;
    EXPECT_EQ(e.SetMaterial(5, &w), Res_Ok);
    EXPECT_EQ(e.GetMaterial(), 5u);
    ASSERT_EQ(w.GetGraph()->GetNumItems(), e.GetLayerGraph(5)->GetNumItems());
    // An edit in the workspace reaches graph 5 when another layer is shown.
    w.GetGraph()->GetNode(1)->GetDataByName(L"materialfile", 0)->SetString(L"edited.material");
    // Selecting the layer that is already current still writes the workspace back to its graph and
    // then refills the workspace. The order matters: refilling first would overwrite the edit with
    // the old graph.
    EXPECT_EQ(e.SetMaterial(5, &w), Res_Ok);
    EXPECT_STREQ(MaterialOf(e, 5), L"edited.material");
    EXPECT_EQ(w.GetGraph()->GetNumItems(), e.GetLayerGraph(5)->GetNumItems());
    EXPECT_STREQ(w.GetGraph()->GetNode(1)->GetDataByName(L"materialfile", 0)->GetString(), L"edited.material");
    e.SetMaterial(6, &w);
    EXPECT_STREQ(w.GetGraph()->GetNode(1)->GetDataByName(L"materialfile", 0)->GetString(), Material(6).c_str());
    // Any index becomes current; the workspace steps are skipped.
    EXPECT_EQ(e.SetMaterial(200, &w), Res_Ok);
    EXPECT_EQ(e.GetMaterial(), 200u);
    // 96 is the first index past the graphs. Both copy directions refuse it, although SetMaterial
    // accepts such an index as current.
    EXPECT_EQ(e.CreateGraphFromNodeWorkspace(96, &w), Res_Error);
    EXPECT_EQ(e.CreateNodeWorkspaceFromGraph(96, &w), Res_Error);
    EXPECT_EQ(e.GetLayerGraph(96), nullptr);
}

TEST(TerrainGraphs, MaterialMovesKeepTableAndGraphsTogetherThroughASave)
{
    CTempFolder f;
    f.WriteText(L"level.terrain_data", LayersFile(0, 96));
    f.WriteText(L"level.terrain_chunks", ChunksText({}));
    SEditedMap m;
    CKyr_TerrainEditor& e = m.kEditor;
    ASSERT_EQ(m.kTerrain.LoadFromFolder(f.Path().c_str(), nullptr), Res_Ok);
    ASSERT_EQ(e.LoadLayerGraphsFromFile((f.Path() + L"\\level.terrain_data").c_str()), Res_Ok);
    // No layer has been selected yet, so the current one is 0 and has no lower neighbour to change
    // places with.
    EXPECT_EQ(e.Edit_MoveMaterialDown(), Res_Error) << "layer 0";
    e.SetMaterial(95, nullptr);
    EXPECT_EQ(e.Edit_MoveMaterialUp(), Res_Error) << "the last layer";
    e.SetMaterial(3, nullptr);
    EXPECT_EQ(e.Edit_MoveMaterialUp(), Res_Ok);
    EXPECT_EQ(e.GetMaterial(), 4u);
    EXPECT_EQ(e.Edit_MoveMaterialUp(), Res_Ok) << "the current layer followed the material";
    EXPECT_EQ(e.GetMaterial(), 5u);
    // Slots 3, 4, 5 start as m3, m4, m5. The first move up gives m4, m3, m5 and the second m4, m5,
    // m3, so the two materials passed over each slide down by one.
    EXPECT_STREQ(e.Edit_GetMaterialName(5), Material(3).c_str());
    EXPECT_STREQ(e.Edit_GetMaterialName(3), Material(4).c_str());
    EXPECT_STREQ(e.Edit_GetMaterialName(4), Material(5).c_str());
    EXPECT_EQ(e.Edit_MoveMaterialDown(), Res_Ok);
    EXPECT_EQ(e.GetMaterial(), 4u);
    // The table and the graphs are separate stores, and a move has to swap both. Comparing all
    // slots also catches a move that disturbs a layer outside the swapped pair.
    for (unsigned long k = 0; k < 96; ++k)
        ASSERT_STREQ(MaterialOf(e, k), e.Edit_GetMaterialName(k)) << k;
    // Saved and read by the game: the order of the table survives.
    ASSERT_EQ(e.SaveLayerGraphsToFile((f.Path() + L"\\level.terrain_data").c_str()), Res_Ok);
    SEditedMap g;
    ASSERT_EQ(g.kTerrain.LoadFromFolder(f.Path().c_str(), nullptr), Res_Ok);
    for (unsigned long k = 0; k < 96; ++k)
        ASSERT_STREQ(g.kTerrain.GetMaterialData(k)->strPath.Get(), e.Edit_GetMaterialName(k)) << k;
    // The rest of the table's operations.
    EXPECT_EQ(e.Edit_GetMaterialName(96), nullptr);
    EXPECT_EQ(e.GetIndexedMaterial(96), nullptr);
    EXPECT_EQ(e.GetCurrentMaterial(), nullptr) << "no device: nothing loaded";
    // The layer calls differ in their bounds: a name or material query past the end gives null, a
    // load there gives an error. Within the table the new path is stored even though no device is
    // present.
    EXPECT_EQ(e.Edit_LoadMaterial(L"x.material", 96), Res_Error);
    EXPECT_EQ(e.LoadMaterialToLayer(L"y.material", 10), Res_Ok);
    EXPECT_STREQ(e.Edit_GetMaterialName(10), L"y.material");
    EXPECT_EQ(e.Edit_LoadMaterial(L"z.material", 11), Res_Ok);
    EXPECT_STREQ(e.Edit_GetMaterialName(11), L"z.material");
    TPArray<CKyr_Terrain::SMaterialData>& t = m.kTerrain.GetMaterials();
    // Switching an entry with itself counts as success; an index equal to the number of entries is
    // refused on either side.
    EXPECT_EQ(t.Switch(7, 7), Res_Ok);
    EXPECT_EQ(t.Switch(7, 96), Res_Error);
    EXPECT_EQ(t.Switch(96, 7), Res_Error);
}

TEST(TerrainGraphs, FuzzedLayerFilesLoadOrAreRefusedWithoutHarm)
{
    // An empty result would leave the fuzz without its real sample, so the test stops here in that
    // case.
    const fuzztest::Bytes kSample = CTestFiles::Read(L"maps\\kyr\\level_small\\level.terrain_data");
    ASSERT_FALSE(kSample.empty());
    // The second sample is generated: its layers 0 to 3 have zero, one, two and zero grass kinds,
    // so graphs with and without grass are both mutated. The fragments include extreme values,
    // such as an argument count of 100000 and a link to 99999.
    EXPECT_TRUE(fuzztest::FuzzBlockText(
        120, {kSample, fuzztest::Wide(LayersFile(0, 4))},
        {L"addlayer:", L"addnode:", L"addlink: 0 0", L"addlink: 99999 0", L"addnodedata:", L"name: Layer",
         L"arguments: 100000", L"addarg:", L"setname: materialfile", L"settype: char", L"setdata: 1"},
        300, [] { return std::make_unique<worldtools::CLayerGraphsFile>(); }));
}

// The workspace's node types of the Layers page: what the terrain reads.
TEST(TerrainGraphs, TheTemplateFileOffersTheNodesTheTerrainReads)
{
    CGui_NodeWorkspace w;
    ASSERT_EQ(w.LoadInitDataFromFile(L"plugins\\plugin_world\\nwinitdata_terrainmaterials.nwscript"), Res_Ok);
    TPArray<CGui_Workspace2::CFragmentItem, 128>& f = *w.GetFragment();
    const wchar_t* kTitles[] = {L"Layer", L"Material", L"Grass", L"Range", L"Script", L"Effects", L"Effect"};
    // The count is asserted, not just expected, because the loop and the checks below index the
    // fragments directly.
    ASSERT_EQ(f.GetNumItems(), 7u);
    for (unsigned long i = 0; i < 7; ++i)
        EXPECT_STREQ(f[i]->kTitle.Get(), kTitles[i]);
    ASSERT_EQ(f[0]->kInputs.GetNumItems(), 4u);
    EXPECT_STREQ(f[0]->kInputs[0]->kText.Get(), L"Material");
    EXPECT_STREQ(f[0]->kInputs[3]->kText.Get(), L"Effects");
    // Joins the argument names with a space after each, so one comparison covers names, order and
    // count. This is why the expected texts end in a space.
    auto Args = [&](unsigned long i) {
        std::wstring k;
        for (unsigned long a = 0; a < f[i]->kArguments.GetNumItems(); ++a)
            k += std::wstring(f[i]->kArguments[a]->GetName()) + L" ";
        return k;
    };
    EXPECT_EQ(Args(1), L"materialfile ");
    EXPECT_EQ(Args(2), L"index blend_weight density ");
    EXPECT_EQ(Args(3), L"min max ");
    ASSERT_EQ(f[2]->kInputs.GetNumItems(), 2u);
    EXPECT_STREQ(f[2]->kInputs[0]->kText.Get(), L"Grass");
    EXPECT_STREQ(f[2]->kInputs[1]->kText.Get(), L"Range");
    EXPECT_EQ(f[1]->kArguments[0]->GetUserData(), 0u) << "the material file kind";
}
