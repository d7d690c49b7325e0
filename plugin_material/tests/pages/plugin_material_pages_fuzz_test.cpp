// Seeded, bounded fuzz of the pages' data files: the four syntax files
// loaded into a rich edit, the vegetation templates into a node workspace
// and the timeline templates into a sequencer, each from damaged copies of
// the shipped file, and the node editor's templates. Nothing may crash;
// the lists stay within the original's.
#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kyr_test_pluginfiles.h"
#include "plugin_material_test_support.h"

#include "core_gui_nodeworkspace.h"
#include "core_gui_richedit.h"
#include "core_gui_sequencer.h"
#include "core_gui_timeline.h"
#include "core_test_gui.h"

namespace
{
// With four syntax files, SyntaxFiles writes and loads 4 * 40 = 160 damaged copies. Each test
// seeds its own generator with a fixed number, so a failing round comes back on the next run.
const int Rounds = 40;

// A damaged copy: bytes overwritten, NULs and line ends put in, or cut.
std::vector<unsigned char> Damage(std::vector<unsigned char> k, std::mt19937& r)
{
    // An empty copy has no byte to pick, and `r() % k.size()` would divide by zero.
    if (k.empty())
        return k;
    // One draw picks a single kind of damage per call. The bytes are taken by value, so the
    // caller's copy stays whole, while the generator is taken by reference, so the next call goes
    // on in the same sequence.
    switch (r() % 4)
    {
        // The new size lies between 0 and size - 1, so at least one byte is lost and the file may
        // end up empty.
        case 0: k.resize(r() % k.size()); break;
        case 1:
            for (int i = 0, n = 1 + r() % 16; i < n; ++i)
                k[r() % k.size()] = static_cast<unsigned char>(r());
            break;
        case 2:
            for (int i = 0, n = 1 + r() % 8; i < n; ++i)
                k[r() % k.size()] = (r() & 1) ? 0 : '\n';
            break;
        default:
            // The literal has five characters before its terminator, so `% 5` reaches each of them
            // and never the NUL.
            for (int i = 0, n = 1 + r() % 8; i < n; ++i)
                k[r() % k.size()] = "{}:\t "[r() % 5];
            break;
    }
    return k;
}

class PagesFuzz : public ::testing::Test
{
protected:
    void SetUp() override { kHost.reset(new guitest::CHost(40, 40, 600, 400)); }
    // gtest also runs this after a failed ASSERT has left the test body, so the scratch file is
    // removed then too.
    void TearDown() override
    {
        DeleteFileW(kScratch.c_str());
        kHost.reset();
    }
    std::vector<unsigned char> Shipped(const wchar_t* lpName)
    {
        // The path is relative, so the tests depend on the working directory being the one that
        // holds "plugins".
        const std::vector<unsigned char> k = plugintest::ReadBytes(std::wstring(L"plugins\\plugin_material\\") + lpName);
        EXPECT_FALSE(k.empty()) << "the shipped file";
        return k;
    }
    std::unique_ptr<guitest::CHost> kHost;
    // The process id in the name keeps two test processes in one directory from overwriting each
    // other's copy.
    const std::wstring kScratch = L"pm_pages_fuzz_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
};

TEST_F(PagesFuzz, SyntaxFiles)
{
    CGui_RichEdit* e = kHost->lpWindow->AddRichEdit(1, 0x100F801, 2);
    ASSERT_TRUE(e && e->GetEditorHwnd());
    std::mt19937 r(0x113A);
    for (const wchar_t* lpName : {L"hlsl_keywords.txt", L"hlsl_styling.txt", L"asm_keywords.txt", L"asm_styling.txt"})
    {
        const std::vector<unsigned char> kShipped = Shipped(lpName);
        for (int i = 0; i < Rounds; ++i)
        {
            plugintest::WriteBytes(kScratch, Damage(kShipped, r));
            // Both loaders get the same damaged bytes, so a keywords file is also read as a styles
            // file and the reverse. Each must answer Res_Ok, even for a copy cut to nothing.
            EXPECT_EQ(Res_Ok, e->LoadKeywordsFromFile(0, kScratch.c_str()));
            EXPECT_EQ(Res_Ok, e->LoadStylesFromFile(kScratch.c_str()));
        }
        // The first letter tells the asm files (lexer 7) from the hlsl ones (lexer 1). The text
        // goes in after the rounds, while the edit holds whatever the last copy left.
        e->SetLexer(lpName[0] == L'a' ? 7 : 1);
        e->InsertText(L"float4 mov c0\n");
    }
    EXPECT_NE(0xFFFFFFFFu, e->GetNumLines()) << "the edit still answers";
}

TEST_F(PagesFuzz, TemplateFiles)
{
    CGui_NodeWorkspace* w = kHost->lpWindow->AddNodeWorkspace(2, 0x100F801, 0);
    CGui_Sequencer* q = kHost->lpWindow->AddSequencer(3, 0x1000001, 0);
    ASSERT_TRUE(w && q && q->GetTimelineView());
    TPArray<CGui_Timeline::SGroupTemplate, 128>& kGroups = q->GetTimelineView()->GetGroupTemplates();
    // The undamaged files are loaded once first, because their counts are the upper bounds for the
    // rounds below.
    w->LoadInitDataFromFile(L"plugins\\plugin_material\\nwinitdata_vegetation.nwscript");
    q->LoadTimelineInitData(L"plugins\\plugin_material\\timelineinitdata.nwscript");
    const unsigned long dwFragments = w->GetFragment()->GetNumItems(), dwGroups = kGroups.GetNumItems();
    ASSERT_EQ(6u, dwFragments);
    ASSERT_EQ(1u, dwGroups);
    ASSERT_EQ(10u, kGroups[0]->kLines.GetNumItems());
    std::mt19937 r(0x113B);
    const std::vector<unsigned char> kVegetation = Shipped(L"nwinitdata_vegetation.nwscript");
    const std::vector<unsigned char> kTimeline = Shipped(L"timelineinitdata.nwscript");
    for (int i = 0; i < Rounds; ++i)
    {
        // The list is emptied so that the count after the load comes from this round's copy alone.
        w->GetFragment()->DeleteAll();
        plugintest::WriteBytes(kScratch, Damage(kVegetation, r));
        w->LoadInitDataFromFile(kScratch.c_str());
        EXPECT_LE(w->GetFragment()->GetNumItems(), dwFragments) << i;
        kGroups.DeleteAll();
        plugintest::WriteBytes(kScratch, Damage(kTimeline, r));
        q->LoadTimelineInitData(kScratch.c_str());
        EXPECT_LE(kGroups.GetNumItems(), dwGroups) << i;
    }
}

// The node editor's templates ("Texture", "Operator", "Output").
TEST_F(PagesFuzz, NodeEditorTemplates)
{
    CGui_NodeWorkspace* w = kHost->lpWindow->AddNodeWorkspace(2, 0x100F801, 0);
    ASSERT_TRUE(w);
    w->LoadInitDataFromFile(L"plugins\\plugin_material\\nwinitdata.nwscript");
    ASSERT_EQ(3u, w->GetFragment()->GetNumItems());
    std::mt19937 r(0x113C);
    const std::vector<unsigned char> kShipped = Shipped(L"nwinitdata.nwscript");
    for (int i = 0; i < Rounds; ++i)
    {
        plugintest::WriteBytes(kScratch, Damage(kShipped, r));
        // Nothing empties the list between these rounds, so the bound of 3 also fails if a load
        // adds to the templates of the one before.
        w->LoadInitDataFromFile(kScratch.c_str());
        EXPECT_LE(w->GetFragment()->GetNumItems(), 3u) << i;
        // No lower bound is checked above, so the list may be empty here and the call has to cope
        // with an index 0 that does not exist.
        w->AddFragmentToNodeWorkspace(0, 10, 10);
    }
}
} // namespace
