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
} // namespace test_address
