/*
 * Checks a graph of data nodes from three sides: editing links, saving and loading as block text,
 * and releasing memory. A link is a pair of numbers, the index of its target node and a second
 * value kept with it, and a link with both set to all ones is empty. Several tests build one small
 * three-node graph, change or transfer it, and compare a node's links as a list of pairs, so order
 * and empty slots count too. The text tests go through files, where callbacks can add a line of
 * their own for each node.
 */
#include "core_system_datanode.h"
#include "core_templates.h"
#include "core_test_blocktext.h"
#include "core_templates_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

typedef TGraph<CSys_DataNode> Graph;
typedef std::vector<std::pair<unsigned long, unsigned long>> LinkList;

namespace
{
// Both halves of an empty link. With the 32-bit unsigned long of Windows this is the same as -1,
// which is how the saved text shows it.
const unsigned long E = 0xFFFFFFFFu;

// Reads the slots in index order, empty ones included, so a comparison also notices a link that
// was dropped where it should have been emptied in place.
LinkList LinksOf(TKNode<CSys_DataNode>* lpNode)
{
    LinkList kLinks;
    for (unsigned long i = 0; i < lpNode->GetNumItems(); ++i)
    {
        unsigned long t, s;
        lpNode->GetLink(i, &t, &s);
        kLinks.push_back({t, s});
    }
    return kLinks;
}

// Nodes A, B, C with the links A->(2,1), A->(1,0), C->(1,3).
void MakeAbc(Graph& kGraph)
{
    const wchar_t* kNames[] = {L"A", L"B", L"C"};
    for (const wchar_t* lpName : kNames)
        *kGraph.Add()->GetName() = lpName;
    // With these targets, removing B (index 1) shows both effects at once: the link to 2 has to
    // move down, the two links to 1 have to become empty.
    kGraph.GetNode(0)->AddLink(2, 1, 0);
    kGraph.GetNode(0)->AddLink(1, 0, 0);
    kGraph.GetNode(2)->AddLink(1, 3, 0);
}
} // namespace

TEST(GraphLinks, NodeLinkOperations)
{
    TKNode<CSys_DataNode> kNode;
    EXPECT_EQ(kNode.GetNumItems(), 0u);
    // A last argument of 1 keeps a pair from being stored twice; with 0 the duplicate goes in. The
    // count therefore runs 1, 1, 2.
    kNode.AddLink(3, 0, 1);
    kNode.AddLink(3, 0, 1);
    EXPECT_EQ(kNode.GetNumItems(), 1u);
    kNode.AddLink(3, 0, 0);
    EXPECT_EQ(kNode.GetNumItems(), 2u);

    unsigned long t = 0, s = 0;
    // A failed read still writes both outputs, so the zeros set above must turn into E.
    EXPECT_EQ(kNode.GetLink(5, &t, &s), Res_Error);
    EXPECT_EQ(t, E);
    EXPECT_EQ(s, E);
    EXPECT_EQ(kNode.GetLink(0, nullptr, nullptr), Res_Ok);
    // SetLink does not grow the list: with two links, index 2 is already out of range.
    EXPECT_EQ(kNode.SetLink(2, 1, 1), Res_Error);
    EXPECT_EQ(kNode.SetLink(1, 4, 2), Res_Ok);
    // Slot 1 was just set to (4, 2). It is emptied but stays in the list, and (3, 0) keeps its
    // place.
    kNode.UnLinkLinksToNode(4);
    EXPECT_EQ(LinksOf(&kNode), (LinkList{{3, 0}, {E, E}}));

    // The new slots replace the two old links; appending would give six.
    kNode.CreateEmptyLinks(4);
    EXPECT_EQ(LinksOf(&kNode), (LinkList{{E, E}, {E, E}, {E, E}, {E, E}}));
    kNode.SetLink(0, 1, 1);
    // Unlinking empties the contents and keeps all four slots, whereas Destroy below removes the
    // slots themselves.
    kNode.UnLinkAllNodes();
    EXPECT_EQ(kNode.GetNumItems(), 4u);
    EXPECT_EQ(LinksOf(&kNode)[0], std::make_pair(E, E));
    kNode.Destroy();
    EXPECT_EQ(kNode.GetNumItems(), 0u);

    // Growing past the first ten keeps every link.
    for (unsigned long i = 0; i < 300; ++i)
        kNode.AddLink(i, i + 1, 0);
    ASSERT_EQ(kNode.GetNumItems(), 300u);
    kNode.GetLink(299, &t, &s);
    EXPECT_EQ(t, 299u);
    EXPECT_EQ(s, 300u);
}

