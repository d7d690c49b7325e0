/*
 * Tests how system facts become codes and report rows. Version and architecture mapping is checked
 * through static functions with made-up input, while the row tests construct an object, overwrite
 * some of its public fields and log a single section. The last test keeps what the constructor
 * gathered on the running machine and checks its plausibility and the order of the full report.
 */
#include "core_test_log.h"
#include "core_system_info.h"

#include <gtest/gtest.h>

TEST(SysInfo, PlatformCodes)
{
    const unsigned long x64 = PROCESSOR_ARCHITECTURE_AMD64, x86 = PROCESSOR_ARCHITECTURE_INTEL;
    // Neighbouring rows often differ in one input to show what decides. Version 4.0 gives 6 or 1
    // depending on bNT; 5.1 with product 1 gives 7 or 8 depending on the architecture, yet product
    // 3 on x64 falls back to 7. For 5.2 the suite bit 0x8000 turns 9 into 11, and bR2 on top of it
    // gives 10. Version 10.0 has no code and yields 0.
    struct
    {
        unsigned long dwMajor, dwMinor;
        int bNT;
        unsigned long dwProduct, dwSuite, dwArch;
        int bR2;
        unsigned long dwCode;
    } kCases[] = {
        {3, 51, 1, 1, 0, x86, 0, 5},      {4, 0, 1, 1, 0, x86, 0, 6},      {4, 0, 0, 1, 0, x86, 0, 1},
        {4, 10, 0, 1, 0, x86, 0, 2},      {4, 90, 0, 1, 0, x86, 0, 3},     {5, 0, 1, 1, 0, x86, 0, 4},
        {5, 1, 1, 1, 0, x86, 0, 7},       {5, 1, 1, 1, 0, x64, 0, 8},      {5, 1, 1, 3, 0, x64, 0, 7},
        {5, 2, 1, 3, 0, x86, 0, 9},       {5, 2, 1, 3, 0x8000, x86, 0, 11}, {5, 2, 1, 3, 0x8000, x86, 1, 10},
        {6, 0, 1, 1, 0, x64, 0, 12},      {6, 0, 1, 3, 0, x64, 0, 13},     {6, 1, 1, 1, 0, x64, 0, 15},
        {6, 1, 1, 2, 0, x64, 0, 14},      {6, 2, 1, 1, 0, x64, 0, 16},     {6, 2, 1, 3, 0, x64, 0, 17},
        {10, 0, 1, 1, 0, x64, 0, 0},
    };
    for (auto& k : kCases)
        EXPECT_EQ(CSys_Info::PlatformFromVersion(k.dwMajor, k.dwMinor, k.bNT, k.dwProduct, k.dwSuite, k.dwArch, k.bR2),
                  k.dwCode)
            << k.dwMajor << "." << k.dwMinor;
    EXPECT_EQ(CSys_Info::ArchitectureFromSystem(PROCESSOR_ARCHITECTURE_AMD64), 7u);
    EXPECT_EQ(CSys_Info::ArchitectureFromSystem(PROCESSOR_ARCHITECTURE_IA32_ON_WIN64), 6u);
    // An architecture value without a mapping yields 0 and no error.
    EXPECT_EQ(CSys_Info::ArchitectureFromSystem(0x1234), 0u);
}

TEST(SysInfo, CpuTypeLabelByProcessorCount)
{
    // The label follows ranges, not exact counts: 3 processors already read as QUAD CORE, and 6
    // lands in the open-ended class.
    struct
    {
        unsigned long dwCPUs;
        const wchar_t* lpLine;
    } kCases[] = {
        {1, L"CPU Type: <font color=\"#600000\"><strong>SINGLE CORE [low end]</strong></font>"},
        {2, L"CPU Type: <font color=\"#606000\"><strong>DUAL CORE [medium]</strong></font>"},
        {3, L"CPU Type: <font color=\"#006000\"><strong>QUAD CORE [superior]</strong></font>"},
        {4, L"CPU Type: <font color=\"#006000\"><strong>QUAD CORE [superior]</strong></font>"},
        {6, L"CPU Type: <font color=\"#ff6000\"><strong>4+ CORE</strong></font>"},
    };
    auto* lpInfo = new CSys_Info;
    for (auto& kCase : kCases)
    {
        // A new saver per row keeps an earlier label from satisfying the search.
        logtest::CScratchSaver kFile(L"info_cpu_test.htm");
        lpInfo->dwNumCPUs = kCase.dwCPUs;
        lpInfo->Log_CPU(&kFile.kSaver);
        EXPECT_NE(kFile.Text().find(std::wstring(kCase.lpLine) + L"</span>"), std::wstring::npos) << kCase.dwCPUs;
    }
    delete lpInfo;
}

