/*
 * Takes a snapshot of the computer, Windows, the processor, memory and the displays, and writes it
 * as a report of HTML tables. The constructor runs the RefreshInfo_ methods, which store the
 * results of Windows calls in the object's fields. The Log_ methods print those fields later, so
 * the report is as old as the last refresh; code pages and mouse data are instead queried while
 * logging. Version and architecture numbers are first turned into small codes, which then index
 * the name tables of the report.
 */
#include "core_system_info.h"
#include "core_system_log.h"
#include "core_file_saver.h"

#include <windows.h>
#include <cwchar>

namespace
{
const unsigned long RowLight = 0xEEEEEE;
const unsigned long RowDark = 0xDEDEDE;

// Copies at most dwCapacity - 1 characters and always terminates: with a capacity of 4, "abcde"
// becomes "abc". A null source gives an empty text. The capacity must be at least 1, because the
// terminator is written in any case.
void CopyText(wchar_t* lpDest, size_t dwCapacity, const wchar_t* lpSrc)
{
    size_t i = 0;
    for (; lpSrc && i + 1 < dwCapacity && lpSrc[i]; ++i)
        lpDest[i] = lpSrc[i];
    lpDest[i] = 0;
}

// Whole megabytes, rounded down: 1572864 bytes give 1. The division comes before the narrowing, so
// sizes above 4 GB keep their value.
unsigned long ToMB(unsigned long long qwBytes) { return static_cast<unsigned long>(qwBytes / 1048576); }

// The code is used directly as an index, so the table order must match the OS_ values. A code past
// the end, 18 or more, falls back to the first entry.
const wchar_t* PlatformName(unsigned long dwCode)
{
    static const wchar_t* const kNames[] = {
        L"Unknown",           L"Windows 95",          L"Windows 98",
        L"Windows Me",        L"Windows 2000",        L"Windows NT 3.51",
        L"Windows NT 4.0",    L"Windows XP",          L"Windows XP 64-bit",
        L"Windows Server 2003", L"Windows Server 2003 R2", L"Windows Home Server",
        L"Windows Vista",     L"Windows Server 2008", L"Windows Server 2008 R2",
        L"Windows 7",         L"Windows 8",           L"Windows Server 2012",
    };
    return dwCode < sizeof(kNames) / sizeof(kNames[0]) ? kNames[dwCode] : kNames[0];
}

// Indexed by the CPU_ codes from ArchitectureFromSystem, not by the processor numbers of Windows,
// so the order here must follow those codes. Codes of 8 or more read as "Unknown".
const wchar_t* ArchitectureName(unsigned long dwCode)
{
    static const wchar_t* const kNames[] = {L"Unknown", L"Intel",     L"Mips",
                                            L"Alpha",   L"PPC",       L"64bit Intel",
                                            L"64bit running on 32bit", L"64bit AMD"};
    return dwCode < sizeof(kNames) / sizeof(kNames[0]) ? kNames[dwCode] : kNames[0];
}

const wchar_t* TrueFalse(int bValue) { return bValue ? L"True" : L"False"; }

// One table of the report: framed table without inner table, rows alternate
// light and dark unless a row asks for its colour.
class CReportTable
{
public:
    // The table is open for as long as the object lives. A section declares it as a local, so the
    // closing part is written on return, after the last EndRow. The saver must outlive the object.
    CReportTable(CFile_Saver* lpLog, const wchar_t* lpTitle) : lpLog(lpLog)
    {
        WriteHtmlTableStart(lpLog, lpTitle, RowLight, 95, 0, 0, 3);
    }
    ~CReportTable() { WriteHtmlTableEnd(lpLog, 0); }
    void BeginRow(unsigned long dwColor) { WriteHtmlRowStandardStart(lpLog, dwColor); }
    void EndRow() { WriteHtmlRowStandardEnd(lpLog); }

private:
    CFile_Saver* lpLog;
};

// The result is still null when no saver is passed and there is no log, so callers test it before
// writing.
CFile_Saver* ReportTarget(CFile_Saver* lpLog) { return lpLog ? lpLog : Log; }

struct SFlagName
{
    int bSet;
    const wchar_t* lpName;
};

// One line "<prefix><name>" for each set flag, in table order.
template <size_t N> void WriteFlagLines(CFile_Saver* lpLog, const wchar_t* lpPrefix, const SFlagName (&kFlags)[N])
{
    // N is deduced from the array, so adding a row to a flag table needs no other change.
    for (const SFlagName& kFlag : kFlags)
        if (kFlag.bSet)
            lpLog->Write(1, L"%s%s", lpPrefix, kFlag.lpName);
}
} // namespace

