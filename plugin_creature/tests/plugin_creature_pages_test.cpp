// The graph pages: a change rebuilds only its page's tree, dropped files by
// page and extension, the icons design nodes show, and a seeded fuzz of
// creature files through the designer's own load path.
#include "plugin_creature_test_support.h"

#include "core_gui_window.h"

#include <random>
#include <string>

using namespace creaturetest;

namespace
{
// The graph's not-found index 0xFFFFFFFF becomes nullptr, so a test can assert on the node before
// using it. The workspace itself is dereferenced at once and must exist.
CPluginSystem::GraphNode* FirstNamed(CGui_NodeWorkspace* w, const wchar_t* lpName)
{
    Graph* g = w->GetGraph();
    const unsigned long i = g->GetFirstNamedNode(lpName);
    return i == 0xFFFFFFFF ? nullptr : g->GetNode(i);
}

// The message goes to the window that holds the page's workspace. SendMessageW returns only after
// the handler has run, so a test can check the effects on the next line. A page without a
// workspace gives 0, which looks the same as a handler that answered 0.
LRESULT Send(CPluginSystem* s, unsigned long dwPage, unsigned int uMessage, WPARAM w, LPARAM l)
{
    CGui_Window* lpPage = s->GetWorkspace(dwPage) ? s->GetWorkspace(dwPage)->GetParent() : nullptr;
    return lpPage ? SendMessageW(lpPage->GetHwnd(), uMessage, w, l) : 0;
}

// Cuts each wide character down to a char, which is enough for the ASCII paths printed in failure
// messages.
std::string Narrow(const std::wstring& k) { return std::string(k.begin(), k.end()); }
} // namespace

TEST(CreaturePages, AChangeRebuildsOnlyItsPagesTree)
{
    CBooted s;
    ASSERT_EQ(s->LoadCreatureFile(SampleCreature, 0), Res_Ok);
    CDataBase_Creature* c = s->GetCreature();
    const unsigned long dwAnimations = c->GetNumAnimations(), dwParts = c->GetNumDetachableParts();
    ASSERT_GT(dwAnimations, 0u);
    // The design page: the skin colour follows, the other trees stay.
    CPluginSystem::GraphNode* lpSkin = FirstNamed(s->GetWorkspace(CPluginSystem::Page_Design), L"Render Skin");
    ASSERT_NE(lpSkin, nullptr);
    lpSkin->GetDataByName(L"r", 0)->SetInt(255);
    // Renaming the root leaves a pending edit on a page that gets no message yet. Had the design
    // message rebuilt this tree as well, the animation count would drop to 0, as it does further
    // down once the animation page gets its own message.
    FirstNamed(s->GetWorkspace(CPluginSystem::Page_AnimTree), L"Creature Animations")->GetName()->Write(L"x");
    Send(s.Get(), CPluginSystem::Page_Design, GWM_Changed, CPluginSystem::Control_Workspace, 0);
    EXPECT_EQ(static_cast<const CDataBase_Creature*>(c)->GetCreatureData().kHeadColor.GetDwordR(), 255u);
    EXPECT_EQ(c->GetNumAnimations(), dwAnimations) << "the animation tree was not rebuilt";
    // The animation page rebuilds its own tree (now without a root node).
    Send(s.Get(), CPluginSystem::Page_AnimTree, GWM_Changed, CPluginSystem::Control_Workspace, 0);
    EXPECT_EQ(c->GetNumAnimations(), 0u);
    // The logic page rebuilds nothing; the destruction page its own tree.
    CPluginSystem::GraphNode* lpPart =
        FirstNamed(s->GetWorkspace(CPluginSystem::Page_DestructionTree), L"Detachable Part");
    ASSERT_NE(lpPart, nullptr);
    lpPart->GetDataByName(L"entity", 0)->SetString(L"entities\\gem.entity");
    // Reads the built creature and not the graph, so it turns true only after the destruction tree
    // has been rebuilt from the edited node.
    auto HasGem = [&]() {
        for (unsigned long i = 0; i < c->GetNumDetachableParts(); ++i)
            if (std::wcscmp(c->GetDetachablePart(i)->kEntityFile.Get(), L"entities\\gem.entity") == 0)
                return true;
        return false;
    };
    // Sent while the entity edit is still pending: a logic page that rebuilt the destruction tree
    // would make HasGem true here.
    Send(s.Get(), CPluginSystem::Page_Logic, GWM_Changed, CPluginSystem::Control_Workspace, 0);
    EXPECT_FALSE(HasGem());
    EXPECT_EQ(c->GetNumDetachableParts(), dwParts);
    Send(s.Get(), CPluginSystem::Page_DestructionTree, GWM_Changed, CPluginSystem::Control_Workspace, 0);
    EXPECT_TRUE(HasGem());
}