TEST(GraphLinks, DeleteNodeRenumbersAndUnlinkEmpties)
{
    Graph kGraph;
    EXPECT_EQ(kGraph.GetNumItems(), 0u);
    EXPECT_EQ(kGraph.GetLast(), nullptr);
    EXPECT_EQ(kGraph.GetFirstNamedNode(L"A"), E);

    MakeAbc(kGraph);
    EXPECT_EQ(kGraph.GetFirstNamedNode(L"C"), 2u);
    EXPECT_EQ(kGraph.GetFirstNamedNode(L"c"), E);
    // C moves from index 2 to 1, so A's (2, 1) becomes (1, 1). A's (1, 0) and C's (1, 3) pointed
    // at the deleted node and end up empty.
    kGraph.DeleteNode(1);
    ASSERT_EQ(kGraph.GetNumItems(), 2u);
    EXPECT_STREQ(kGraph.GetNode(1)->GetName()->Get(), L"C");
    EXPECT_EQ(LinksOf(kGraph.GetNode(0)), (LinkList{{1, 1}, {E, E}}));
    EXPECT_EQ(LinksOf(kGraph.GetNode(1)), (LinkList{{E, E}}));

    Graph kOther;
    MakeAbc(kOther);
    // No node is removed here, so no index shifts and A's (2, 1) stays as it is.
    kOther.UnLinkAllLinksToNode(1);
    EXPECT_EQ(kOther.GetNumItems(), 3u);
    EXPECT_EQ(LinksOf(kOther.GetNode(0)), (LinkList{{2, 1}, {E, E}}));
    EXPECT_EQ(LinksOf(kOther.GetNode(2)), (LinkList{{E, E}}));

    // An index past the end deletes nothing but still renumbers.
    kOther.GetNode(0)->AddLink(7, 0, 0);
    // The target 7 lies above 5 and drops to 6, although the graph has only three nodes.
    kOther.DeleteNode(5);
    EXPECT_EQ(kOther.GetNumItems(), 3u);
    EXPECT_EQ(LinksOf(kOther.GetNode(0)).back(), std::make_pair(6ul, 0ul));
    EXPECT_EQ(kOther.GetNode(3), nullptr);
}

TEST(GraphLinks, AssignmentCopiesLinksAndCallbacksButNotData)
{
    Graph kSource;
    MakeAbc(kSource);
    int iUser = 0;
    kSource.lpSaveUserData = &iUser;
    Graph kTarget;
    // One node is already there, so a count of 3 after the assignment shows that the old content
    // was replaced; adding to it would give 4.
    kTarget.Add();
    kTarget = kSource;
    ASSERT_EQ(kTarget.GetNumItems(), 3u);
    EXPECT_EQ(LinksOf(kTarget.GetNode(0)), LinksOf(kSource.GetNode(0)));
    EXPECT_EQ(LinksOf(kTarget.GetNode(2)), LinksOf(kSource.GetNode(2)));
    EXPECT_STREQ(kTarget.GetNode(0)->GetName()->Get(), L"");
    EXPECT_EQ(kTarget.lpSaveUserData, &iUser);
}