// Filling the fields here means a new object can be logged at once, without a separate refresh.
CSys_Info::CSys_Info() { RefreshInfo(); }
CSys_Info::~CSys_Info() {}

Result CSys_Info::RefreshInfo()
{
    // The parts do not read each other's fields, so one of them can be refreshed alone.
    RefreshInfo_System();
    RefreshInfo_OS();
    RefreshInfo_CPU();
    RefreshInfo_Memory();
    RefreshInfo_Graphics();
    return Res_Ok;
}

Result CSys_Info::RefreshInfo_System()
{
    // The size passed in is a promise about the buffer: both name arrays must hold at least 4096
    // characters. If a call fails, the name is left empty.
    DWORD dwSize = 4096;
    szComputerName[0] = 0;
    if (!GetComputerNameW(szComputerName, &dwSize))
        szComputerName[0] = 0;
    // GetComputerNameW has replaced dwSize with the length of the name, so it must be set again
    // for the second call.
    dwSize = 4096;
    szUserName[0] = 0;
    if (!GetUserNameW(szUserName, &dwSize))
        szUserName[0] = 0;
    return Res_Ok;
}

// Joins the version into one number, major * 100 + minor, so 6.1 becomes 601 and 4.10 becomes 410.
// Where several systems share a number, the other arguments decide. A version without a case gives
// OS_Unknown.
unsigned long CSys_Info::PlatformFromVersion(unsigned long dwMajor, unsigned long dwMinor, int bNT,
                                             unsigned long dwProductType, unsigned long dwSuiteMask,
                                             unsigned long dwArchitecture, int bServerR2)
{
    int bWorkstation = dwProductType == VER_NT_WORKSTATION;
    unsigned long dwVersion = dwMajor * 100 + dwMinor;
    switch (dwVersion)
    {
    case 351: return OS_WindowsNT351;
    // Windows 95 and Windows NT 4.0 both report 4.0; only the platform flag tells them apart.
    case 400: return bNT ? OS_WindowsNT40 : OS_Windows95;
    case 410: return OS_Windows98;
    case 490: return OS_WindowsMe;
    case 500: return OS_Windows2000;
    case 501:
        return bWorkstation && dwArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ? OS_WindowsXP64 : OS_WindowsXP;
    case 502:
        // The R2 test comes first, so a system with both marks counts as Server 2003 R2 and not as
        // Home Server.
        if (bServerR2)
            return OS_WindowsServer2003R2;
        if (dwSuiteMask & 0x8000)
            return OS_WindowsHomeServer;
        return OS_WindowsServer2003;
    // From here on a desktop and a server system share each number. Anything that is not a
    // workstation, domain controllers included, takes the server name.
    case 600: return bWorkstation ? OS_WindowsVista : OS_WindowsServer2008;
    case 601: return bWorkstation ? OS_Windows7 : OS_WindowsServer2008R2;
    case 602: return bWorkstation ? OS_Windows8 : OS_WindowsServer2012;
    default: return OS_Unknown;
    }
}

