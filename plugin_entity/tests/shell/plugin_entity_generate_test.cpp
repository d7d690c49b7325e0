// Entity graphs filled from animated objects, attachment files and the
// track view's animation.
#include "plugin_entity_test_support.h"

#include "core_gui_sequencer.h"
#include "core_system_channelset.h"

using namespace entitytest;

namespace
{
// Position, right, up and front of an entity's space. The same names serve as graph arguments and
// as animation line names.
const wchar_t* const kSpace[12] = {L"vs_position_x", L"vs_position_y", L"vs_position_z", L"vs_right_x",
                                   L"vs_right_y",    L"vs_right_z",    L"vs_up_x",       L"vs_up_y",
                                   L"vs_up_z",       L"vs_front_x",    L"vs_front_y",    L"vs_front_z"};

// The design graph: the root and entities named as given.
void ShowEntities(CPluginSystem* s, std::initializer_list<const wchar_t*> kNames)
{
    Graph g;
    const unsigned long r = AddNode(g, L"Scene Root");
    for (const wchar_t* lpName : kNames)
    {
        const unsigned long e = AddNode(g, L"Entity", r);
        SetText(g, e, L"nodename", lpName);
        // Every component starts at 7, a value that no key in these tests uses, so a 7 read later
        // means that the argument was left alone.
        for (const wchar_t* a : kSpace)
            SetFloat(g, e, a, 7.0f);
    }
    ShowGraph(s->GetEntityDesign()->GetNodeWorkspace(), g);
}

// An ".attachment" file of (parent, entity) pairs; a null text leaves that argument out.
std::wstring AttachmentFile(const wchar_t* lpName, std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> k)
{
    Graph g;
    const unsigned long c = AddNode(g, L"Category");
    for (const auto& p : k)
    {
        const unsigned long a = AddNode(g, L"Attachment", c);
        // The argument is not created at all for a null text, which differs from an argument that
        // holds an empty string.
        if (p.first)
            SetText(g, a, L"parent", p.first);
        if (p.second)
            SetText(g, a, L"entity", p.second);
    }
    const std::wstring kPath = Scratch(lpName);
    g.SaveToFile(kPath.c_str());
    return kPath;
}

// The animated object's graph: one "Attachment" per file (null: no argument).
void ShowAnimatedObject(CPluginSystem* s, std::initializer_list<const wchar_t*> kFiles)
{
    Graph g;
    for (const wchar_t* lpFile : kFiles)
    {
        const unsigned long a = AddNode(g, L"Attachment");
        if (lpFile)
            SetText(g, a, L"attachment", lpFile);
    }
    ShowGraph(s->GetAnimatedObject()->GetNodeWorkspace(), g);
}

unsigned long Composites(CPluginSystem* s) { return CountNodes(s->GetEntityDesign()->GetGraph(), L"Composite Object"); }

void AddKey(CSys_ChannelSetData* d, unsigned long g, unsigned long l, float t, float v)
{
    // Only the fourth component carries the value. The others are -1, so code that reads the wrong
    // one produces a visibly wrong position.
    TChannelList<float, 4>::SData* k = d->GetLine(g, l)->kChannel.Add();
    k->fTime = t;
    k->fValue[0] = k->fValue[1] = k->fValue[2] = -1.0f;
    k->fValue[3] = v;
}
} // namespace

TEST(EntityGenerate, BodyPresetsAndAnimatedObjects)
{
    CBooted s;
    const std::wstring kHand = AttachmentFile(L"hand.attachment", {{L"hand", L"entities\\x.entity"}});
    const struct
    {
        // With presets 0 and 3 all three entities get a composite. With 2 and 5 the body parts
        // find nothing and only the file's "hand" counts, as it does when the body is not asked
        // for.
        unsigned long dwPreset;
        int bWithBody;
        unsigned long dwComposites;
    } kCases[] = {{0, 1, 3}, {3, 1, 3}, {2, 1, 1}, {5, 1, 1}, {0, 0, 1}};
    // Both graphs are filled again in each round, since generating adds nodes and the composites
    // of one case would count in the next.
    for (const auto& c : kCases)
    {
        // "pelvis" and "eye_l" are body parts (body and head folder); "hand" is the file's.
        ShowEntities(s.Get(), {L"pelvis", L"eye_l", L"hand"});
        ShowAnimatedObject(s.Get(), {kHand.c_str()});
        s->dwBodyPreset = c.dwPreset;
        EXPECT_EQ(s->GenerateEntityGraphFromAnimatedObject(c.bWithBody), Res_Ok);
        EXPECT_EQ(Composites(s.Get()), c.dwComposites) << "preset " << c.dwPreset << " body " << c.bWithBody;
    }
    // The female head folder holds the eyes of preset 0.
    ShowEntities(s.Get(), {L"eye_l"});
    // No attachment files this time, so the composite found below can only come from the body
    // preset.
    ShowAnimatedObject(s.Get(), {});
    s->dwBodyPreset = 0;
    s->GenerateEntityGraphFromAnimatedObject(1);
    Graph* g = s->GetEntityDesign()->GetGraph();
    const unsigned long c = g->GetFirstNamedNode(L"Composite Object");
    // 0xFFFFFFFF is the index for "not found"; going on with it would read a node that does not
    // exist.
    ASSERT_NE(c, 0xFFFFFFFFu);
    EXPECT_EQ(std::wstring(GetText(g, c, L"compositefile")), L"entities\\kyr\\characters\\human\\female\\head\\eye_l.entity");
}

