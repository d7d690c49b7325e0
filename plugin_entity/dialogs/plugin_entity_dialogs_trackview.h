// CDialog_TrackView: the timeline of the preview's animation (a sequencer,
// control 0, on its page) and the switch that makes the 3D view look
// through the animated camera.
#pragma once

#include "plugin_entity_dialogs_common.h"

class CGui_Sequencer;

class CDialog_TrackView : public CDialog_Panel
{
public:
    CDialog_TrackView() : lpSequencer(nullptr), bCamera(0) {}

    Result InitGui(CGui_Window* lpNewPage) override;
    // Null before InitGui.
    CGui_Sequencer* GetSequencer() const { return lpSequencer; }
    int GetCameraSwitch() const { return bCamera; }
    Result SetCameraSwitch(int bValue)
    {
        bCamera = bValue;
        return Res_Ok;
    }

private:
    CGui_Sequencer* lpSequencer;
    int bCamera;
};