// Translates the Windows processor numbers, which have gaps, into codes that can index the table
// in ArchitectureName. A number without a case becomes CPU_Unknown.
unsigned long CSys_Info::ArchitectureFromSystem(unsigned long dwProcessorArchitecture)
{
    switch (dwProcessorArchitecture)
    {
    case PROCESSOR_ARCHITECTURE_INTEL: return CPU_Intel;
    case PROCESSOR_ARCHITECTURE_MIPS: return CPU_Mips;
    case PROCESSOR_ARCHITECTURE_ALPHA: return CPU_Alpha;
    case PROCESSOR_ARCHITECTURE_PPC: return CPU_PPC;
    case PROCESSOR_ARCHITECTURE_IA64: return CPU_IA64;
    case PROCESSOR_ARCHITECTURE_IA32_ON_WIN64: return CPU_IA32OnWin64;
    case PROCESSOR_ARCHITECTURE_AMD64: return CPU_AMD64;
    default: return CPU_Unknown;
    }
}

Result CSys_Info::RefreshInfo_OS()
{
    // The record starts zeroed, so if the version call fails the version reads 0.0 and the
    // platform becomes OS_Unknown.
    OSVERSIONINFOEXW kVersion{};
    // The size must be set before the call. It tells Windows that the longer record is passed, the
    // one with the product type, suite mask and service pack numbers, although the parameter has
    // the type of the shorter one.
    kVersion.dwOSVersionInfoSize = sizeof(kVersion);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&kVersion));
#pragma GCC diagnostic pop
    // All four paths are emptied first, so a call that fails without touching its buffer leaves an
    // empty text, not the path of an earlier refresh.
    szWindowsFolder[0] = szSystemFolder[0] = szTempFolder[0] = szCurrentFolder[0] = 0;
    // When the path does not fit, the call returns the size it needs instead of the length copied,
    // so a result of 260 or more means the buffer holds no usable path. The same test serves the
    // next three calls.
    if (GetWindowsDirectoryW(szWindowsFolder, 260) >= 260)
        szWindowsFolder[0] = 0;
    if (GetSystemDirectoryW(szSystemFolder, 260) >= 260)
        szSystemFolder[0] = 0;
    if (GetTempPathW(260, szTempFolder) >= 260)
        szTempFolder[0] = 0;
    if (GetCurrentDirectoryW(260, szCurrentFolder) >= 260)
        szCurrentFolder[0] = 0;

    SYSTEM_INFO kSystem{};
    // The native call reports the real machine. In a 32-bit process on 64-bit Windows,
    // GetSystemInfo would describe the emulated 32-bit processor instead.
    GetNativeSystemInfo(&kSystem);
    dwOSMajor = kVersion.dwMajorVersion;
    dwOSMinor = kVersion.dwMinorVersion;
    dwOSBuild = kVersion.dwBuildNumber;
    dwOSPlatform = PlatformFromVersion(dwOSMajor, dwOSMinor, kVersion.dwPlatformId == VER_PLATFORM_WIN32_NT,
                                       kVersion.wProductType, kVersion.wSuiteMask,
                                       kSystem.wProcessorArchitecture, GetSystemMetrics(SM_SERVERR2) != 0);
    // The service pack text in the Windows record can be longer than this field; whatever exceeds
    // 63 characters is cut.
    CopyText(szOSAdditional, 64, kVersion.szCSDVersion);
    dwServicePackMajor = kVersion.wServicePackMajor;
    dwServicePackMinor = kVersion.wServicePackMinor;

    // Each flag tests one bit of the mask, so several can be set at once: a mask of 0x12 sets
    // bEnterpriseServer and bTerminalServices.
    unsigned long dwSuite = kVersion.wSuiteMask;
    bBackOffice = (dwSuite & 0x4) != 0;
    bWebServer2003 = (dwSuite & 0x400) != 0;
    bDataCenterServer = (dwSuite & 0x80) != 0;
    bEnterpriseServer = (dwSuite & 0x2) != 0;
    bHomeEdition = (dwSuite & 0x200) != 0;
    bSmallBusinessServer = (dwSuite & 0x1) != 0;
    bSmallClientRestricted = (dwSuite & 0x20) != 0;
    bTerminalServices = (dwSuite & 0x10) != 0;
    // The product type holds a single value, so at most one of these three is set. A domain
    // controller does not also count as bServer.
    bWorkstation = kVersion.wProductType == VER_NT_WORKSTATION;
    bDomainController = kVersion.wProductType == VER_NT_DOMAIN_CONTROLLER;
    bServer = kVersion.wProductType == VER_NT_SERVER;
    return Res_Ok;
}

