// Snapshot of the machine, written into the log as a series of tables.
#pragma once

#include "core_api.h"

// Holds one machine's facts in public fields, grouped as system, OS, CPU, memory and graphics,
// with a refresh method for each group. The log methods take the CFile_Saver to write to, and
// peripherals have a log method but no refresh method of their own. Two static functions turn raw
// Windows numbers into the codes of the enums below. Text is kept in fixed arrays inside the
// object, which makes it large: with two-byte characters it takes over 39 KB, so think twice
// before putting one on a small stack.
class CFile_Saver;

class CORE_API CSys_Info
{
public:
    enum { MaxDisplays = 20 };

    // The values count up from 0, so OS_Windows95 is 1 and OS_WindowsServer2012 is 17. Inserting
    // an entry renumbers those after it. The order is not by age (Windows 2000 is 4, NT 3.51 is
    // 5), so a less-than test does not mean "older".
    enum
    {
        OS_Unknown,
        OS_Windows95,
        OS_Windows98,
        OS_WindowsMe,
        OS_Windows2000,
        OS_WindowsNT351,
        OS_WindowsNT40,
        OS_WindowsXP,
        OS_WindowsXP64,
        OS_WindowsServer2003,
        OS_WindowsServer2003R2,
        OS_WindowsHomeServer,
        OS_WindowsVista,
        OS_WindowsServer2008,
        OS_WindowsServer2008R2,
        OS_Windows7,
        OS_Windows8,
        OS_WindowsServer2012,
    };

    // These numbers differ from the PROCESSOR_ARCHITECTURE values of Windows, where Intel is 0 and
    // AMD64 is 9; here they are 1 and 7. A system value has to be converted before it is compared
    // with these.
    enum
    {
        CPU_Unknown,
        CPU_Intel,
        CPU_Mips,
        CPU_Alpha,
        CPU_PPC,
        CPU_IA64,
        CPU_IA32OnWin64,
        CPU_AMD64,
    };

    struct SDisplay
    {
        wchar_t szDeviceName[256];
        wchar_t szDeviceString[256];
        unsigned long dwWidth;
        unsigned long dwHeight;
        unsigned long dwBpp;
        unsigned long dwFrequency;
    };

    CSys_Info();
    ~CSys_Info();

    Result RefreshInfo();
    Result RefreshInfo_System();
    Result RefreshInfo_OS();
    Result RefreshInfo_CPU();
    Result RefreshInfo_Memory();
    Result RefreshInfo_Graphics();

    Result LogAll(CFile_Saver* lpLog);
    Result Log_System(CFile_Saver* lpLog);
    Result Log_OS(CFile_Saver* lpLog);
    Result Log_CPU(CFile_Saver* lpLog);
    Result Log_Memory(CFile_Saver* lpLog);
    Result Log_Graphics(CFile_Saver* lpLog);
    Result Log_Peripherals(CFile_Saver* lpLog);

    // Platform code from a version: major, minor, NT platform flag, product
    // type (1 workstation, 2 domain controller, 3 server), suite mask,
    // processor architecture, Server R2 metric.
    static unsigned long PlatformFromVersion(unsigned long dwMajor, unsigned long dwMinor, int bNT,
                                             unsigned long dwProductType, unsigned long dwSuiteMask,
                                             unsigned long dwArchitecture, int bServerR2);
    static unsigned long ArchitectureFromSystem(unsigned long dwProcessorArchitecture);

    wchar_t szComputerName[4096];
    wchar_t szUserName[4096];
    wchar_t szWindowsFolder[260];
    wchar_t szSystemFolder[260];
    wchar_t szTempFolder[260];
    wchar_t szCurrentFolder[260];
    unsigned long dwOSMajor;
    unsigned long dwOSMinor;
    unsigned long dwOSBuild;
    unsigned long dwOSPlatform;
    wchar_t szOSAdditional[64];
    unsigned long dwServicePackMajor;
    unsigned long dwServicePackMinor;
    int bBackOffice;
    int bWebServer2003;
    int bDataCenterServer;
    int bEnterpriseServer;
    int bHomeEdition;
    int bSmallBusinessServer;
    int bSmallClientRestricted;
    int bTerminalServices;
    int bWorkstation;
    int bDomainController;
    int bServer;
    unsigned long dwCPUArchitecture;
    unsigned long long qwActiveCPUMask;
    unsigned long dwNumCPUs;
    unsigned long dwPageSize;
    unsigned long dwAllocationGranularity;
    int b3DNow;
    int bCompareExchangeDouble;
    int bFloatEmulated;
    int bFloatErrata;
    int bMMX;
    int bPAEEnabled;
    int bRDTSC;
    int bSSE;
    int bSSE2;
    unsigned long dwCPUModel;
    unsigned long dwCPUStepping;
    unsigned long dwMemoryLoad;
    unsigned long long qwTotalPhys;
    unsigned long long qwAvailPhys;
    unsigned long long qwTotalPage;
    unsigned long long qwAvailPage;
    unsigned long long qwTotalVirtual;
    unsigned long long qwAvailVirtual;
    unsigned long long qwAvailExtendedVirtual;
    unsigned long dwDriverVersion;
    unsigned long dwNumMonitors;
    // Valid indexes are 0 to 19, whatever number of monitors the machine has.
    SDisplay kDisplays[MaxDisplays];
};
