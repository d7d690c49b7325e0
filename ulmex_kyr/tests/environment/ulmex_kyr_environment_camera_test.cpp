// The animated camera (no set, keyed components, the target offset, roll)
// and regions (their block with and without a script, the saved path).
#include "ulmex_kyr_environment_camera.h"
#include "ulmex_kyr_environment_region.h"

#include "core_scriptsystem_system.h"
#include "core_system_channelset.h"
#include "core_test_files.h"
#include "ulmex_kyr_test_environment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using envtest::Float;

// An animation set of the group "Camera" with the given channels.
void MakeSet(CEngine_AnimationSet& kSet, const std::vector<envtest::SChannel>& kChannels)
{
    // The day file's text wraps the set in "addsetdata:": read the inner block.
    CSys_ChannelSetData kData;
    CFile_Parser kParser;
    std::wstring kText;
    // The day text comes as separate lines, and they are joined with line ends because the parser
    // reads the block line by line.
    for (const std::wstring& kLine : envtest::DayLines({{L"Camera", kChannels}}))
        kText += kLine + L"\r\n";
    const fuzztest::Bytes kBytes = fuzztest::Wide(kText);
    kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
    wchar_t szLine[Parser_LineSize];
    // kData.Load is given the same parser, so it reads the set's block from where the header line
    // was found, and the loop carries on from there.
    while (kParser.GetBlockLine(szLine) == Res_Ok)
        if (RecognizeWord(L"addsetdata:", szLine))
            kData.Load(&kParser, nullptr);
    // A failed ASSERT returns from the function it stands in, which is why this helper returns
    // void and fills a set passed by reference.
    ASSERT_EQ(kSet.CreateFromChannelSetData(&kData), Res_Ok);
}

// Linking and updating without a set both succeed and do nothing, so a caller needs no check for a
// missing animation.
TEST(Camera, WithoutASetItNeverMoves)
{
    CKyr_Camera kCamera;
    kCamera.LookAt(CMath_Vector3(1, 2, 3), CMath_Vector3(1, 2, 10));
    EXPECT_EQ(kCamera.LinkAnimations(), Res_Ok);
    EXPECT_EQ(kCamera.UpdateAnimations(1.0f), Res_Ok);
    EXPECT_EQ(kCamera.GetPosition(), CMath_Vector3(1, 2, 3));
    // The target is separate from the point given to LookAt: it is still (0, 0, 1), not (1, 2,
    // 10).
    EXPECT_EQ(kCamera.GetTarget(), CMath_Vector3(0, 0, 1));
    for (unsigned long i = 0; i < CKyr_Camera::NumChannels; ++i)
        EXPECT_FALSE(kCamera.GetHandle(i).IsValid()) << i;
}

TEST(Camera, OnlyTheKeyedComponentsMove)
{
    CEngine_AnimationSet kSet;
    // With position_y as the one keyed channel, the other channels stay unbound and their
    // components have to keep their values.
    MakeSet(kSet, {Float(L"position_y", 7.0f)});
    CKyr_Camera kCamera;
    kCamera.LookAt(CMath_Vector3(1, 2, 3), CMath_Vector3(4, 2, 3));
    kCamera.SetAnimation(&kSet);
    // Curves apply only once linked.
    kCamera.UpdateAnimations(1.0f);
    EXPECT_EQ(kCamera.GetPosition(), CMath_Vector3(1, 2, 3));
    kCamera.LinkAnimations();
    EXPECT_FALSE(kCamera.GetHandle(CKyr_Camera::Channel_Unbound).IsValid());
    kCamera.UpdateAnimations(1.0f);
    // Only y comes from the curve. The 1 and the 3 are left over from LookAt.
    EXPECT_EQ(kCamera.GetPosition(), CMath_Vector3(1, 7, 3));
    // LookAt had turned the camera along +x, from (1, 2, 3) to (4, 2, 3). The linked update takes
    // the direction from the target (0, 0, 1) instead, although no target channel is keyed.
    EXPECT_EQ(kCamera.GetFront(), CMath_Vector3(0, 0, 1));
    EXPECT_EQ(kCamera.GetTarget(), CMath_Vector3(0, 0, 1));
}

