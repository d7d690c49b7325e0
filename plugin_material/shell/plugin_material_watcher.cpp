#include "plugin_material_watcher.h"

#include "core_system_scoped.h"

Result CNotifyQueue::Push(const wchar_t* lpName)
{
    CSys_ScopedLock kHold(kLock);
    CSys_String* lpEntry = kNames.Add();
    if (!lpEntry)
        return Res_Error;
    *lpEntry = lpName ? lpName : L"";
    return Res_Ok;
}

unsigned long CNotifyQueue::Drain(TPArray<CSys_String>* lpOut)
{
    CSys_ScopedLock kHold(kLock);
    const unsigned long n = kNames.GetNumItems();
    if (lpOut)
        *lpOut = std::move(kNames);
    kNames.DeleteAll();
    return n;
}