TEST(CreaturePages, DroppedFilesByPageAndExtension)
{
    // The same extension can act on one page and do nothing on another, as .wav does. The
    // upper-case rows expect Drop_None, so matching is case-sensitive. In the last row the dot
    // belongs to the folder name, so the file has no extension although the path ends in "wav".
    const struct
    {
        unsigned long dwPage;
        const wchar_t* lpPath;
        unsigned long dwAction;
    } kCases[] = {
        {CPluginSystem::Page_Design, L"a\\b.creature", CPluginSystem::Drop_Creature},
        {CPluginSystem::Page_Design, L"a\\b.CREATURE", CPluginSystem::Drop_None},
        {CPluginSystem::Page_Design, L"a\\b.wav", CPluginSystem::Drop_None},
        {CPluginSystem::Page_AnimTree, L"a\\b.wav", CPluginSystem::Drop_Sound},
        {CPluginSystem::Page_AnimTree, L"a\\b.WAV", CPluginSystem::Drop_None},
        {CPluginSystem::Page_AnimTree, L"a\\b.animation", CPluginSystem::Drop_Animation},
        {CPluginSystem::Page_AnimTree, L"a\\b.creature", CPluginSystem::Drop_Creature},
        {CPluginSystem::Page_DestructionTree, L"a\\b.entity", CPluginSystem::Drop_Entity},
        {CPluginSystem::Page_DestructionTree, L"a\\b.wav", CPluginSystem::Drop_None},
        {CPluginSystem::Page_Logic, L"a\\b.creature", CPluginSystem::Drop_None},
        {CPluginSystem::Page_AnimTree, L"a.b\\wav", CPluginSystem::Drop_None},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(CPluginSystem::GetDropAction(c.dwPage, c.lpPath), c.dwAction)
            << c.dwPage << " " << Narrow(c.lpPath);

    CBooted s;
    Graph* g = s->GetWorkspace(CPluginSystem::Page_AnimTree)->GetGraph();
    const std::wstring kRun = RunFolder();
    // The test owns the drop handle and frees it after the synchronous send, so the handler has to
    // take what it needs from it before it returns.
    auto Drop = [&](unsigned long dwPage, const std::vector<std::wstring>& kFiles) {
        HGLOBAL h = guitest::MakeDrop(kFiles);
        Send(s.Get(), dwPage, GWM_Dropped, CPluginSystem::Control_Workspace, reinterpret_cast<LPARAM>(h));
        GlobalFree(h);
    };
    Drop(CPluginSystem::Page_AnimTree, {kRun + L"\\sounds\\entities\\hum.wav"});
    ASSERT_EQ(CountNodes(g, L"Sound"), 1u);
    const unsigned long i = g->GetFirstNamedNode(L"Sound");
    // The dropped path is absolute, but the node has to hold it relative to the run folder.
    EXPECT_STREQ(g->GetNode(i)->GetDataByName(L"sound", 0)->GetString(), L"sounds\\entities\\hum.wav");
    Drop(CPluginSystem::Page_AnimTree, {kRun + L"\\animations\\sample.animation", kRun + L"\\x.wav"});
    EXPECT_EQ(CountNodes(g, L"Animation"), 1u) << "the first of two files";
    EXPECT_EQ(CountNodes(g, L"Sound"), 1u);
    // Four drops that must leave the graph alone: no file, a file outside the run folder, a name
    // of 5004 characters (far beyond the 260 of MAX_PATH) and a folder without an extension.
    Drop(CPluginSystem::Page_AnimTree, {});
    Drop(CPluginSystem::Page_AnimTree, {L"C:\\elsewhere\\outside.wav"});
    Drop(CPluginSystem::Page_AnimTree, {std::wstring(5000, L'a') + L".wav"});
    Drop(CPluginSystem::Page_AnimTree, {kRun + L"\\sounds"});
    EXPECT_EQ(CountNodes(g, L"Sound"), 1u) << "none, outside, long and a folder add nothing";
    Drop(CPluginSystem::Page_DestructionTree, {kRun + L"\\entities\\prop.entity"});
    EXPECT_EQ(CountNodes(s->GetWorkspace(CPluginSystem::Page_DestructionTree)->GetGraph(), L"Entity"), 1u);
    Drop(CPluginSystem::Page_Design, {kRun + L"\\" + SampleCreature});
    EXPECT_STREQ(s->GetCreaturePath(), SampleCreature);
    // The fixed seed makes the random names repeatable. Each has 0 to 39 characters from space
    // (32) to 'y' (121), which takes in dots, colons, quotes and backslashes; with length 0 the
    // run folder and its backslash remain. Nothing is expected of the results, the handler only
    // has to survive them.
    std::mt19937 rng(130);
    for (int k = 0; k < 200; ++k)
    {
        std::wstring kName = kRun + L"\\";
        for (int n = static_cast<int>(rng() % 40); n > 0; --n)
            kName += static_cast<wchar_t>(L' ' + rng() % 90);
        Drop(static_cast<unsigned long>(rng() % 4), {kName});
    }
}

TEST(CreaturePages, IconsOfDesignNodes)
{
    CBooted s;
    Graph g;
    // The nodes go into a local graph and not into a page, so the icon has to come from the node's
    // name and arguments alone.
    auto Node = [&](const wchar_t* lpName, const wchar_t* lpArgument, int iValue) {
        CPluginSystem::GraphNode* n = g.Add();
        n->GetName()->Write(L"%s", lpName);
        n->GetDataByName(lpArgument, 1)->SetInt(iValue);
        return n;
    };
    // The last accepted icon is 1023; 1024 and -1 both give -1. The "Name" node carries a valid
    // effect_icon of 5 and still gives -1, because the node's name decides whether the argument
    // counts.
    EXPECT_EQ(s->GetNodeIcon(Node(L"Creature Effects", L"effect_icon", 70)), 70);
    EXPECT_EQ(s->GetNodeIcon(Node(L"Special Attack", L"attack_icon", 1023)), 1023);
    EXPECT_EQ(s->GetNodeIcon(Node(L"Special Attack", L"attack_icon", 1024)), -1);
    EXPECT_EQ(s->GetNodeIcon(Node(L"Creature Effects", L"effect_icon", -1)), -1);
    EXPECT_EQ(s->GetNodeIcon(Node(L"Name", L"effect_icon", 5)), -1);
    CPluginSystem::GraphNode* lpItem = Node(L"Item", L"type", 37);
    lpItem->GetDataByName(L"variation", 1)->SetInt(0);
    EXPECT_EQ(s->GetNodeIcon(lpItem), -1) << "type 37";
    lpItem->GetDataByName(L"type", 0)->SetInt(0);
    lpItem->GetDataByName(L"variation", 0)->SetInt(100000);
    EXPECT_EQ(s->GetNodeIcon(lpItem), -1) << "a variation past the end";
    // Without a basic item that has a variation there is nothing to compare, and this part is
    // passed over.
    if (s->GetRules()->GetBasicItemTemplate().GetNumItems() > 0 &&
        s->GetRules()->GetBasicItemTemplate().Get(0)->GetNumVariations() > 0)
    {
        lpItem->GetDataByName(L"variation", 0)->SetInt(0);
        const unsigned short w = s->GetRules()->GetBasicItemTemplate().Get(0)->GetVariation(0)->wIcon;
        // The expected value follows the same limit as the direct icons: a wIcon of 12 gives 12,
        // while 1024 or 0xFFFF gives -1.
        EXPECT_EQ(s->GetNodeIcon(lpItem), w == 0xFFFF || w >= 1024 ? -1 : static_cast<int>(w));
    }
}

TEST(CreaturePages, TheIconMenuStaysShutWithoutTheAtlas)
{
    CBooted s;
    // The skip leaves the test body, so the menu is not opened when the atlas is there.
    if (s->GetMenuIcons()->GetWidth() >= 64)
        GTEST_SKIP() << "the item atlas is present";
    EXPECT_EQ(s->OpenIconMenu(Host()->lpToolPage, L"CREATURE EFFECTS ICONS MENU"), -1);
}

TEST(CreatureFuzz, MutatedCreatureFilesLoadWithoutHarm)
{
    const std::vector<unsigned char> kSample = ReadBytes(SampleCreature);
    ASSERT_GT(kSample.size(), 2u);
    // The text starts after the two bytes of the byte-order mark. The size check above keeps the
    // subtraction from wrapping, and the division drops an odd last byte.
    const std::wstring kText(reinterpret_cast<const wchar_t*>(kSample.data() + 2), (kSample.size() - 2) / 2);
    // Section heads, braces and node names break the nesting when inserted at random places. The
    // links and counts aim at indices that are negative or too large, and 99999999999 does not fit
    // in 32 bits.
    const wchar_t* const kPieces[] = {L"adddesign:", L"addlogic:", L"addanimtree:", L"adddestructiontree:",
                                      L"addgraph:", L"{", L"}", L"\r\n", L"addnode:", L"addlink: 99 0",
                                      L"addlink: -5 3", L"Animation", L"Sound2", L"Creature", L"Item",
                                      L"Special Attack", L"Render Skin", L"Detachable Part", L"settype: int",
                                      L"setdata: 99999999999", L"arguments: 100000"};
    const std::wstring kMutant = Scratch(L"fuzz.creature");
    CBooted s;
    std::mt19937 rng(20261219);
    for (int it = 0; it < 120; ++it)
    {
        // Each round starts from the unchanged sample, so damage does not add up beyond the one to
        // six mutations of that round.
        std::wstring t = kText;
        for (int m = 1 + static_cast<int>(rng() % 6); m > 0; --m)
        {
            // An empty text must not reach the modulo; position 0 is still valid for erase and
            // insert then.
            const size_t p = t.empty() ? 0 : rng() % t.size();
            switch (rng() % 4)
            {
                case 0: t.erase(p, 1 + rng() % 200); break;
                case 1: t.insert(p, kPieces[rng() % (sizeof(kPieces) / sizeof(kPieces[0]))]); break;
                case 2:
                    if (!t.empty())
                        t[p] = static_cast<wchar_t>(rng() % 128);
                    break;
                // Copies up to 399 characters of the text to another place. The start may equal
                // the size, which substr accepts and answers with an empty string, and the + 1
                // keeps the modulo from being zero.
                default: t.insert(p, t.substr(rng() % (t.size() + 1), rng() % 400)); break;
            }
        }
        plugintest::WriteWideFile(kMutant, t);
        // The result is ignored, since a mutant may load or be refused. The file is written before
        // the load, so after a crash it still holds the mutant that caused it.
        s->LoadCreatureFile(kMutant.c_str(), 0);
        if (it % 10 == 0)
            s.Frame();
    }
    // The same system took all 120 mutants, so this also shows that none of them left it in a
    // state that blocks a good file.
    ASSERT_EQ(s->LoadCreatureFile(SampleCreature, 0), Res_Ok);
    EXPECT_GT(s->GetCreature()->GetNumAnimations(), 0u) << "a good file still loads";
    s.Frame();
}
