// Mutated control layout and window tree files: reading gives a layout (maybe
// empty) or a window tree (maybe empty), or nothing with a log line naming
// the file, never a crash or a hang; every layout's lists end, and every
// tree stays within the depth limit.
#include "core_ggui_renderer.h"

#include "core_ggui_system.h"
#include "core_test_fuzz_blocktext.h"
#include "core_test_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
// Returns the whole file, or an empty array when it cannot be loaded. The tests assert that their
// samples are not empty, so a missing sample fails instead of weakening the run.
fuzztest::Bytes ReadBytes(const wchar_t* lpPath)
{
    CFile_Parser kParser;
    if (kParser.Load(lpPath, 1) != Res_Ok)
        return fuzztest::Bytes();
    return fuzztest::Bytes(kParser.GetData(), kParser.GetData() + kParser.GetSize());
}

// Returns false only if the file cannot be opened. Empty input still leaves a file of length zero,
// which is a case worth reading; fwrite is skipped then because data() may be null.
bool WriteBytes(const wchar_t* lpPath, const fuzztest::Bytes& kBytes)
{
    FILE* f = _wfopen(lpPath, L"wb");
    if (!f)
        return false;
    if (!kBytes.empty())
        fwrite(kBytes.data(), 1, kBytes.size(), f);
    fclose(f);
    return true;
}

// Lists end within the node count a file can make.
bool ListsEnd(CG_ControlLayout* lpLayout)
{
    for (unsigned long s = 0; s < lpLayout->GetNumStreams(); ++s)
        for (unsigned long j = 0; j < CG_ControlLayoutStream::NumLists; ++j)
            if (lpLayout->GetStream(s)->CountNodes(j) > 100000)
                return false;
    return true;
}

// Counts levels including lpWindow itself: a window without children gives 1, a root with a child
// and a grandchild gives 3.
unsigned long Depth(CG_Window* lpWindow)
{
    unsigned long dwDeepest = 0;
    for (unsigned long i = 0; i < lpWindow->GetNumChildren(); ++i)
    {
        const unsigned long d = Depth(lpWindow->GetControlFromIndex(i));
        dwDeepest = d > dwDeepest ? d : dwDeepest;
    }
    return dwDeepest + 1;
}

// Fragments for the mutator: keywords and node names of the graph format, links with indices that
// are negative or far too large, integers at their limit, and a file that can be nested. They let
// mutated files get past the parser and reach the code that builds layouts and trees.
const std::vector<std::wstring> kGraphWords = {
    L"addnode:", L"addlink: 0 0", L"addlink: 1 0", L"addlink: -1 -1", L"addlink: 4000000000 0", L"addnodedata:",
    L"name: Control", L"name: State", L"name: Font", L"name: Bitmap: Icon", L"name: Bitmap: 2x2", L"name: Events",
    L"name: Mouse Events", L"name: PlaySound", L"name: Desktop", L"name: Button", L"name: Nested Control",
    L"name: Panel Window", L"name: Gizmo", L"name: Tooltip", L"settype: int", L"settype: char", L"settype: bool",
    L"setname: fontfile", L"setname: filename", L"setname: state", L"setdata: 2147483647", L"setdata: -1",
    L"setdata: gamedata\\kyr\\guiscripts\\test\\test_screen.guiscript"};
} // namespace

