// Mutated entity graphs: every load gives null or a tree, a bad input costs
// no crash and no hang (bounded time and memory per input, fixed seed), and
// DestroyEntity gives every item taken from the pools back. Seeds are the
// sample entity files and graphs written by the graph's own Save.
#include "ulmex_test_entities.h"
#include "ulmex_test_fuzzgraphs.h"


using namespace entity_test;

namespace
{
fuzztest::Bytes FileBytes(const wchar_t* lpPath)
{
    CFile_Parser kParser;
    if (kParser.Load(lpPath, 1) != Res_Ok)
        return {};
    return fuzztest::Bytes(kParser.GetData(), kParser.GetData() + kParser.GetSize());
}

// A graph with a loop of entities, a pivot and a composite of the sample part.
fuzztest::Bytes LoopGraph()
{
    CGraphMaker g;
    unsigned long r = g.Node(L"Scene Root");
    unsigned long a = g.Entity(r, L"a");
    unsigned long b = g.Entity(a, L"b");
    g.Link(a, b);
    g.Mesh(g.Node(L"Pivot From Mesh Axis", {{b, 0}}), L"models\\entities\\pivot_box.model");
    g.Text(g.Node(L"Composite Object", {{a, 0}}), L"compositefile", L"entities\\part.entity");
    return fuzztest::Written(g.kGraph);
}
} // namespace

TEST(EntityLoaderFuzz, MutatedGraphsBuildOrFailAndGiveEverythingBack)
{
    CScopedFileManager kFileManager;
    EM kManager;
    kManager.Create(nullptr, nullptr, nullptr, nullptr);
    std::vector<fuzztest::Bytes> kSeeds = {LoopGraph()};
    for (const wchar_t* lpFile : {L"entities\\prop.entity", L"entities\\part.entity", L"entities\\gem.entity",
                                  L"entities\\prop.attachment"})
    {
        fuzztest::Bytes k = FileBytes(lpFile);
        ASSERT_FALSE(k.empty()) << "missing sample file";
        kSeeds.push_back(k);
    }
    fuzztest::CMutator kMutator(
        1664, kSeeds,
        fuzztest::BlockFragments({L"addnode:\r\n{\r\n", L"addlink: 0 0", L"addlink: 1 0", L"addlink: 2 1",
                                  L"addlink: -1 -1", L"addlink: 4000000000 0", L"name: Entity",
                                  L"name: Entity, Angular", L"name: Scene Root", L"name: Composite Object",
                                  L"name: Pivot From Mesh Axis", L"name: Mesh", L"name: Color", L"arguments: 999999",
                                  L"setname: compositefile", L"setname: modelfile", L"settype: char",
                                  L"settype: int", L"setdata: entities\\prop.entity", L"setdata: -2147483648"}));
    const int iBuilt = FuzzEntityGraphs(
        kManager, kMutator, 800, [](TNode<EM::CEM_Entity>* lpTree, size_t) { lpTree->CalculateAABB(); },
        [&](size_t i) { EXPECT_EQ(kManager.GetNumStreamedMaterials(), 0u) << "input " << i; });
    EXPECT_GT(iBuilt, 100); // the mutations leave many graphs buildable
}