Result CSys_Info::RefreshInfo_CPU()
{
    SYSTEM_INFO kSystem{};
    // This call describes the processor as the process sees it, so a 32-bit process on 64-bit
    // Windows can get another architecture here than RefreshInfo_OS used.
    GetSystemInfo(&kSystem);
    dwCPUArchitecture = ArchitectureFromSystem(kSystem.wProcessorArchitecture);
    qwActiveCPUMask = kSystem.dwActiveProcessorMask;
    dwNumCPUs = kSystem.dwNumberOfProcessors;
    dwPageSize = kSystem.dwPageSize;
    dwAllocationGranularity = kSystem.dwAllocationGranularity;
    b3DNow = IsProcessorFeaturePresent(PF_3DNOW_INSTRUCTIONS_AVAILABLE) != 0;
    bCompareExchangeDouble = IsProcessorFeaturePresent(PF_COMPARE_EXCHANGE_DOUBLE) != 0;
    bFloatEmulated = IsProcessorFeaturePresent(PF_FLOATING_POINT_EMULATED) != 0;
    bFloatErrata = IsProcessorFeaturePresent(PF_FLOATING_POINT_PRECISION_ERRATA) != 0;
    bMMX = IsProcessorFeaturePresent(PF_MMX_INSTRUCTIONS_AVAILABLE) != 0;
    bPAEEnabled = IsProcessorFeaturePresent(PF_PAE_ENABLED) != 0;
    bRDTSC = IsProcessorFeaturePresent(PF_RDTSC_INSTRUCTION_AVAILABLE) != 0;
    bSSE = IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE) != 0;
    bSSE2 = IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != 0;
    // The revision packs the model in the high byte and the stepping in the low byte: 0x3A09 gives
    // model 58 and stepping 9.
    dwCPUModel = (kSystem.wProcessorRevision >> 8) & 0xFF;
    dwCPUStepping = kSystem.wProcessorRevision & 0xFF;
    return Res_Ok;
}

Result CSys_Info::RefreshInfo_Memory()
{
    MEMORYSTATUSEX kStatus{};
    // The call fails unless the length is set first. As the record starts zeroed, a failure shows
    // up as zeros in the fields.
    kStatus.dwLength = sizeof(kStatus);
    GlobalMemoryStatusEx(&kStatus);
    dwMemoryLoad = kStatus.dwMemoryLoad;
    qwTotalPhys = kStatus.ullTotalPhys;
    qwAvailPhys = kStatus.ullAvailPhys;
    // The page file totals of Windows are commit limits that include physical memory, not the size
    // of the file on disk.
    qwTotalPage = kStatus.ullTotalPageFile;
    qwAvailPage = kStatus.ullAvailPageFile;
    qwTotalVirtual = kStatus.ullTotalVirtual;
    qwAvailVirtual = kStatus.ullAvailVirtual;
    qwAvailExtendedVirtual = kStatus.ullAvailExtendedVirtual;
    return Res_Ok;
}

