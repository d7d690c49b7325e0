// A stand-in for the keyboard-display SDK library, for the visualisation's
// tests: built as RzSwitchbladeSDK2.dll into bin/testlibs/keyboard_display/
// (and, without "RzSBStart", into bin/testlibs/keyboard_display_partial/).
// It records every call (name, target, byte size, checksum of the pixels)
// for KeyboardDisplayTest_Report, and on request fails the start or fires
// the registered callbacks (KeyboardDisplayTest_Request).
#include "keyboard_display_sdk.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
std::string gCalls;
int gFailStart = 0;
PFN_KeyboardDisplayAppEvent gAppEvent = nullptr;
PFN_KeyboardDisplayDynamicKey gDynamicKey = nullptr;
PFN_KeyboardDisplayGesture gGesture = nullptr;
PFN_KeyboardDisplayKeyboardCapture gCapture = nullptr;

// FNV-1a over the bytes.
unsigned long Checksum(const void* lpData, unsigned long dwBytes)
{
    unsigned long h = 2166136261u;
    const unsigned char* p = static_cast<const unsigned char*>(lpData);
    for (unsigned long i = 0; p && i < dwBytes; ++i)
        h = (h ^ p[i]) * 16777619u;
    return h;
}

void Record(const char* lpName, unsigned long dwTarget = 0, unsigned long dwSize = 0, unsigned long dwSum = 0)
{
    char sz[160];
    std::snprintf(sz, sizeof(sz), "%s %lx %lu %08lx\n", lpName, dwTarget, dwSize, dwSum);
    gCalls += sz;
}
} // namespace

#define EXPORT extern "C" __declspec(dllexport)

#ifndef KEYBOARD_DISPLAY_TEST_PARTIAL
EXPORT long RzSBStart()
{
    Record("RzSBStart");
    return gFailStart ? 1 : 0;
}
#endif
EXPORT long RzSBStop()
{
    Record("RzSBStop");
    return 0;
}
EXPORT long RzSBQueryCapabilities(void*)
{
    Record("RzSBQueryCapabilities");
    return 0;
}
EXPORT long RzSBRenderBuffer(unsigned long dwTarget, SKeyboardDisplayBuffer* lpBuffer)
{
    if (!lpBuffer)
        return 1;
    Record("RzSBRenderBuffer", dwTarget, lpBuffer->dwByteSize, Checksum(lpBuffer->lpPixels, lpBuffer->dwByteSize));
    return 0;
}
EXPORT long RzSBSetImageDynamicKey(unsigned long dwKey, unsigned long, const wchar_t*)
{
    Record("RzSBSetImageDynamicKey", dwKey);
    return 0;
}
EXPORT long RzSBSetImageTouchpad(const wchar_t*)
{
    Record("RzSBSetImageTouchpad");
    return 0;
}
EXPORT long RzSBEnableGesture(unsigned long, int)
{
    Record("RzSBEnableGesture");
    return 0;
}
EXPORT long RzSBEnableOSGesture(unsigned long, int)
{
    Record("RzSBEnableOSGesture");
    return 0;
}
EXPORT long RzSBAppEventSetCallback(PFN_KeyboardDisplayAppEvent f)
{
    Record("RzSBAppEventSetCallback");
    gAppEvent = f;
    return 0;
}
EXPORT long RzSBDynamicKeySetCallback(PFN_KeyboardDisplayDynamicKey f)
{
    Record("RzSBDynamicKeySetCallback");
    gDynamicKey = f;
    return 0;
}
EXPORT long RzSBGestureSetCallback(PFN_KeyboardDisplayGesture f)
{
    Record("RzSBGestureSetCallback");
    gGesture = f;
    return 0;
}
EXPORT long RzSBKeyboardCaptureSetCallback(PFN_KeyboardDisplayKeyboardCapture f)
{
    Record("RzSBKeyboardCaptureSetCallback");
    gCapture = f;
    return 0;
}
EXPORT long RzSBCaptureKeyboard(int)
{
    Record("RzSBCaptureKeyboard");
    return 0;
}

// The calls so far, one "name target size checksum" line each, into the
// buffer (cut to its size, zero-terminated); the length of the whole text.
EXPORT unsigned long KeyboardDisplayTest_Report(char* lpBuffer, unsigned long dwSize)
{
    if (lpBuffer && dwSize)
    {
        const size_t n = gCalls.size() < dwSize - 1 ? gCalls.size() : dwSize - 1;
        std::memcpy(lpBuffer, gCalls.data(), n);
        lpBuffer[n] = 0;
    }
    return static_cast<unsigned long>(gCalls.size());
}

// Requests: 0 forget the calls; 1 the start fails while a is not 0; 2 fire
// the dynamic-key callback (a key, b state); 3 the application event (a, b,
// a + b); 4 the gesture (a, b, x 1, y 2, z 3); 5 the keyboard capture (a, b,
// a + b). The callback's result, or -1 when none is registered.
EXPORT long KeyboardDisplayTest_Request(unsigned long dwRequest, unsigned long a, unsigned long b)
{
    switch (dwRequest)
    {
        case 0: gCalls.clear(); return 0;
        case 1: gFailStart = a != 0; return 0;
        case 2: return gDynamicKey ? gDynamicKey(a, b) : -1;
        case 3: return gAppEvent ? gAppEvent(a, b, a + b) : -1;
        case 4: return gGesture ? gGesture(a, b, 1, 2, 3) : -1;
        case 5: return gCapture ? gCapture(a, b, a + b) : -1;
        default: return -1;
    }
}
