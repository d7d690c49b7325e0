// tool_unpacker on mutated packages: every run ends in time with 0 or 1,
// and nothing is written outside the starting folder.
#include "core_test_fuzz_tools.h"
#include "core_test_packages.h"

#include <gtest/gtest.h>

TEST(ToolUnpackerFuzz, MutatedPackages)
{
    ScratchFolder kScratch(L"unpacker_fuzz");
    const std::string kPackage = BuildTestPackage({{L"a.txt", "alpha"}, {L"deep\\b.txt", "beta"}, {L"c.dat", ""}});
    fuzztest::FuzzTool(12001, fuzztest::Bytes(kPackage.begin(), kPackage.end()), 3, [&](const fuzztest::Bytes& kInput) {
        kScratch.MakeFile(L"f.package", std::string(kInput.begin(), kInput.end()));
        return RunProgram(ProgramBesideTest(L"tool_unpacker.exe"), {L"unpacker_fuzz\\f.package", L"-r", L"unpacker_fuzz\\out"},
                          60000);
    });
    EXPECT_FALSE(FileExists(L"..\\a.txt"));
}