Result CSys_Info::RefreshInfo_Graphics()
{
    HWND hDesktop = GetDesktopWindow();
    HDC hDC = GetDC(hDesktop);
    dwDriverVersion = hDC ? static_cast<unsigned long>(GetDeviceCaps(hDC, DRIVERVERSION)) : 0;
    // A device context from GetDC has to be given back with the same window. When none was
    // obtained, the driver version is 0 and there is nothing to release.
    if (hDC)
        ReleaseDC(hDesktop, hDC);
    int iMonitors = GetSystemMetrics(SM_CMONITORS);
    // Only the first entries fit the record; the count says how many are filled.
    dwNumMonitors = static_cast<unsigned long>(iMonitors < 0 ? 0 : iMonitors);
    if (dwNumMonitors > MaxDisplays)
        dwNumMonitors = MaxDisplays;
    // The loop covers the whole array, not just the filled part, so entries from an earlier
    // refresh with more monitors are blanked.
    for (unsigned long i = 0; i < MaxDisplays; ++i)
    {
        SDisplay& kDisplay = kDisplays[i];
        kDisplay = SDisplay{};
        if (i >= dwNumMonitors)
            continue;
        DISPLAY_DEVICEW kDevice{};
        // Windows checks the structure size in cb, so it must be set before the call; dmSize below
        // plays the same part for the display mode.
        kDevice.cb = sizeof(kDevice);
        // A device that cannot be read keeps its blank entry and still counts in dwNumMonitors.
        if (!EnumDisplayDevicesW(nullptr, i, &kDevice, 0))
            continue;
        CopyText(kDisplay.szDeviceName, 256, kDevice.DeviceName);
        CopyText(kDisplay.szDeviceString, 256, kDevice.DeviceString);
        DEVMODEW kMode{};
        kMode.dmSize = sizeof(kMode);
        // If the current mode cannot be read, the entry keeps its names and shows zeros for size,
        // depth and frequency.
        if (EnumDisplaySettingsW(kDevice.DeviceName, ENUM_CURRENT_SETTINGS, &kMode))
        {
            kDisplay.dwWidth = kMode.dmPelsWidth;
            kDisplay.dwHeight = kMode.dmPelsHeight;
            kDisplay.dwBpp = kMode.dmBitsPerPel;
            kDisplay.dwFrequency = kMode.dmDisplayFrequency;
        }
    }
    return Res_Ok;
}

// --- report -------------------------------------------------------------

Result CSys_Info::LogAll(CFile_Saver* lpLog)
{
    // Resolved once for the title and the sections. The sections resolve their argument again,
    // which changes nothing here but lets each be called alone with null.
    lpLog = ReportTarget(lpLog);
    if (!lpLog)
        return Res_Ok;
    lpLog->Write(4, L"System Information");
    Log_System(lpLog);
    Log_OS(lpLog);
    Log_CPU(lpLog);
    Log_Memory(lpLog);
    Log_Graphics(lpLog);
    Log_Peripherals(lpLog);
    lpLog->Write(1, L"");
    return Res_Ok;
}

Result CSys_Info::Log_System(CFile_Saver* lpLog)
{
    // The assignment inside the test is intended: lpLog is replaced by the actual target, and the
    // section ends early only if there is none.
    if (!(lpLog = ReportTarget(lpLog)))
        return Res_Ok;
    CReportTable kTable(lpLog, L"System Info");
    kTable.BeginRow(RowLight);
    lpLog->Write(1, L"Computer: %s", szComputerName);
    lpLog->Write(1, L"User: %s", szUserName);
    lpLog->Write(1, L"Program is running in: <font color=\"#%06x\"><strong>%s</strong></font>", 0xFF6000u,
                 L"RELEASE MODE");
    kTable.EndRow();
    return Res_Ok;
}

