// Bad input of the panels, bounded and seeded: damaged entity, attachment
// and animated-object files loaded into each panel (each load rebuilding
// the preview), damaged animations in the track view followed by a track
// change, and drops of random names, long paths, folders and no files.
// Then the entity templates against the engine's loader.
#include "plugin_entity_panels_test_support.h"

#include "plugin_entity_dialogs_attachments.h"
#include "plugin_entity_dialogs_design.h"
#include "plugin_entity_dialogs_trackview.h"

#include "core_animation_set.h"
#include "core_gui_nodeworkspace.h"
#include "core_gui_sequencer.h"

#include <random>

using namespace entitytest;

namespace
{
// Each loop has its own generator with a fixed seed, so the same build repeats the same inputs and
// a failing round comes back. Raising the number keeps the earlier rounds and adds new ones after
// them.
const int Rounds = 40;

// The file's text with a few seeded changes: pieces of the graph syntax
// put in, characters changed, cut or dropped.
std::string Damaged(std::string k, std::mt19937& r)
{
    // Mostly valid syntax with values out of bounds: links to nodes that a small graph does not
    // have, an argument count of 100000, and 1e39, which is beyond the largest float of about
    // 3.4e38.
    static const char* const kPieces[] = {"{", "}", "addnode:\r\n", "addlink: 99 0\r\n", "addlink: 4000000000 7\r\n",
                                          "addnodedata:\r\n{\r\n", "settype: float\r\n", "setdata: 1e39\r\n",
                                          "arguments: 100000\r\n", "name: Scene Root\r\n", "\0"};
    // The text must never be empty at the top of the loop, because the position is taken modulo
    // its size and a size of 0 would divide by zero.
    if (k.empty())
        k = "{";
    // r() % 6 is 0 to 5, so each text gets 1 to 6 changes.
    const int n = 1 + static_cast<int>(r() % 6);
    for (int i = 0; i < n; ++i)
    {
        const size_t at = r() % k.size();
        switch (r() % 5)
        {
            case 0: k.insert(at, kPieces[r() % (sizeof(kPieces) / sizeof(kPieces[0]))]); break;
            case 1: k[at] = static_cast<char>(r()); break;
            // Takes out 1 to 40 characters; erase stops at the end of the text by itself.
            case 2: k.erase(at, 1 + r() % 40); break;
            case 3: k.resize(at); break;
            // Copies up to 80 characters of the text to another place, which can repeat or nest
            // parts of blocks.
            default: k.insert(at, k.substr(r() % k.size(), 1 + r() % 80)); break;
        }
        // Cutting at position 0 or erasing a short text leaves nothing, and the next pass needs at
        // least one character.
        if (k.empty())
            k = "}";
    }
    return k;
}

// Building the string from a range keeps zero bytes, which a conversion from a C string would stop
// at.
std::string Bytes(const std::wstring& kPath)
{
    const std::vector<unsigned char> b = plugintest::ReadBytes(kPath);
    return std::string(b.begin(), b.end());
}

void Write(const std::wstring& kPath, const std::string& k)
{
    plugintest::WriteBytes(kPath, std::vector<unsigned char>(k.begin(), k.end()));
}

// One panel serves all rounds, so each damaged file is loaded over whatever the last one left. The
// load must report Res_Ok however bad the file is; fAfter then gets the whole fixture to rebuild
// the preview. A failed ASSERT leaves only this function, and the calling test goes on.
template <class TPanel, class F> void FuzzLoads(const wchar_t* lpSample, const wchar_t* lpScratch, unsigned uSeed, F fAfter)
{
    TPanelOnWindow<TPanel> p;
    std::mt19937 r(uSeed);
    const std::string kSample = Bytes(lpSample);
    ASSERT_FALSE(kSample.empty()) << lpSample;
    const std::wstring kPath = Scratch(lpScratch);
    for (int i = 0; i < Rounds; ++i)
    {
        Write(kPath, Damaged(kSample, r));
        EXPECT_EQ(p.kPanel.LoadFromFile(kPath.c_str()), Res_Ok);
        fAfter(p);
    }
}
} // namespace

