// The bug-report window: a text box "bug_report" (at most 1024 characters)
// with "sendreport", "back" and "x". Nothing shows it but its owner; its
// buttons only close it: "back" and "x" hide it, "sendreport" empties the
// box and hides it. Nothing is sent or stored. Clicks and draw
// notifications are Processed, everything else Unprocessed.
//
// The controls are known by their positions among the window's children,
// looked up when a window is bound and shared by every instance.
//
// Main thread only.
#pragma once

#include "game_scene_window.h"

class CG_Edit;

class CScene_BugReport : public CScene_Window
{
public:
    enum
    {
        MaxText = 1024,
        NumControls = 4,
    };

    CScene_BugReport() : lpEdit(nullptr) {}
    ~CScene_BugReport() override = default;

    Result InitGui(CG_Window* lpNewWindow) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;
    CG_Edit* GetEdit() const { return lpEdit; }
    // The child positions of "sendreport", "back", "x" and "bug_report"
    // (0xFFFFFFFF for a missing one).
    static unsigned long* ControlPositions();

private:
    CG_Edit* lpEdit;
};