Result CSys_Info::Log_OS(CFile_Saver* lpLog)
{
    if (!(lpLog = ReportTarget(lpLog)))
        return Res_Ok;
    CReportTable kTable(lpLog, L"OS Info");
    kTable.BeginRow(RowLight);
    lpLog->Write(6, L"Folders");
    lpLog->Write(1, L"Windows Folder: %s", szWindowsFolder);
    lpLog->Write(1, L"System Folder: %s", szSystemFolder);
    lpLog->Write(1, L"Temporary Folder: %s", szTempFolder);
    lpLog->Write(1, L"Current Folder: %s", szCurrentFolder);
    kTable.EndRow();

    kTable.BeginRow(RowDark);
    lpLog->Write(6, L"Version and Platform");
    lpLog->Write(1, L"OS Version: %d.%d Build %d", dwOSMajor, dwOSMinor, dwOSBuild);
    lpLog->Write(1, L"OS Platform: %s", PlatformName(dwOSPlatform));
    lpLog->Write(1, L"Additional OS information: %s", szOSAdditional);
    lpLog->Write(1, L"Service Pack Version: %d.%d", dwServicePackMajor, dwServicePackMinor);
    kTable.EndRow();

    kTable.BeginRow(RowLight);
    lpLog->Write(6, L"Components");
    const SFlagName kComponents[] = {
        {bBackOffice, L"BackOffice"},
        {bWebServer2003, L"Web Server 2003"},
        {bDataCenterServer, L"Data Center Server"},
        {bEnterpriseServer, L"Enterprise Server"},
        {bHomeEdition, L"Home Edition"},
        {bSmallBusinessServer, L"Small Business Server"},
        {bSmallClientRestricted, L"Small Client Restricted"},
        {bTerminalServices, L"Terminal Services"},
    };
    WriteFlagLines(lpLog, L"Installed Component: ", kComponents);
    // At most one line is written. If the version call failed, none of the three flags is set and
    // the line is left out.
    if (bWorkstation)
        lpLog->Write(1, L"Server Type: Workstation");
    else if (bDomainController)
        lpLog->Write(1, L"Server Type: Domain Controller");
    else if (bServer)
        lpLog->Write(1, L"Server Type: Server");
    kTable.EndRow();

    kTable.BeginRow(RowDark);
    // Both code pages are asked for now rather than taken from the last refresh.
    lpLog->Write(1, L"ANSI Code Page: %d", GetACP());
    lpLog->Write(1, L"OEM Code Page: %d", GetOEMCP());
    kTable.EndRow();
    return Res_Ok;
}

Result CSys_Info::Log_CPU(CFile_Saver* lpLog)
{
    if (!(lpLog = ReportTarget(lpLog)))
        return Res_Ok;
    CReportTable kTable(lpLog, L"CPU Info");
    kTable.BeginRow(RowLight);
    lpLog->Write(6, L"Architecture");
    lpLog->Write(1, L"CPU Architecture: %s", ArchitectureName(dwCPUArchitecture));
    lpLog->Write(1, L"Active CPU Mask: %d", static_cast<int>(qwActiveCPUMask));
    lpLog->Write(1, L"Number of CPUs: %d", dwNumCPUs);
    // The starting values stand for five or more processors, and the tests below replace them for
    // smaller counts. Three processors share the label of four, and a count of 0 falls under
    // single core.
    const wchar_t* lpLabel = L"4+ CORE";
    unsigned long dwColor = 0xFF6000;
    if (dwNumCPUs <= 1)
        lpLabel = L"SINGLE CORE [low end]", dwColor = 0x600000;
    else if (dwNumCPUs == 2)
        lpLabel = L"DUAL CORE [medium]", dwColor = 0x606000;
    else if (dwNumCPUs <= 4)
        lpLabel = L"QUAD CORE [superior]", dwColor = 0x006000;
    // Six digits with leading zeros keep the colour valid: 0x006000 must print as 006000, not as
    // 6000.
    lpLog->Write(1, L"CPU Type: <font color=\"#%06x\"><strong>%s</strong></font>", dwColor, lpLabel);
    lpLog->Write(1, L"Granularity for page file: %d", dwPageSize);
    lpLog->Write(1, L"Granularity for virtual memory: %d", dwAllocationGranularity);
    kTable.EndRow();

    kTable.BeginRow(RowDark);
    lpLog->Write(6, L"Features");
    const SFlagName kFeatures[] = {
        {b3DNow, L"3DNow"},
        {bCompareExchangeDouble, L"Compare and Exchange Double"},
        {bFloatEmulated, L"Float Emulated"},
        {bFloatErrata, L"Float Error"},
        {bMMX, L"MMX Instructions"},
        {bPAEEnabled, L"PAE Enabled"},
        {bRDTSC, L"RDTSC Instruction"},
        {bSSE, L"SSE"},
        {bSSE2, L"SSE2"},
    };
    WriteFlagLines(lpLog, L"CPU feature present: ", kFeatures);
    lpLog->Write(1, L"CPU Model: %d", dwCPUModel);
    lpLog->Write(1, L"CPU Stepping: %d", dwCPUStepping);
    kTable.EndRow();
    return Res_Ok;
}

