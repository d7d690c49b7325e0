// Linked into every test program: with KYR_TEST_CASES_FILE naming a file in
// the environment, the program writes there the cases it is about to run
// ("case Suite.Name", after the filter, before the first test starts) and
// each case it finished ("done Suite.Name", flushed at once). The runner
// (tools/wine-run.sh) compares the two: a program that ends with exit code 0
// before all its cases ran (an exit inside a test, a cut-short run) then
// fails, naming the cases that never finished.
//
// The variable is taken out of the environment at start, so programs this
// one starts (a copy of itself included) write nothing into the file.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
const char kCasesVariable[] = "KYR_TEST_CASES_FILE";

class CCaseRecorder : public ::testing::EmptyTestEventListener
{
public:
    explicit CCaseRecorder(std::string sPath) : sPath(std::move(sPath)) {}
    ~CCaseRecorder() override
    {
        if (lpFile)
            std::fclose(lpFile);
    }

    void OnTestProgramStart(const ::testing::UnitTest& kUnit) override
    {
        lpFile = std::fopen(sPath.c_str(), "w");
        if (!lpFile)
        {
            std::fprintf(stderr, "test cases: cannot write the list of cases to %s\n", sPath.c_str());
            return;
        }
        for (int i = 0; i < kUnit.total_test_suite_count(); ++i)
        {
            const ::testing::TestSuite* lpSuite = kUnit.GetTestSuite(i);
            for (int j = 0; j < lpSuite->total_test_count(); ++j)
            {
                const ::testing::TestInfo* lpInfo = lpSuite->GetTestInfo(j);
                if (lpInfo->should_run())
                    std::fprintf(lpFile, "case %s.%s\n", lpInfo->test_suite_name(), lpInfo->name());
            }
        }
        std::fflush(lpFile);
    }

    void OnTestEnd(const ::testing::TestInfo& kInfo) override
    {
        if (!lpFile)
            return;
        std::fprintf(lpFile, "done %s.%s\n", kInfo.test_suite_name(), kInfo.name());
        std::fflush(lpFile);
    }

private:
    std::string sPath;
    FILE* lpFile = nullptr;
};

struct SCaseRecorderInstaller
{
    SCaseRecorderInstaller()
    {
        const char* lpPath = std::getenv(kCasesVariable);
        if (!lpPath || !*lpPath)
            return;
        std::string sPath = lpPath;
        SetEnvironmentVariableA(kCasesVariable, nullptr);
        _putenv((std::string(kCasesVariable) + "=").c_str());
        // The listener list owns the recorder from here on.
        ::testing::UnitTest::GetInstance()->listeners().Append(new CCaseRecorder(sPath));
    }
} s_kCaseRecorderInstaller;
} // namespace