TEST(EntityGenerate, UnreadableAndIncompleteAttachmentsAreSkipped)
{
    CBooted s;
    // The first and fourth entries are complete, the second lacks its parent and the third its
    // entity. Two entries name the same parent, and both count.
    const std::wstring kMixed = AttachmentFile(
        L"mixed.attachment", {{L"hand", L"entities\\a.entity"}, {nullptr, L"entities\\b.entity"}, {L"hand", nullptr},
                              {L"hand", L"entities\\c.entity"}});
    ShowEntities(s.Get(), {L"hand"});
    EXPECT_EQ(s->GenerateEntityGraphFromAttachmentFile(Scratch(L"missing.attachment").c_str()), Res_Error);
    EXPECT_EQ(Composites(s.Get()), 0u);
    EXPECT_EQ(s->GenerateEntityGraphFromAttachmentFile(kMixed.c_str()), Res_Ok);
    EXPECT_EQ(Composites(s.Get()), 2u) << "only the nodes with parent and entity";
    // A fresh graph, so the two composites from the direct call are not counted again.
    ShowEntities(s.Get(), {L"hand"});
    ShowAnimatedObject(s.Get(), {Scratch(L"missing.attachment").c_str(), nullptr, kMixed.c_str()});
    // Preset 2 gave no body parts in the cases above, which leaves the attachment files as the
    // only source.
    s->dwBodyPreset = 2;
    EXPECT_EQ(s->GenerateEntityGraphFromAnimatedObject(1), Res_Ok);
    EXPECT_EQ(Composites(s.Get()), 2u) << "the unreadable file is passed over, the next one read";
}

TEST(EntityGenerate, PositionsFromTheAnimation)
{
    CBooted s;
    ShowEntities(s.Get(), {L"arm", L"leg"});
    CGui_Sequencer* q = s->GetTrackView()->GetSequencer();
    ASSERT_NE(q, nullptr);
    CSys_ChannelSetData* d = q->GetSetData();
    ASSERT_NE(d, nullptr);
    // A first "arm" track that the last one of that name overrides.
    const unsigned long g0 = q->CreateGroup(L"arm", L"", 0, 0, 0);
    // The value 100 would show up as the arm's x if the first group were used instead of the last.
    AddKey(d, g0, q->CreateLine(g0, L"vs_position_x", 1, 0), 0.0f, 100.0f);
    const unsigned long g = q->CreateGroup(L"arm", L"", 0, 0, 0);
    const unsigned long x = q->CreateLine(g, L"vs_position_x", 1, 0);
    // Between the keys the value is linear: at time 2, halfway from 1 to 3, it is 20. Outside them
    // the nearest key holds, so time 0 gives 10 and time 5 gives 30.
    AddKey(d, g, x, 1.0f, 10.0f);
    AddKey(d, g, x, 3.0f, 30.0f);
    q->CreateLine(g, L"vs_position_y", 1, 0); // no keys
    const unsigned long r0 = q->CreateLine(g, L"vs_right_x", 1, 0);
    AddKey(d, g, r0, 0.0f, 5.0f);
    // For lines the rule is the reverse of that for groups: the first line of a name counts, so 5
    // is expected and not 6.
    const unsigned long r1 = q->CreateLine(g, L"vs_right_x", 1, 0);
    AddKey(d, g, r1, 0.0f, 6.0f);
    // The eight remaining components get a line with a single key, which holds at every time.
    // "vs_up_y" gets no line at all, unlike "vs_position_y", whose line is empty.
    for (const wchar_t* a : kSpace)
        if (std::wstring(a) != L"vs_position_x" && std::wstring(a) != L"vs_position_y" &&
            std::wstring(a) != L"vs_right_x" && std::wstring(a) != L"vs_up_y")
            AddKey(d, g, q->CreateLine(g, a, 1, 0), 0.0f, 0.5f);
    Graph* lpGraph = s->GetEntityDesign()->GetGraph();
    // Nodes are numbered as they were added: the root is 0, then the entities in the order of the
    // list.
    const unsigned long dwArm = 1, dwLeg = 2;
    const struct
    {
        float t;
        float fX;
    } kTimes[] = {{2.0f, 20.0f}, {0.0f, 10.0f}, {5.0f, 30.0f}};
    // The graph is not reset between times, so the arguments expected to stay at 7 must survive
    // all three runs. The second time jumps backwards, which shows that the result depends on the
    // current time alone.
    for (const auto& k : kTimes)
    {
        s->GetLevel()->SetTickCount(k.t);
        s->GenerateEntityPositionsFromCurrentAnimation();
        EXPECT_NEAR(GetFloat(lpGraph, dwArm, L"vs_position_x"), k.fX, 1e-4f) << "t " << k.t;
        EXPECT_EQ(GetFloat(lpGraph, dwArm, L"vs_position_y"), 7.0f) << "a line without keys keeps its argument";
        EXPECT_EQ(GetFloat(lpGraph, dwArm, L"vs_right_x"), 5.0f) << "the first line of a name";
        EXPECT_EQ(GetFloat(lpGraph, dwArm, L"vs_up_y"), 7.0f) << "no line: kept";
        EXPECT_EQ(GetFloat(lpGraph, dwArm, L"vs_front_z"), 0.5f);
        EXPECT_EQ(GetFloat(lpGraph, dwLeg, L"vs_position_x"), 7.0f) << "no track: kept";
    }
}