namespace
{
Result SaveExtra(CFile_Saver* lpSaver, unsigned long dwNode, void* lpUser)
{
    ++*static_cast<int*>(lpUser);
    lpSaver->Write(0, L"extra %d", static_cast<int>(dwNode));
    return Res_Ok;
}

// Gathers one string per LoadExtra call, so the order of the calls can be checked as well as their
// text.
struct SExtraLog
{
    std::vector<std::wstring> kLines;
};

Result LoadExtra(CFile_Parser* lpParser, unsigned long dwNode, void* lpUser)
{
    wchar_t szLine[2048] = L"";
    // The reader gives an empty line behind every line of a UTF-16 file.
    while (lpParser->GetBlockLine(szLine) == Res_Ok && !szLine[0])
    {
    }
    // The node index goes in front of the text, which shows whether a line reached the node it was
    // saved for.
    static_cast<SExtraLog*>(lpUser)->kLines.push_back(std::to_wstring(dwNode) + L":" + szLine);
    return Res_Ok;
}
} // namespace

TEST(GraphText, WritesTheGraphBlock)
{
    Graph kGraph;
    *kGraph.Add()->GetName() = L"first";
    kGraph.Add();
    kGraph.GetNode(0)->AddLink(1, 0, 0);
    kGraph.GetNode(0)->AddLink(E, E, 0);
    blocktext::TempFile kFile(L"graph_form.txt");
    blocktext::Lines kLines = blocktext::Save(kGraph, kFile);
    const blocktext::Lines kHead = {L"\t{", L"\taddnode:", L"\t\t{", L"\t\taddlink: 1 0", L"\t\taddlink: -1 -1",
                                    L"\t\taddnodedata:", L"\t\t\t{", L"\t\t\tname: first", L"\t\t\targuments: 0",
                                    L"\t\t\t}", L"\t\t}", L"\taddnode:"};
    // Has to stop the test when the output is too short, because the next check builds a range of
    // kHead.size() lines from it.
    ASSERT_GE(kLines.size(), kHead.size());
    EXPECT_EQ(blocktext::Lines(kLines.begin(), kLines.begin() + kHead.size()), kHead);
    EXPECT_EQ(kLines.back(), L"\t}");
}

TEST(GraphText, RoundTripKeepsNodesDataLinksAndExtraData)
{
    Graph kGraph;
    MakeAbc(kGraph);
    // The node has no such entry yet; the 1 lets the lookup create it, so the result can be used
    // directly.
    kGraph.GetNode(1)->GetDataByName(L"speed", 1)->SetFloat(2.5f);
    // An empty link at the end has to survive the trip as a slot of its own.
    kGraph.GetNode(1)->AddLink(E, E, 0);
    int iSaved = 0;
    kGraph.lpSaveExtra = SaveExtra;
    kGraph.lpSaveUserData = &iSaved;

    SExtraLog kExtra;
    Graph kLoaded;
    kLoaded.Add(); // loading replaces what was there
    kLoaded.lpLoadExtra = LoadExtra;
    kLoaded.lpLoadUserData = &kExtra;
    blocktext::TempFile kFile(L"graph_round.txt");
    blocktext::Save(kGraph, kFile);
    ASSERT_TRUE(blocktext::Load(kLoaded, kFile));
    // The save callback ran once for each of the three nodes.
    EXPECT_EQ(iSaved, 3);
    EXPECT_EQ(kExtra.kLines, (std::vector<std::wstring>{L"0:extra 0", L"1:extra 1", L"2:extra 2"}));
    ASSERT_EQ(kLoaded.GetNumItems(), 3u);
    for (unsigned long i = 0; i < 3; ++i)
    {
        EXPECT_STREQ(kLoaded.GetNode(i)->GetName()->Get(), kGraph.GetNode(i)->GetName()->Get());
        EXPECT_EQ(LinksOf(kLoaded.GetNode(i)), LinksOf(kGraph.GetNode(i)));
    }
    EXPECT_FLOAT_EQ(kLoaded.GetNode(1)->GetDataByName(L"speed", 0)->GetFloat(), 2.5f);

    // Without a load function the extra lines are skipped as node lines.
    Graph kPlain;
    ASSERT_TRUE(blocktext::Load(kPlain, kFile));
    ASSERT_EQ(kPlain.GetNumItems(), 3u);
    EXPECT_EQ(LinksOf(kPlain.GetNode(0)), LinksOf(kGraph.GetNode(0)));
    EXPECT_STREQ(kPlain.GetNode(2)->GetName()->Get(), L"C");
}