Result CSys_Info::Log_Memory(CFile_Saver* lpLog)
{
    if (!(lpLog = ReportTarget(lpLog)))
        return Res_Ok;
    CReportTable kTable(lpLog, L"Memory Info");
    kTable.BeginRow(RowLight);
    lpLog->Write(6, L"Load and Addressing");
    // The doubled percent sign prints a single one after the number.
    lpLog->Write(1, L"Memory Load: %d%%", dwMemoryLoad);
    kTable.EndRow();

    kTable.BeginRow(RowDark);
    lpLog->Write(6, L"Status");
    // Available comes before total. Each value is rounded down separately, so a small remainder
    // can show as 0.
    lpLog->Write(1, L"Physical Memory available: %d/%d MB", ToMB(qwAvailPhys), ToMB(qwTotalPhys));
    lpLog->Write(1, L"Page Memory available: %d/%d MB", ToMB(qwAvailPage), ToMB(qwTotalPage));
    lpLog->Write(1, L"Virtual Memory available: %d/%d MB", ToMB(qwAvailVirtual), ToMB(qwTotalVirtual));
    lpLog->Write(1, L"Extended Virtual Memory available: %d MB", ToMB(qwAvailExtendedVirtual));
    kTable.EndRow();
    return Res_Ok;
}

Result CSys_Info::Log_Graphics(CFile_Saver* lpLog)
{
    if (!(lpLog = ReportTarget(lpLog)))
        return Res_Ok;
    CReportTable kTable(lpLog, L"Graphics Info");
    kTable.BeginRow(RowLight);
    lpLog->Write(5, L"Driver");
    lpLog->Write(1, L"Driver Version: %d", dwDriverVersion);
    kTable.EndRow();

    kTable.BeginRow(RowDark);
    lpLog->Write(5, L"Display");
    lpLog->Write(1, L"Number of monitors: %d", dwNumMonitors);
    // The refresh already limits the count; the second test keeps the index inside the array even
    // if the field holds something larger.
    for (unsigned long i = 0; i < dwNumMonitors && i < MaxDisplays; ++i)
    {
        const SDisplay& kDisplay = kDisplays[i];
        lpLog->Write(6, L"Device %s (%s)", kDisplay.szDeviceString, kDisplay.szDeviceName);
        lpLog->Write(1, L"Current Display: %dx%d, %d bpp at %d Hz", kDisplay.dwWidth, kDisplay.dwHeight,
                     kDisplay.dwBpp, kDisplay.dwFrequency);
    }
    kTable.EndRow();
    return Res_Ok;
}

Result CSys_Info::Log_Peripherals(CFile_Saver* lpLog)
{
    if (!(lpLog = ReportTarget(lpLog)))
        return Res_Ok;
    CReportTable kTable(lpLog, L"Peripherals Info");
    kTable.BeginRow(RowDark);
    lpLog->Write(5, L"Mouse");
    // GetSystemMetrics answers at the moment of logging, so the mouse lines can be newer than the
    // rest of the report.
    lpLog->Write(1, L"Mouse present: %s", TrueFalse(GetSystemMetrics(SM_MOUSEPRESENT)));
    lpLog->Write(1, L"Number of keys: %d", GetSystemMetrics(SM_CMOUSEBUTTONS));
    lpLog->Write(1, L"Mouse wheel present: %s", TrueFalse(GetSystemMetrics(SM_MOUSEWHEELPRESENT)));
    kTable.EndRow();
    return Res_Ok;
}
