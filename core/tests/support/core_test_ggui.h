// In-game GUI test helpers: a recorder of every message delivered in a tree
// (installed as the desktop's inspect callback, which every child created
// afterwards inherits) and of the render callbacks, and a CG_System with an
// 800 x 600 desktop driven as the engine drives it.
#pragma once

#include "core_ggui_system.h"

#include <set>
#include <string>
#include <vector>

class CTestGuiRecorder
{
public:
    struct SRecord
    {
        CG_Window* lpReceiver;
        CG_Window* lpSender;
        unsigned long dwMessage;
        unsigned long dwParam;
        void* lpData;
        // A copy of the rectangle of Message_Move, Message_Resize and
        // Message_Render (their data lives only during the call).
        TRectangle<float> kRect;
    };

    static Result Inspect(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage, unsigned long dwParam,
                          void* lpData, void* lpInspectData)
    {
        TRectangle<float> kRect(0, 0, 0, 0);
        if (lpData && (dwMessage == Message_Move || dwMessage == Message_Resize || dwMessage == Message_Render))
            kRect = *static_cast<const TRectangle<float>*>(lpData);
        static_cast<CTestGuiRecorder*>(lpInspectData)->kRecords.push_back({lpReceiver, lpControl, dwMessage, dwParam,
                                                                           lpData, kRect});
        return Res_Ok;
    }

    // Render callbacks as "name:phase".
    static Result RenderCallback(CG_Window* lpWindow, unsigned long, unsigned long dwPhase, void*, void* lpData)
    {
        CTestGuiRecorder* lpRecorder = static_cast<CTestGuiRecorder*>(lpData);
        lpRecorder->kDrawn.push_back(Name(lpWindow) + L":" + std::to_wstring(dwPhase));
        return Res_Ok;
    }

    static std::wstring Name(CG_Window* lpWindow)
    {
        return lpWindow ? std::wstring(lpWindow->GetControlName()->Get()) : std::wstring(L"null");
    }

    // The messages the window received, in order.
    std::vector<unsigned long> To(CG_Window* lpWindow) const
    {
        std::vector<unsigned long> kMessages;
        for (const SRecord& kRecord : kRecords)
            if (kRecord.lpReceiver == lpWindow)
                kMessages.push_back(kRecord.dwMessage);
        return kMessages;
    }

    int Count(CG_Window* lpWindow, unsigned long dwMessage) const
    {
        int iCount = 0;
        for (const SRecord& kRecord : kRecords)
            iCount += kRecord.lpReceiver == lpWindow && kRecord.dwMessage == dwMessage;
        return iCount;
    }

    // The records of one message number, in order.
    std::vector<SRecord> Of(unsigned long dwMessage) const
    {
        std::vector<SRecord> kFound;
        for (const SRecord& kRecord : kRecords)
            if (kRecord.dwMessage == dwMessage)
                kFound.push_back(kRecord);
        return kFound;
    }

    void Clear()
    {
        kRecords.clear();
        kDrawn.clear();
    }

    std::vector<SRecord> kRecords;
    std::vector<std::wstring> kDrawn;
};

// A GUI system whose whole tree is recorded.
class CTestGui
{
public:
    CTestGui()
    {
        lpDesktop = kSystem.GetDesktopWindow();
        lpDesktop->GetControlName()->Write(L"D");
        lpDesktop->SetPosition(0, 0, 800, 600);
        lpDesktop->SetMessageInspectCallback(CTestGuiRecorder::Inspect, &kRecorder);
        lpDesktop->SetRenderCallback(CTestGuiRecorder::RenderCallback, &kRecorder);
    }

    // A named child of the parent at the rectangle.
    template <class T> static T* Place(T* lpWindow, const wchar_t* lpName, float x, float y, float w, float h)
    {
        if (lpWindow)
        {
            lpWindow->GetControlName()->Write(L"%s", lpName);
            lpWindow->SetPosition(x, y, w, h);
        }
        return lpWindow;
    }

    void Frame(float fStep = 0.016f)
    {
        kSystem.MoveTime(fStep);
        kSystem.Render();
    }

    void MoveTo(float x, float y)
    {
        kSystem.SetMousePos(x, y);
        kSystem.MoveTime(0.016f);
    }

    void Press(float x, float y)
    {
        MoveTo(x, y);
        kSystem.PressLMB();
    }

    void Release(float x, float y)
    {
        MoveTo(x, y);
        kSystem.ReleaseLMB();
    }

    void Click(float x, float y)
    {
        Press(x, y);
        Release(x, y);
    }

    CG_System kSystem;
    CG_Window* lpDesktop;
    CTestGuiRecorder kRecorder;
};

// The window and every window under it.
inline void CollectWindows(CG_Window* lpWindow, std::set<CG_Window*>& kAll)
{
    kAll.insert(lpWindow);
    for (unsigned long i = 0; i < lpWindow->GetNumChildren(); ++i)
        CollectWindows(lpWindow->GetControlFromIndex(i), kAll);
}
