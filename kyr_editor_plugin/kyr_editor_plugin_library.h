// The library side of the plug-in contract, shared by every plug-in: the
// text exports' buffer rule and the one system object a library holds.
//
// A plug-in library exports, with C linkage:
//   unsigned long PluginGetVersion()         major << 16 | minor << 8 | patch
//   Result PluginGetType(wchar_t*)           "effects", "materials" or "resources"
//   Result PluginGetName(wchar_t*)
//   Result PluginGetDescription(wchar_t*)
//   Result PluginProcess(op, param, slot, ptr) op 0 creates, op 1 deletes the object
//   Result PluginProcessWinMsg(hwnd, msg, wparam, lparam, skip)
// Text buffers hold 2048 wide characters. Everything runs on the editor's
// main thread.
#pragma once

#include <windows.h>

#include <cwchar>
#include <new>

#include "core_system_memory.h"
#include "kyr_editor_plugin_interface.h"

enum
{
    PluginTextSize = 2048,
    PluginProcess_Create = 0,
    PluginProcess_Delete = 1,
};

// Writes the text into a plug-in text buffer ("%s", terminated within 2048
// characters); nothing for a null buffer. 1.
inline Result PluginWriteText(wchar_t* lpBuffer, const wchar_t* lpText)
{
    if (!lpBuffer)
        return Res_Ok;
    _snwprintf(lpBuffer, PluginTextSize, L"%s", lpText ? lpText : L"");
    lpBuffer[PluginTextSize - 1] = 0;
    return Res_Ok;
}

// The one system object of a library, of class T.
template <class T> class TPluginLibrary
{
public:
    static T* Get() { return lpObject; }

    // PluginProcess: operation 0 creates the object when there is none and
    // writes it into the slot (when given); 1 deletes it. 1 in every case.
    static Result Process(unsigned long dwOperation, void* lpSlot)
    {
        if (dwOperation == PluginProcess_Create && !lpObject)
        {
            lpObject = new (std::nothrow) T;
            if (lpObject)
            {
                if (MM)
                    MM->AddAllocation(lpObject, L"plugin", static_cast<unsigned long>(sizeof(T)), __LINE__, 1, L"");
                IncreaseMemoryCount();
                if (lpSlot)
                    *static_cast<CPluginSystemInterface**>(lpSlot) = lpObject;
            }
        }
        else if (dwOperation == PluginProcess_Delete && lpObject)
        {
            if (MM)
                MM->RemoveAllocation(lpObject);
            CPluginSystemInterface* lpBase = lpObject;
            lpObject = nullptr;
            delete lpBase;
            DecreaseMemoryCount();
        }
        return Res_Ok;
    }

private:
    static inline T* lpObject = nullptr;
};

// The six exports of a library whose one system object, of class T, takes
// the editor's window messages through MessageLoop_Plugin (forwarded only
// when the host does not ask to skip them). Used once, at file scope, in the
// library's exports source.
#define KYR_EDITOR_PLUGIN_EXPORTS(T, lpType, lpName, lpDescription)                                                    \
    extern "C" __declspec(dllexport) unsigned long PluginGetVersion() { return 1; }                                    \
    extern "C" __declspec(dllexport) Result PluginGetType(wchar_t* lpBuffer)                                           \
    {                                                                                                                  \
        return PluginWriteText(lpBuffer, lpType);                                                                      \
    }                                                                                                                  \
    extern "C" __declspec(dllexport) Result PluginGetName(wchar_t* lpBuffer)                                           \
    {                                                                                                                  \
        return PluginWriteText(lpBuffer, lpName);                                                                      \
    }                                                                                                                  \
    extern "C" __declspec(dllexport) Result PluginGetDescription(wchar_t* lpBuffer)                                    \
    {                                                                                                                  \
        return PluginWriteText(lpBuffer, lpDescription);                                                               \
    }                                                                                                                  \
    extern "C" __declspec(dllexport) Result PluginProcess(unsigned long dwOperation, unsigned long, void* lpSlot,      \
                                                          void*)                                                       \
    {                                                                                                                  \
        return TPluginLibrary<T>::Process(dwOperation, lpSlot);                                                        \
    }                                                                                                                  \
    extern "C" __declspec(dllexport) Result PluginProcessWinMsg(HWND hWnd, unsigned long dwMessage, uintptr_t wParam,  \
                                                                intptr_t lParam, int dSkip)                            \
    {                                                                                                                  \
        T* lpSystem = TPluginLibrary<T>::Get();                                                                        \
        if (dSkip == 0 && lpSystem)                                                                                    \
            lpSystem->MessageLoop_Plugin(hWnd, dwMessage, wParam, lParam);                                             \
        return Res_Ok;                                                                                                 \
    }