// The roll of 1.5707964 is a quarter turn in radians about the front axis. It takes right from (1,
// 0, 0) to (0, 1, 0) and up from (0, 1, 0) to (-1, 0, 0), and leaves front alone.
TEST(Camera, TargetFieldOfViewAndRoll)
{
    struct
    {
        const char* lpName;
        float fRoll;
        CMath_Vector3 kRight, kUp;
    } kCases[] = {{"no roll", 0.0f, {1, 0, 0}, {0, 1, 0}}, {"quarter turn", 1.5707964f, {0, 1, 0}, {-1, 0, 0}}};
    for (const auto& c : kCases)
    {
        CEngine_AnimationSet kSet;
        MakeSet(kSet, {Float(L"fov_angle", 0.8f), Float(L"target_z", 2.0f), Float(L"position_x", 5.0f),
                       Float(L"roll", c.fRoll)});
        CKyr_Camera kCamera;
        kCamera.SetAnimation(&kSet);
        kCamera.LinkAnimations();
        kCamera.UpdateAnimations(3.0f);
        EXPECT_FLOAT_EQ(kCamera.GetFOV(), 0.8f) << c.lpName;
        EXPECT_EQ(kCamera.GetTarget(), CMath_Vector3(0, 0, 2)) << c.lpName;
        // This shows that the target is an offset from the position. With the camera at x = 5, a
        // target taken as a world point would give the direction (-5, 0, 2) and not +z.
        EXPECT_EQ(kCamera.GetFront(), CMath_Vector3(0, 0, 1)) << c.lpName;
        EXPECT_EQ(kCamera.GetRight(), c.kRight) << c.lpName;
        EXPECT_EQ(kCamera.GetUp(), c.kUp) << c.lpName;
        // A copy shares the set.
        CKyr_Camera kCopy(kCamera);
        EXPECT_EQ(kCopy.GetAnimation(), &kSet);
    }
}

// What a region writes of itself.
std::wstring Saved(CKyr_Region& kRegion)
{
    CFile_Parser kTarget;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    kRegion.Save(&kSaver);
    // The saver is closed before the target is read, so the text is taken from a finished write.
    kSaver.Close();
    // The bytes are copied out of the parser's memory, so the returned string does not depend on
    // the local parser.
    return envtest::Text(fuzztest::Bytes(kTarget.GetData(), kTarget.GetData() + kTarget.GetSize()));
}

TEST(Region, ScriptLineOnlyWithAScript)
{
    // The script system is declared outside the loop and so outlives the regions that load with
    // it.
    CEngine_ScriptSystem kSystem;
    struct
    {
        const wchar_t* lpScriptLine;
        // A script line with nothing after the colon counts as no script.
        bool bScript;
    } kCases[] = {{L"script: ", false}, {L"script: scripts\\tests\\counter.script", true}};
    for (const auto& c : kCases)
    {
        CKyr_Region kRegion;
        std::wstring kText = std::wstring(L"{\r\nname: north shore\r\n") + c.lpScriptLine + L"\r\n}\r\n";
        const fuzztest::Bytes kBytes = fuzztest::Wide(kText);
        CFile_Parser kParser;
        kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
        ASSERT_EQ(kRegion.Load(&kParser, nullptr, &kSystem), Res_Ok);
        EXPECT_STREQ(kRegion.GetName(), L"north shore");
        EXPECT_EQ(kRegion.HasScript() != 0, c.bScript) << c.lpScriptLine;
        // The flag and the data pointer must agree: a region that reports a script also has its
        // data.
        EXPECT_EQ(kRegion.GetScriptData() != nullptr, c.bScript) << c.lpScriptLine;
        const std::wstring kSaved = Saved(kRegion);
        EXPECT_NE(kSaved.find(L"name: north shore"), std::wstring::npos);
        EXPECT_EQ(kSaved.find(c.lpScriptLine) != std::wstring::npos, c.bScript) << c.lpScriptLine;
        // The bare key is searched for as well, so an empty script line saved without its trailing
        // space would not slip through.
        EXPECT_EQ(kSaved.find(L"script:") != std::wstring::npos, c.bScript) << c.lpScriptLine;
    }
    // Without a script system the line names nothing.
    CKyr_Region kPlain;
    const fuzztest::Bytes kBytes = fuzztest::Wide(L"{\r\nscript: scripts\\tests\\counter.script\r\n}\r\n");
    CFile_Parser kParser;
    kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
    // The same script path as above is given here, so the missing script system alone makes the
    // difference.
    kPlain.Load(&kParser, nullptr, nullptr);
    EXPECT_FALSE(kPlain.HasScript());
}
} // namespace
