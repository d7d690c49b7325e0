#include "core_system_diagnostics.h"

#include <windows.h>

namespace
{
const DWORD ThreadNameException = 0x406D1388;

#pragma pack(push, 8)
struct SThreadNameInfo
{
    DWORD dwType;
    LPCSTR lpName;
    DWORD dwThreadId;
    DWORD dwFlags;
};
#pragma pack(pop)

// The naming exception is meant for a debugger, which sees it first; when it
// comes back to the process it is simply resumed.
LONG CALLBACK ResumeThreadNameException(EXCEPTION_POINTERS* lpInfo)
{
    if (lpInfo->ExceptionRecord->ExceptionCode == ThreadNameException)
        return EXCEPTION_CONTINUE_EXECUTION;
    return EXCEPTION_CONTINUE_SEARCH;
}

void InstallThreadNameHandler()
{
    static PVOID lpHandler = AddVectoredExceptionHandler(0, ResumeThreadNameException);
    (void)lpHandler;
}
} // namespace

Result SetThreadName(unsigned long dwThreadId, const char* lpName)
{
    InstallThreadNameHandler();
    SThreadNameInfo kInfo{0x1000, lpName, dwThreadId, 0};
    RaiseException(ThreadNameException, 0, sizeof(kInfo) / sizeof(ULONG_PTR),
                   reinterpret_cast<const ULONG_PTR*>(&kInfo));
    return Res_Ok;
}
