// A code or data address as "module+0x1a2b3" when it lies inside a loaded
// module, else as the bare address: the form of the crash report's and the
// checking heap's call stacks (addr2line takes the module's image base plus
// the offset).
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace test_address
{
inline void Describe(const void* lpAddress, char* lpText, size_t dwSize)
{
    HMODULE hModule = nullptr;
    char szPath[MAX_PATH] = "";
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(lpAddress), &hModule) &&
        GetModuleFileNameA(hModule, szPath, MAX_PATH))
    {
        const char* lpName = std::strrchr(szPath, '\\');
        std::snprintf(lpText, dwSize, "%s+0x%llx", lpName ? lpName + 1 : szPath,
                      static_cast<unsigned long long>(static_cast<const char*>(lpAddress) -
                                                      reinterpret_cast<const char*>(hModule)));
        return;
    }
    std::snprintf(lpText, dwSize, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(lpAddress)));
}

// Appends up to nMaxFrames frames ("\n  #i module+0x...") unwound from the
// context to lpText, which holds dwUsed characters of dwSize; returns the
// new length.
inline size_t AppendBacktrace(const CONTEXT* lpContext, char* lpText, size_t dwUsed, size_t dwSize, int nMaxFrames = 32)
{
    CONTEXT kContext = *lpContext;
    for (int i = 0; i < nMaxFrames && kContext.Rip && dwUsed + 64 < dwSize; ++i)
    {
        char szFrame[MAX_PATH + 32];
        Describe(reinterpret_cast<const void*>(kContext.Rip), szFrame, sizeof(szFrame));
        dwUsed += std::snprintf(lpText + dwUsed, dwSize - dwUsed, "\n  #%d %s", i, szFrame);
        DWORD64 qwImageBase = 0;
        PRUNTIME_FUNCTION lpFunction = RtlLookupFunctionEntry(kContext.Rip, &qwImageBase, nullptr);
        if (!lpFunction)
        {
            // A leaf function: the return address is on top of the stack.
            if (IsBadReadPtr(reinterpret_cast<void*>(kContext.Rsp), sizeof(DWORD64)))
                break;
            kContext.Rip = *reinterpret_cast<DWORD64*>(kContext.Rsp);
            kContext.Rsp += sizeof(DWORD64);
            continue;
        }
        void* lpHandlerData = nullptr;
        DWORD64 qwFrame = 0;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, qwImageBase, kContext.Rip, lpFunction, &kContext, &lpHandlerData, &qwFrame,
                         nullptr);
    }
    return dwUsed;
}
} // namespace test_address
