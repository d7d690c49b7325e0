// CDialog_TrackView: the entity editor's animation panel. Its sequencer
// (control 0) holds track groups of eight kinds (entity, mesh, light,
// effect, lens flare, camera, event, sound) whose channel set becomes the
// preview level's animation set: a preview component follows the group
// whose title equals its node name, the animated camera the group
// "camera_0". The sequencer's current time is the preview time.
//
// Parent messages: 1 (rebuild the preview from the design graph), 2 (one
// more tick and frame at once), 3 (the camera takes the level's set). A
// moved time cursor sends 2 only; changed tracks rebuild the set and send
// 3, 1, 2.
//
// The track button opens "TRACK VIEW MENU": the group kinds, and the two
// switches "Show Additional Tracks" (more group kinds in the menu) and
// "Animate Camera" (the 3D view looks through the animated camera).
//
// Main thread only.
#pragma once

#include "plugin_entity_dialogs_common.h"

class CGui_Sequencer;

// One track kind: the group's code, title, description, icon and skin,
// and its lines in order (null-ended); every line has the group's skin and
// controller 0 except "color" (controller 1).
struct STrackKind
{
    unsigned long dwCode;
    const wchar_t* lpTitle;
    const wchar_t* lpDescription;
    unsigned long dwIcon;
    unsigned long dwSkin;
    const wchar_t* const* lpLines;
};

class CDialog_TrackView : public CDialog_Panel
{
public:
    enum : unsigned long
    {
        NumTrackKinds = 8,
        Menu_ShowAdditional = 100,
        Menu_AnimateCamera = 30,
    };

    CDialog_TrackView() : lpSequencer(nullptr), bShowAdditionalTrackGroups(0), bAnimateCamera(0) {}

    // The sequencer (id 0, flags 0x1000001, black on 0xBFBFBF, 5 s range,
    // time 0.1, the panel's timeline templates); shows and sizes the page. 1.
    Result InitGui(CGui_Window* lpNewPage) override;
    Result MessageLoop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam) override;
    Result GuiMessageCallback(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam)
    {
        return MessageLoop(hWnd, uMessage, wParam, lParam);
    }
    // Advances the sequencer by 0.016 s whatever the step (it follows its
    // own play state), then the preview time. 1.
    Result MoveTime(float fStep) override;
    // One group of the kind with its lines, then the scroll bar
    // resynchronised; an unknown code only resynchronises. 1.
    Result _Tracks_Create(unsigned long dwCode);
    // The chosen menu item's action (ids as in the menu; -1 none). 1.
    Result ExecuteMenuItem(unsigned long dwItem);

    // Key messages of the 3D view: 256/257 go to ProcessKeyboardInput when
    // the keyboard state can be read, a left press takes the focus; 0.
    Result GuiMessageCallback3D(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // F9 (0x78) posts the quit message and answers 0; other keys 1.
    Result ProcessKeyboardInput(HWND hWnd, unsigned long dwKey, int bDown);

    static const STrackKind* GetTrackKind(unsigned long dwCode);
    static const STrackKind& GetTrackKindAt(unsigned long dwIndex);

    CGui_Sequencer* GetSequencer() const { return lpSequencer; }
    CGui_Window* GetWindow() const { return lpPage; }
    int GetShowAdditionalTrackGroups() const { return bShowAdditionalTrackGroups; }
    int GetAnimateCamera() const { return bAnimateCamera; }
    int GetCameraSwitch() const { return bAnimateCamera; }
    Result SetCameraSwitch(int bValue)
    {
        bAnimateCamera = bValue;
        return Res_Ok;
    }

private:
    Result _OpenMenu(CGui_Window* lpWindow, const RECT& kButton);
    Result _TracksChanged(long long lData);
    CGui_Sequencer* lpSequencer;
    int bShowAdditionalTrackGroups;
    int bAnimateCamera;
};
