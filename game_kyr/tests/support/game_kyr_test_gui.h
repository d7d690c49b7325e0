// What the menu and dialog tests share: a GUI without an engine (an input
// system and a renderer that build window trees from the run folder's
// ".guiscript" files), a window that records what reaches it, and the
// messages a button sends when it is pressed, released and clicked.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "core_ggui_renderer.h"
#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_system_nodeobject.h"

namespace gui_test
{
struct SReceived
{
    CG_Window* lpSender;
    unsigned long dwMessage;
    unsigned long dwParam;
    void* lpData;
};

// The messages a recording window received, in order.
inline std::vector<SReceived>& Received()
{
    static std::vector<SReceived> k;
    return k;
}

inline GuiResult RecordingCallback(CG_Window*, CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam,
                                   void* lpData)
{
    Received().push_back({lpSender, dwMessage, dwParam, lpData});
    return Processed;
}

// The Message_Clicked answers a recording window got from lpSender.
inline std::vector<unsigned long> ClicksFrom(CG_Window* lpSender)
{
    std::vector<unsigned long> k;
    for (const SReceived& r : Received())
        if (r.dwMessage == Message_Clicked && r.lpSender == lpSender)
            k.push_back(r.dwParam);
    return k;
}

// A view of 800 x 600 whose root window receives the trees.
class CGuiHost
{
public:
    CGuiHost()
    {
        kGui.GetDesktopWindow()->SetPosition(0, 0, 800, 600);
        kRenderer.Create(nullptr, nullptr, &kGui);
        lpRoot = kGui.GetDesktopWindow()->AddWindow(0);
        lpRoot->SetPosition(0, 0, 800, 600);
        Received().clear();
    }
    ~CGuiHost() { kRenderer.Destroy(); }
    CGuiHost(const CGuiHost&) = delete;
    CGuiHost& operator=(const CGuiHost&) = delete;

    // The window the file adds to the root, or null.
    CG_Window* Load(const wchar_t* lpPath)
    {
        const unsigned long n = lpRoot->GetNumChildren();
        kRenderer.CreateControlTreeFromFile(lpRoot, lpPath);
        return lpRoot->GetNumChildren() > n ? lpRoot->GetControlFromIndex(lpRoot->GetNumChildren() - 1) : nullptr;
    }
    // A window under the root that records what it receives.
    CG_Window* AddRecorder()
    {
        CG_Window* lp = lpRoot->AddWindow(lpRoot->GetNumChildren());
        lp->SetMessageCallback(&RecordingCallback);
        return lp;
    }

    CG_System kGui;
    CG_Renderer kRenderer;
    CG_Window* lpRoot = nullptr;
};

// What a button sends on a full click: the press notification, the release
// notification and Message_Clicked (only while it is enabled), each to its
// parent and copied to its copy receiver.
inline void Press(CG_Window* lpButton)
{
    SG_CommandNotify kInner(lpButton, Message_LButtonDown, 0, nullptr);
    lpButton->SendMessageToParent(Message_Notify, 0, &kInner);
}
inline void Release(CG_Window* lpButton)
{
    SG_CommandNotify kInner(lpButton, Message_LButtonUp, 0, nullptr);
    lpButton->SendMessageToParent(Message_Notify, 0, &kInner);
}
inline void Click(CG_Window* lpButton)
{
    ASSERT_NE(lpButton, nullptr);
    Press(lpButton);
    if (lpButton->IsEnabled())
        lpButton->SendMessageToParent(Message_Clicked, 0, nullptr);
    Release(lpButton);
}
// 1 when every channel of the 0x00RRGGBB pixel lies within the tolerance.
inline int Near(unsigned long dwPixel, unsigned long dwColour, int iTolerance = 24)
{
    for (int shift = 0; shift < 24; shift += 8)
    {
        const int a = static_cast<int>((dwPixel >> shift) & 0xFF), b = static_cast<int>((dwColour >> shift) & 0xFF);
        if (a - b > iTolerance || b - a > iTolerance)
            return 0;
    }
    return 1;
}
// The parent the pages report to: the codes in order and the last sender.
class CCodes : public CSys_NodeObject
{
public:
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long, void*) override
    {
        kCodes.push_back(dwType);
        lpLastSender = lpSender;
        return Res_Ok;
    }
    std::vector<unsigned long> kCodes;
    CSys_NodeObject* lpLastSender = nullptr;
};
inline CG_Window* Named(CG_Window* lpWindow, const wchar_t* lpName)
{
    return lpWindow ? lpWindow->GetNamedControlInHierarchy(lpName) : nullptr;
}
} // namespace gui_test
