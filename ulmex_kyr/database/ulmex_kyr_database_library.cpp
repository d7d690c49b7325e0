// The game layer library's attach and detach: the process's one settings
// record lives from the one to the other.
#include <windows.h>

#include "ulmex_kyr_database_config.h"

#include "core_system_memory.h"

namespace
{
void CreateGlobalConfig()
{
    if (GlobalConfig)
        return;
    CDataBase_Config* lpConfig = new CDataBase_Config;
    if (MM)
        MM->AddAllocation(lpConfig, L"ulmex_kyr", sizeof(CDataBase_Config), 30, 1, L"");
    IncreaseMemoryCount();
    GlobalConfig = lpConfig;
}

void DeleteGlobalConfig()
{
    if (!GlobalConfig)
        return;
    if (MM)
        MM->RemoveAllocation(GlobalConfig);
    delete GlobalConfig;
    DecreaseMemoryCount();
    GlobalConfig = nullptr;
}
} // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH)
        CreateGlobalConfig();
    else if (dwReason == DLL_PROCESS_DETACH)
        DeleteGlobalConfig();
    return TRUE;
}
