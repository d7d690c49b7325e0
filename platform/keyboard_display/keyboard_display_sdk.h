// Our own declarations of the keyboard-display SDK's interface, as the game
// uses it: a library "RzSwitchbladeSDK2.dll" with thirteen plain entry
// points, of which the game calls only the start, the stop, the buffer
// render and the four callback setters. Written for this system; the
// vendor's headers are not used. The device, the meaning of the other
// result codes and of the event values are the SDK's business.
#pragma once

#include <windows.h>

#define KEYBOARD_DISPLAY_LIBRARY L"RzSwitchbladeSDK2.dll"

enum
{
    // Pixel formats of a buffer.
    KeyboardDisplay_FormatRGB565 = 0,
    // Render targets: the touch screen and the ten dynamic keys 0 .. 9.
    KeyboardDisplay_TouchScreen = 0x10000,
    KeyboardDisplay_FirstKey = 0x10001,
    KeyboardDisplay_NumKeys = 10,
    // Pixel sizes.
    KeyboardDisplay_TouchScreenWidth = 800,
    KeyboardDisplay_TouchScreenHeight = 480,
    KeyboardDisplay_KeySize = 115,
};

// A picture for one target.
struct SKeyboardDisplayBuffer
{
    unsigned long dwPixelFormat; // KeyboardDisplay_FormatRGB565
    unsigned long dwByteSize;    // width x height x 2
    unsigned short* lpPixels;
};

// Event callbacks the SDK calls; each returns 0.
typedef long (*PFN_KeyboardDisplayAppEvent)(unsigned long dwType, unsigned long dwFirst, unsigned long dwSecond);
typedef long (*PFN_KeyboardDisplayDynamicKey)(unsigned long dwKey, unsigned long dwState);
typedef long (*PFN_KeyboardDisplayGesture)(unsigned long dwType, unsigned long dwParameters, unsigned short x,
                                           unsigned short y, unsigned short z);
typedef long (*PFN_KeyboardDisplayKeyboardCapture)(unsigned int uMessage, unsigned long long qwFirst,
                                                   unsigned long long qwSecond);

// The entry points. Results: 0 is success.
typedef long (*PFN_KeyboardDisplayStart)();
typedef long (*PFN_KeyboardDisplayStop)();
typedef long (*PFN_KeyboardDisplayQueryCapabilities)(void* lpCapabilities);
typedef long (*PFN_KeyboardDisplayRenderBuffer)(unsigned long dwTarget, SKeyboardDisplayBuffer* lpBuffer);
typedef long (*PFN_KeyboardDisplaySetImageDynamicKey)(unsigned long dwKey, unsigned long dwState,
                                                      const wchar_t* lpPath);
typedef long (*PFN_KeyboardDisplaySetImageTouchpad)(const wchar_t* lpPath);
typedef long (*PFN_KeyboardDisplayEnableGesture)(unsigned long dwGesture, int bEnable);
typedef long (*PFN_KeyboardDisplayEnableOSGesture)(unsigned long dwGesture, int bEnable);
typedef long (*PFN_KeyboardDisplayAppEventSetCallback)(PFN_KeyboardDisplayAppEvent lpCallback);
typedef long (*PFN_KeyboardDisplayDynamicKeySetCallback)(PFN_KeyboardDisplayDynamicKey lpCallback);
typedef long (*PFN_KeyboardDisplayGestureSetCallback)(PFN_KeyboardDisplayGesture lpCallback);
typedef long (*PFN_KeyboardDisplayKeyboardCaptureSetCallback)(PFN_KeyboardDisplayKeyboardCapture lpCallback);
typedef long (*PFN_KeyboardDisplayCaptureKeyboard)(int bEnable);

// The exported names, in the order of the visualisation's table.
#define KEYBOARD_DISPLAY_ENTRY_NAMES                                                                                   \
    {                                                                                                                  \
        "RzSBStart", "RzSBStop", "RzSBQueryCapabilities", "RzSBRenderBuffer", "RzSBSetImageDynamicKey",                \
            "RzSBSetImageTouchpad", "RzSBEnableGesture", "RzSBEnableOSGesture", "RzSBAppEventSetCallback",             \
            "RzSBDynamicKeySetCallback", "RzSBGestureSetCallback", "RzSBKeyboardCaptureSetCallback",                   \
            "RzSBCaptureKeyboard"                                                                                      \
    }
