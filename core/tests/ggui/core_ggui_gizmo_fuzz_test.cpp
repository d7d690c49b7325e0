// Mutated gizmo files: loading gives a gizmo (possibly empty) or Res_Error
// with a log line, never a crash or a hang; every gizmo loaded keeps its
// node limit and constraints between its own nodes, and moves with finite
// positions.
#include "core_ggui_gizmo.h"

#include "core_test_fuzz_blocktext.h"
#include "core_test_gizmos.h"
#include "core_test_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace
{
// Feeds 2000 mutated gizmo files through the real load path: each input is written to this one
// scratch path, loaded by a gizmo system, moved for a few ticks and checked by IsSound. The
// mutator starts from a sample file, a rope written by the tests and an EightBit form of that
// rope. The gizmo system is shared by all inputs, so whatever a failed load leaves behind meets
// the next one.
const wchar_t* const kFuzzPath = L"ggui_gizmo_fuzz.guigizmo";

// Gives an empty result when the file cannot be loaded, so the caller has to check for that. The
// bytes are copied because kParser goes away on return.
fuzztest::Bytes ReadBytes(const wchar_t* lpPath)
{
    CFile_Parser kParser;
    if (kParser.Load(lpPath, 1) != Res_Ok)
        return fuzztest::Bytes();
    return fuzztest::Bytes(kParser.GetData(), kParser.GetData() + kParser.GetSize());
}

// Mode "wb" truncates, so a short input keeps no tail of a longer one before it. Empty input still
// creates an empty file, which is a case worth loading.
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

// A rope of three chains with every kind of leaf node, as our writer saves it.
fuzztest::Bytes WrittenRope()
{
    CTestGizmoGraph kGraph;
    const unsigned long dwFirst = kGraph.Chain(5, 200, 12, 1);
    kGraph.Chain(4, -100, 30);
    kGraph.Chain(50, 30000, 2);
    const unsigned long dwIcon = kGraph.Add(L"Node Icon");
    kGraph.Int(dwIcon, L"width", 9).Bool(dwIcon, L"flip_hor", 1);
    const unsigned long dwBeam = kGraph.Add(L"Constraint Icon");
    kGraph.Int(dwBeam, L"start_width", 2);
    const unsigned long dwAlign = kGraph.Add(L"Alignment");
    kGraph.Int(dwAlign, L"origin", 1).Int(dwAlign, L"align_y", 2);
    const unsigned long dwColour = kGraph.Add(L"Rendering");
    kGraph.Int(dwColour, L"g", 200).Float(dwColour, L"alpha", 0.5f);
    // Only the first chain gets leaf nodes, on its outputs 1 to 3; the colour node hangs one level
    // deeper, below the icon.
    kGraph.Link(dwFirst, 1, dwIcon).Link(dwFirst, 2, dwBeam).Link(dwFirst, 3, dwAlign).Link(dwIcon, 1, dwColour);
    return fuzztest::Written(kGraph.kGraph);
}

// A gizmo without nodes passes as long as it has no constraints. With 3 nodes a constraint may
// name 0 to 2; an index of 3 fails.
bool IsSound(CG_Gizmo* lpGizmo)
{
    if (lpGizmo->GetNumNodes() > CG_Gizmo::MaxNodes)
        return false;
    for (unsigned long i = 0; i < lpGizmo->GetNumConstraints(); ++i)
    {
        const CG_Gizmo::SConstraint* lpC = lpGizmo->GetConstraint(i);
        if (lpC->dwFirst >= lpGizmo->GetNumNodes() || lpC->dwSecond >= lpGizmo->GetNumNodes())
            return false;
    }
    for (unsigned long i = 0; i < lpGizmo->GetNumNodes(); ++i)
        if (!std::isfinite(lpGizmo->GetNode(i)->kPosition.x) || !std::isfinite(lpGizmo->GetNode(i)->kPosition.y))
            return false;
    return true;
}
} // namespace

TEST(GizmoFuzz, MutatedGizmoFilesLoadIntoSoundGizmos)
{
    const fuzztest::Bytes kSample = ReadBytes(L"gizmos\\bead_rope.guigizmo");
    ASSERT_FALSE(kSample.empty());
    const fuzztest::Bytes kRope = WrittenRope();
    // The fragments aim at the edges: links to missing nodes, both ends of the 32-bit integer
    // range, a NaN, and 1e39, which is more than a float can hold.
    const std::vector<std::wstring> kKeywords = {
        L"addnode:", L"addlink: 0 0", L"addlink: 1 0", L"addlink: -1 -1", L"addlink: 4000000000 0", L"addnodedata:",
        L"name: Gizmo System", L"name: Gizmo Chain", L"name: Node Icon", L"name: Rendering", L"settype: int",
        L"settype: float", L"settype: bool", L"settype: char", L"setname: nodes", L"setname: node_mass",
        L"setdata: 2147483647", L"setdata: -2147483648", L"setdata: nan", L"setdata: 1e39"};
    fuzztest::CMutator kMutator(2601, {kSample, kRope, fuzztest::EightBit(kRope)}, fuzztest::BlockFragments(kKeywords));
    fuzztest::CBounds kBounds;
    logtest::CScratchLog kLog(L"ggui_gizmo_fuzz_log.htm");
    CG_GizmoSystem kSystem;
    for (size_t i = 0; i < 2000; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        ASSERT_TRUE(WriteBytes(kFuzzPath, kInput));
        // Begun after the file is written, so the bounds cover loading and moving, not the write.
        kBounds.Begin();
        CG_GizmoHandle kHandle;
        const Result eResult = kSystem.CreateResource(kHandle, kFuzzPath, 0);
        if (eResult == Res_Ok)
        {
            ASSERT_TRUE(kHandle.IsValid()) << "input " << i;
            // Twenty ticks of 0.016 make about a third of a second, time for bad masses or lengths
            // to show up as positions that are not finite.
            for (int dTick = 0; dTick < 20; ++dTick)
                kSystem.MoveTime(0.016f, 800, 600);
            ASSERT_TRUE(IsSound(kHandle.GetObjectW())) << "input " << i;
        }
        else
            ASSERT_FALSE(kHandle.IsValid()) << "input " << i;
        // Leaves the loop rather than the test, so the cleanup below still runs. A failed ASSERT
        // returns at once and leaves the failing input on disk.
        if (!kBounds.End(i))
            break;
    }
    kSystem.Destroy();
    DeleteFileW(kFuzzPath);
}
