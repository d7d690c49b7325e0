// Runs the real tool_modelconv in scratch run folders: a bin folder holding
// the program and its libraries, beside the _models, config and output
// folders the program works with.
#include "tool_modelconv_test_util.h"

#include <gtest/gtest.h>

using namespace modelconvtest;

TEST(ToolModelconv, WithoutSettingsConvertsIntoModels)
{
    CScratchRun kRun(L"modelconv_defaults");
    kRun.MakeFile(L"_models\\props\\crate.ase", SampleData(L"_models\\props\\crate.ase"));
    SProgramRun kResult = kRun.Run({});
    ASSERT_TRUE(kResult.bFinished) << kResult.kOutput;
    EXPECT_EQ(0u, kResult.dwExitCode) << kResult.kOutput;
    EXPECT_NE(std::string::npos, kResult.kOutput.find("init file not found [" + Narrow(kRun.kPath) + "]\n"))
        << kResult.kOutput;
    EXPECT_NE(std::string::npos, kResult.kOutput.find("output folder: models\n")) << kResult.kOutput;
    EXPECT_TRUE(FileExists(kRun.Path(L"models\\crate.model")));
}
