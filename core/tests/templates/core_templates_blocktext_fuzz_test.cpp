// Mutated block text for trees, node graphs and keyframe channels (text and
// binary keys): each loads and saves again, never crashes, never takes more
// than a bounded time or memory per input.
#include "core_system_datanode.h"
#include "core_system_string.h"
#include "core_templates_channel.h"
#include "core_templates_graph.h"
#include "core_templates_tree.h"

#include "core_test_fuzz_blocktext.h"

#include <gtest/gtest.h>

#include <memory>

// The starting texts are written by the containers themselves, so mutation begins from valid input
// with nested folders, links and node data. The extra lines bring in keywords, and the lambda
// builds a new empty object to load into.
TEST(TemplatesFuzz, TreesAndGraphs)
{
    TTree<CSys_String> kTree;
    for (const wchar_t* lpPath : {L"a\\b\\one", L"a\\b\\two", L"a\\three", L"top", L"c\\d\\e\\f\\deep"})
    {
        // Paths are meant from the root, so the tree's current folder is set back before each key.
        kTree.GoToRootFolder();
        *kTree.CreateKey(lpPath, 1, nullptr) = L"value of the key";
    }
    kTree.GoToRootFolder();
    EXPECT_TRUE(fuzztest::FuzzBlockText(5001, {fuzztest::Written(kTree)}, {L"addfolder: x", L"addkey: y"}, 2000,
                                        [] { return std::make_unique<TTree<CSys_String>>(); }));

    TGraph<CSys_DataNode> kGraph;
    for (const wchar_t* lpName : {L"A", L"B", L"C"})
        *kGraph.Add()->GetName() = lpName;
    // Links are added once the three nodes exist, since they refer to nodes by index.
    kGraph.GetNode(0)->AddLink(2, 1, 0);
    kGraph.GetNode(0)->AddLink(1, 0, 0);
    kGraph.GetNode(2)->AddLink(1, 3, 0);
    kGraph.GetNode(1)->GetDataByName(L"speed", 1)->SetFloat(2.5f);
    // The link lines carry numbers far outside a graph of three nodes: 4000000000 is above the
    // signed 32-bit maximum, and -1 is negative.
    EXPECT_TRUE(fuzztest::FuzzBlockText(5002, {fuzztest::Written(kGraph)},
                                        {L"addnode:", L"addlink: 4000000000 1", L"addlink: 1 -1", L"addnodedata:",
                                         L"addextradata:", L"name: n", L"addarg:"},
                                        2000, [] { return std::make_unique<TGraph<CSys_DataNode>>(); }));
}

TEST(TemplatesFuzz, ChannelsWithTextAndBinaryKeys)
{
    TChannelList<float, 4> kChannel;
    for (float t : {0.0f, 0.25f, 1.0f})
    {
        TChannelList<float, 4>::SData* lpKey = kChannel.Add();
        lpKey->fTime = t;
        lpKey->fValue[0] = lpKey->fValue[2] = t * 3;
    }
    // A block with binary keys as a writer of binary channels lays it out.
    const float kRaw[10] = {0, 1, 2, 3, 4, 1, 5, 6, 7, 8};
    // Two binary keys of five floats, a time and four values, make 2 * 5 * 4 = 40 raw bytes. They
    // follow the line end directly, with a text key before and after them, so that mutation
    // reaches the switch between both forms.
    fuzztest::Bytes kBinary = fuzztest::Wide(L"{\r\naddnode: 7 0 0 0 0\r\naddbnodes: 2\r\n");
    kBinary.insert(kBinary.end(), reinterpret_cast<const unsigned char*>(kRaw),
                   reinterpret_cast<const unsigned char*>(kRaw) + sizeof(kRaw));
    const fuzztest::Bytes kEnd = fuzztest::Wide(L"\r\naddnode: 9 1\r\n}\r\n", false);
    kBinary.insert(kBinary.end(), kEnd.begin(), kEnd.end());
    EXPECT_TRUE(fuzztest::FuzzBlockText(6001, {fuzztest::Written(kChannel), kBinary}, {L"addnode: ", L"addbnodes: "},
                                        3000, [] { return std::make_unique<TChannelList<float, 4>>(); }));
    // Four-value text is loaded into a three-value list, so each key line has one number more than
    // the list has fields.
    EXPECT_TRUE(fuzztest::FuzzBlockText(6002, {fuzztest::Written(kChannel)}, {L"addnode: "}, 1000,
                                        [] { return std::make_unique<TChannelList<float, 3>>(); }));
}
