// Plug-in loader and the small bases every loadable resource builds on.
#pragma once

#include "core_api.h"

#include <cstdint>

struct HINSTANCE__;
struct HWND__;

// Entry points a plug-in library exports with C linkage.
typedef unsigned long (*PluginGetVersionFunc)();
typedef Result (*PluginGetTextFunc)(wchar_t* lpBuffer);
typedef Result (*PluginProcessFunc)(unsigned long dwOperation, unsigned long dwParameter, void* lpData, void* lpData2);
// The window message with a skip flag: 0 lets the plug-in handle it.
typedef Result (*PluginProcessWinMsgFunc)(HWND__* hWnd, unsigned long dwMessage, uintptr_t wParam, intptr_t lParam,
                                          int iSkip);

// One plug-in library bound to its six entry points. Either closed (no
// library, all pointers null) or open (library loaded, all pointers set).
class CORE_API CSys_Plugin
{
public:
    CSys_Plugin();
    ~CSys_Plugin();
    CSys_Plugin(const CSys_Plugin&) = delete;
    CSys_Plugin& operator=(const CSys_Plugin&) = delete;

    // Loads the library and binds the entry points; 0 when the library does
    // not load or lacks an entry point (the object is closed again then).
    // A bare file name is looked up beside the running program first, then
    // by the system's library search order.
    Result Open(const wchar_t* lpPath);
    Result Close();

    unsigned long GetVersion();
    Result GetType(wchar_t* lpBuffer);
    Result GetName(wchar_t* lpBuffer);
    Result GetDescription(wchar_t* lpBuffer);
    Result Process(unsigned long dwOperation, unsigned long dwParameter, void* lpData, void* lpData2);
    // The library's PluginProcessWinMsg with these four values and skip flag 0.
    Result ProcessWinMsg(HWND__* hWnd, unsigned long dwMessage, uintptr_t wParam, intptr_t lParam);

    HINSTANCE__* GetModule() const { return hModule; }

private:
    HINSTANCE__* hModule;
    PluginGetVersionFunc lpGetVersion;
    PluginGetTextFunc lpGetType;
    PluginGetTextFunc lpGetName;
    PluginGetTextFunc lpGetDescription;
    PluginProcessFunc lpProcess;
    PluginProcessWinMsgFunc lpProcessWinMsg;
};

// Base of every device-dependent or loadable resource.
class CORE_API CSys_Resource
{
public:
    enum { MaxNameLength = 280 };

    CSys_Resource();
    virtual ~CSys_Resource();

    virtual Result Create(unsigned long dwFlags) = 0;
    virtual Result Destroy() = 0;
    virtual Result Invalidate() = 0;
    virtual Result Restore() = 0;

    // Copies at most 279 characters; a longer name is cut there.
    Result SetName(const wchar_t* lpName);
    const wchar_t* GetName() const { return szName; }
    int GetInitialized() const { return bInitialized; }
    Result SetInitialized(int bValue);

protected:
    wchar_t szName[MaxNameLength];
    int bInitialized;
};

// A plain reference counter; nothing is deleted when it reaches 0.
class CORE_API CSys_RefCountedObject
{
public:
    CSys_RefCountedObject() : dwRefCount(0) {}
    Result AddRef() { ++dwRefCount; return Res_Ok; }
    Result Release() { --dwRefCount; return Res_Ok; }
    unsigned long GetRefCount() const { return dwRefCount; }

private:
    unsigned long dwRefCount;
};