TEST(EntityPanelsFuzz, DamagedGraphFilesLoadWithoutHarm)
{
    FuzzLoads<CDialog_EntityDesign>(L"entities\\prop.entity", L"fuzz.entity", 133, [](auto& p) {
        const Result r = p.kPanel.CreateLevel();
        // Some damage still leaves a graph that builds, so success is not demanded either way. The
        // rule is that a failed build must not leave the entity of an earlier round in the
        // preview.
        if (r != Res_Ok)
            EXPECT_EQ(p.s->GetLevel()->GetEntity(), nullptr) << "nothing built leaves an empty preview";
    });
    // The capture starts after the loop, so the logged failure comes from the empty graph below
    // and not from a damaged file.
    guitest::CLogCapture kLog(L"tests\\plugin_entity_fuzz_log.html");
    TPanelOnWindow<CDialog_EntityDesign> d;
    Write(Scratch(L"empty.entity"), "{\r\n}\r\n");
    d.kPanel.LoadFromFile(Scratch(L"empty.entity").c_str());
    EXPECT_EQ(d.kPanel.CreateLevel(), Res_Error);
    EXPECT_EQ(d.s->GetLevel()->GetEntity(), nullptr);
    EXPECT_TRUE(kLog.Contains(L"failed to create graphed entity"));

    // Serves both attachment panels, so it offers the graph to both calls, the single attachment
    // and the list. The update starts from the design panel's graph, and EndEntityUpdate gets the
    // entity that BeginEntityUpdate returned; when that is null there is nothing to end.
    auto Rebuild = [](auto& p) {
        CLevel* l = p.s->GetLevel();
        if (CLevel::EntityNode* e = l->BeginEntityUpdate(p.s->GetEntityDesign()->GetGraph()))
        {
            l->AddAttachmentFromGraph(p.kPanel.GetNodeWorkspaceGraph());
            l->AddAttachmentsFromGraph(p.kPanel.GetNodeWorkspaceGraph());
            l->EndEntityUpdate(e);
        }
    };
    FuzzLoads<CDialog_Attachments>(L"entities\\prop.attachment", L"fuzz.attachment", 134, Rebuild);
    FuzzLoads<CDialog_AnimatedObject>(L"entities\\prop.animatedentity", L"fuzz.animatedentity", 135, Rebuild);
}

TEST(EntityPanelsFuzz, DamagedAnimationsInTheTrackView)
{
    TPanelOnWindow<CDialog_TrackView> t;
    CGui_Sequencer* q = t.kPanel.GetSequencer();
    ASSERT_NE(q, nullptr);
    CEngine_AnimationSetRef hSet;
    Host()->kAnimation.GetAnimationManager()->CreateResource(hSet, L"animations\\sequencer_sample.animation", 0, 3);
    ASSERT_TRUE(hSet.IsValid());
    // The level needs an animation before the loop, which reads the groups through GetAnimation()
    // after each change.
    t.s->GetLevel()->GetAnimation() = hSet;
    std::mt19937 r(136);
    const std::string kSample = Bytes(L"animations\\sequencer_sample.animation");
    ASSERT_FALSE(kSample.empty());
    const std::wstring kPath = Scratch(L"fuzz.animation");
    for (int i = 0; i < Rounds; ++i)
    {
        Write(kPath, Damaged(kSample, r));
        // The result is ignored because a damaged file may be refused. The track change is sent
        // either way, with whatever the sequencer then holds.
        q->LoadFromFile(kPath.c_str(), nullptr);
        t.Send(GWM_Changed, 0, 0);
        // The level's set may hold fewer groups than the sequencer but never more, which would
        // point to groups left from an earlier round.
        EXPECT_LE(t.s->GetLevel()->GetAnimation()->GetGroups()->GetNumItems(), q->GetNumGroups());
        t.kPanel.MoveTime(0.016f);
    }
}

TEST(EntityPanelsFuzz, DropsOfAnyNames)
{
    TPanelOnWindow<CDialog_AnimatedObject> o;
    TPanelOnWindow<CDialog_EntityDesign> d;
    std::mt19937 r(137);
    // Fixed cases first: no file, an overlong path, a folder, an empty name and a bare extension.
    std::vector<std::vector<std::wstring>> kDrops = {{},
                                                     {InWorkingFolder(std::wstring(5000, L'x') + L".attachment")},
                                                     {InWorkingFolder(L"entities")},
                                                     {L""},
                                                     {L".attachment"}};
    for (int i = 0; i < Rounds; ++i)
    {
        std::wstring k;
        // The characters run from 1 to 0xD7FF: no zero that would end the name early, and none
        // from the surrogate range that starts at 0xD800. The length is 0 to 299, so a bare
        // extension can occur here too.
        for (size_t n = r() % 300; n > 0; --n)
            k += static_cast<wchar_t>(1 + r() % 0xD7FF);
        // Odd rounds get the attachment extension and even rounds the entity one, and both panels
        // receive every name.
        kDrops.push_back({k + (i % 2 ? L".attachment" : L".entity")});
    }
    for (const auto& k : kDrops)
    {
        o.Drop(k);
        // Nothing here answers a message box, so the design panel has to turn these names down
        // without asking.
        d.Drop(k);
    }
    EXPECT_EQ(o.kPanel.GetNodeWorkspaceGraph()->GetNumItems(), 0u);
    EXPECT_EQ(d.kPanel.GetNodeWorkspaceGraph()->GetNumItems(), 0u);
    EXPECT_TRUE(o.kParent.kTypes.empty());
}