TEST(GraphText, BadLinksDoNotLeaveTheNodeList)
{
    blocktext::LogCapture kLog;
    Graph kGraph;
    // The first node links to index 1 before that node has been read, so a target can be judged
    // only against the complete node list. Of the targets here only 9 lies outside it.
    blocktext::LoadLines(kGraph,
                         {L"{", L"addnode:", L"{", L"addlink: 1 0", L"addlink: 9 2", L"addlink: x", L"addlink: 1",
                          L"addlink: -1 -1", L"addnodedata:", L"{", L"name: a", L"}", L"}", L"stray line", L"addnode:",
                          L"{", L"addlink: 0 4294967295", L"}", L"}"},
                         L"graph_bad.txt");
    ASSERT_EQ(kGraph.GetNumItems(), 2u);
    // The link to the missing node 9 is emptied in place; unreadable lines add nothing.
    EXPECT_EQ(LinksOf(kGraph.GetNode(0)), (LinkList{{1, 0}, {E, E}, {E, E}}));
    // 4294967295 is read as E. Only the second number has that value and target 0 exists, so the
    // link is kept.
    EXPECT_EQ(LinksOf(kGraph.GetNode(1)), (LinkList{{0, E}}));
    EXPECT_STREQ(kGraph.GetNode(0)->GetName()->Get(), L"a");
    // The count is 1, for target 9; the written -1 -1 is an ordinary empty link and is not
    // counted.
    EXPECT_TRUE(kLog.Has(L"1 links pointed past the 2 nodes"));

    // A file cut off inside a node keeps what was read.
    Graph kCut;
    // Three blocks are still open where the text ends, and the link and the name read so far must
    // both be there.
    blocktext::LoadLines(kCut, {L"{", L"addnode:", L"{", L"addlink: 0 1", L"addnodedata:", L"{", L"name: cut"},
                         L"graph_cut.txt");
    ASSERT_EQ(kCut.GetNumItems(), 1u);
    EXPECT_EQ(LinksOf(kCut.GetNode(0)), (LinkList{{0, 1}}));
    EXPECT_STREQ(kCut.GetNode(0)->GetName()->Get(), L"cut");
}

TEST(GraphMemory, DestroyReleasesNodesLinksAndTexts)
{
    // Both counters are global, so the test compares against their values before the graph exists,
    // not against zero.
    int iBefore = gdNumMemoryAllocations;
    unsigned long dwAlive = CSys_DataNode::dwNumInstances;
    {
        Graph kGraph;
        for (int i = 0; i < 50; ++i)
        {
            TKNode<CSys_DataNode>* lpNode = kGraph.Add();
            lpNode->GetDataByName(L"t", 1)->SetString(L"text");
            // Twenty links go past the first ten, so the memory of a grown list is covered too.
            for (int j = 0; j < 20; ++j)
                lpNode->AddLink(j, 0, 0);
        }
        kGraph.DeleteNode(3);
        kGraph.Destroy();
        EXPECT_EQ(kGraph.GetNumItems(), 0u);
        // Shows that the graph can be used again after Destroy, and leaves one node for the
        // destructor to release.
        kGraph.Add();
    }
    EXPECT_EQ(CSys_DataNode::dwNumInstances, dwAlive);
    EXPECT_EQ(gdNumMemoryAllocations, iBefore);
}