TEST(GuiRendererFuzz, MutatedLayoutFilesBuildLayoutsThatEnd)
{
    const wchar_t* const kSamples[] = {L"gamedata\\kyr\\guielements\\button\\static_button.guielement",
                                       L"gamedata\\kyr\\guielements\\checkbox\\checkbox_options.guielement",
                                       L"gamedata\\kyr\\guielements\\progress\\experience_progress_small.guielement"};
    // Real layouts as starting points, followed by a minimal graph with one empty node, so that
    // mutations also begin close to nothing.
    std::vector<fuzztest::Bytes> kSeeds;
    for (const wchar_t* lpSample : kSamples)
    {
        kSeeds.push_back(ReadBytes(lpSample));
        ASSERT_FALSE(kSeeds.back().empty()) << "sample missing";
    }
    kSeeds.push_back(fuzztest::EightBit(fuzztest::Wide(L"{\r\naddnode:\r\n{\r\n}\r\n}\r\n")));
    const wchar_t* const kPath = L"ggui_layout_fuzz.guielement";
    fuzztest::CMutator kMutator(2702, kSeeds, fuzztest::BlockFragments(kGraphWords));
    fuzztest::CBounds kBounds;
    logtest::CScratchLog kLog(L"ggui_layout_fuzz_log.htm");
    // Create is not called, so this renderer has no device, audio or window system. Layouts still
    // have to load, and RenderLayout has to return.
    CG_Renderer kRenderer;
    for (size_t i = 0; i < 1500; ++i)
    {
        ASSERT_TRUE(WriteBytes(kPath, kMutator.Next()));
        kBounds.Begin();
        CG_RendererLayoutHandle kHandle;
        // The path is the same in each round, so the 0x100 flag is essential: without it the tree
        // would hand back the layout of the first input and the later files would never be read. A
        // damaged file still counts as Res_Ok, with a layout that may be empty.
        ASSERT_EQ(kRenderer.CreateResource(kHandle, kPath, 0x100), Res_Ok) << "input " << i;
        ASSERT_TRUE(ListsEnd(kHandle.Get())) << "input " << i;
        TRectangle<float> kRect(0, 0, 100, 30);
        kRenderer.RenderLayout(kHandle, kRect, 1.0f, 0, L"text");
        if (!kBounds.End(i))
            break;
    }
    // With the file gone, the forced reload must fail to read it, and the log has to name the
    // path.
    DeleteFileW(kPath);
    CG_RendererLayoutHandle kHandle;
    kRenderer.CreateResource(kHandle, kPath, 0x100);
    EXPECT_NE(kLog.Text().find(kPath), std::wstring::npos) << "a file that cannot be read is named";
}

TEST(GuiRendererFuzz, MutatedWindowTreeFilesBuildBoundedTrees)
{
    const fuzztest::Bytes kScreen = ReadBytes(L"gamedata\\kyr\\guiscripts\\test\\test_screen.guiscript");
    const fuzztest::Bytes kPart = ReadBytes(L"gamedata\\kyr\\guiscripts\\test\\test_part.guiscript");
    ASSERT_FALSE(kScreen.empty());
    ASSERT_FALSE(kPart.empty());
    const wchar_t* const kPath = L"ggui_tree_fuzz.guiscript";
    std::vector<std::wstring> kWords = kGraphWords;
    kWords.push_back(L"setdata: ggui_tree_fuzz.guiscript"); // a file nesting itself
    // Both the screen and its part serve as seeds, with the self-nesting line added to the words
    // so that recursion through files is exercised.
    fuzztest::CMutator kMutator(2703, {kScreen, kPart}, fuzztest::BlockFragments(kWords));
    fuzztest::CBounds kBounds;
    logtest::CScratchLog kLog(L"ggui_tree_fuzz_log.htm");
    CG_System kGui;
    kGui.GetDesktopWindow()->SetPosition(0, 0, 800, 600);
    CG_Renderer kRenderer;
    kRenderer.Create(nullptr, nullptr, &kGui);
    for (size_t i = 0; i < 600; ++i)
    {
        ASSERT_TRUE(WriteBytes(kPath, kMutator.Next()));
        kBounds.Begin();
        // Each input gets a fresh root under the shared desktop window. RemoveAllControls below
        // takes this root away too, so the pointer is not valid beyond the round.
        CG_Window* lpRoot = kGui.GetDesktopWindow()->AddWindow(0);
        ASSERT_EQ(kRenderer.CreateControlTreeFromFile(lpRoot, kPath), Res_Ok);
        // The bound is loose, eight times the limit plus two. It catches a tree that grows without
        // end, not one that is a level too deep.
        ASSERT_LE(Depth(lpRoot), (CG_Renderer::MaxTreeDepth + 2) * 8u) << "input " << i;
        // Runs one time step over the finished tree, so that windows with odd values are also
        // updated and not merely created.
        kGui.MoveTime(0.016f);
        kGui.GetDesktopWindow()->RemoveAllControls();
        // Gizmos live in the renderer's own system and not in the window tree, so they are cleared
        // separately to keep one input from piling up on the next.
        kRenderer.GetGizmoSystem()->Destroy();
        if (!kBounds.End(i))
            break;
    }
    DeleteFileW(kPath);
    // A missing file is not an error to the caller: the result is Res_Ok, the root stays without
    // children, and the log line is the only sign.
    CG_Window* lpRoot = kGui.GetDesktopWindow()->AddWindow(0);
    EXPECT_EQ(kRenderer.CreateControlTreeFromFile(lpRoot, kPath), Res_Ok);
    EXPECT_EQ(lpRoot->GetNumChildren(), 0u);
    EXPECT_NE(kLog.Text().find(kPath), std::wstring::npos) << "a file that cannot be read is named";
    kRenderer.Destroy();
}