TEST(EntityTemplates, EveryNodeKindOfTheLoaderBuilds)
{
    TPanelOnWindow<CDialog_EntityDesign> d;
    TPArray<CGui_Workspace2::CFragmentItem, 128>* t = d.kPanel.GetNodeWorkspace()->GetFragment();
    const wchar_t* const kKinds[] = {
        L"Scene Root", L"Entity", L"Entity, Angular", L"Composite Object", L"Area", L"Mesh", L"Instance Flags",
        L"Mesh Offset", L"Pivot", L"Pivot From Mesh Gizmo", L"Pivot From Mesh Axis", L"Physics Box",
        L"Physics Sphere", L"Physics Capsule", L"Physics Mesh", L"Additional Mesh Parameters", L"Color", L"Sound",
        L"Light", L"Effect", L"Lens Flare", L"Rendering Layer", L"Material Data", L"Spring System", L"Ray",
        L"Projector", L"Trail Caster"};
    // Templates 0 and 1 are used by index below, as the root and the entity of each test graph.
    ASSERT_GE(t->GetNumItems(), 2u);
    EXPECT_STREQ(t->Get(0)->kTitle.Get(), L"Scene Root") << "the hierarchy import relies on the order";
    EXPECT_STREQ(t->Get(1)->kTitle.Get(), L"Entity");
    for (const wchar_t* lpKind : kKinds)
    {
        unsigned long dwTemplate = 0xFFFFFFFF;
        for (unsigned long i = 0; i < t->GetNumItems(); ++i)
            if (std::wstring(t->Get(i)->kTitle.Get()) == lpKind)
                dwTemplate = i;
        // The name is narrowed character by character for the message, which loses nothing because
        // the kinds listed are plain ASCII.
        ASSERT_NE(dwTemplate, 0xFFFFFFFFu) << "no template for " << std::string(lpKind, lpKind + std::wcslen(lpKind));
        // Root, entity and the kind as the workspace makes them: the engine builds them.
        CGui_NodeWorkspace* w = d.kPanel.GetNodeWorkspace();
        w->Clear();
        // Root and entity are added only while the node count equals their index, so testing one
        // of them does not add it twice. For template 1 the counts run 0, 1, 2 and the third pass
        // is skipped; for template 5 the third pass adds it as node 2.
        for (unsigned long k : {0ul, 1ul, dwTemplate})
            if (k > 1 || w->GetGraph()->GetNumItems() == k)
                w->AddFragmentToNodeWorkspace(k, 10, 10);
        Graph* g = w->GetGraph();
        g->GetNode(1)->SetLink(0, 0, 0);
        // Node 2 exists only for templates above 1. A kind that comes without a link cannot have
        // link 0 set, so it gets a new link to the entity at node 1.
        if (dwTemplate > 1 && g->GetNode(2)->SetLink(0, 1, 0) != Res_Ok)
            g->GetNode(2)->AddLink(1, 0, 0);
        EXPECT_EQ(d.kPanel.CreateLevel(), Res_Ok) << std::string(lpKind, lpKind + std::wcslen(lpKind));
    }
    // The arguments the panel writes exist on its templates.
    const struct
    {
        unsigned long dwTemplate;
        const wchar_t* lpArgument;
    } kArguments[] = {{1, L"nodename"}, {1, L"vs_position_x"}, {1, L"vs_front_z"}};
    for (const auto& a : kArguments)
    {
        bool bFound = false;
        // One matching name among the template's arguments is enough, and their order does not
        // matter.
        for (unsigned long i = 0; i < t->Get(a.dwTemplate)->kArguments.GetNumItems(); ++i)
            bFound |= std::wstring(t->Get(a.dwTemplate)->kArguments[i]->GetName()) == a.lpArgument;
        EXPECT_TRUE(bFound);
    }
}