TEST(SysInfo, OsComponentsAndServerType)
{
    auto* lpInfo = new CSys_Info;
    // These assignments replace what the constructor found, so the expected rows do not depend on
    // the machine.
    lpInfo->dwOSPlatform = CSys_Info::OS_Windows7;
    lpInfo->bTerminalServices = 1;
    lpInfo->bBackOffice = 0;
    lpInfo->bWorkstation = 1;
    lpInfo->bDomainController = lpInfo->bServer = 0;
    logtest::CScratchSaver kFile(L"info_os_test.htm");
    lpInfo->Log_OS(&kFile.kSaver);
    std::wstring kText = kFile.Text();
    delete lpInfo;
    // Counts matches without overlap by moving past the whole match after each hit.
    auto Count = [&](const std::wstring& kPart) {
        size_t n = 0;
        for (size_t p = 0; (p = kText.find(kPart, p)) != std::wstring::npos; p += kPart.size())
            ++n;
        return n;
    };
    EXPECT_EQ(Count(L"Installed Component: Terminal Services</span>"), 1u);
    // The bare prefix counts once as well, which shows that the cleared bBackOffice flag produced
    // no row of its own.
    EXPECT_EQ(Count(L"Installed Component: "), 1u);
    EXPECT_EQ(Count(L"Server Type: "), 1u);
    EXPECT_EQ(Count(L"Server Type: Workstation</span>"), 1u);
    EXPECT_EQ(Count(L"OS Platform: Windows 7</span>"), 1u);
    EXPECT_EQ(Count(L"<font color=\"#FFFFFF\">OS Info</font>"), 1u);
    // four rows, alternating light and dark
    EXPECT_EQ(Count(L"<td width=\"5%\" bgcolor=\"#eeeeee\">"), 2u);
    EXPECT_EQ(Count(L"<td width=\"5%\" bgcolor=\"#dedede\">"), 2u);
}

TEST(SysInfo, GathersThisMachine)
{
    auto* lpInfo = new CSys_Info;
    EXPECT_GT(lpInfo->dwNumCPUs, 0u);
    EXPECT_GT(lpInfo->qwTotalPhys, 0u);
    EXPECT_NE(lpInfo->szWindowsFolder[0], 0);
    EXPECT_LE(lpInfo->dwNumMonitors, static_cast<unsigned long>(CSys_Info::MaxDisplays));
    // The three roles exclude each other, so the flags must add up to one.
    EXPECT_EQ(lpInfo->bWorkstation + lpInfo->bDomainController + lpInfo->bServer, 1);
    logtest::CScratchSaver kFile(L"info_all_test.htm");
    lpInfo->LogAll(&kFile.kSaver);
    std::wstring kText = kFile.Text();
    delete lpInfo;
    size_t dwLast = 0;
    for (const wchar_t* lpTitle : {L"System Info", L"OS Info", L"CPU Info", L"Memory Info", L"Graphics Info",
                                   L"Peripherals Info"})
    {
        size_t dwAt = kText.find(std::wstring(L"<font color=\"#FFFFFF\">") + lpTitle + L"</font>");
        ASSERT_NE(dwAt, std::wstring::npos) << lpTitle;
        // Positions must rise strictly, which fixes the section order. Starting dwLast at 0 works
        // because the report heading occupies the beginning of the text.
        EXPECT_GT(dwAt, dwLast) << lpTitle;
        dwLast = dwAt;
    }
    EXPECT_EQ(kText.find(L"<span class=\"font_header1\">\r\nSystem Information</span>"), 0u);
    EXPECT_NE(kText.find(L"Program is running in: <font color=\"#ff6000\"><strong>RELEASE MODE</strong></font>"),
              std::wstring::npos);
    EXPECT_NE(kText.find(L"Mouse present: "), std::wstring::npos);
}
