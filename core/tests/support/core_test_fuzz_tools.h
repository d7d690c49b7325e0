// Fuzzing of the console tools: each run of the real program on a mutated
// input file ends within a time bound with exit code 0 or 1 (never a crash
// code), and a failure prints a line starting with "..." or ">>>".
#pragma once

#include "core_graphics_framebuffer.h"

#include "core_test_files.h"
#include "core_test_fuzz.h"
#include "core_test_process.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace fuzztest
{
// A small TGA written by the frame buffer: an opaque pattern on a
// transparent ground, so that tools find something in it.
inline Bytes PatternTga(unsigned long dwWidth, unsigned long dwHeight)
{
    CTestFiles kFiles;
    CGraphics_FrameBuffer kImage;
    kImage.Create(dwWidth, dwHeight);
    for (unsigned long y = 0; y < dwHeight; ++y)
        for (unsigned long x = 0; x < dwWidth; ++x)
            kImage.SetColor(x, y, (x % 5 && y > 1 && y < dwHeight - 1) ? 0xFF000000u | (x * 33) << 8 | y * 20 : 0);
    const std::wstring kPath = kFiles.Path(L"fuzz_tool_seed.tga");
    kImage.SaveToFile(kPath.c_str(), FrameBuffer_FormatTGA);
    return CTestFiles::Read(kPath);
}

// Runs fnRun (which writes the input and starts the program) on dwCount
// mutants of kSeed and on the seed with its TGA sides set to 32767; fnCheck
// may look at what a run left behind.
inline void FuzzTool(unsigned int dwSeed, const Bytes& kSeed, size_t dwCount,
                     const std::function<SProgramRun(const Bytes&)>& fnRun,
                     const std::function<void(const SProgramRun&, size_t)>& fnCheck = nullptr)
{
    CMutator kMutator(dwSeed, {kSeed}, {{0xFF, 0x7F}, {10}, {0}, {0xFF}});
    Bytes kHuge = kSeed;
    if (kHuge.size() >= 16)
        kHuge[12] = kHuge[14] = 0xFF, kHuge[13] = kHuge[15] = 0x7F;
    for (size_t i = 0; i <= dwCount; ++i)
    {
        const Bytes kInput = i == dwCount ? kHuge : kMutator.Next();
        const SProgramRun kRun = fnRun(kInput);
        // The run's own time-out bounds a hang. There is no work bound: Wine
        // does not report a child's processor time, and its wall-clock time
        // on a loaded machine says nothing about the program.
        ASSERT_TRUE(kRun.bFinished) << "input " << i << " did not end:\n" << kRun.kOutput;
        EXPECT_TRUE(kRun.dwExitCode == 0 || kRun.dwExitCode == 1) << "input " << i << " exit code " << kRun.dwExitCode
                                                                   << "\n" << kRun.kOutput;
        if (kRun.dwExitCode == 1)
        {
            EXPECT_TRUE(kRun.kOutput.find("...") != std::string::npos || kRun.kOutput.find(">>>") != std::string::npos)
                << "input " << i << "\n" << kRun.kOutput;
        }
        if (fnCheck)
            fnCheck(kRun, i);
    }
}
} // namespace fuzztest
