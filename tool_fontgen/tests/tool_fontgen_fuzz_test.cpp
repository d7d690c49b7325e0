// tool_fontgen on mutated font images: every run ends in time with 0 or 1.
#include "core_test_fuzz_tools.h"
#include "core_test_packages.h"

#include <gtest/gtest.h>

TEST(ToolFontGenFuzz, MutatedFontImages)
{
    ScratchFolder kScratch(L"fontgen_fuzz");
    fuzztest::FuzzTool(11001, fuzztest::PatternTga(24, 8), 5, [&](const fuzztest::Bytes& kInput) {
        kScratch.MakeFile(L"strip.tga", std::string(kInput.begin(), kInput.end()));
        return RunProgram(ProgramBesideTest(L"tool_fontgen.exe"), {L"fontgen_fuzz\\strip.tga", L"-z"}, 60000);
    });
}
